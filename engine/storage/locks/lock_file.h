#pragma once
// The lock file of a shared table: table locks, record edit locks, the change counter
// and the move journal that sessions of one or several processes use to coordinate.
//
// Every operation that reads or changes the lock file runs inside the lock-file mutex,
// a write lock on bytes 0 to 3 taken through this object's own handle. Byte-range locks
// are open-file-description locks, so two TTdbLockFile objects of one process exclude
// each other exactly as two processes do. Entering the mutex reads the header and this
// session's slot afresh; every change is written back before the mutex is left.
//
// A session stays alive for the others by holding the VitalSign byte of its slot
// write-locked from LogIn to LogOut. The operating system drops that lock when the
// handle is closed or the process ends, so the next sweep of any other session finds
// the slot dead, frees it, recounts the header and calls OnHijack.
//
// Waiting is polling with pauses of 2 to 6 ms. A TTdbLockFile takes no lock of its own
// inside the process: one object must not be used from two threads at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"
#include "engine/storage/locks/lock_file_layout.h"
#include "engine/storage/locks/lock_types.h"
#include "engine/storage/locks/tdb_stream.h"

namespace tdb {

using TTdbNetCheckRollback = std::function<std::int16_t()>;
using TTdbNetHijackEvent = std::function<void()>;

class TTdbLockFile {
 public:
  // Default wait for a table lock (20000 ms in rounds of 5 ms).
  static constexpr std::uint32_t kDefaultLockTimeoutMs = 20000;
  static constexpr std::uint32_t kLockRoundMs = 5;
  // Longest wait for the lock-file mutex; it is normally held for a few reads and
  // writes, but LockExclusive keeps it until UnlockExclusive.
  static constexpr std::uint32_t kDefaultMutexTimeoutMs = 60000;
  // Longest time LogIn keeps retrying to open a lock or move file that is being
  // created or deleted by another session.
  static constexpr std::uint32_t kOpenTimeoutMs = 20000;

  // `fileSystem` is the lock file system (an operating-system directory); it must
  // outlive this object.
  explicit TTdbLockFile(TdwFileSystem& fileSystem);
  // Logs out when logged in.
  ~TTdbLockFile();
  TTdbLockFile(const TTdbLockFile&) = delete;
  TTdbLockFile& operator=(const TTdbLockFile&) = delete;

  // Opens or creates the lock file and the move file and takes a session slot.
  // Fails with engine error 185 when the lock file has a wrong tag or version (nothing
  // is written then), 115 when it cannot be created, 106 on other failures, 109 when
  // the slots are inconsistent.
  void LogIn(const std::string& baseFileName, std::int16_t tableLevel, bool isRelTable);
  // Frees the slot; the last session deletes both files. Nothing when not logged in.
  void LogOut();

