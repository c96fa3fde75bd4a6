#pragma once
// TTdbLocalSession: one connection to one database — its location opened as a
// single-file container or a directory, its settings and last error (TTdbServices)
// and its catalog of open tables.
//
// Reading a location (OpenDatabase):
//   - the location must be absolute (engine error 191 otherwise);
//   - an existing container file is a single-file database; another existing file is
//     the control file of a directory database, which is its directory;
//   - a location that does not exist: with an extension engine error 37; without one
//     ".tdbd" is appended and it is a single-file database;
//   - a directory is a directory database; its control file (the directory's name
//     with ".tdbd") is made when missing.
// The container is shared by every session of the process that opens the same path
// (through the page manager's file-system registry); a session that wants it
// exclusively while another has it open fails with engine error 130. Lock files lie
// in the operating-system directory of the database: the container's directory or
// the database directory itself.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/access/catalog/catalog.h"
#include "engine/access/errors/last_error.h"

namespace tdb {

class TdwFileSystem;
class TTdbPageManager;

enum TTdbDatabaseType { dbtDirectory, dbtSingleFile };

// Open flags of a database.
enum TTdbDatabaseOpenFlag : std::uint32_t {
  tdoReadOnly = 0x01,
  tdoExclusive = 0x02,
  tdoSecureFlush = 0x04,
  tdoSharedReadOnly = 0x08,
};

constexpr const char* kDirectoryControlFileText =
    "Orvane database control file for directory-based database";

// The session's settings and last error.
struct TTdbServices {
  TTdbRelationSettings Settings;
  bool AutoCreateIndexes = true;
  TTdbLastError LastError;
};

class TTdbLocalSession {
 public:
  // handle: the session's slot (1 … 100); it marks the session's cached changes.
  explicit TTdbLocalSession(int handle, TTdbPageManager* pageManager = nullptr);
  ~TTdbLocalSession();
  TTdbLocalSession(const TTdbLocalSession&) = delete;
  TTdbLocalSession& operator=(const TTdbLocalSession&) = delete;

  int Handle() const { return FHandle; }
  TTdbServices& Services() { return FServices; }

  // Opens the database at `location` (above) with TTdbDatabaseOpenFlag bits; raises
  // ETdbEngine. Any failure leaves the session without a database.
  void OpenDatabase(const std::string& location, std::uint32_t flags,
                    const std::u16string& password, int cacheSizeKb);
  void CloseDatabase();
  bool IsOpen() const { return FCatalog != nullptr; }
  TTdbCatalog& Catalog();
  TTdbDatabaseType DatabaseType() const { return FType; }
  // The path that was opened (with ".tdbd" when it was appended).
  const std::string& OpenedPath() const { return FPath; }
  std::uint32_t Flags() const { return FFlags; }

  // Makes an empty database: a new container (".tdbd" appended without extension; an
  // existing file fails with 72) or a directory.
  static void CreateDatabase(const std::string& location, bool singleFile);

  // Lets every open table check whether another client changed it; true when any had.
  bool RefreshTables();

 private:
  void OpenContainer(const std::string& path);
  void OpenDirectory(const std::string& dir);
  void ReleaseFileSystems();

  int FHandle;
  TTdbPageManager* FPageManager;
  TTdbServices FServices;
  std::unique_ptr<TTdbCatalog> FCatalog;
  TdwFileSystem* FDataFs = nullptr;  // registered in the page manager, or owned below
  std::unique_ptr<TdwFileSystem> FOwnedDataFs;
  std::unique_ptr<TdwFileSystem> FLockFs;
  TTdbDatabaseType FType = dbtDirectory;
  std::string FPath;
  std::uint32_t FFlags = 0;
  bool FRegistered = false;
};

}  // namespace tdb
