// TTdbLockFile: table locks, the exclusive lock, record edit locks, the move journal
// and the read-only queries of the header.
#include <algorithm>
#include <array>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/locks/lock_file_internal.h"

namespace tdb {
namespace {

// Names used only in the precondition messages below; any value outside the four enumerators
// yields "unknown".
const char* LockName(TTdbTableLockType lock) {
  switch (lock) {
    case tltNone: return "none";
    case tltRead: return "read";
    case tltUpgrade: return "upgrade";
    case tltWrite: return "write";
  }
  return "unknown";
}

// Stores the value little-endian, lowest byte first: 0x01020304 becomes the bytes 04 03 02 01, the
// layout GetInt32 reads back.
void PutInt32(std::uint8_t* out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Floors at 0, so a count that a sweep has already recounted to zero is not driven negative by a
// late give-up.
std::int16_t Decrement(std::int16_t value) { return value > 0 ? value - 1 : 0; }

}  // namespace

// The grant test of a conversion on the header as just read:
//   read     from anything      no write lock and no writer waiting (a waiting writer
//                               goes before new readers); only from none
//   upgrade  from none          no upgrade and no write lock
//   upgrade  from read          no upgrade and no write lock (this read is given up)
//   write    from none          no lock at all
//   write    from read/upgrade  no lock but this session's own
//   anything else               never
bool TTdbLockFile::TestTableLock(TTdbTableLockType fromLock, TTdbTableLockType toLock) const {
  // Works on the header copy held in FTableLockData, so the test is only meaningful while the
  // caller holds the mutex.
  const TTdbTableLockData& h = FTableLockData;
  switch (toLock) {
    case tltRead:
      // Read is granted only from none, so a session never counts twice among the readers.
      return fromLock == tltNone && h.WriteLocks == 0 && h.WriteWaiters == 0;
    case tltUpgrade:
      if (fromLock != tltNone && fromLock != tltRead) return false;
      // Upgrade and write are single-holder flags; an upgrade from read is allowed while other
      // readers remain.
      return h.UpgradeLocks + h.WriteLocks == 0;
    case tltWrite:
      if (fromLock == tltNone) return h.ReadLocks == 0 && h.UpgradeLocks == 0 && h.WriteLocks == 0;
      if (fromLock == tltWrite) return false;
      // The one lock allowed is taken to be this session's own read or upgrade: holding read with
      // no other locks gives a sum of 1 and is granted, while a second reader makes it 2 and
      // refuses.
      return h.ReadLocks + h.UpgradeLocks + h.WriteLocks <= 1;
    case tltNone:
      return false;
  }
  return false;
}

// Gives up a held lock. Giving up an upgrade or write lock counts a change; this
// session takes the new count so that it does not see its own change as foreign.
void TTdbLockFile::GiveUpTableLock(TTdbTableLockType lock) {
  TTdbTableLockData& h = FTableLockData;
  switch (lock) {
    case tltRead:
      h.ReadLocks = Decrement(h.ReadLocks);
      break;
    case tltUpgrade:
    case tltWrite:
      // Upgrade and write counts are flags set to 1 by TakeTableLockUntested, so giving one up
      // sets it to 0 instead of decrementing.
      if (lock == tltUpgrade) h.UpgradeLocks = 0;
      else h.WriteLocks = 0;
      ++h.ChangeCount;
      FChangeCount = h.ChangeCount;
      break;
    case tltNone:
      break;
  }
  // Only the cached slot changes here; callers write the slot and the header afterwards.
  FSessionLockData.TableLock = tltNone;
}

void TTdbLockFile::TakeTableLockUntested(TTdbTableLockType lock) {
  TTdbTableLockData& h = FTableLockData;
  switch (lock) {
    case tltRead: ++h.ReadLocks; break;
    case tltUpgrade: h.UpgradeLocks = 1; break;
    case tltWrite: h.WriteLocks = 1; break;
    case tltNone: break;
  }
  FSessionLockData.TableLock = lock;
}

void TTdbLockFile::GrantTableLock(TTdbTableLockType fromLock, TTdbTableLockType toLock) {
  // Read is only granted from none, so there is nothing to give up then; an upgrade or write from
  // read drops that read before the new lock is counted.
  if (toLock != tltRead) GiveUpTableLock(fromLock);
  TakeTableLockUntested(toLock);
}

// Writing the slot and the header makes this session visible as a waiter to others; a counted
// write waiter stops new readers in TestTableLock.
void TTdbLockFile::SetWaiting(TTdbTableLockType desired) {
  FSessionLockData.DesiredLock = desired;
  WriteSlot(FSessionDataPos, FSessionLockData);
  ++FTableLockData.LockWaiters;
  if (desired == tltWrite) ++FTableLockData.WriteWaiters;
  WriteHeader();
}

void TTdbLockFile::ClearWaiting(TTdbTableLockType desired) {
  FSessionLockData.DesiredLock = tltNone;
  WriteSlot(FSessionDataPos, FSessionLockData);
  // Must be called with the same lock that SetWaiting was given, or WriteWaiters and LockWaiters
  // drift apart.
  if (desired == tltWrite) FTableLockData.WriteWaiters = Decrement(FTableLockData.WriteWaiters);
  FTableLockData.LockWaiters = Decrement(FTableLockData.LockWaiters);
  WriteHeader();
}

bool TTdbLockFile::LockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock,
                             bool immediate) {
  RequireLoggedIn("LockTable");
  if (fromLock != FTableLock)
    throw EdwPreconditionFailed(std::string("TTdbLockFile.LockTable: converts from ") +
                                LockName(fromLock) + " but the session holds " +
                                LockName(FTableLock));
  MutexGuard guard(*this);
  bool granted = TestTableLock(fromLock, toLock);
  // A target of none is never granted by TestTableLock, so such a call returns false without
  // waiting.
  if (!granted && !immediate && toLock != tltNone) {
    SetWaiting(toLock);
    try {
      // A timeout shorter than one round divides to 0; the max still gives one retry.
      const std::uint32_t rounds = std::max<std::uint32_t>(1, FLockTimeoutMs / kLockRoundMs);
      for (std::uint32_t round = 0; round < rounds && !granted; ++round) {
        // The mutex is left during the pause so that a holder can give up its lock in the
        // meantime.
        guard.Leave();
        Pause();
        guard.Enter();
        granted = TestTableLock(fromLock, toLock);
        // Sweep returns true only when it freed the slot of a dead session, and only then can the
        // counts have dropped enough to retest.
        if (!granted && Sweep()) granted = TestTableLock(fromLock, toLock);
      }
    } catch (...) {
      // Do not leave this session counted as a waiter (a waiting writer keeps new
      // readers out): clear the wait now, or at the next entry of the mutex.
      if (FEntered > 0) ClearWaiting(toLock);
      else FWaitToClear = toLock;
      throw;
    }
    // Granting before ClearWaiting lets its single slot and header write carry both changes.
    if (granted) GrantTableLock(fromLock, toLock);
    ClearWaiting(toLock);  // writes the slot and the header
    if (granted) FTableLock = toLock;
    return granted;
  }
  if (granted) {
    GrantTableLock(fromLock, toLock);
    WriteSlot(FSessionDataPos, FSessionLockData);
    WriteHeader();
    FTableLock = toLock;
  }
  return granted;
}

// Used for downgrades: write to read sets WriteLocks to 0, counts one change and adds one reader.
void TTdbLockFile::DoUnlockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock) {
  GiveUpTableLock(fromLock);
  TakeTableLockUntested(toLock);
  WriteSlot(FSessionDataPos, FSessionLockData);
  WriteHeader();
  FTableLock = toLock;
}

