// TTdbLockFile: the lock-file mutex and raw reads and writes of header and slots.
#include <array>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/errors/format.h"
#include "engine/storage/locks/lock_file_internal.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

// RandomBelow(5) + 2 gives pauses of 2 to 6 ms, so sessions polling together drift apart instead
// of retrying in step.
void TTdbLockFile::Pause() { platform::SleepMs(platform::RandomBelow(5) + 2); }

int TTdbLockFile::LockRange(std::int64_t start, std::int64_t end) {
  const int result = FFileSystem.LockFile(FNetFile, start, end, true);
  // A negative result is a call failure and is reported with the file system's last error. A
  // result at or above kNoLockingSupport is itself the code.
  if (result < 0 || result >= oserr::kNoLockingSupport) {
    const int code = result < 0 ? FFileSystem.GetLastError() : result;
    throw EStreamError(FormatMessage("Cannot lock storage \"%s\"; error code = %d",
                                     {Arg(FNetFileName), Arg(code)}));
  }
  return result;
}

void TTdbLockFile::LockMutex() {
  const std::uint32_t start = platform::TickCountMs();
  // Only a result of 1 ends the wait. Any other result that is not an error counts as the range
  // still being held.
  while (LockRange(kLockMutexStart, kLockMutexEnd) != 1) {
    // Unsigned 32-bit subtraction still gives the elapsed time when the tick counter wraps between
    // the two readings.
    if (platform::TickCountMs() - start >= FMutexTimeoutMs)
      throw EngineErrorWithDetail(104, "the lock file \"" + FNetFileName + "\" stays locked");
    Pause();
  }
}

void TTdbLockFile::UnlockMutex() {
  if (NetFileOpen()) FFileSystem.UnlockFile(FNetFile, kLockMutexStart, kLockMutexEnd, true);
}

void TTdbLockFile::EnterMutex() {
  // Entries nest: only the outermost one takes the byte-range lock and rereads the header and
  // slot, and inner ones only count.
  if (FEntered == 0) {
    LockMutex();
    try {
      ReadHeader();
      if (FSessionDataPos >= 0) {
        TTdbSessionLockData own = ReadSlot(FSessionDataPos);
        // Decode leaves VitalSign 0, so the in-memory copy is set back to the live value the
        // session keeps on disk.
        own.VitalSign = kVitalSignAlive;
        FSessionLockData = own;
        // The pending wait is reset before ClearWaiting runs, and ClearWaiting runs only if the
        // slot on disk still shows a desired lock.
        if (FWaitToClear != tltNone) {
          const TTdbTableLockType desired = FWaitToClear;
          FWaitToClear = tltNone;
          if (own.DesiredLock != tltNone) ClearWaiting(desired);
        }
      }
    } catch (...) {
      // On any failure the mutex is let go and FEntered is left unchanged, so the caller is not
      // left inside a mutex it never entered.
      UnlockMutex();
      throw;
    }
  }
  ++FEntered;
}

void TTdbLockFile::LeaveMutex() {
  // A leave without a matching enter is ignored, so the count never drops below 0.
  if (FEntered <= 0) return;
  if (--FEntered == 0) UnlockMutex();
}

bool TTdbLockFile::TryReadHeader() {
  std::array<std::uint8_t, kLockHeaderSize> bytes{};
  // A short read, such as from a file shorter than the 30-byte header, returns false and leaves
  // FTableLockData as it was.
  if (FFileSystem.FileRead(FNetFile, bytes.data(), kLockHeaderSize, 0) != kLockHeaderSize)
    return false;
  FTableLockData = TTdbTableLockData::Decode(bytes.data());
  return true;
}

void TTdbLockFile::ReadHeader() {
  if (!TryReadHeader()) throw ETdbEngine(2, {Arg(FNetFileName)});
}

void TTdbLockFile::WriteHeader() {
  const auto bytes = FTableLockData.Encode();
  if (FFileSystem.FileWrite(FNetFile, bytes.data(), kLockHeaderSize, 0) != kLockHeaderSize)
    throw ETdbEngine(3, {Arg(FNetFileName)});
}

TTdbSessionLockData TTdbLockFile::ReadSlot(int index) {
  std::array<std::uint8_t, kLockSlotSize> bytes{};
  // Only the first 55 bytes are read, and the 56th byte of the buffer stays 0. Slot 2, for
  // example, is read from 30 + 56 * 2 = 142.
  if (FFileSystem.FileRead(FNetFile, bytes.data(), kLockSlotDataSize, LockSlotPos(index)) !=
      kLockSlotDataSize)
    throw ETdbEngine(2, {Arg(FNetFileName)});
  return TTdbSessionLockData::Decode(bytes.data());
}

void TTdbLockFile::WriteSlot(int index, const TTdbSessionLockData& slot) {
  const auto bytes = slot.Encode();
  // The VitalSign byte is skipped because the slot's owner holds it write-locked.
  if (FFileSystem.FileWrite(FNetFile, bytes.data(), kLockSlotDataSize, LockSlotPos(index)) !=
      kLockSlotDataSize)
    throw ETdbEngine(3, {Arg(FNetFileName)});
}

void TTdbLockFile::WriteWholeSlot(int index, const TTdbSessionLockData& slot) {
  const auto bytes = slot.Encode();
  // Writes all 56 bytes, including VitalSign, so it fits the first write of a slot before its
  // owner locks that byte.
  if (FFileSystem.FileWrite(FNetFile, bytes.data(), kLockSlotSize, LockSlotPos(index)) !=
      kLockSlotSize)
    throw ETdbEngine(3, {Arg(FNetFileName)});
}

// An all-default slot has Id 0, which marks it free; VitalSign is not written.
void TTdbLockFile::ZeroSlot(int index) { WriteSlot(index, TTdbSessionLockData{}); }

std::int64_t TTdbLockFile::NetFileSize() {
  const std::int64_t size = FFileSystem.GetFileSize(FNetFile);
  if (size < 0) throw ETdbEngine(2, {Arg(FNetFileName)});
  return size;
}

void TTdbLockFile::CutNetFile(std::int64_t size) {
  try {
    FFileSystem.SetFileSize(FNetFile, size);
  } catch (const EInOutError&) {
    // A failure to resize becomes the same engine error 3 that the other writes raise.
    throw ETdbEngine(3, {Arg(FNetFileName)});
  }
}

void TTdbLockFile::RequireLoggedIn(const char* operation) const {
  if (!IsLoggedIn())
    throw EdwPreconditionFailed(std::string("TTdbLockFile.") + operation +
                                ": the session is not logged in");
}

}  // namespace tdb
