#pragma once
// What a relation needs of its session and database: the page manager and file
// systems its files live in, the settings it reads, and the access rights of an open.
#include <cstdint>
#include <string>

namespace tdb {

class TTdbPageManager;
class TdwFileSystem;

// The session settings that tables read.
struct TTdbRelationSettings {
  bool CaseSensitive = false;
  // How long a record edit lock (and a table lock) is waited for.
  std::uint32_t LockTimeoutMs = 20000;
  // The session's station number and identification text (lock-file slots).
  std::int64_t StationId = 1;
  std::string SessionName;
  int IndexPageSize = 4096;
  int BlobBlockSize = 512;
};

// Where a table's files are: the data file system (a directory or a container), the
// lock file system (an operating-system directory; null when the table is not shared,
// as in an exclusive database), the process's page manager and the session handle
// that marks the session's cached changes. Everything must outlive the table.
struct TTdbTableEnvironment {
  TTdbPageManager* PageManager = nullptr;
  TdwFileSystem* DataFs = nullptr;
  TdwFileSystem* LockFs = nullptr;
  int SessionHdl = 1;
  const TTdbRelationSettings* Settings = nullptr;
};

// Access rights of an open table (bits).
enum TTdbAccessRight : std::uint32_t {
  tarAppend = 0x01,
  tarEdit = 0x02,
  tarDelete = 0x04,
  tarIndex = 0x08,
  tarExclusive = 0x10,
  tarSecureFlush = 0x20,
  tarSharedReadOnly = 0x40,
};
constexpr std::uint32_t kAllTableRights = tarAppend | tarEdit | tarDelete | tarIndex;

}  // namespace tdb