void TTdbLockFile::UnlockTable(TTdbTableLockType fromLock, TTdbTableLockType toLock) {
  RequireLoggedIn("UnlockTable");
  // The enum is ordered weakest to strongest, so toLock above fromLock would be a raise, which
  // only LockTable may do.
  if (fromLock != FTableLock || toLock > fromLock)
    throw EdwPreconditionFailed(std::string("TTdbLockFile.UnlockTable: from ") +
                                LockName(fromLock) + " to " + LockName(toLock) +
                                " while the session holds " + LockName(FTableLock));
  // Nothing changes, so the mutex is not entered.
  if (toLock == fromLock) return;
  MutexGuard guard(*this);
  DoUnlockTable(fromLock, toLock);
}

bool TTdbLockFile::UnlockTableIfRequired(TTdbTableLockType fromLock, TTdbTableLockType toLock) {
  RequireLoggedIn("UnlockTableIfRequired");
  if (fromLock != FTableLock || toLock > fromLock)
    throw EdwPreconditionFailed(std::string("TTdbLockFile.UnlockTableIfRequired: from ") +
                                LockName(fromLock) + " to " + LockName(toLock) +
                                " while the session holds " + LockName(FTableLock));
  if (toLock == fromLock) return false;
  MutexGuard guard(*this);
  // With no session waiting the lock is kept and false tells the caller nothing was given up.
  if (FTableLockData.LockWaiters <= 0) return false;
  DoUnlockTable(fromLock, toLock);
  return true;
}