  // Converts this session's table lock from `fromLock` (which must be the lock it
  // holds) to `toLock`; waits up to the lock time-out unless `immediate`. True when
  // granted. Conversions the lock file never grants return false.
  bool LockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock, bool immediate);
  // Gives up `fromLock` (the lock held) and keeps `toLock`, which must be lower.
  void UnlockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock);
  // As UnlockTable, but only when some session waits for a table lock; true when done.
  bool UnlockTableIfRequired(TTdbTableLockType fromLock, TTdbTableLockType toLock);
  // True when this session is the only one on the table; it then keeps the mutex, so
  // every other session's lock operation waits, until UnlockExclusive.
  bool LockExclusive();
  void UnlockExclusive();

  // Makes recordNo (> 0) this session's edit record; false when another session has it
  // or holds the write lock (after one retry).
  bool LockRecord(std::int32_t recordNo);
  // Clears this session's edit record, whatever recordNo is.
  void UnlockRecord(std::int32_t recordNo);
  // Every session whose edit record is fromRecNo gets toRecNo.
  void SwitchRecordLock(std::int32_t fromRecNo, std::int32_t toRecNo);
  // This session's edit record as last read; 0 = none.
  std::int32_t GetLockedRecord() const { return FSessionLockData.EditRecNo; }

  // Appends a record move to the move file; this session will not read it back.
  void AddRecordMove(std::int32_t fromRecNo, std::int32_t toRecNo);
  // The next move made by another session since LogIn or the last call; false at the
  // end. A record number of 0 or less in the file fails with engine error 52.
  bool ReadRecordMove(std::int32_t& fromRecNo, std::int32_t& toRecNo);

  // True when the table's change count is above SessionChangeCount.
  bool CheckUpdate();
  void GetLockInfo(TTdbTableUsage& usage);
  // LockWaiters as now in the file.
  std::int16_t ReadLockWaiters();
  void WriteIndexCount(std::int16_t indexCount);

  std::int64_t SessionId() const { return FSessionId; }
  void SetSessionId(std::int64_t id) { FSessionId = id; }
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& name) { FSessionName = name; }
  // The table change count this session has seen.
  std::int64_t SessionChangeCount() const { return FChangeCount; }
  void SetSessionChangeCount(std::int64_t count) { FChangeCount = count; }
  // Header values as last read.
  std::int64_t TableChangeCount() const { return FTableLockData.ChangeCount; }
  std::int32_t TableRecordCount() const { return 0; }  // the lock file keeps none
  std::int16_t TableIndexCount() const { return FTableLockData.IndexCount; }
  std::int16_t SessionCount() const { return FTableLockData.SessionCount; }
  TTdbTableLockType TableLock() const { return FTableLock; }
  const TTdbNetCheckRollback& OnCheckRollback() const { return FOnCheckRollback; }
  void SetOnCheckRollback(TTdbNetCheckRollback fn) { FOnCheckRollback = std::move(fn); }
  const TTdbNetHijackEvent& OnHijack() const { return FOnHijack; }
  void SetOnHijack(TTdbNetHijackEvent fn) { FOnHijack = std::move(fn); }

  // Waiting bounds: a table lock waits timeoutMs / 5 rounds (at least one).
  void SetLockTimeoutMs(std::uint32_t timeoutMs) { FLockTimeoutMs = timeoutMs; }
  void SetMutexTimeoutMs(std::uint32_t timeoutMs) { FMutexTimeoutMs = timeoutMs; }

  bool IsLoggedIn() const { return FSessionDataPos >= 0; }
  // This session's slot index, -1 before LogIn.
  int SessionSlot() const { return FSessionDataPos; }
  const std::string& LockFileName() const { return FNetFileName; }
  const std::string& MoveFileName() const { return FMovFileName; }

 private:
  class MutexGuard;
  struct Counts;

  bool NetFileOpen() const { return IsValidHandle(FNetFile); }
  void RequireLoggedIn(const char* operation) const;

  // --- lock-file mutex and raw access (lock_file_io.cpp)
  // Write-locks bytes 0 to 3, polling; ETdbEngine 104 after the mutex time-out,
  // EStreamError when the file system reports a lock error.
  void LockMutex();
  void UnlockMutex();
  // Enters the mutex and reads the header and this session's slot.
  void EnterMutex();
  void LeaveMutex();
  bool TryReadHeader();
  void ReadHeader();
  void WriteHeader();
  TTdbSessionLockData ReadSlot(int index);
  void WriteSlot(int index, const TTdbSessionLockData& slot);  // first 55 bytes
  void WriteWholeSlot(int index, const TTdbSessionLockData& slot);
  void ZeroSlot(int index);
  std::int64_t NetFileSize();
  void CutNetFile(std::int64_t size);
  int LockRange(std::int64_t start, std::int64_t end);
  void Pause();

  // --- log in and out (lock_file_session.cpp)
  void OpenOrCreateNetFile();
  // Creates the lock file with a new header under a temporary name and renames it into
  // place, so that no session ever opens a lock file without its header.
  void CreateNetFile();
  void OpenOrCreateMoveFile();
  int TakeFreeSlot();
  void CloseFiles();
  // The sweep over all slots; true when a dead session was found (OnHijack called).
  bool Sweep();

  // --- table and record locks (lock_file_table_locks.cpp)
  bool TestTableLock(TTdbTableLockType fromLock, TTdbTableLockType toLock) const;
  void GrantTableLock(TTdbTableLockType fromLock, TTdbTableLockType toLock);
  void GiveUpTableLock(TTdbTableLockType lock);
  void TakeTableLockUntested(TTdbTableLockType lock);
  void SetWaiting(TTdbTableLockType desired);
  void ClearWaiting(TTdbTableLockType desired);
  bool TestRecordLock(std::int32_t recordNo);
  void DoUnlockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock);

  TdwFileSystem& FFileSystem;
  std::int64_t FSessionId = 0;
  std::string FSessionName;
  int FNetFile = -1;  // handle of the lock file in FFileSystem
  std::string FNetFileName;
  std::unique_ptr<TdwFileSystemTdbStream> FMovFile;
  std::string FMovFileName;
  std::int64_t FChangeCount = 0;
  TTdbTableLockData FTableLockData;
  TTdbTableLockType FTableLock = tltNone;
  int FSessionDataPos = -1;
  TTdbSessionLockData FSessionLockData;
  std::int64_t FMovePos = 0;
  // Positions of moves this session appended ahead of its read position; reading
  // skips them.
  std::vector<std::int64_t> FOwnMoves;
  std::int16_t FEntered = 0;
  bool FExclusive = false;
  // A wait that an error interrupted outside the mutex; cleared at the next entry.
  TTdbTableLockType FWaitToClear = tltNone;
  std::uint32_t FLockTimeoutMs = kDefaultLockTimeoutMs;
  std::uint32_t FMutexTimeoutMs = kDefaultMutexTimeoutMs;
  TTdbNetCheckRollback FOnCheckRollback;
  TTdbNetHijackEvent FOnHijack;
};

}  // namespace tdb
