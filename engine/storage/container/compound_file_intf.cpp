/*
 * Gives each client one handle on a container that is shared through one TdwCompoundFileImpl per
 * file name (when shared access is on), and maps file-system calls (create, open, read, write,
 * size, directories, find, rename, delete, page inspection) onto that implementation's directories
 * and virtual files. Most calls follow one order: check open or writable, take a logical read or
 * write lock through LogicalLock, take the implementation's critical section, resolve the path to
 * a pinned directory held by a PinGuard, then act on the entry. Failures that are not exceptions
 * record an operating-system code through Fail, which GetLastError returns. Handles are 32 plus a
 * position in FFileHandles, and each one holds one FRefCount on its shared file object.
 */
#include "engine/storage/container/compound_file_intf.h"

#include <cstdio>
#include <optional>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/compound_file_logical_lock.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_format.h"
#include "engine/storage/container/container_path.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/platform/os_file.h"

namespace tdb {

namespace {
// RenameFile returns this when the old and new paths resolve to different directory objects, since
// a rename only rewrites the name inside one entry.
constexpr int kNotSameDevice = 17;  // Windows: the names lie in different directories

// Keeps a virtual-file object in memory for the length of an operation.
class PinGuard {
 public:
  // Takes over a pin the caller already holds (ResolveDirectory and UseEntry return pinned
  // objects); a null file is allowed and means there is nothing to release.
  PinGuard(TdwCompoundFileImpl& impl, TdwVirtualFile* file) : FImpl(impl), FFile(file) {}
  ~PinGuard() { Release(); }
  PinGuard(const PinGuard&) = delete;
  PinGuard& operator=(const PinGuard&) = delete;
  // Can run more than once: after the first call the pointer is null, so the destructor does not
  // unpin a second time.
  void Release() {
    if (FFile) FImpl.Unpin(FFile);
    FFile = nullptr;
  }
  TdwVirtualFile* Get() const { return FFile; }
  explicit operator bool() const { return FFile != nullptr; }

