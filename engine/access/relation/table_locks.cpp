#include "engine/access/relation/table_locks.h"

#include <cmath>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

namespace {
constexpr std::uint32_t kEarlyReleaseChance = 3000;
constexpr std::uint32_t kEarlyReleasePauseMs = 5;

// The number of Ends up to and including the next one that gives its lock back early:
// geometric with p = 1/kEarlyReleaseChance, the same as drawing that chance at every
// End, but with one draw per give-back instead of one per End.
std::uint32_t EarlyReleaseGap() {
  constexpr std::uint32_t kSteps = 1u << 30;
  const double u = (platform::RandomBelow(kSteps) + 0.5) / kSteps;
  return 1 + static_cast<std::uint32_t>(std::log(u) / std::log1p(-1.0 / kEarlyReleaseChance));
}
}  // namespace

TTdbTableLocks::TTdbTableLocks(std::unique_ptr<TTdbLockFile> lockFile,
                               std::function<void()> catchUp, std::function<void()> flush,
                               std::string tableName)
    : FLockFile(std::move(lockFile)),
      FCatchUp(std::move(catchUp)),
      FFlush(std::move(flush)),
      FTableName(std::move(tableName)) {}

TTdbTableLocks::~TTdbTableLocks() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FLockFile && FHeld != tltNone) {
    if (FHeld == tltWrite && FFlush) FFlush();
    FLockFile->UnlockTable(FHeld, tltNone);
  }
}

TTdbTableLockType TTdbTableLocks::NeededLevel() const {
  if (FCounts[kWrite] > 0) return tltWrite;
  if (FCounts[kUpgrade] > 0) return tltUpgrade;
  if (FCounts[kRead] > 0) return tltRead;
  return tltNone;
}

void TTdbTableLocks::Begin(Kind kind, TTdbTableLockType level, bool wait) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FLockFile && level > FHeld && FCounts[kExclusive] == 0) {
    const TTdbTableLockType from = FHeld;
    if (!FLockFile->LockTable(from, level, !wait)) throw ETdbEngine(104);
    FHeld = level;
    if (from == tltNone && !FCatchingUp && FLockFile->CheckUpdate() && FCatchUp) {
      MoveReadStamp();
      FCatchingUp = true;
      try {
        FCatchUp();
      } catch (...) {
        FCatchingUp = false;
        throw;
      }
      FCatchingUp = false;
    }
  }
  ++FCounts[kind];
  if (kind == kWrite) MoveReadStamp();
}

void TTdbTableLocks::End(Kind kind) {
  bool early = false;
  {
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    if (FCounts[kind] > 0) --FCounts[kind];
    if (kind == kWrite) MoveReadStamp();
    ++FEndCount;  // ReleaseIdle turns it into the time of the last End
    // Now and then a lock is given back at once so that waiting sessions get their
    // turn; only when someone waits, since giving back a write lock flushes.
    if (FLockFile && FHeld != NeededLevel() && EarlyReleaseDue() && FLockFile->ReadLockWaiters() > 0) {
      ReleaseUnneeded();
      early = true;
    }
  }
  if (early) platform::SleepMs(kEarlyReleasePauseMs);
}

bool TTdbTableLocks::EarlyReleaseDue() {
  if (FEarlyCountdown == 0) FEarlyCountdown = EarlyReleaseGap();
  return --FEarlyCountdown == 0;
}

void TTdbTableLocks::BeginRead(bool wait) { Begin(kRead, tltRead, wait); }
void TTdbTableLocks::BeginUpgrade(bool wait) { Begin(kUpgrade, tltUpgrade, wait); }
void TTdbTableLocks::BeginWrite(bool wait) { Begin(kWrite, tltWrite, wait); }
void TTdbTableLocks::EndRead() { End(kRead); }
void TTdbTableLocks::EndUpgrade() { End(kUpgrade); }
void TTdbTableLocks::EndWrite() { End(kWrite); }

void TTdbTableLocks::BeginExclusive() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FLockFile && FCounts[kExclusive] == 0) {
    // The lock file's exclusive mode keeps its mutex; table locks held stay valid.
    if (!FLockFile->LockExclusive()) throw ETdbEngine(170, {Arg(FTableName)});
  }
  ++FCounts[kExclusive];
  MoveReadStamp();
}

