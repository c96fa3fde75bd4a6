/*
 * Opens and closes the database behind a local session. The type of database is chosen by what
 * exists at the location: a compound single-file container or a plain directory. The session then
 * sets up a data file system and a lock file system and builds the catalog on them. A data file
 * system is either shared through the page manager's registry (FRegistered) or owned by the
 * session (FOwnedDataFs), and ReleaseFileSystems undoes either case. OpenDatabase always closes
 * first and closes again on any failure, so a failed open holds nothing. CreateDatabase only makes
 * an empty directory or container; opening it is a separate step.
 */
#include "engine/access/session/session.h"
#include "engine/access/session/table_record_rules.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/platform/clock.h"

namespace tdb {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // A path directly under the root keeps "/" as its directory, e.g. "/shop.tdbd" gives "/"; a path
  // without a slash gives an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string LastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool HasExtension(const std::string& path) {
  const std::string name = LastComponent(path);
  std::size_t dot = name.rfind('.');
  // A leading dot does not count, so ".tdbd" alone has no extension.
  return dot != std::string::npos && dot > 0;
}

}  // namespace

// A null page manager falls back to the process-wide instance. The session name is the station
// number as decimal text.
TTdbLocalSession::TTdbLocalSession(int handle, TTdbPageManager* pageManager)
    : FHandle(handle), FPageManager(pageManager != nullptr ? pageManager : &TTdbPageManager::Instance()) {
  FServices.Settings.StationId = 1 + static_cast<std::int64_t>(platform::RandomBelow(2147483646u));
  FServices.Settings.SessionName = std::to_string(FServices.Settings.StationId);
}

// A destructor must not throw, so a failed close is only logged, at level 2.
TTdbLocalSession::~TTdbLocalSession() {
  try {
    CloseDatabase();
  } catch (const std::exception& e) {
    FPageManager->Log(2, "Closing session: " + std::string(e.what()));
  }
}

// Engine error 107 while no database is open.
TTdbCatalog& TTdbLocalSession::Catalog() {
  if (!FCatalog) throw ETdbEngine(107);
  return *FCatalog;
}

void TTdbLocalSession::OpenContainer(const std::string& path) {
  const bool readOnly = (FFlags & (tdoReadOnly | tdoSharedReadOnly)) != 0;
  const bool exclusive = (FFlags & tdoExclusive) != 0;
  // A container already registered by another session is reused. Error 130 is raised if either
  // this open or the holder wants it exclusively.
  if (TdwFileSystem* shared = FPageManager->GetFileSystem(path); shared != nullptr) {
    FDataFs = shared;
    FRegistered = true;
    // Neither side may share a container that the other holds exclusively.
    const auto* container = dynamic_cast<const TdwCompoundFileIntf*>(shared);
    if (exclusive || (container != nullptr && container->Exclusive())) throw ETdbEngine(130);
  } else {
    if (!IsFile(path)) throw ETdbEngine(37, {Arg(path)});
    if (!TdwCompoundFileIntf::IsCompoundFile(path)) throw ETdbEngine(37, {Arg(path)});
    auto container = std::make_unique<TdwCompoundFileIntf>(path);
    container->SetReadOnly(readOnly);
    container->SetExclusive(exclusive);
    try {
      container->Open();
    } catch (const EdwCompoundFileError& e) {
      throw ETdbEngine(37, {Arg(path + ": " + e.Message())});
    } catch (const EInOutError& e) {
      throw ETdbEngine(37, {Arg(path + ": " + e.Message())});
    }
    TdwFileSystem* raw = container.get();
    std::unique_ptr<TdwFileSystem> fs = std::move(container);
    // A result of 1 makes the container shared through the registry; any other result keeps it
    // private to this session, and it is closed on release.
    if (FPageManager->AddFileSystem(path, fs) == 1) {
      FDataFs = raw;
      FRegistered = true;
    } else {
      FOwnedDataFs = std::move(fs);
      FDataFs = raw;
    }
  }
  FType = dbtSingleFile;
  // Lock files for a container live in the directory that holds it.
  FLockFs = std::make_unique<TdwOSFileSystem>(DirectoryOf(path));
}