 private:
  TdwCompoundFileImpl& FImpl;
  TdwVirtualFile* FFile;
};

// The cast is unchecked, so use it only on guards that hold a ResolveDirectory result.
TdwVirtualDirectory* AsDir(const PinGuard& g) { return static_cast<TdwVirtualDirectory*>(g.Get()); }

// Trailing delimiters go, but never the first character. Writing D for the delimiter, "xDD"
// becomes "x", and "DDD" stops at "D" and is then cleared, so CreateDir and RemoveDir see the root
// as an empty name.
std::string WithoutTrailingDelimiter(std::string path) {
  while (path.size() > 1 && path.back() == kDelimiter) path.pop_back();
  if (path.size() == 1 && path[0] == kDelimiter) path.clear();
  return path;
}
}  // namespace

// The budget is kept here until Open passes it to a newly created implementation.
TdwCompoundFileIntf::TdwCompoundFileIntf(std::string fileName)
    : FFileName(std::move(fileName)), FCacheBudget(kDefaultContainerCacheBytes) {}

// While open, this reports the shared implementation's budget, which another client of the same
// file can change. While closed, it reports the value Open will apply.
std::size_t TdwCompoundFileIntf::CacheBudget() const {
  return FCompoundFileImpl ? FCompoundFileImpl->CacheBudget() : FCacheBudget;
}

void TdwCompoundFileIntf::SetCacheBudget(std::size_t bytes) {
  // Stored as well, so that a later reopen that creates a new implementation uses it.
  FCacheBudget = bytes;
  if (!FCompoundFileImpl) return;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  FCompoundFileImpl->SetCacheBudget(bytes);
}

std::size_t TdwCompoundFileIntf::CacheBytes() {
  // A closed client reports no cached bytes.
  if (!FCompoundFileImpl) return 0;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return FCompoundFileImpl->CacheBytes();
}

TdwCompoundFileIntf::~TdwCompoundFileIntf() {
  if (!IsOpen()) return;
  try {
    // Close unregisters the client before anything that can fail, so even a throwing close leaves
    // this object closed.
    Close();
  } catch (const std::exception& e) {
    // A destructor cannot raise: the failure of the last close is reported here.
    std::fprintf(stderr, "Closing compound file %s: %s\n", FFileName.c_str(), e.what());
  }
}

// ---------------------------------------------------------------- properties

bool TdwCompoundFileIntf::IsOpen() const { return FCompoundFileImpl != nullptr; }

void TdwCompoundFileIntf::SetFileName(const std::string& fileName) {
  // These settings only feed Open, so changing them on an open client is refused.
  if (IsOpen()) throw EInOutError(container_msg::kAlreadyOpen);
  FFileName = fileName;
}
void TdwCompoundFileIntf::SetReadOnly(bool value) {
  if (IsOpen()) throw EInOutError(container_msg::kAlreadyOpen);
  FReadOnly = value;
}
void TdwCompoundFileIntf::SetExclusive(bool value) {
  if (IsOpen()) throw EInOutError(container_msg::kAlreadyOpen);
  FExclusive = value;
}
void TdwCompoundFileIntf::SetSharedAccess(bool value) {
  if (IsOpen()) throw EInOutError(container_msg::kAlreadyOpen);
  FSharedAccess = value;
}

// While open, the mode reflects the implementation's flags. If Open joined an existing shared
// implementation, these are the flags of the client that created it, not this client's own
// settings.
std::uint32_t TdwCompoundFileIntf::FileMode() const {
  const bool readOnly = FCompoundFileImpl ? FCompoundFileImpl->ReadOnly() : FReadOnly;
  const bool exclusive =
      FCompoundFileImpl ? FCompoundFileImpl->Exclusive() : (FExclusive || FPhysicallyExclusive);
  return (readOnly ? fmOpenRead : fmOpenReadWrite) | (exclusive ? fmShareExclusive : fmShareDenyNone);
}

int TdwCompoundFileIntf::GetPageSize() const {
  return FCompoundFileImpl ? FCompoundFileImpl->FTileSize : kTileSize;
}

// Reading clears the code, so a second call right after returns 0.
int TdwCompoundFileIntf::GetLastError() { return FLastError.exchange(0); }

// Always returns false, so callers can write "return Fail(code), -1;" and the comma operator makes
// the result -1.
bool TdwCompoundFileIntf::Fail(int code) {
  FLastError = code;
  return false;
}

void TdwCompoundFileIntf::CheckOpen() {
  if (!IsOpen()) ThrowInOut(container_msg::kNotOpen, FFileName);
  // A failure of the background thread is raised at the next call.
  if (!FCompoundFileImpl->HasThreadFailure()) return;
  std::optional<std::string> failure;
  {
    std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
    // TakeThreadFailure hands the message out once: if two clients race here, only one of them
    // throws.
    failure = FCompoundFileImpl->TakeThreadFailure();
  }
  if (failure) throw EdwCompoundFileError(*failure);
}

void TdwCompoundFileIntf::CheckWritable() {
  CheckOpen();
  // Either flag refuses writes: a client set read-only cannot write through a writable shared
  // implementation, and no client can write through a read-only one.
  if (FReadOnly || FCompoundFileImpl->ReadOnly())
    ThrowInOut(container_msg::kNotOpenForWriting, FFileName);
}

// ---------------------------------------------------------------- open and close

void TdwCompoundFileIntf::Open() {
  if (IsOpen()) return;
  std::shared_ptr<TdwCompoundFileImpl> impl;
  // Only with shared access is an existing implementation looked up; without it every Open builds
  // its own implementation, even for a name that is already open.
  if (FSharedAccess) impl = TdwCompoundFileImpl::FindOpen(FFileName);
  if (impl) {
    // Joining a shared implementation ignores this client's read-only, exclusive and cache
    // settings; only CheckWritable still consults FReadOnly.
    FClientHdl = impl->RegisterClient();
    FCompoundFileImpl = impl;
    return;
  }
  impl = std::make_shared<TdwCompoundFileImpl>(FFileName, FReadOnly,
                                               FExclusive || FPhysicallyExclusive);
  // The budget is set before Open, so loading the master and root tiles already respects it.
  impl->SetCacheBudget(FCacheBudget);
  // The client is registered before Open, and unregistered again if Open throws, in which case the
  // implementation is dropped with the local pointer.
  const int hdl = impl->RegisterClient();
  try {
    impl->Open();
  } catch (...) {
    impl->UnregisterClient(hdl);
    throw;
  }
  // The implementation joins the process-wide list only after a successful Open, so FindOpen never
  // hands out one that failed.
  TdwCompoundFileImpl::AddOpen(impl);
  FClientHdl = hdl;
  FCompoundFileImpl = impl;
}

void TdwCompoundFileIntf::Close() {
  if (!IsOpen()) return;
  // This local copy keeps the implementation alive after FCompoundFileImpl is reset below.
  std::shared_ptr<TdwCompoundFileImpl> impl = FCompoundFileImpl;
  bool last;
  {
    // The client's handles and locks go first, whatever fails later, so that a
    // failing commit never leaves the client half closed.
    std::lock_guard<std::recursive_mutex> cs(impl->CriticalSection());
    for (TdwVirtualFile* f : FFileHandles)
      if (f != nullptr) {
        // This client's references go. Pin then Unpin lets Unpin free each object that no other
        // client's handle or pin keeps and that is clean.
        --f->FRefCount;
        impl->Pin(f);
        impl->Unpin(f);
      }
    FFileHandles.clear();
    impl->UnregisterClient(FClientHdl);
    FClientHdl = 0;
    FCompoundFileImpl.reset();
    last = impl->ClientCount() == 0;
    // Other clients remain, so only an idle physical lock is given back, and only when no client
    // holds a logical lock.
    if (!last && !impl->AnyLogicalLock()) impl->ReleaseIdleLock();
  }
  if (last) {
    // Removing the implementation from the list first stops FindOpen from handing it out while it
    // closes. The closing commit runs after this client's critical-section hold has ended.
    TdwCompoundFileImpl::RemoveOpen(impl.get());
    impl->Close();
  }
}

// ---------------------------------------------------------------- logical locks

bool TdwCompoundFileIntf::BeginRead() {
  CheckOpen();
  // Returns false when another client's conflicting lock does not end in time, or when it belongs
  // to the calling thread.
  return FCompoundFileImpl->BeginRead(FClientHdl);
}
void TdwCompoundFileIntf::EndRead() {
  CheckOpen();
  FCompoundFileImpl->EndRead(FClientHdl);
}
bool TdwCompoundFileIntf::BeginWrite() {
  // A write lock is refused outright on a read-only client, instead of being waited for.
  CheckWritable();
  return FCompoundFileImpl->BeginWrite(FClientHdl);
}
void TdwCompoundFileIntf::EndWrite() {
  CheckOpen();
  FCompoundFileImpl->EndWrite(FClientHdl);
}

void TdwCompoundFileIntf::BeginUpdate() {
  CheckOpen();
  FCompoundFileImpl->BeginUpdate(FClientHdl);
}
void TdwCompoundFileIntf::EndUpdate() {
  // Runs in destructors: ends quietly on a client that was closed meanwhile.
  if (IsOpen()) FCompoundFileImpl->EndUpdate(FClientHdl);
}

// ---------------------------------------------------------------- handles

bool TdwCompoundFileIntf::ValidHandle(int handle) {
  // Validity is decided under the critical section, and an invalid handle also sets FLastError.
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return HandleFile(handle) != nullptr;
}

void TdwCompoundFileIntf::CommitUnlessNested() {
  // A size change stands on its own, unless the client holds a write lock of its
  // own around it or an update is open (then the commit waits for the end of the lock
  // or the update; the background thread makes it).
  if (FCompoundFileImpl->WriteLockCount(FClientHdl) <= 1 && !FCompoundFileImpl->AnyUpdate())
    FCompoundFileImpl->CommitAll();
}

TdwVirtualFile* TdwCompoundFileIntf::HandleFile(int handle) {
  // The arithmetic is done in long long, so negative or very large handles cannot wrap. For
  // example, 31 gives -1 and is invalid, while 32 gives position 0.
  const long long i = static_cast<long long>(handle) - 32;
  if (i < 0 || i >= static_cast<long long>(FFileHandles.size()) || FFileHandles[i] == nullptr) {
    FLastError = oserr::kInvalidHandle;
    return nullptr;
  }
  return FFileHandles[i];
}

int TdwCompoundFileIntf::AddHandle(TdwVirtualFile* file) {
  // The count is raised before the position is chosen, so the object already counts as open once
  // it sits in the table.
  ++file->FRefCount;
  // The first free position is reused: with positions [f, null, g], the new handle is 33.
  for (std::size_t i = 0; i < FFileHandles.size(); ++i)
    if (FFileHandles[i] == nullptr) {
      FFileHandles[i] = file;
      return static_cast<int>(i) + 32;
    }
  FFileHandles.push_back(file);
  return static_cast<int>(FFileHandles.size()) - 1 + 32;
}

int TdwCompoundFileIntf::CreateFile(const std::string& filePath) {
  CheckWritable();
  LogicalLock lock(*this, true);
  // The logical lock comes before the critical section, because a conflicting begin waits for
  // other clients without holding the section.
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath sp = SplitContainerPath(filePath);
  const std::string name = StoredName(sp.Name);
  // StoredName returns an empty string for a name that cannot be stored, which counts as invalid.
  if (name.empty()) return Fail(oserr::kInvalidName), -1;
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  if (!dir) return Fail(oserr::kPathNotFound), -1;
  std::int32_t index = AsDir(dir)->FindEntry(name);
  if (index < 0) {
    TdwDirEntry e;
    e.Name = name;
    e.Created = e.Modified = platform::NowAsDateTime();
    e.FirstTile = kEndOfChain;
    index = AsDir(dir)->AddEntry(e);
    // The guard drops the UseEntry pin on return, and the handle's FRefCount then keeps the
    // object.
    PinGuard file(impl, impl.UseEntry(AsDir(dir), index));
    return AddHandle(file.Get());
  }
  if (AsDir(dir)->ReadEntry(index).IsDirectory()) return Fail(oserr::kAccessDenied), -1;
  PinGuard file(impl, impl.UseEntry(AsDir(dir), index));
  // FRefCount counts handles of every client of the shared object, so a file open anywhere in this
  // process is not truncated.
  if (file.Get()->FRefCount > 0) return Fail(oserr::kSharingViolation), -1;
  // Only a file that has data or tiles is cut, and only then is a commit made. Creating a new
  // entry, or reusing an empty one, waits for a later commit.
  const bool cut = file.Get()->Size() != 0 || file.Get()->ChainTiles() != 0;
  if (cut) impl.ChangeFileSize(*file.Get(), 0);
  // The entry is brought up to date first, so the entry read next carries the cut size and chain,
  // and only Modified is changed on top.
  file.Get()->UpdateEntry();
  TdwDirEntry e = AsDir(dir)->ReadEntry(index);
  e.Modified = platform::NowAsDateTime();
  AsDir(dir)->WriteEntry(index, e);
  const int handle = AddHandle(file.Get());
  if (cut) CommitUnlessNested();
  return handle;
}

// The mode is ignored: every handle can read and write, and writes fail only through the read-only
// check.
int TdwCompoundFileIntf::OpenFile(const std::string& filePath, std::uint32_t /*mode*/) {
  // Every handle can read and write; writes fail only through the read-only check.
  CheckOpen();
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath sp = SplitContainerPath(filePath);
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  // Unlike CreateFile, a missing directory is reported as file-not-found here.
  if (!dir) return Fail(oserr::kFileNotFound), -1;
  const std::int32_t index = AsDir(dir)->FindEntry(sp.Name);
  if (index < 0 || AsDir(dir)->ReadEntry(index).IsDirectory())
    return Fail(oserr::kFileNotFound), -1;
  PinGuard file(impl, impl.UseEntry(AsDir(dir), index));
  return AddHandle(file.Get());
}

std::int64_t TdwCompoundFileIntf::FileRead(int handle, void* data, std::int64_t count,
                                           std::int64_t pos) {
  CheckOpen();
  // The first check fails fast without waiting for a lock. The handle is looked up again under the
  // section, because another thread of this client may close it in between.
  if (!ValidHandle(handle)) return -1;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return -1;
  return f->Read(data, count, pos);
}

std::int64_t TdwCompoundFileIntf::FileWrite(int handle, const void* data, std::int64_t count,
                                            std::int64_t pos) {
  CheckWritable();
  // Validity is checked before the write lock, so an invalid handle fails without waiting for
  // other clients.
  if (!ValidHandle(handle)) return -1;
  LogicalLock lock(*this, true);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return -1;
  return f->Write(data, count, pos);
}

std::int64_t TdwCompoundFileIntf::GetFileSize(int handle) {
  CheckOpen();
  if (!ValidHandle(handle)) return -1;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return -1;
  return f->Size();
}

void TdwCompoundFileIntf::SetFileSize(int handle, std::int64_t size) {
  CheckWritable();
  if (!ValidHandle(handle)) return;
  LogicalLock lock(*this, true);
  if (!lock.Held()) {
    Fail(oserr::kSharingViolation);
    return;
  }
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return;
  // An unchanged size neither touches the chain nor commits.
  if (size == f->Size()) return;
  FCompoundFileImpl->ChangeFileSize(*f, size);
  CommitUnlessNested();
}

bool TdwCompoundFileIntf::FlushFile(int handle) {
  CheckOpen();
  if (!ValidHandle(handle)) return false;
  // No logical lock is taken here: a commit is not blocked by other clients' locks.
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  if (HandleFile(handle) == nullptr) return false;
  // Only a process that holds the write lock has anything to commit.
  if (FCompoundFileImpl->PhysicalLockType() == pltWrite) FCompoundFileImpl->CommitAll();
  return true;
}

bool TdwCompoundFileIntf::EndOfFile(int handle, std::int64_t pos) {
  CheckOpen();
  // An invalid handle reports end of file, so a read loop stops.
  if (!ValidHandle(handle)) return true;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), true;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return true;
  return pos >= f->Size();
}

