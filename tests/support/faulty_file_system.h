#pragma once
// A file system for tests that passes every call to another one and fails the calls
// a test asks it to: as a full disk does (writes stop after a budget of bytes, with
// error 112), as a file held by someone else does (sharing violation 32), or by
// raising what a file system may raise (EInOutError, EdwCompoundFileError).
#include <cstdint>
#include <string>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"

namespace toto::test {

class FaultyFileSystem : public tdb::TdwFileSystem {
 public:
  enum class Fault {
    None,
    ReturnError,        // the call returns -1 (or false) with the error code
    ThrowInOutError,    // the call raises EInOutError with the error code
    ThrowCompoundFile,  // the call raises EdwCompoundFileError
  };

  explicit FaultyFileSystem(tdb::TdwFileSystem& inner) : FInner(inner) {}

  // Reads and writes fail as `fault` says, with `error` as the file system's code.
  Fault ReadFault = Fault::None;
  Fault WriteFault = Fault::None;
  int ReadError = tdb::oserr::kReadFault;
  int WriteError = tdb::oserr::kWriteFault;
  // Bytes that may still be written before the disk is full; negative: no limit. A
  // write that does not fit writes what fits and reports error 112.
  std::int64_t WriteBudget = -1;
  // Sync calls fail.
  bool FailSync = false;
  int Syncs = 0;

  std::string GetBaseDirectory() const override { return FInner.GetBaseDirectory(); }
  char GetDelimiter() const override { return FInner.GetDelimiter(); }
  int GetPageSize() const override { return FInner.GetPageSize(); }
  void SetPageSize(int size) override { FInner.SetPageSize(size); }
  void SetLastError(int code) override {
    FError = code;
    FInner.SetLastError(code);
  }
  bool SupportsExclusiveFiles() const override { return FInner.SupportsExclusiveFiles(); }
  int GetLastError() override {
    const int own = FError;
    FError = 0;
    const int inner = FInner.GetLastError();
    return own != 0 ? own : inner;
  }
  int CreateFile(const std::string& path) override { return FInner.CreateFile(path); }
  int OpenFile(const std::string& path, std::uint32_t mode) override {
    return FInner.OpenFile(path, mode);
  }
  std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) override {
    if (Inject(ReadFault, ReadError)) return -1;
    return FInner.FileRead(handle, data, count, pos);
  }
  std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                         std::int64_t pos) override {
    if (Inject(WriteFault, WriteError)) return -1;
    if (WriteBudget >= 0 && count > WriteBudget) {
      const std::int64_t part = WriteBudget;
      WriteBudget = 0;
      if (part > 0) FInner.FileWrite(handle, data, part, pos);
      FError = tdb::oserr::kDiskFull;
      return part;
    }
    if (WriteBudget >= 0) WriteBudget -= count;
    return FInner.FileWrite(handle, data, count, pos);
  }
  std::int64_t GetFileSize(int handle) override { return FInner.GetFileSize(handle); }
  void SetFileSize(int handle, std::int64_t size) override {
    if (Inject(WriteFault, WriteError)) return;
    FInner.SetFileSize(handle, size);
  }
  bool EndOfFile(int handle, std::int64_t pos) override { return FInner.EndOfFile(handle, pos); }
  bool FlushFile(int handle) override {
    ++Syncs;
    if (FailSync) {
      FError = tdb::oserr::kWriteFault;
      return false;
    }
    return FInner.FlushFile(handle);
  }
  void CloseFile(int handle) override { FInner.CloseFile(handle); }
  int LockFile(int handle, std::int64_t start, std::int64_t end, bool write) override {
    return FInner.LockFile(handle, start, end, write);
  }
  int UnlockFile(int handle, std::int64_t start, std::int64_t end, bool write) override {
    return FInner.UnlockFile(handle, start, end, write);
  }
  bool CreateDir(const std::string& path) override { return FInner.CreateDir(path); }
  bool RemoveDir(const std::string& path) override { return FInner.RemoveDir(path); }
  bool FindFirstFile(const std::string& path, std::int32_t attr, tdb::TdwFindFileRec& rec) override {
    return FInner.FindFirstFile(path, attr, rec);
  }
  bool FindNextFile(tdb::TdwFindFileRec& rec) override { return FInner.FindNextFile(rec); }
  void FindFileClose(tdb::TdwFindFileRec& rec) override { FInner.FindFileClose(rec); }
  bool DeleteFile(const std::string& name) override { return FInner.DeleteFile(name); }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return FInner.RenameFile(from, to);
  }
  std::string ExpandFileName(const std::string& name) override {
    return FInner.ExpandFileName(name);
  }

 private:
  bool Inject(Fault fault, int error) {
    switch (fault) {
      case Fault::None:
        return false;
      case Fault::ReturnError:
        FError = error;
        return true;
      case Fault::ThrowInOutError:
        throw tdb::EInOutError("Injected I/O failure", error);
      case Fault::ThrowCompoundFile:
        throw tdb::EdwCompoundFileError("Injected container failure", 1);
    }
    return false;
  }

  tdb::TdwFileSystem& FInner;
  int FError = 0;
};

}  // namespace toto::test
