// Logical locks between clients and physical locks between processes.
//
// Physical locks live on the lock area of the file, bytes 768..777: a writer locks
// all ten, a reader one of them, so up to ten processes read at once and a writer
// excludes them all. Nothing is locked when the container is open exclusively.
//
// Logical locks are counts per client. The critical section is held only inside one
// call; a begin that conflicts with another client's lock waits for it without the
// critical section (see compound_file_impl.h).
#include <chrono>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_journal.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

namespace {
constexpr int kLockRounds = 100;
constexpr std::int32_t kLockAreaLast = kLockAreaStart + kLockAreaBytes - 1;  // 777
// How long a begin waits for another thread's conflicting logical lock.
constexpr auto kLogicalWait = std::chrono::milliseconds(1500);

void PauseBetweenTries() { platform::SleepMs(10 + platform::RandomBelow(10)); }

// One byte of the lock area for reading; false after all rounds.
bool LockReadByte(platform::OsFile& file, std::int32_t& position) {
  std::int32_t pos = position;
  for (int round = 0;;) {
    const int r = file.Lock(pos, pos + 1);
    if (r == 1) {
      position = pos;
      return true;
    }
    if (r < 0) return false;
    if (pos < kLockAreaLast) {
      ++pos;
      continue;
    }
    if (++round >= kLockRounds) return false;
    PauseBetweenTries();
    pos = kLockAreaStart;
  }
}

bool LockWriteArea(platform::OsFile& file) {
  for (int attempt = 0; attempt < kLockRounds; ++attempt) {
    if (attempt > 0) PauseBetweenTries();
    const int r = file.Lock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
    if (r == 1) return true;
    if (r < 0) return false;
  }
  return false;
}
}  // namespace

bool TdwCompoundFileImpl::AnyLogicalWriteLock() const {
  for (const auto& l : FLocks)
    if (l.Write > 0) return true;
  return false;
}

int TdwCompoundFileImpl::WriteLockCount(int clientHdl) const {
  if (clientHdl < 1 || clientHdl > int(FLocks.size())) return 0;
  return FLocks[std::size_t(clientHdl - 1)].Write;
}

bool TdwCompoundFileImpl::AnyLogicalLock() const {
  for (const auto& l : FLocks)
    if (l.Read > 0 || l.Write > 0) return true;
  return false;
}

void TdwCompoundFileImpl::BeginUpdate(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  ++FLocks.at(clientHdl - 1).Update;
}

void TdwCompoundFileImpl::EndUpdate(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Update > 0) --l.Update;
}

bool TdwCompoundFileImpl::AnyUpdate() const {
  for (const auto& l : FLocks)
    if (l.Update > 0) return true;
  return false;
}

bool TdwCompoundFileImpl::WaitForLogical(std::unique_lock<std::recursive_mutex>& cs,
                                         int clientHdl, bool write) {
  const auto deadline = std::chrono::steady_clock::now() + kLogicalWait;
  for (;;) {
    bool conflict = false;
    bool ownThread = false;
    for (std::size_t i = 0; i < FLocks.size(); ++i) {
      if (int(i) == clientHdl - 1) continue;
      const TdwClientLocks& o = FLocks[i];
      const bool clash = o.Write > 0 || (write && o.Read > 0);
      if (!clash) continue;
      conflict = true;
      if (o.Owner == std::this_thread::get_id()) ownThread = true;
    }
    if (!conflict) return true;
    // A lock of this very thread never ends while it waits.
    if (ownThread) return false;
    ++FLockWaiters;
    const std::cv_status status = FLockReleased.wait_until(cs, deadline);
    --FLockWaiters;
    if (status == std::cv_status::timeout) {
      // One last look below.
      if (std::chrono::steady_clock::now() >= deadline) {
        for (std::size_t i = 0; i < FLocks.size(); ++i) {
          if (int(i) == clientHdl - 1) continue;
          if (FLocks[i].Write > 0 || (write && FLocks[i].Read > 0)) return false;
        }
        return true;
      }
    }
  }
}

bool TdwCompoundFileImpl::BeginRead(int clientHdl) {
  std::unique_lock<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Read > 0 || l.Write > 0) {
    ++l.Read;
    return true;
  }
  if (!WaitForLogical(cs, clientHdl, false)) return false;
  if (FPhysicalLockType == pltNone && !TakePhysicalRead()) return false;
  TdwClientLocks& l2 = FLocks.at(clientHdl - 1);
  ++l2.Read;
  l2.Owner = std::this_thread::get_id();
  return true;
}

void TdwCompoundFileImpl::EndRead(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Read <= 0) ThrowCompound(container_msg::kEndReadWithout);
  --l.Read;
  if (FLockWaiters > 0) FLockReleased.notify_all();
}