bool TTdbLockFile::LockExclusive() {
  RequireLoggedIn("LockExclusive");
  // A second call returns at once without entering the mutex again.
  if (FExclusive) return true;
  MutexGuard guard(*this);
  Sweep();
  // After the sweep has dropped dead sessions, a count of 1 means only this session is logged in.
  if (FTableLockData.SessionCount != 1) return false;
  // Release keeps the mutex held past this call; no other session gets in until UnlockExclusive
  // leaves it.
  guard.Release();
  FExclusive = true;
  return true;
}

void TTdbLockFile::UnlockExclusive() {
  if (!FExclusive) return;
  FExclusive = false;
  LeaveMutex();
}

// Granted when no other session holds the write lock and no other slot has the record
// as its edit record.
bool TTdbLockFile::TestRecordLock(std::int32_t recordNo) {
  // Another session's write lock blocks every record; this session's own write lock does not.
  if (FTableLockData.WriteLocks > 0 && FTableLock != tltWrite) return false;
  for (int i = 0; i < FTableLockData.ItemCount; ++i) {
    // The own slot is skipped, so locking the record this session already edits again succeeds.
    if (i == FSessionDataPos) continue;
    const TTdbSessionLockData slot = ReadSlot(i);
    if (slot.Id != 0 && slot.EditRecNo == recordNo) return false;
  }
  return true;
}

bool TTdbLockFile::LockRecord(std::int32_t recordNo) {
  RequireLoggedIn("LockRecord");
  // Record numbers start at 1; 0 in EditRecNo means no edit record.
  if (recordNo <= 0)
    throw EdwPreconditionFailed("TTdbLockFile.LockRecord: record number " +
                                std::to_string(recordNo) + " is not a record");
  MutexGuard guard(*this);
  bool granted = TestRecordLock(recordNo);
  // Only one retry after a pause, unlike the timed loop of LockTable.
  if (!granted) {
    guard.Leave();
    Pause();
    guard.Enter();
    granted = TestRecordLock(recordNo);
    if (!granted && Sweep()) granted = TestRecordLock(recordNo);
  }
  if (granted) {
    // A session has at most one edit record, so this replaces any earlier one.
    FSessionLockData.EditRecNo = recordNo;
    WriteSlot(FSessionDataPos, FSessionLockData);
  }
  return granted;
}

// The number is not checked; whatever edit record the slot holds is cleared.
void TTdbLockFile::UnlockRecord(std::int32_t /*recordNo*/) {
  RequireLoggedIn("UnlockRecord");
  MutexGuard guard(*this);
  FSessionLockData.EditRecNo = 0;
  WriteSlot(FSessionDataPos, FSessionLockData);
}

void TTdbLockFile::SwitchRecordLock(std::int32_t fromRecNo, std::int32_t toRecNo) {
  RequireLoggedIn("SwitchRecordLock");
  MutexGuard guard(*this);
  // Every slot holding fromRecNo is moved, those of other sessions included, so their edit locks
  // follow the moved record.
  for (int i = 0; i < FTableLockData.ItemCount; ++i) {
    TTdbSessionLockData slot = i == FSessionDataPos ? FSessionLockData : ReadSlot(i);
    if (slot.Id == 0 || slot.EditRecNo != fromRecNo) continue;
    slot.EditRecNo = toRecNo;
    WriteSlot(i, slot);
    // Keeps the cached copy equal to the slot just written, as later writes of the own slot come
    // from the cache.
    if (i == FSessionDataPos) FSessionLockData = slot;
  }
}

// Move file: 8-byte entries, ToRecNo then FromRecNo, appended at the end.
void TTdbLockFile::AddRecordMove(std::int32_t fromRecNo, std::int32_t toRecNo) {
  RequireLoggedIn("AddRecordMove");
  // The entry goes at the current end: with FMovePos 16 and end 24, offset 24 is remembered as
  // this session's own and skipped once reading reaches it.
  const std::int64_t end = FMovFile->Size();
  if (end < 0) throw ETdbEngine(2, {Arg(FMovFileName)});
  std::array<std::uint8_t, 8> entry{};
  PutInt32(&entry[0], toRecNo);
  PutInt32(&entry[4], fromRecNo);
  if (FMovFile->WriteNBytes(end, 8, entry.data(), false) != 0)
    throw ETdbEngine(3, {Arg(FMovFileName)});
  // Moves of other sessions not read yet stay readable; only this one is skipped.
  if (FMovePos >= end) FMovePos = end + 8;
  else FOwnMoves.push_back(end);
}

