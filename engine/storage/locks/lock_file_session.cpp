// TTdbLockFile: logging in and out, opening and creating the lock and move files, and
// the sweep that frees the slots of sessions that ended without logging out.
#include <cstdio>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/locks/lock_file_internal.h"
#include "engine/storage/locks/lock_file_names.h"
#include "engine/storage/platform/clock.h"

namespace tdb {
namespace {

constexpr std::uint32_t kShareReadWrite = fmOpenReadWrite | fmShareDenyNone;  // 0x42

// Open failures that another session's create, rename or delete causes for a moment.
bool IsTransientOpenError(int error) {
  return error == oserr::kSharingViolation || error == oserr::kLockViolation ||
         error == oserr::kFileExists || error == oserr::kAlreadyExists ||
         error == oserr::kAccessDenied;
}

bool IsMissingError(int error) {
  return error == oserr::kFileNotFound || error == oserr::kPathNotFound;
}

std::string DirectoryOf(const std::string& path) {
  const auto delim = path.find_last_of("/\\");
  return delim == std::string::npos ? std::string() : path.substr(0, delim + 1);
}

bool TimedOut(std::uint32_t start, std::uint32_t limitMs) {
  return platform::TickCountMs() - start >= limitMs;
}

}  // namespace

struct TTdbLockFile::Counts {
  std::int16_t Read = 0;
  std::int16_t Upgrade = 0;
  std::int16_t Write = 0;
  std::int16_t Waiters = 0;
  std::int16_t WriteWaiters = 0;
  std::int16_t Sessions = 0;
};

TTdbLockFile::TTdbLockFile(TdwFileSystem& fileSystem) : FFileSystem(fileSystem) {}

TTdbLockFile::~TTdbLockFile() {
  try {
    LogOut();
  } catch (const std::exception&) {
    // Closing the handles drops this session's VitalSign lock, so the slot left behind
    // is freed by the next sweep of another session.
    CloseFiles();
  }
}

void TTdbLockFile::CloseFiles() {
  if (FMovFile) FMovFile->Close();
  if (NetFileOpen()) FFileSystem.CloseFile(FNetFile);
  FNetFile = -1;
  FEntered = 0;
  FExclusive = false;
  FSessionDataPos = -1;
  FSessionLockData = TTdbSessionLockData{};
  FTableLock = tltNone;
  FWaitToClear = tltNone;
  FOwnMoves.clear();
}

void TTdbLockFile::CreateNetFile() {
  const std::string dir = DirectoryOf(FNetFileName);
  if (!dir.empty()) FFileSystem.ForcePath(dir);
  // A name of our own for the file until its header is written, so that the lock file
  // never exists without one and two creators never truncate each other's file.
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", platform::RandomBelow(0xFFFFFFFFu),
                static_cast<unsigned>(FSessionId ^ platform::TickCountMs()));
  const std::string temp = FNetFileName + suffix;
  const int handle = FFileSystem.CreateFile(temp);
  if (!IsValidHandle(handle)) throw ETdbEngine(115, {Arg(FNetFileName)});
  const auto header = TTdbTableLockData::NewHeader().Encode();
  const bool written =
      FFileSystem.FileWrite(handle, header.data(), kLockHeaderSize, 0) == kLockHeaderSize;
  FFileSystem.CloseFile(handle);
  if (!written) {
    FFileSystem.DeleteFile(temp);
    throw EngineErrorWithDetail(106, "cannot write the header of \"" + FNetFileName + "\"");
  }
  if (FFileSystem.FileExists(FNetFileName) || !FFileSystem.RenameFile(temp, FNetFileName)) {
    // Another session was faster; its file is used.
    FFileSystem.DeleteFile(temp);
  }
}

void TTdbLockFile::OpenOrCreateNetFile() {
  const std::uint32_t start = platform::TickCountMs();
  for (;;) {
    if (FFileSystem.FileExists(FNetFileName)) {
      const int handle = FFileSystem.OpenFile(FNetFileName, kShareReadWrite);
      if (IsValidHandle(handle)) {
        FNetFile = handle;
        return;
      }
      const int error = FFileSystem.GetLastError();
      if (!IsMissingError(error)) {
        if (!IsTransientOpenError(error))
          throw EngineErrorWithDetail(106, "cannot open \"" + FNetFileName +
                                               "\": " + FFileSystem.GetErrorMessage(error));
        if (TimedOut(start, kOpenTimeoutMs))
          throw EngineErrorWithDetail(106, "\"" + FNetFileName + "\" stays in use");
        Pause();
        continue;
      }
      // The file vanished between the test and the open: create it.
    }
    CreateNetFile();
    if (TimedOut(start, kOpenTimeoutMs))
      throw EngineErrorWithDetail(106, "\"" + FNetFileName + "\" cannot be opened");
  }
}

