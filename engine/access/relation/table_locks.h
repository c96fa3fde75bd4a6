#pragma once
// TTdbTableLocks: the table locks of one open table of one session, and the record
// edit locks of its accessors.
//
// The table keeps nesting counts of its read, upgrade, write and exclusive locks.
// Without a lock file (a table that is not shared) the counts are all there is. With
// one, a Begin goes to the lock file only when the level it needs is above the one the
// table holds there; End only lowers the counts and counts itself. The lock-file lock
// stays until ReleaseIdle, which the catalog's unlock thread calls every few
// milliseconds: once the last End lies 10 ms or more in the past, the table gives back
// what its counts no longer need, flushing its files first when it gives up a write
// lock. The time of the last End is the time ReleaseIdle first saw the End count
// changed (at most one call period late, so a lock is never given back early); End
// itself reads no clock, since it runs for every record read. Each End gives the lock
// back at once with a chance of 1 in 3000 when another session is waiting for a table
// lock (without waiters that would only cost a flush); the chance is drawn as the
// number of Ends to the next such End, so an End costs no random draw either.
//
// The read stamp (ReadStamp) lets a reader keep records it read under a read lock and
// use them later without taking the lock again: while the stamp is unchanged, no record
// of the table changed since. This session changes records only under a write or
// exclusive lock, whose Begin and End both move the stamp; other sessions change them
// only while this one holds no lock-file lock, and giving that up (or catching up with
// their changes) moves it too. The stamp is never 0.
//
// Lock order: the table's mutex is taken inside any catalog lock, never the other way.
// All lock-file calls of a table go through this class under its mutex, because the
// unlock thread and the session thread both reach the lock file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "engine/storage/locks/lock_file.h"

namespace tdb {

class TTdbTableLocks {
 public:
  // lockFile may be null (a table that is not shared). catchUp runs after a lock was
  // taken from none when another session changed the table; flush before a write lock
  // is given up in the lock file.
  TTdbTableLocks(std::unique_ptr<TTdbLockFile> lockFile, std::function<void()> catchUp,
                 std::function<void()> flush, std::string tableName);
  ~TTdbTableLocks();

  // Engine error 104 ("Table is locked by another session") when refused.
  void BeginRead(bool wait);
  void BeginUpgrade(bool wait);
  void BeginWrite(bool wait);
  // Engine error 170 ("There are locks on table") when other sessions use the table.
  void BeginExclusive();
  void EndRead();
  void EndUpgrade();
  void EndWrite();
  void EndExclusive();

  // Gives back the lock-file lock of a table that holds no count and whose last End
  // lies idleMs or more in the past; true when it gave one back. Safe from another
  // thread than the session's.
  bool ReleaseIdle(std::uint32_t idleMs = 10);
  // Gives back every lock-file lock the counts do not need, now.
  void ReleaseUnneeded();

  // Record edit locks. TryLockRecord is false when another owner of this process or
  // (with edit locks on) another session holds the record.
  bool TryLockRecord(std::int32_t recNo, const void* owner, bool useEditLocks);
  // Waits up to timeoutMs, then engine error 105 ("Record is being edited by another
  // user").
  void LockRecord(std::int32_t recNo, const void* owner, bool useEditLocks,
                  std::uint32_t timeoutMs);
  void UnlockRecord(std::int32_t recNo, const void* owner);
  // Whether someone other than `except` of this process edits the record.
  bool RecordInEdit(std::int32_t recNo, const void* except) const;
  // A record moved from one number to another: edit locks follow it.
  void SwitchRecord(std::int32_t fromRecNo, std::int32_t toRecNo);
  int EditLockCount() const;

  // Lock-file journal of moves and change detection (nothing without a lock file).
  void AddRecordMove(std::int32_t fromRecNo, std::int32_t toRecNo);
  bool ReadRecordMove(std::int32_t& fromRecNo, std::int32_t& toRecNo);
  // True when another session changed the table since this one last caught up.
  bool CheckUpdate();
  void MarkCaughtUp();
  bool Shared() const { return FLockFile != nullptr; }
  // See above; read without the mutex (the unlock thread moves it too).
  std::uint64_t ReadStamp() const { return FReadStamp.load(std::memory_order_acquire); }
  TTdbTableLockType HeldInFile() const { return FHeld; }

 private:
  enum Kind { kRead, kUpgrade, kWrite, kExclusive };
  void Begin(Kind kind, TTdbTableLockType level, bool wait);
  void End(Kind kind);
  TTdbTableLockType NeededLevel() const;
  void GiveBack(TTdbTableLockType needed);
  bool EarlyReleaseDue();
  void MoveReadStamp() { FReadStamp.fetch_add(1, std::memory_order_acq_rel); }

  mutable std::recursive_mutex FMutex;
  std::unique_ptr<TTdbLockFile> FLockFile;
  std::function<void()> FCatchUp;
  std::function<void()> FFlush;
  std::string FTableName;
  int FCounts[4] = {0, 0, 0, 0};
  TTdbTableLockType FHeld = tltNone;
  std::uint32_t FEndCount = 0;      // Ends so far (wrapping)
  std::uint32_t FEndCountSeen = 0;  // FEndCount when ReleaseIdle last looked
  std::uint32_t FLastEnd = 0;       // tick count when ReleaseIdle saw FEndCount change
  std::uint32_t FEarlyCountdown = 0;  // Ends left to the next early give-back; 0: not drawn
  bool FCatchingUp = false;
  std::atomic<std::uint64_t> FReadStamp{1};
  std::map<std::int32_t, const void*> FEdits;  // record -> owner
};

}  // namespace tdb
