// Logical locks between clients and physical locks between processes.
//
// Physical locks live on the lock area of the file, bytes 768..777: a writer locks
// all ten, a reader one of them, so up to ten processes read at once and a writer
// excludes them all. Nothing is locked when the container is open exclusively.
#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

namespace {
constexpr int kLockRounds = 100;
constexpr std::int32_t kLockAreaLast = kLockAreaStart + kLockAreaBytes - 1;  // 777

void PauseBetweenTries() { platform::SleepMs(10 + platform::RandomBelow(10)); }
}  // namespace

bool TdwCompoundFileImpl::AnyLogicalWriteLock() const {
  for (const auto& l : FLocks)
    if (l.Write > 0) return true;
  return false;
}

bool TdwCompoundFileImpl::AnyLogicalLock() const {
  for (const auto& l : FLocks)
    if (l.Read > 0 || l.Write > 0) return true;
  return false;
}

bool TdwCompoundFileImpl::BeginRead(int clientHdl) {
  FCriticalSection.lock();
  try {
    TdwClientLocks& l = FLocks.at(clientHdl - 1);
    if (l.Read > 0 || l.Write > 0) {
      ++l.Read;
      return true;
    }
    if (AnyLogicalWriteLock() || (FPhysicalLockType == pltNone && !TakePhysicalRead())) {
      FCriticalSection.unlock();
      return false;
    }
    ++l.Read;
    return true;
  } catch (...) {
    FCriticalSection.unlock();
    throw;
  }
}

void TdwCompoundFileImpl::EndRead(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Read <= 0) ThrowCompound(container_msg::kEndReadWithout);
  --l.Read;
  FCriticalSection.unlock();  // the one kept since BeginRead
}

bool TdwCompoundFileImpl::BeginWrite(int clientHdl) {
  FCriticalSection.lock();
  try {
    TdwClientLocks& l = FLocks.at(clientHdl - 1);
    if (l.Write > 0) {
      ++l.Write;
      return true;
    }
    for (std::size_t i = 0; i < FLocks.size(); ++i)
      if (int(i) != clientHdl - 1 && (FLocks[i].Read > 0 || FLocks[i].Write > 0)) {
        FCriticalSection.unlock();
        return false;
      }
    if (FPhysicalLockType != pltWrite) {
      if (FPhysicalLockType == pltRead) ReleasePhysical();
      if (!TakePhysicalWrite()) {
        // The client's own read locks keep needing the read lock: take it back.
        if (l.Read > 0) TakePhysicalRead();
        FCriticalSection.unlock();
        return false;
      }
      // Other processes see from the counter that the container changed.
      TdwMasterFile& m = Master();
      m.WriteInt(kHdrChangeCounter, m.ReadInt(kHdrChangeCounter) + 1);
    }
    ++l.Write;
    return true;
  } catch (...) {
    FCriticalSection.unlock();
    throw;
  }
}

void TdwCompoundFileImpl::EndWrite(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  TdwClientLocks& l = FLocks.at(clientHdl - 1);
  if (l.Write <= 0) ThrowCompound(container_msg::kEndWriteWithout);
  --l.Write;
  FCriticalSection.unlock();  // the one kept since BeginWrite
}

bool TdwCompoundFileImpl::TakePhysicalRead() {
  if (FExclusive) {
    FPhysicalLockType = pltRead;
    CheckChangeCounter();
    return true;
  }
  std::int32_t pos = FLockPosition;
  for (int round = 0;;) {
    const int r = FHandle.Lock(pos, pos + 1);
    if (r == 1) {
      FLockPosition = pos;
      FPhysicalLockType = pltRead;
      CheckChangeCounter();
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

bool TdwCompoundFileImpl::TakePhysicalWrite() {
  if (FExclusive) {
    FPhysicalLockType = pltWrite;
    CheckChangeCounter();
    return true;
  }
  for (int attempt = 0; attempt < kLockRounds; ++attempt) {
    if (attempt > 0) PauseBetweenTries();
    const int r = FHandle.Lock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
    if (r == 1) {
      FPhysicalLockType = pltWrite;
      CheckChangeCounter();
      return true;
    }
    if (r < 0) return false;
  }
  return false;
}

void TdwCompoundFileImpl::ReleasePhysical() {
  if (!FExclusive) {
    if (FPhysicalLockType == pltRead) FHandle.Unlock(FLockPosition, FLockPosition + 1);
    else if (FPhysicalLockType == pltWrite)
      FHandle.Unlock(kLockAreaStart, kLockAreaStart + kLockAreaBytes);
  }
  FPhysicalLockType = pltNone;
}

void TdwCompoundFileImpl::CheckChangeCounter() {
  if (FMasterFile == nullptr) return;  // still opening: the header is read next
  std::uint8_t b[4] = {0, 0, 0, 0};
  FHandle.ReadAt(b, 4, kHdrChangeCounter);
  if (GetLE32(b) != GetLE32(FMasterFile->HeaderBytes() + kHdrChangeCounter)) InvalidateAll();
}

void TdwCompoundFileImpl::InvalidateAll() {
  // The master file first: the others read their sizes through it.
  FMasterFile->InvalidateCache();
  for (std::size_t i = 1; i < FVirtualFiles.size(); ++i)
    if (FVirtualFiles[i]) FVirtualFiles[i]->InvalidateCache();
}

void TdwCompoundFileImpl::ReleaseIdleLock() {
  if (FPhysicalLockType == pltWrite && !AnyLogicalWriteLock()) {
    CommitAll();
    ReleasePhysical();
    if (AnyLogicalLock() && !TakePhysicalRead()) ThrowCompound(container_msg::kCannotDowngrade);
  } else if (FPhysicalLockType == pltRead && !AnyLogicalLock()) {
    ReleasePhysical();
  }
}

}  // namespace tdb