void TTdbLocalSession::OpenDirectory(const std::string& dir) {
  FOwnedDataFs = std::make_unique<TdwOSFileSystem>(dir);
  FDataFs = FOwnedDataFs.get();
  FType = dbtDirectory;
  FLockFs = std::make_unique<TdwOSFileSystem>(dir);
  // The control file is named after the directory, e.g. "/data/shop" gives "/data/shop/shop.tdbd";
  // it is written only when missing and the open is not read-only.
  const std::string control = dir + "/" + LastComponent(dir) + ".tdbd";
  if (!IsFile(control) && (FFlags & (tdoReadOnly | tdoSharedReadOnly)) == 0) {
    if (std::FILE* f = std::fopen(control.c_str(), "wb")) {
      std::fputs(kDirectoryControlFileText, f);
      std::fclose(f);
    }
  }
}

void TTdbLocalSession::OpenDatabase(const std::string& location, std::uint32_t flags,
                                    const std::u16string& password, int cacheSizeKb) {
  CloseDatabase();
  // Only absolute locations are accepted (error 191).
  if (location.empty() || location.front() != '/')
    throw ETdbEngine(191, {Arg(location)});
  FFlags = flags;
  try {
    std::string path = location;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (IsFile(path)) {
      if (TdwCompoundFileIntf::IsCompoundFile(path)) OpenContainer(path);
      else OpenDirectory(DirectoryOf(path));
    } else if (IsDirectory(path)) {
      OpenDirectory(path);
    } else if (HasExtension(path)) {
      throw ETdbEngine(37, {Arg(path)});
    } else {
      path += ".tdbd";
      OpenContainer(path);
    }
    FPath = path;
    TTdbTableEnvironment env;
    env.PageManager = FPageManager;
    env.DataFs = FDataFs;
    // An exclusive open gets no lock file system.
    env.LockFs = (flags & tdoExclusive) != 0 ? nullptr : FLockFs.get();
    env.SessionHdl = FHandle;
    env.Settings = &FServices.Settings;
    TTdbCatalogOptions options;
    options.ReadOnly = (flags & tdoReadOnly) != 0;
    options.Exclusive = (flags & tdoExclusive) != 0;
    options.SharedReadOnly = (flags & tdoSharedReadOnly) != 0;
    options.DeepFlush = (flags & tdoSecureFlush) != 0;
    options.AutoCreateIndexes = FServices.AutoCreateIndexes;
    options.Password = password;
    // A cache size of 0 or less falls back to the default.
    FPageManager->RegisterClient(FHandle, cacheSizeKb > 0 ? cacheSizeKb : kDefaultClientCacheSizeKb);
    FCatalog = std::make_unique<TTdbCatalog>(env, options);
    FCatalog->SetRecordRulesFactory(CompileTableRecordRules);
    FCatalog->Open();
  } catch (...) {
    CloseDatabase();
    throw;
  }
}

void TTdbLocalSession::ReleaseFileSystems() {
  // A shared file system goes back to the page manager; an owned one is closed here.
  if (FRegistered && FDataFs != nullptr) FPageManager->ReleaseFileSystem(FDataFs);
  FRegistered = false;
  FDataFs = nullptr;
  if (FOwnedDataFs) FOwnedDataFs->Close();
  FOwnedDataFs.reset();
  FLockFs.reset();
}

void TTdbLocalSession::CloseDatabase() {
  // The catalog closes before the file systems it uses are released; the page-manager client is
  // unregistered only if a catalog existed.
  if (FCatalog) {
    FCatalog->Close();
    FCatalog.reset();
    FPageManager->UnregisterClient(FHandle);
  }
  ReleaseFileSystems();
}

bool TTdbLocalSession::RefreshTables() {
  bool changed = false;
  TTdbCatalog& catalog = Catalog();
  // Every relation is checked, with no early exit, so each table picks up its own changes even
  // after one has already reported a change.
  for (int i = 1; i <= TTdbCatalog::kMaxRelations; ++i)
    if (TTdbBaseTable* t = catalog.GetRelation(i); t != nullptr && t->CheckUpdate()) changed = true;
  return changed;
}

void TTdbLocalSession::CreateDatabase(const std::string& location, bool singleFile) {
  if (location.empty() || location.front() != '/') throw ETdbEngine(191, {Arg(location)});
  if (!singleFile) {
    // An existing directory is accepted; a failed mkdir raises error 141.
    if (!IsDirectory(location) && ::mkdir(location.c_str(), 0777) != 0) throw ETdbEngine(141, {Arg(location)});
    return;
  }
  std::string path = location;
  // ".tdbd" is added only when the name has no extension, and error 72 is raised if anything
  // already exists at the resulting path.
  if (!HasExtension(path)) path += ".tdbd";
  if (IsFile(path) || IsDirectory(path)) throw ETdbEngine(72, {Arg(path)});
  TdwCompoundFileIntf container(path);
  container.NewFile();
}

}  // namespace tdb