void TdwCompoundFileIntf::CloseFile(int handle) {
  CheckOpen();
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  TdwVirtualFile* f = HandleFile(handle);
  if (f == nullptr) return;
  // The handle's position is cleared, and trailing empty positions are trimmed. Other handles keep
  // their numbers, and trimming lets the table shrink when its last handles close.
  FFileHandles[handle - 32] = nullptr;
  while (!FFileHandles.empty() && FFileHandles.back() == nullptr) FFileHandles.pop_back();
  // Another handle, of this client or of another one, still uses the object.
  if (--f->FRefCount > 0) return;
  // The last handle: the file object goes once its entry is committed, and with it
  // the lock nobody needs now.
  impl.Pin(f);
  impl.Unpin(f);
  if (!impl.AnyLogicalLock()) impl.ReleaseIdleLock();
}

// The byte range is ignored: the lock covers the whole container, for this client. Returns -1 for
// an invalid handle, 0 on a conflict, and 1 when the lock is held.
int TdwCompoundFileIntf::LockFile(int handle, std::int64_t, std::int64_t, bool writeLock) {
  CheckOpen();
  if (!ValidHandle(handle)) return -1;
  const bool ok = writeLock ? BeginWrite() : BeginRead();
  if (!ok) FLastError = oserr::kSharingViolation;
  return ok ? 1 : 0;
}