bool TTdbLockFile::ReadRecordMove(std::int32_t& fromRecNo, std::int32_t& toRecNo) {
  RequireLoggedIn("ReadRecordMove");
  const std::int64_t size = FMovFile->Size();
  if (size < 0) throw ETdbEngine(2, {Arg(FMovFileName)});
  for (;;) {
    // A trailing entry shorter than 8 bytes is left for a later call.
    if (FMovePos + 8 > size) return false;
    const auto own = std::find(FOwnMoves.begin(), FOwnMoves.end(), FMovePos);
    if (own == FOwnMoves.end()) break;
    // Each own offset is passed only once, so it is erased when skipped.
    FOwnMoves.erase(own);
    FMovePos += 8;
  }
  std::array<std::uint8_t, 8> entry{};
  if (FMovFile->ReadNBytes(FMovePos, 8, entry.data(), false) != 0)
    throw ETdbEngine(2, {Arg(FMovFileName)});
  toRecNo = GetInt32(&entry[0]);
  fromRecNo = GetInt32(&entry[4]);
  // Record numbers start at 1, so a zero or negative number means the move file holds no valid
  // entry here.
  if (toRecNo <= 0 || fromRecNo <= 0)
    throw ETdbEngine(52, {Arg("record move " + std::to_string(fromRecNo) + " to " +
                              std::to_string(toRecNo) + " in \"" + FMovFileName + "\"")});
  FMovePos += 8;
  return true;
}

bool TTdbLockFile::CheckUpdate() {
  RequireLoggedIn("CheckUpdate");
  MutexGuard guard(*this);
  // FChangeCount is 0 at login and is set to the header's count whenever this session gives up an
  // upgrade or write lock, so only changes by others raise the header's count above it.
  return FTableLockData.ChangeCount > FChangeCount;
}

std::int16_t TTdbLockFile::ReadLockWaiters() {
  RequireLoggedIn("ReadLockWaiters");
  MutexGuard guard(*this);
  return FTableLockData.LockWaiters;
}

void TTdbLockFile::WriteIndexCount(std::int16_t indexCount) {
  RequireLoggedIn("WriteIndexCount");
  MutexGuard guard(*this);
  FTableLockData.IndexCount = indexCount;
  WriteHeader();
}

void TTdbLockFile::GetLockInfo(TTdbTableUsage& usage) {
  RequireLoggedIn("GetLockInfo");
  MutexGuard guard(*this);
  const TTdbTableLockData& h = FTableLockData;
  usage = TTdbTableUsage{};
  usage.ItemCount = h.ItemCount;
  usage.UserCount = h.SessionCount;
  usage.ReadCount = h.ReadLocks;
  usage.UpgradeCount = h.UpgradeLocks;
  usage.WriteCount = h.WriteLocks;
  usage.WaitCount = h.LockWaiters;
  usage.WaitWriteCount = h.WriteWaiters;
  usage.UpdateCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(h.ChangeCount));
  // Slots past kMaxUserInfo are not reported; the max below keeps a negative ItemCount from
  // reaching reserve.
  const int reported = std::min<int>(h.ItemCount, TTdbTableUsage::kMaxUserInfo);
  usage.UserInfo.reserve(std::max(reported, 0));
  for (int i = 0; i < reported; ++i) {
    // The own slot comes from memory, matching what this session last wrote.
    const TTdbSessionLockData slot = i == FSessionDataPos ? FSessionLockData : ReadSlot(i);
    TTdbUserInfo info;
    info.Name = slot.Name;
    info.Id = static_cast<std::int32_t>(static_cast<std::uint64_t>(slot.Id));
    info.InUse = slot.Id != 0;
    info.TableLock = slot.TableLock == tltWrite ? -1 : static_cast<std::int32_t>(slot.TableLock);
    info.EditRecNo = slot.EditRecNo;
    usage.UserInfo.push_back(std::move(info));
  }
}

}  // namespace tdb