void TTdbLockFile::OpenOrCreateMoveFile() {
  if (!FMovFile) FMovFile = std::make_unique<TdwFileSystemTdbStream>(FFileSystem);
  const std::uint32_t start = platform::TickCountMs();
  for (;;) {
    // Runs inside the mutex, and the last session deletes the move file inside it too,
    // so testing and creating cannot race with another session.
    if (!FFileSystem.FileExists(FMovFileName)) {
      const int handle = FFileSystem.CreateFile(FMovFileName);
      if (!IsValidHandle(handle)) throw ETdbEngine(115, {Arg(FMovFileName)});
      FFileSystem.CloseFile(handle);
    }
    if (FMovFile->Reset(FMovFileName, kShareReadWrite) == 0) break;
    if (TimedOut(start, kOpenTimeoutMs))
      throw EngineErrorWithDetail(106, "cannot open \"" + FMovFileName + "\"");
    Pause();
  }
  const std::int64_t size = FMovFile->Size();
  if (size < 0) throw EngineErrorWithDetail(106, "cannot read \"" + FMovFileName + "\"");
  FMovePos = size;
  FOwnMoves.clear();
}

int TTdbLockFile::TakeFreeSlot() {
  for (int i = 0; i < FTableLockData.ItemCount; ++i)
    if (ReadSlot(i).Id == 0) return i;
  if (FTableLockData.ItemCount >= INT16_MAX)
    throw EngineErrorWithDetail(106, "\"" + FNetFileName + "\" has no room for another session");
  return FTableLockData.ItemCount++;
}

void TTdbLockFile::LogIn(const std::string& baseFileName, std::int16_t tableLevel,
                         bool isRelTable) {
  if (NetFileOpen()) throw EdwPreconditionFailed("TTdbLockFile.LogIn: already logged in");
  // Identifier 0 marks a free slot; a session with it would be overwritten by the next.
  if (FSessionId == 0)
    throw EdwPreconditionFailed("TTdbLockFile.LogIn: the session identifier must not be 0");
  FNetFileName = LockFileNameOf(baseFileName, tableLevel, isRelTable);
  FMovFileName = MoveFileNameOf(baseFileName, tableLevel, isRelTable);

  const std::uint32_t start = platform::TickCountMs();
  bool sawEmpty = false;
  for (;;) {
    OpenOrCreateNetFile();
    try {
      LockMutex();
    } catch (...) {
      CloseFiles();
      throw;
    }
    if (TryReadHeader()) break;
    const std::int64_t size = FFileSystem.GetFileSize(FNetFile);
    if (size != 0) {
      CloseFiles();
      throw ETdbEngine(185, {Arg(FNetFileName)});
    }
    // An empty lock file is one that the last session retired before deleting it.
    // The first time, open the path again: the handle may belong to a file that is
    // deleted by now. Found empty again, the file could not be deleted because another
    // session has it open too; holding the mutex, give it a new header.
    if (sawEmpty) {
      const auto header = TTdbTableLockData::NewHeader().Encode();
      if (FFileSystem.FileWrite(FNetFile, header.data(), kLockHeaderSize, 0) == kLockHeaderSize &&
          TryReadHeader())
        break;
      CloseFiles();
      throw EngineErrorWithDetail(106, "cannot write the header of \"" + FNetFileName + "\"");
    }
    sawEmpty = true;
    CloseFiles();
    if (TimedOut(start, kOpenTimeoutMs))
      throw EngineErrorWithDetail(106, "\"" + FNetFileName + "\" stays empty");
    Pause();
  }
  FEntered = 1;

  int slot = -1;
  try {
    if (!FTableLockData.IsValid()) throw ETdbEngine(185, {Arg(FNetFileName)});
    Sweep();
    slot = TakeFreeSlot();
    TTdbSessionLockData data;
    data.Id = FSessionId;
    data.Name = FSessionName.substr(0, kLockSlotNameLength);
    data.VitalSign = kVitalSignAlive;
    WriteWholeSlot(slot, data);
    ++FTableLockData.SessionCount;
    WriteHeader();
    const std::int64_t vital = LockSlotPos(slot) + kLockSlotVitalSignOffset;
    if (LockRange(vital, vital + 1) != 1)
      throw EngineErrorWithDetail(106, "the new slot of \"" + FNetFileName +
                                           "\" is held by another handle");
    FSessionDataPos = slot;
    FSessionLockData = data;
    FTableLock = tltNone;
    FChangeCount = 0;
    OpenOrCreateMoveFile();
  } catch (...) {
    if (slot >= 0) {
      // Give the slot back so the others do not count this session. Should that fail
      // too, closing the handle below still frees it for the next sweep.
      TTdbSessionLockData empty;
      const auto bytes = empty.Encode();
      if (FFileSystem.FileWrite(FNetFile, bytes.data(), kLockSlotDataSize, LockSlotPos(slot)) ==
          kLockSlotDataSize) {
        --FTableLockData.SessionCount;
        const auto header = FTableLockData.Encode();
        FFileSystem.FileWrite(FNetFile, header.data(), kLockHeaderSize, 0);
      }
    }
    CloseFiles();
    throw;
  }
  LeaveMutex();
}