int TdwCompoundFileIntf::UnlockFile(int handle, std::int64_t, std::int64_t, bool writeLock) {
  CheckOpen();
  if (!ValidHandle(handle)) return -1;
  // Ends one logical lock of this client, whatever the handle.
  if (writeLock) EndWrite();
  else EndRead();
  return 1;
}

// ---------------------------------------------------------------- directories

bool TdwCompoundFileIntf::CreateDir(const std::string& dirPath) {
  CheckWritable();
  LogicalLock lock(*this, true);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  // Trailing delimiters are stripped, so a path that names a directory with a delimiter at the end
  // still yields its last component as the name.
  const TdwSplitPath sp = SplitContainerPath(WithoutTrailingDelimiter(dirPath));
  const std::string name = StoredName(sp.Name);
  if (name.empty()) return Fail(oserr::kAlreadyExists);  // the root
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  if (!dir) return Fail(oserr::kPathNotFound);
  if (AsDir(dir)->FindEntry(name) >= 0) return Fail(oserr::kAlreadyExists);
  TdwDirEntry e;
  e.Name = name;
  e.Attr = kAttrDirectory;
  e.Created = e.Modified = platform::NowAsDateTime();
  e.FirstTile = kEndOfChain;
  // Only the parent's entry changes. The new directory has no tiles until entries are added, and
  // no commit is made here.
  AsDir(dir)->AddEntry(e);
  return true;
}