bool TdwCompoundFileImpl::BeginWrite(int clientHdl) {
  std::unique_lock<std::recursive_mutex> cs(FCriticalSection);
  {
    TdwClientLocks& l = FLocks.at(clientHdl - 1);
    if (l.Write > 0) {
      ++l.Write;
      return true;
    }
  }
  if (!WaitForLogical(cs, clientHdl, true)) return false;
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (FPhysicalLockType != pltWrite) {
    if (FPhysicalLockType == pltRead) ReleasePhysical();
    if (!TakePhysicalWrite()) {
      // The client's own read locks keep needing the read lock: take it back.
      if (l.Read > 0) TakePhysicalRead();
      return false;
    }
    // Other processes see from the counter that the container changed.
    TdwMasterFile& m = Master();
    m.WriteInt(kHdrChangeCounter, m.ReadInt(kHdrChangeCounter) + 1);
  }
  ++l.Write;
  if (l.Read == 0 && l.Write == 1) l.Owner = std::this_thread::get_id();
  return true;
}

void TdwCompoundFileImpl::EndWrite(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Write <= 0) ThrowCompound(container_msg::kEndWriteWithout);
  --l.Write;
  if (FLockWaiters > 0) FLockReleased.notify_all();
}

bool TdwCompoundFileImpl::TakePhysicalRead() {
  if (!FExclusive && !LockReadByte(FHandle, FLockPosition)) return false;
  FPhysicalLockType = pltRead;
  if (!AfterPhysicalLock()) {
    ReleasePhysical();
    return false;
  }
  return true;
}

bool TdwCompoundFileImpl::TakePhysicalWrite() {
  if (!FExclusive && !LockWriteArea(FHandle)) return false;
  FPhysicalLockType = pltWrite;
  try {
    if (!AfterPhysicalLock()) {
      ReleasePhysical();
      return false;
    }
    // Which tiles are in use, from the committed state, before anything changes:
    // the free list is checked against it.
    if (FUsed.empty() && FMasterFile != nullptr) BuildUsedMap();
  } catch (...) {
    ReleasePhysical();
    throw;
  }
  return true;
}

void TdwCompoundFileImpl::ReleasePhysical() {
  if (!FExclusive) {
    if (FPhysicalLockType == pltRead) FHandle.Unlock(FLockPosition, FLockPosition + 1);
    else if (FPhysicalLockType == pltWrite)
      FHandle.Unlock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
  }
  FPhysicalLockType = pltNone;
}

bool TdwCompoundFileImpl::AfterPhysicalLock() {
  if (HasJournal(FHandle)) {
    // A commit that did not finish (a process died in it): its journal is applied
    // under the write lock before anything is read.
    if (FExclusive || (FPhysicalLockType == pltWrite && !FReadOnly)) {
      RecoverJournal();
    } else {
      const TdwPhysicalLockType held = FPhysicalLockType;
      ReleasePhysical();
      platform::OsFile writable;
      platform::OsFile* lockFile = &FHandle;
      if (FReadOnly) {
        writable = platform::OsFile::Open(FFileName, fmOpenReadWrite | fmShareDenyNone);
        if (!writable.IsOpen())
          throw EInOutError(FormatMessage(
              "Compound file %s needs recovery from an unfinished commit but cannot be "
              "written.",
              {Arg(FFileName)}));
        lockFile = &writable;
      }
      if (!LockWriteArea(*lockFile)) return false;
      try {
        ReplayJournal(*lockFile, FFileName);
      } catch (...) {
        lockFile->Unlock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
        throw;
      }
      lockFile->Unlock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
      writable.Close();
      if (held == pltRead && !LockReadByte(FHandle, FLockPosition)) return false;
      if (held == pltWrite && !LockWriteArea(FHandle)) return false;
      FPhysicalLockType = held;
    }
    // Whatever the replay changed, the caches go.
    if (FMasterFile != nullptr) InvalidateAll();
  }
  CheckChangeCounter();
  return true;
}

void TdwCompoundFileImpl::CheckChangeCounter() {
  if (FMasterFile == nullptr) return;  // still opening: the header is read next
  std::uint8_t b[4] = {0, 0, 0, 0};
  FHandle.ReadAt(b, 4, kHdrChangeCounter);
  if (GetLE32(b) != GetLE32(FMasterFile->HeaderBytes() + kHdrChangeCounter)) InvalidateAll();
}

void TdwCompoundFileImpl::InvalidateAll() {
  // Everything cached, changes of this process that were never committed included
  // (it held no write lock, so there are none unless a commit failed).
  FCache.Clear();
  FFreeLater.clear();
  for (std::int32_t t : FFreshList)
    if (std::size_t(t) < FFresh.size()) FFresh[std::size_t(t)] = 0;
  FFreshList.clear();
  FUsed.clear();
  // The master file first: the others read their sizes through it.
  FMasterFile->InvalidateCache();
  FDurableCount = TileCount();
  for (std::size_t i = 1; i < FVirtualFiles.size(); ++i)
    if (FVirtualFiles[i]) FVirtualFiles[i]->InvalidateCache();
}

void TdwCompoundFileImpl::ReleaseIdleLock() {
  // An open update keeps the write lock too: the commit waits for its end, so that
  // it never takes half of what the update writes.
  if (FPhysicalLockType == pltWrite && !AnyLogicalWriteLock() && !AnyUpdate()) {
    CommitAll();
    ReleasePhysical();
    if (AnyLogicalLock() && !TakePhysicalRead()) ThrowCompound(container_msg::kCannotDowngrade);
  } else if (FPhysicalLockType == pltRead && !AnyLogicalLock()) {
    ReleasePhysical();
  }
}

}  // namespace tdb