void TTdbTableLocks::EndExclusive() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FCounts[kExclusive] == 0) return;
  MoveReadStamp();
  if (--FCounts[kExclusive] == 0 && FLockFile) {
    if (FFlush) FFlush();
    FLockFile->UnlockExclusive();
  }
}

void TTdbTableLocks::GiveBack(TTdbTableLockType needed) {
  if (!FLockFile || needed >= FHeld || FCounts[kExclusive] > 0) return;
  if (FHeld == tltWrite && FFlush) FFlush();
  // Moved before the lock is given up: a reader that still sees the old stamp looked
  // while no other session could write yet.
  if (needed == tltNone) MoveReadStamp();
  FLockFile->UnlockTable(FHeld, needed);
  FHeld = needed;
}

void TTdbTableLocks::ReleaseUnneeded() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  GiveBack(NeededLevel());
}

bool TTdbTableLocks::ReleaseIdle(std::uint32_t idleMs) {
  std::unique_lock<std::recursive_mutex> guard(FMutex, std::try_to_lock);
  if (!guard.owns_lock() || !FLockFile) return false;
  // Ends since the last look happened at or before now: noting now as the time of the
  // last End errs only towards a later give-back, never an earlier one.
  const std::uint32_t now = platform::TickCountMs();
  if (FEndCount != FEndCountSeen) {
    FEndCountSeen = FEndCount;
    FLastEnd = now;
  }
  // Only a table that no operation is using: the flush before giving up a write lock
  // must not run while the session thread works on the files.
  if (FHeld == tltNone || NeededLevel() != tltNone || FCounts[kExclusive] > 0) return false;
  if (now - FLastEnd < idleMs) return false;
  GiveBack(tltNone);
  return true;
}

bool TTdbTableLocks::RecordInEdit(std::int32_t recNo, const void* except) const {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  auto it = FEdits.find(recNo);
  return it != FEdits.end() && it->second != except;
}

bool TTdbTableLocks::TryLockRecord(std::int32_t recNo, const void* owner, bool useEditLocks) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (RecordInEdit(recNo, owner)) return false;
  if (FLockFile && useEditLocks && !FLockFile->LockRecord(recNo)) return false;
  FEdits[recNo] = owner;
  return true;
}

void TTdbTableLocks::LockRecord(std::int32_t recNo, const void* owner, bool useEditLocks,
                                std::uint32_t timeoutMs) {
  const std::uint32_t start = platform::TickCountMs();
  for (;;) {
    if (TryLockRecord(recNo, owner, useEditLocks)) return;
    if (platform::TickCountMs() - start >= timeoutMs) throw ETdbEngine(105);
    platform::SleepMs(2 + platform::RandomBelow(5));
  }
}

void TTdbTableLocks::UnlockRecord(std::int32_t recNo, const void* owner) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  auto it = FEdits.find(recNo);
  if (it == FEdits.end() || it->second != owner) return;
  FEdits.erase(it);
  // The lock file holds one edit record per session and table.
  if (FEdits.empty() && FLockFile) FLockFile->UnlockRecord(recNo);
}

void TTdbTableLocks::SwitchRecord(std::int32_t fromRecNo, std::int32_t toRecNo) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  auto it = FEdits.find(fromRecNo);
  if (it != FEdits.end()) {
    const void* owner = it->second;
    FEdits.erase(it);
    FEdits[toRecNo] = owner;
  }
  if (FLockFile) FLockFile->SwitchRecordLock(fromRecNo, toRecNo);
}

int TTdbTableLocks::EditLockCount() const {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  return static_cast<int>(FEdits.size());
}

void TTdbTableLocks::AddRecordMove(std::int32_t fromRecNo, std::int32_t toRecNo) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FLockFile) FLockFile->AddRecordMove(fromRecNo, toRecNo);
}

bool TTdbTableLocks::ReadRecordMove(std::int32_t& fromRecNo, std::int32_t& toRecNo) {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  return FLockFile && FLockFile->ReadRecordMove(fromRecNo, toRecNo);
}

bool TTdbTableLocks::CheckUpdate() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  return FLockFile && FLockFile->CheckUpdate();
}

void TTdbTableLocks::MarkCaughtUp() {
  std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (FLockFile) FLockFile->SetSessionChangeCount(FLockFile->TableChangeCount());
}

}  // namespace tdb