bool TdwCompoundFileIntf::RemoveDir(const std::string& dirPath) {
  CheckWritable();
  LogicalLock lock(*this, true);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath sp = SplitContainerPath(WithoutTrailingDelimiter(dirPath));
  // An empty name is the root, which cannot be removed.
  if (StoredName(sp.Name).empty()) return Fail(oserr::kFileNotFound);  // the root stays
  PinGuard parent(impl, impl.ResolveDirectory(sp.Dir));
  if (!parent) return Fail(oserr::kFileNotFound);
  const std::int32_t index = AsDir(parent)->FindEntry(sp.Name);
  if (index < 0 || !AsDir(parent)->ReadEntry(index).IsDirectory())
    return Fail(oserr::kFileNotFound);
  // UseEntry returns the object already pinned, and the guard below takes that pin over.
  TdwVirtualFile* d = impl.UseEntry(AsDir(parent), index);
  {
    PinGuard pin(impl, d);
    // A directory that is not empty is reported as not found, just like a missing one.
    if (!d->IsDirectory() || !static_cast<TdwVirtualDirectory*>(d)->IsEmpty())
      return Fail(oserr::kFileNotFound);
    // The guard's own pin counts as one holder, so any other holder, or any open handle, blocks
    // the removal.
    if (d->FRefCount > 0 || d->FHolders > 1) return Fail(oserr::kSharingViolation);
    if (d->ChainTiles() > 0) impl.ChangeFileSize(*d, 0);
    // The entry is cleared after its tiles are released, so no entry is left pointing at a freed
    // chain.
    AsDir(parent)->WriteEntry(index, TdwDirEntry::Cleared());
    // The extra hold stops the guard's Unpin at the end of the block from freeing an object whose
    // entry is already gone. Forget then frees it directly.
    ++d->FHolders;  // keeps the object until it is forgotten below
  }
  --d->FHolders;
  impl.Forget(d);
  CommitUnlessNested();
  return true;
}

