#pragma once
// One open container file, shared by all clients (TdwCompoundFileIntf) of the same
// file name in the process.
//
// Guarding: FCriticalSection (re-entrant) is held by a client from BeginRead or
// BeginWrite to the matching End; every other member is used only while it is held.
// FLocks counts each client's logical read and write locks. FPhysicalLockType is the
// operating-system lock this process holds on the lock area of the file (768..777):
// one byte for reading, all ten for writing. The background thread commits and
// releases physical locks that no logical lock needs any more.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/container/container_format.h"
#include "engine/storage/platform/os_file.h"

namespace tdb {

class TdwMasterFile;
class TdwVirtualDirectory;
class TdwVirtualFile;
class TdwCompoundFileThread;

enum TdwPhysicalLockType { pltNone, pltRead, pltWrite };

struct TdwClientLocks {
  std::int16_t Read = -1;  // -1 and -1: a free client position
  std::int16_t Write = -1;
};

class TdwCompoundFileImpl {
 public:
  TdwCompoundFileImpl(std::string fileName, bool readOnly, bool exclusive);
  // Reports "Must close compound file before destroying it." and closes when
  // still open.
  ~TdwCompoundFileImpl();
  TdwCompoundFileImpl(const TdwCompoundFileImpl&) = delete;
  TdwCompoundFileImpl& operator=(const TdwCompoundFileImpl&) = delete;

  // --- Life cycle (compound_file_impl.cpp)
  void Open();
  void Close();
  bool IsOpen() const { return FHandle.IsOpen(); }
  const std::string& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  bool Exclusive() const { return FExclusive; }
  std::int64_t OsFileSize();

  // Process-wide list of open implementations, looked up by file name.
  static std::shared_ptr<TdwCompoundFileImpl> FindOpen(const std::string& fileName);
  static void AddOpen(const std::shared_ptr<TdwCompoundFileImpl>& impl);
  static void RemoveOpen(const TdwCompoundFileImpl* impl);

  // Client registration: the client handle is the 1-based position in FLocks.
  int RegisterClient();
  void UnregisterClient(int clientHdl);
  int ClientCount() const;

  // --- Locks (compound_file_locks.cpp)
  std::recursive_mutex& CriticalSection() { return FCriticalSection; }
  bool BeginRead(int clientHdl);
  void EndRead(int clientHdl);
  bool BeginWrite(int clientHdl);
  void EndWrite(int clientHdl);
  bool AnyLogicalWriteLock() const;
  bool AnyLogicalLock() const;
  TdwPhysicalLockType PhysicalLockType() const { return FPhysicalLockType; }
  // What the background thread does when idle: commit and release the write lock
  // (taking the read lock back when still needed), or release an unneeded read lock.
  void ReleaseIdleLock();

  // --- Tiles and chains (compound_file_tiles.cpp)
  std::int32_t FTileSize = kTileSize;
  void ReadTile(std::int32_t tile, std::uint8_t* data);
  void WriteTile(std::int32_t tile, const std::uint8_t* data, std::int32_t fileStartTile);
  std::int32_t TileCount() const;
  std::int32_t NextTile(std::int32_t tile);
  void SetNextTile(std::int32_t tile, std::int32_t next);
  std::int32_t FreeListHead();
  std::int64_t FreeTileCount();
  // Raises the damage error unless 0 <= tile < tile count.
  void CheckTileNo(std::int32_t tile);
  // Allocates n tiles behind lastTile (none: negative) and returns the first.
  std::int32_t AllocateTiles(std::int32_t lastTile, std::int64_t n);
  // Cuts or extends the chain of `file` to `newSize` bytes.
  void ChangeFileSize(TdwVirtualFile& file, std::int64_t newSize);

  // --- Files and directories (compound_file_files.cpp)
  TdwMasterFile& Master() { return *FMasterFile; }
  TdwVirtualDirectory& Root() { return *FRootDir; }
  // The directory of a path (components separated by the delimiter), or nullptr
  // when a component is missing. The result is pinned (FHolders); Unpin it.
  TdwVirtualDirectory* ResolveDirectory(const std::string& dirPath);
  // The object of entry `index` of `dir`, existing or new; pinned.
  TdwVirtualFile* UseEntry(TdwVirtualDirectory* dir, std::int32_t index);
  void Pin(TdwVirtualFile* file);
  // Drops one pin; frees the object when nothing keeps it and it is clean.
  void Unpin(TdwVirtualFile* file);
  // Frees an object at once (its entry was deleted); it must be unused.
  void Forget(TdwVirtualFile* file);
  bool HasOpenFiles() const;
  // Commits every file, the directories after their files, the master file last
  // (twice), then frees objects nothing keeps.
  void CommitAll();
  // Drops all cached tiles after another process changed the container.
  void InvalidateAll();

 private:
  friend class TdwCompoundFileThread;
  // Physical locks (compound_file_locks.cpp).
  bool TakePhysicalRead();
  bool TakePhysicalWrite();
  void ReleasePhysical();
  // After newly taking a physical lock: drops the caches when another process wrote.
  void CheckChangeCounter();
  void FreeIfUnused(TdwVirtualFile* file);
  void SweepUnused();
  void ShrinkAtEnd();

  std::string FFileName;
  platform::OsFile FHandle;
  TdwMasterFile* FMasterFile = nullptr;  // owned by FVirtualFiles[0]
  TdwVirtualDirectory* FRootDir = nullptr;
  // Index 0 the master file, 1 the root directory, the others files and directories
  // in use; a freed position (nullptr) is reused.
  std::vector<std::unique_ptr<TdwVirtualFile>> FVirtualFiles;
  std::vector<TdwClientLocks> FLocks;
  std::int32_t FLockPosition = kLockAreaStart;
  TdwPhysicalLockType FPhysicalLockType = pltNone;
  bool FReadOnly;
  bool FExclusive;
  char FDelimiter = kDelimiter;
  std::unique_ptr<TdwCompoundFileThread> FCompoundFileThread;
  std::recursive_mutex FCriticalSection;
};

}  // namespace tdb
