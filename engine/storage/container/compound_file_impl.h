#pragma once
// One open container file, shared by all clients (TdwCompoundFileIntf) of the same
// file name in the process.
//
// Locking and lock order (see also compound_file_intf.h):
// - FCriticalSection (re-entrant) guards every member. It is held only for the
//   length of one operation, never across calls: logical locks are the counts in
//   FLocks, not a held mutex. It is a leaf lock: while holding it the container calls
//   nothing outside itself (in particular never the page manager), so callers may
//   hold their own locks when they call in (order: caller's lock, then this one).
// - A begin that conflicts with another client's logical lock waits (without the
//   critical section) for it to end, up to the same time the physical locks are
//   tried, and fails with 32 after that, or at once when the conflicting lock was
//   taken by the calling thread itself.
// - FPhysicalLockType is the operating-system lock this process holds on the lock
//   area of the file (768..777): one byte for reading, all ten for writing. The
//   background thread commits and releases physical locks that no logical lock needs.
//
// Commits (compound_file_commit.cpp, docs/commit-protocol.md): data tiles are
// copy-on-write and reach the file whenever convenient, since nothing committed
// refers to them; the table and directory tiles that a commit changes go through a
// journal past the end of the container first, then in place; the file is cut to
// the new tile count last. Tiles freed since the last commit are not reused before
// the next one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <thread>

#include "engine/storage/container/container_format.h"
#include "engine/storage/container/tile_cache.h"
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
  std::thread::id Owner;   // the thread that took the client's first lock
  std::int16_t Update = 0;  // open BeginUpdate calls: no commit before they end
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
  // The write-lock count of one client.
  int WriteLockCount(int clientHdl) const;
  bool AnyLogicalLock() const;
  // Updates (TdwFileSystem::BeginUpdate) are counts per client like the logical
  // locks, but neither take a physical lock nor exclude anyone: they only hold back
  // every commit that is not asked for explicitly (FlushFile, Close) while any client
  // has one open.
  void BeginUpdate(int clientHdl);
  void EndUpdate(int clientHdl);
  bool AnyUpdate() const;
  TdwPhysicalLockType PhysicalLockType() const { return FPhysicalLockType; }
  // What the background thread does when idle: commit and release the write lock
  // (taking the read lock back when still needed), or release an unneeded read lock.
  void ReleaseIdleLock();

  // --- Tiles, the cache and chains (compound_file_tiles.cpp)
  std::int32_t FTileSize = kTileSize;
  // Raw tile I/O. Reading tile 0 skips the lock area; bytes past the end of the
  // file read as zero.
  void ReadTile(std::int32_t tile, std::uint8_t* data);
  void WriteTile(std::int32_t tile, const std::uint8_t* data, std::int32_t fileStartTile);
  // The cached slot of a tile, read when not cached. inPlace marks table and
  // directory tiles; pin keeps the slot for good (the master file).
  TdwTileSlot* LoadTile(std::int32_t tile, bool inPlace, bool pin = false);
  // A whole tile into `data`: from the cache when there, else straight from the file.
  void ReadTileInto(std::int32_t tile, std::uint8_t* data);
  // A cached, zero-filled, modified slot for a tile that was just allocated.
  TdwTileSlot* NewZeroTile(std::int32_t tile, bool inPlace, bool pin = false);
  // A fresh tile's whole new contents, written to the file at once.
  void WriteFreshTile(std::int32_t tile, const std::uint8_t* data);
  // `to` (fresh) gets the contents of `from`, as a modified slot.
  void CopyTile(std::int32_t from, std::int32_t to);
  void MarkModified(TdwTileSlot* slot);
  std::size_t CacheBudget() const { return FCache.Budget(); }
  void SetCacheBudget(std::size_t bytes) { FCache.SetBudget(bytes); }
  std::size_t CacheBytes() const { return FCache.Bytes(); }

  std::int32_t TileCount() const;
  std::int32_t NextTile(std::int32_t tile);
  void SetNextTile(std::int32_t tile, std::int32_t next);
  std::int32_t FreeListHead();
  std::int64_t FreeTileCount();
  // Raises the damage error unless 0 <= tile < tile count.
  void CheckTileNo(std::int32_t tile);
  // The chain of `length` tiles from `start`, every link checked: each tile within the
  // container, none twice, no tile 0 or 1 (but the root directory's own tile 1 at its
  // start), and the chain ends exactly after `length` tiles.
  std::vector<std::int32_t> WalkChain(std::int32_t start, std::int64_t length, bool root);
  // Allocates n tiles behind lastTile (none: negative) and returns them. Tiles come
  // from the free list (checked: a listed tile that is in use is damage) or from
  // growing the container.
  std::vector<std::int32_t> AllocateTiles(std::int32_t lastTile, std::int64_t n);
  // Whether a tile was allocated since the last commit (no committed state uses it).
  bool IsFresh(std::int32_t tile) const;
  // Frees a chain at the next commit (to the front of the free list then).
  void FreeLater(std::vector<std::int32_t> chain);
  // Cuts or extends the chain of `file` to `newSize` bytes.
  void ChangeFileSize(TdwVirtualFile& file, std::int64_t newSize);

  // --- Commits (compound_file_commit.cpp)
  // Makes every change durable (see the notes above); nothing to do when clean.
  void CommitAll();
  // A failure of the background thread, reported once at the next call.
  std::optional<std::string> TakeThreadFailure();
  bool HasThreadFailure() const { return FThreadFailed.load(std::memory_order_acquire); }
  void SetThreadFailure(const std::string& message);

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
  // Brings every entry up to date and links the tiles freed since the last commit
  // into the free list.
  void PrepareCommit();
  void ForgetTransaction();
  // The tiles in use by some chain (for checking the free list), built when first
  // needed.
  void BuildUsedMap();
  void MarkUsed(std::int32_t tile, bool used);
  // Applies a journal left by a commit that did not finish (another process died, or
  // this one before). Needs the physical write lock or exclusive access.
  void RecoverJournal();
  // After a physical lock is newly taken: replays a leftover journal, then checks
  // the change counter.
  bool AfterPhysicalLock();
  // Waits for other clients' conflicting logical locks to end; false when they do
  // not within the time limit or were taken by this thread.
  bool WaitForLogical(std::unique_lock<std::recursive_mutex>& cs, int clientHdl, bool write);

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
  std::condition_variable_any FLockReleased;
  int FLockWaiters = 0;  // threads waiting in WaitForLogical
  TdwTileCache FCache;
  // Since the last commit: tiles allocated (fresh), chains to free at the commit.
  std::vector<std::uint8_t> FFresh;
  std::vector<std::int32_t> FFreshList;
  std::vector<std::vector<std::int32_t>> FFreeLater;
  // Tile count as last committed (the journal goes past it).
  std::int32_t FDurableCount = 0;
  // Tiles in use by some chain; empty until first needed.
  std::vector<std::uint8_t> FUsed;
  std::optional<std::string> FThreadFailure;
  // Whether FThreadFailure is set, readable without the critical section.
  std::atomic<bool> FThreadFailed{false};
};

}  // namespace tdb