// Scans entries from start in order and returns the first one whose name matches the pattern. When
// nothing matches, DirIndex becomes the entry count, so a further FindNextFile finds nothing.
bool TdwCompoundFileIntf::SearchFrom(const std::string& path, TdwFindFileRec& rec,
                                     std::int32_t start) {
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  const TdwSplitPath sp = SplitContainerPath(path);
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  if (!dir) return Fail(oserr::kPathNotFound);
  const std::int32_t n = AsDir(dir)->EntryCount();
  for (std::int32_t i = start < 0 ? 0 : start; i < n; ++i) {
    const TdwDirEntry e = AsDir(dir)->ReadEntry(i);
    if (!MatchesPattern(sp.Name, e.Name)) continue;
    // Modified is stored as a date-time and converted here to the packed DOS form.
    rec.Time = platform::DosDateTimeFromDateTime(e.Modified);
    rec.Size = e.Size;
    rec.Attr = e.IsDirectory() ? faDirectory : 0;
    rec.Name = e.Name;
    rec.DirIndex = i;
    return true;
  }
  rec.DirIndex = n;
  return Fail(oserr::kFileNotFound);
}

bool TdwCompoundFileIntf::FindFirstFile(const std::string& path, std::int32_t attr,
                                        TdwFindFileRec& rec) {
  CheckOpen();
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  rec.ExcludeAttr = 0;
  rec.VirtDir = nullptr;
  // The root is only returned when asked for directories. DirIndex -1 and an empty pattern then
  // make FindNextFile fail at once. attr plays no other part: the search returns files and
  // directories alike.
  if ((path.empty() || path == std::string(1, kDelimiter)) && (attr & faDirectory) != 0) {
    // The root directory itself.
    rec.Time = 0;
    rec.Size = FCompoundFileImpl->Root().Size();
    rec.Attr = faDirectory;
    rec.Name = std::string(1, kDelimiter);
    rec.DirIndex = -1;
    rec.PathPattern.clear();
    return true;
  }
  // The search goes on from the path and the entry index, so that it holds no
  // pointer into the container between calls.
  rec.PathPattern = path.substr(0, 259);
  return SearchFrom(rec.PathPattern, rec, 0);
}