void TTdbLockFile::LogOut() {
  if (!NetFileOpen()) return;
  bool last = false;
  try {
    MutexGuard guard(*this);
    if (FSessionDataPos >= 0) {
      const int slot = FSessionDataPos;
      const std::int64_t vital = LockSlotPos(slot) + kLockSlotVitalSignOffset;
      FFileSystem.UnlockFile(FNetFile, vital, vital + 1, true);
      FSessionDataPos = -1;
      FSessionLockData = TTdbSessionLockData{};
      ZeroSlot(slot);
      --FTableLockData.SessionCount;
      WriteHeader();
    }
    Sweep();
    last = FTableLockData.SessionCount <= 0;
    if (last) {
      // Still inside the mutex, so that no session logging in opens the move file
      // that is about to go. Failures to delete are ignored: a file that another
      // session has open stays.
      if (FMovFile) FMovFile->Close();
      FFileSystem.DeleteFile(FMovFileName);
      // Retire the lock file: a session that has it open already finds it empty once
      // it gets the mutex and opens the path anew.
      try {
        FFileSystem.SetFileSize(FNetFile, 0);
      } catch (const EInOutError&) {
        // The header stays valid; a session logging in meanwhile simply uses the file.
      }
    }
  } catch (...) {
    CloseFiles();
    throw;
  }
  CloseFiles();
  if (last) FFileSystem.DeleteFile(FNetFileName);
}

bool TTdbLockFile::Sweep() {
  if (FTableLockData.ItemCount < 0)
    throw EngineErrorWithDetail(109, "net file has a negative slot count");
  Counts counted;
  bool hijack = false;
  std::int16_t itemCount = FTableLockData.ItemCount;
  const std::int64_t size = NetFileSize();
  for (int i = 0; i < itemCount; ++i) {
    if (size < LockSlotPos(i + 1)) {
      // A short file: keep the whole slots and cut off the rest.
      itemCount = static_cast<std::int16_t>(size < kLockHeaderSize ? 0 : (size - kLockHeaderSize) / kLockSlotSize);
      CutNetFile(LockSlotPos(itemCount));
      break;
    }
    const TTdbSessionLockData slot = ReadSlot(i);
    if (slot.Id == 0) continue;
    bool live = i == FSessionDataPos;
    if (!live) {
      const std::int64_t vital = LockSlotPos(i) + kLockSlotVitalSignOffset;
      if (LockRange(vital, vital + 1) == 1)
        FFileSystem.UnlockFile(FNetFile, vital, vital + 1, true);
      else
        live = true;
    }
    if (!live) {
      ZeroSlot(i);
      hijack = true;
      continue;
    }
    if (!IsValidLock(slot.TableLock) || !IsValidLock(slot.DesiredLock))
      throw EngineErrorWithDetail(109, "net file contains an unknown lock type");
    ++counted.Sessions;
    if (slot.DesiredLock != tltNone) {
      ++counted.Waiters;
      if (slot.DesiredLock == tltWrite) ++counted.WriteWaiters;
    }
    switch (slot.TableLock) {
      case tltRead:
        if (counted.Write > 0)
          throw EngineErrorWithDetail(109, "net file contains read and write locks");
        ++counted.Read;
        break;
      case tltUpgrade:
        if (counted.Upgrade > 0 || counted.Write > 0)
          throw EngineErrorWithDetail(109, "net file contains upgrade and write locks");
        ++counted.Upgrade;
        break;
      case tltWrite:
        if (counted.Read > 0 || counted.Upgrade > 0 || counted.Write > 0)
          throw EngineErrorWithDetail(109, "net file contains read and write locks");
        ++counted.Write;
        break;
      case tltNone:
        break;
    }
  }
  TTdbTableLockData& h = FTableLockData;
  const bool changed = h.ReadLocks != counted.Read || h.UpgradeLocks != counted.Upgrade ||
                       h.WriteLocks != counted.Write || h.LockWaiters != counted.Waiters ||
                       h.WriteWaiters != counted.WriteWaiters ||
                       h.SessionCount != counted.Sessions || h.ItemCount != itemCount;
  if (changed) {
    h.ReadLocks = counted.Read;
    h.UpgradeLocks = counted.Upgrade;
    h.WriteLocks = counted.Write;
    h.LockWaiters = counted.Waiters;
    h.WriteWaiters = counted.WriteWaiters;
    h.SessionCount = counted.Sessions;
    h.ItemCount = itemCount;
    WriteHeader();
  }
  if (hijack && FOnHijack) FOnHijack();
  return hijack;
}

}  // namespace tdb