bool TdwCompoundFileIntf::FindNextFile(TdwFindFileRec& rec) {
  CheckOpen();
  if (rec.PathPattern.empty()) return Fail(oserr::kFileNotFound);
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  // The next scan starts after the last match. Only the pattern and an index persist between
  // calls.
  return SearchFrom(rec.PathPattern, rec, rec.DirIndex + 1);
}

void TdwCompoundFileIntf::FindFileClose(TdwFindFileRec& rec) {
  // Nothing is held between calls, so closing only resets the record.
  rec.PathPattern.clear();
  rec.DirIndex = -1;
  rec.VirtDir = nullptr;
}

bool TdwCompoundFileIntf::DeleteFile(const std::string& fileName) {
  CheckWritable();
  LogicalLock lock(*this, true);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath sp = SplitContainerPath(fileName);
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  if (!dir) return Fail(oserr::kFileNotFound);
  const std::int32_t index = AsDir(dir)->FindEntry(sp.Name);
  if (index < 0 || AsDir(dir)->ReadEntry(index).IsDirectory()) return Fail(oserr::kFileNotFound);
  TdwVirtualFile* f = impl.UseEntry(AsDir(dir), index);
  {
    PinGuard pin(impl, f);
    // A file that is open through any handle is not deleted.
    if (f->FRefCount > 0) return Fail(oserr::kSharingViolation);
    // The chain is cut before the entry is cleared, so the freed tiles are queued for the commit
    // while the entry still names them.
    if (f->ChainTiles() > 0 || f->Size() > 0) impl.ChangeFileSize(*f, 0);
    AsDir(dir)->WriteEntry(index, TdwDirEntry::Cleared());
    // This keeps the object alive past the guard's Unpin, which is the same reason as in
    // RemoveDir.
    ++f->FHolders;  // keeps the object until it is forgotten below
  }
  --f->FHolders;
  impl.Forget(f);
  CommitUnlessNested();
  return true;
}

bool TdwCompoundFileIntf::RenameFile(const std::string& oldName, const std::string& newName) {
  CheckWritable();
  LogicalLock lock(*this, true);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath from = SplitContainerPath(oldName);
  const TdwSplitPath to = SplitContainerPath(newName);
  const std::string newStored = StoredName(to.Name);
  if (newStored.empty()) return Fail(oserr::kInvalidName);
  PinGuard dir(impl, impl.ResolveDirectory(from.Dir));
  if (!dir) return Fail(oserr::kFileNotFound);
  PinGuard dir2(impl, impl.ResolveDirectory(to.Dir));
  // Only the same directory object qualifies. A missing target directory gives null, and that also
  // differs from the source.
  if (dir2.Get() != dir.Get()) return Fail(kNotSameDevice);
  const std::int32_t index = AsDir(dir)->FindEntry(from.Name);
  if (index < 0) return Fail(oserr::kFileNotFound);
  // A second entry of the same name would hide one of the two files.
  const std::int32_t clash = AsDir(dir)->FindEntry(newStored);
  // Renaming an entry to its own stored name is allowed, because the clash is the entry itself.
  if (clash >= 0 && clash != index) return Fail(oserr::kAlreadyExists);
  {
    PinGuard f(impl, impl.UseEntry(AsDir(dir), index));
    // An open file keeps its name. The guard's pin is released before the entry is rewritten.
    if (f.Get()->FRefCount > 0) return Fail(oserr::kSharingViolation);
  }
  TdwDirEntry e = AsDir(dir)->ReadEntry(index);
  e.Name = newStored;
  // The new name goes into the same entry position, so an ongoing search keeps its index, and no
  // commit is made here.
  AsDir(dir)->WriteEntry(index, e);
  return true;
}

std::string TdwCompoundFileIntf::ExpandFileName(const std::string& fileName) {
  // A bare name gets a leading delimiter, so "a" becomes the delimiter followed by "a". Any name
  // that contains a delimiter is returned unchanged.
  if (fileName.find(kDelimiter) == std::string::npos) return std::string(1, kDelimiter) + fileName;
  return fileName;
}

// ---------------------------------------------------------------- inspection

std::int32_t TdwCompoundFileIntf::PageCount() {
  // The inspection calls report 0 on a closed client, and -1 (or kNoTile) on a lock conflict.
  if (!IsOpen()) return 0;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return FCompoundFileImpl->TileCount();
}

std::int64_t TdwCompoundFileIntf::FreePagesCount() {
  if (!IsOpen()) return 0;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return FCompoundFileImpl->FreeTileCount();
}

bool TdwCompoundFileIntf::HasOpenFiles() {
  if (!IsOpen()) return false;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return FCompoundFileImpl->HasOpenFiles();
}

bool TdwCompoundFileIntf::GetPageData(std::int32_t pageNo, std::vector<std::uint8_t>& bytes) {
  if (!IsOpen()) return false;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation);
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  // Only pages within the current tile count are read. The buffer is always resized to one tile.
  if (pageNo < 0 || pageNo >= FCompoundFileImpl->TileCount()) return Fail(oserr::kInvalidParameter);
  bytes.assign(kTileSize, 0);
  FCompoundFileImpl->ReadTileInto(pageNo, bytes.data());
  return true;
}

// Directories are found as well, since the entry is not checked for the directory attribute. -1
// means the path or entry is missing.
std::int32_t TdwCompoundFileIntf::GetFirstPageNo(const std::string& filePath) {
  if (!IsOpen()) return -1;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), -1;
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  std::lock_guard<std::recursive_mutex> cs(impl.CriticalSection());
  const TdwSplitPath sp = SplitContainerPath(filePath);
  PinGuard dir(impl, impl.ResolveDirectory(sp.Dir));
  if (!dir) return -1;
  const std::int32_t index = AsDir(dir)->FindEntry(sp.Name);
  if (index < 0) return -1;
  PinGuard f(impl, impl.UseEntry(AsDir(dir), index));
  return f.Get()->StartPageNo();
}

std::int32_t TdwCompoundFileIntf::GetFreeListPage() {
  if (!IsOpen()) return kNoTile;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), kNoTile;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  return FCompoundFileImpl->FreeListHead();
}

std::int32_t TdwCompoundFileIntf::GetSuccessorPage(std::int32_t pageNo) {
  if (!IsOpen()) return kNoTile;
  LogicalLock lock(*this, false);
  if (!lock.Held()) return Fail(oserr::kSharingViolation), kNoTile;
  std::lock_guard<std::recursive_mutex> cs(FCompoundFileImpl->CriticalSection());
  // The successor is whatever the tile table holds for pageNo. This call adds no range check of
  // its own.
  return FCompoundFileImpl->NextTile(pageNo);
}

}  // namespace tdb
