#pragma once
// TTdbPageManager: the process-wide cache through which data, index, memo and blob
// files are read and written.
//
// It keeps one open handle per file (a storage, TTdbStorage) however many tables and
// sessions use it, caches the file's tiles in buffers, keeps each buffer's change mark
// (the session that changed it) until a flush writes it, encrypts whole tiles for
// storages that have an encryption, and holds the cache near a soft limit. It also
// keeps the registry of open file systems by name.
//
// Layers above do not call the storage operations here directly: they use a
// TTdbClientStorage (one per file and table object) and TTdbStoragePageSite (a
// position on one page). The public storage operations below exist for those two
// classes.
//
// Thread safety and lock order: every operation takes the manager's re-entrant
// critical section for the shared state (storages, hash tables, modified lists, pools,
// the unpinned list, counters); page sites read and write bytes of a buffer they pin
// without it. The manager never calls into a file system while it holds its lock:
// file systems may keep their own locks across calls (a logical lock on a container
// makes conflicting callers wait for its end), so a thread that
// holds such a lock and then calls the manager must not find the manager's lock held
// by a thread that waits for the file system. Loads read the file outside the lock
// into a buffer nobody else sees and publish it afterwards (a load that raced with an
// Undo, Invalidate or another load is retried or dropped); flushes pin their buffers,
// write outside the lock and mark them clean afterwards; opening, closing and sizing
// files happen outside the lock as well. The only order is thus: a file system's own
// locks, then the manager's lock, and never the other way round. Callers must not
// hold CriticalSection() while they call an operation that reaches the file system
// (a debug check raises ETdbPageManager when they do).
//
// Memory: the cache limit (RegisterClient) bounds the buffers in memory: the pools of
// free buffers are trimmed first, then the least recently used buffers that no page
// site pins are evicted; a changed one is written to the spill file (spill_file.h)
// instead of being kept, so unflushed changes do not pin memory. Only pinned buffers
// can keep the cache above the limit (then the warning below is logged). Total memory
// of an open database = this limit + the container's own tile cache (its budget is
// set and documented by the container) + one buffer per load in flight.
//
// Errors: ETdbPageManager (and ETdbPMStorageNotFound, ETdbPMStorageAccessDenied, and
// for failures of the file's I/O ETdbPMStorageIOError and ETdbPMStorageLocked, see
// storage_errors.h). No other exception of a file system leaves the manager. An
// error with a context and a reason reads context + ": " + reason and is written to
// the log at severity 3 before it is raised.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/pages/page_geometry.h"
#include "engine/storage/pages/spill_file.h"
#include "engine/storage/pages/storage.h"
#include "engine/storage/pages/storage_errors.h"
#include "engine/storage/pages/storage_page.h"

namespace tdb {

class TdwFileSystem;
class TdwLog;
class TTdbEncryption;

// Open modes of a storage's file (open and share bits of the file system).
constexpr std::uint32_t kStorageModeSharedReadWrite = 0x42;
constexpr std::uint32_t kStorageModeSharedRead = 0x40;
constexpr std::uint32_t kStorageModeExclusiveReadWrite = 0x12;
constexpr std::uint32_t kStorageModeExclusiveRead = 0x10;

// Cache size of a session unless its database sets another, in kilobytes.
constexpr int kDefaultClientCacheSizeKb = 40960;

struct TTdbFileSystemEntry {
  std::string FName;
  std::unique_ptr<TdwFileSystem> FFileSystem;
  int FReferenceCounter = 0;
};

class TTdbPageManager {
 public:
  static constexpr const char* kSubsystem = "Page Manager";

  // The process's manager, made on first use and freed at process end.
  static TTdbPageManager& Instance();

  // A separate manager; the engine uses Instance(), tests may make their own.
  TTdbPageManager();
  ~TTdbPageManager();
  TTdbPageManager(const TTdbPageManager&) = delete;
  TTdbPageManager& operator=(const TTdbPageManager&) = delete;

  // ---- File-system registry (names compared without regard to case) ----
  // Registers fs under name with a reference count of 1 and takes it over (fs becomes
  // null); returns 1. Returns 0 when the name is already registered; fs then stays
  // with the caller.
  int AddFileSystem(const std::string& name, std::unique_ptr<TdwFileSystem>& fs);
  // The file system registered under name with its reference count raised, or null.
  TdwFileSystem* GetFileSystem(const std::string& name);
  // Lowers the count; at 0 the file system is closed and freed. An unknown file
  // system raises "Releasing file system: File system \"<base dir>\" not fond".
  void ReleaseFileSystem(TdwFileSystem* fs);

  // ---- Cache limit ----
  // A session adds its cache size (kilobytes) to the limit; unregistering removes it
  // again (the limit never falls below 0) and trims the cache at once.
  void RegisterClient(int clientHdl, int cacheSizeKb);
  void UnregisterClient(int clientHdl);
  std::int64_t GetCacheLimit();
  // Bytes of every buffer allocated: cached ones and those waiting in the pools.
  std::int64_t GetCacheSize();
  // Bytes of the buffers waiting in the pools.
  std::int64_t GetPooledSize();

  // ---- Log ----
  void SetLog(std::shared_ptr<TdwLog> log);
  std::shared_ptr<TdwLog> GetLog();
  void Log(int severity, const std::string& message);

  // ---- Storages (for TTdbClientStorage and TTdbStoragePageSite) ----
  // Opens fs/name, or shares the storage already open for it. Returns the storage
  // handle. Raises ETdbPMStorageAccessDenied (exclusive conflict, other encryption,
  // open failure) or ETdbPMStorageNotFound.
  int OpenStorage(TdwFileSystem& fs, const std::string& name, bool readOnly, bool exclusive,
                  const std::shared_ptr<TTdbEncryption>& encryption);
  // Creates (or truncates) fs/name and opens it read-write. A storage that is open
  // for that file cannot be created anew.
  int NewStorage(TdwFileSystem& fs, const std::string& name, bool exclusive,
                 const std::shared_ptr<TTdbEncryption>& encryption);
  // One more opener of an open storage (a sibling client storage).
  void AddStorageRef(int storageHdl);
  // Lowers the reference count; at 0 the buffers go back to the pools (unflushed
  // changes are dropped), the file is closed and the handle freed.
  void CloseStorage(int storageHdl);
  TTdbStorage& Storage(int storageHdl);
  int OpenStorageCount();

  // Sets the storage's page size. Buffers of another size that are unchanged are
  // dropped (made stale when pinned); changed ones must be flushed first.
  void SetStoragePageSize(int storageHdl, int pageSize);
  // Sets the tile count to cover pageCount pages. Growing touches no buffer; cutting
  // drops the buffers (and spilled tiles) past the new end only.
  void SetStoragePageCount(int storageHdl, std::int64_t pageCount);
  // Writes every changed tile in file order and fits the file's size to the tile
  // count. With durable set, the file system then makes the writes durable
  // (FlushFile), so that they survive a crash of the machine.
  void FlushStorage(int storageHdl, bool durable = false);
  // Makes the writes to the storage's file durable (FlushFile).
  void SyncStorage(int storageHdl);
  void UndoStorage(int storageHdl);
  void InvalidateStorage(int storageHdl);
  // Makes the file's writes durable, then closes the file handle and opens the file
  // again, so that the file system brings its directory entry (size, time) up to date.
  // This is the end of a secure flush.
  void UpdateStorageDir(int storageHdl);
  // Plain file I/O past the cache. Reading does not see unflushed changes; writing
  // makes unchanged cached copies of the bytes written stale and grows the tile count.
  // Both return the file system's count (negative on error).
  std::int64_t ReadStorageDirect(int storageHdl, std::int64_t pos, void* data, std::int64_t count);
  std::int64_t WriteStorageDirect(int storageHdl, std::int64_t pos, const void* data,
                                  std::int64_t count);

  // Returns the buffer that holds page pageNo of the storage, pinned. `held` is the
  // buffer the caller pins now (or null); it is unpinned first unless it is already
  // the right one. With mayCreate a page past the end is made (zero-filled, changed
  // by clientHdl) and the file grows to cover it; otherwise such a page raises
  // "Loading page %d of storage \"%s\": Page no is invalid".
  // `geometry`, when given, receives the storage's page geometry.
  TTdbStoragePage* ReadStorageTile(int storageHdl, std::int64_t pageNo, TTdbStoragePage* held,
                                   bool mayCreate, int clientHdl,
                                   TdwPageGeometry* geometry = nullptr);
  // The same with mayCreate set.
  TTdbStoragePage* NewStorageTile(int storageHdl, std::int64_t pageNo, TTdbStoragePage* held,
                                  int clientHdl) {
    return ReadStorageTile(storageHdl, pageNo, held, true, clientHdl);
  }
  // Unpins a buffer; a stale one nobody pins any more leaves the cache.
  void UnpinTile(TTdbStoragePage* page);
  // Marks a clean buffer changed by clientHdl and puts it on its storage's modified list.
  void MarkModified(TTdbStoragePage* page, int clientHdl);

  // Logs context + ": " + reason at severity 3, then raises it as E.
  template <typename E = ETdbPageManager>
  [[noreturn]] void RaiseError(const std::string& context, const std::string& reason);
  // Logs and raises a failure of the file's I/O: ETdbPMStorageLocked for the errors
  // 32 and 33, else ETdbPMStorageIOError.
  [[noreturn]] void RaiseIOError(const std::string& context, const std::string& reason,
                                 int osError, const std::string& cause);

  // Bytes of the spill file's slots in use: changed tiles evicted and not yet flushed,
  // undone or changed again (a tile read back unchanged keeps its slot).
  std::int64_t GetSpilledSize();

 private:
  // Runs fn, a call into a file system, outside the manager's lock; any exception but
  // the manager's own becomes ETdbPMStorageIOError (or ...Locked) with context and
  // reason.
  template <typename F>
  auto CallFileSystem(const std::string& context, const std::string& reason, F&& fn)
      -> decltype(fn());
  // Raises when the calling thread holds the manager's lock (see the lock order).
  void RequireUnlocked(const char* operation);
  void Lock();
  void Unlock();
  friend class TTdbPMGuard;
  // Storage and UnpinTile for a caller that holds the lock (the hot path of a page
  // switch takes the lock once instead of once per step).
  TTdbStorage& StorageLocked(int storageHdl);
  void UnpinLocked(TTdbStoragePage* page);
  TTdbStorage* FindOpenStorage(TdwFileSystem& fs, const std::string& name);
  int AddStorage(std::unique_ptr<TTdbStorage> storage);
  void CheckShareable(TTdbStorage& storage, bool exclusive,
                      const std::shared_ptr<TTdbEncryption>& encryption);
  // What the file-system calls of a storage operation need, taken under the lock so
  // that the calls can be made without it.
  struct TTdbStorageFile {
    TdwFileSystem* Fs = nullptr;
    int Handle = -1;
    std::string Name;
    int TileSize = 0;
    std::uint32_t Mode = 0;
    bool ReadOnly = false;
  };
  TTdbStorageFile FileOf(int storageHdl);
  // File-system calls of the storage operations, made outside the lock.
  int TileCountOfFile(TdwFileSystem& fs, int fileHdl, const std::string& name, int tileSize);
  void CloseFileHandle(TdwFileSystem& fs, int fileHdl);
  void SetFileSizeChecked(TdwFileSystem& fs, int fileHdl, std::int64_t size);
  void SyncFile(TdwFileSystem& fs, int fileHdl, const std::string& name);
  // Undo (changedOnly) and Invalidate.
  void DropCached(int storageHdl, bool changedOnly);

  // Buffers and pools.
  TTdbStoragePage* TakeBuffer(int size);
  void ReturnBuffer(TTdbStoragePage* page);
  // Drops a cached buffer: it leaves the hash table; when pinned it is made stale and
  // freed by the last site that lets go, else it goes back to its pool.
  void DropOrStale(TTdbStorage& storage, TTdbStoragePage* page);
  // Drops the spilled tiles of a storage from `firstTile` on.
  void DropSpilled(TTdbStorage& storage, int firstTile);
  // Reads the buffer's tiles from the file (outside the lock) and decrypts them.
  void ReadTiles(TdwFileSystem& fs, int fileHdl, const std::string& name,
                 const std::shared_ptr<TTdbEncryption>& encryption, int tileSize,
                 TTdbStoragePage* page, const char* context);
  void Pin(TTdbStoragePage* page);
  void AddUnpinned(TTdbStoragePage* page);
  void RemoveUnpinned(TTdbStoragePage* page);
  // Takes the least recently used unpinned buffer out of the cache (spilling it when
  // changed) and returns it, still counted in FCacheSize; null when there is none.
  TTdbStoragePage* DetachLeastRecentlyUsed();
  // Evicts the least recently used unpinned buffer and frees it. False when no buffer
  // can be evicted.
  bool EvictOne();
  void TrimPools();
  // The reduction before a tile is loaded; logs when the limit stays reached.
  void ReduceCache(bool warn);
  bool OverLimit() const { return FCacheSize > 0 && FCacheSize >= FCacheLimit; }
  std::int64_t PooledBytes() const;

  std::recursive_mutex FCriticalSection;
  // The thread that holds FCriticalSection (a default id when none does) and its
  // nesting depth; both are written only by that thread while it holds the lock.
  std::atomic<std::thread::id> FLockOwner{};
  int FLockDepth = 0;
  TTdbStoragePage* FFirstUnpinned = nullptr;  // least recently used
  TTdbStoragePage* FLastUnpinned = nullptr;
  TTdbSpillFile FSpillFile;
  std::vector<TTdbFileSystemEntry> FFileSystems;
  std::vector<std::unique_ptr<TTdbStorage>> FStorages;  // handle = position + 1
  std::map<int, std::vector<std::unique_ptr<TTdbStoragePage>>> FTileCaches;  // by size
  std::map<int, std::int64_t> FClients;  // session handle -> cache size in bytes
  std::int64_t FCacheLimit = 0;
  std::int64_t FCacheSize = 0;
  std::shared_ptr<TdwLog> FLog;
};

// The manager's lock; the manager records the holding thread so that RequireUnlocked
// can tell whether the calling thread holds it.
class TTdbPMGuard {
 public:
  explicit TTdbPMGuard(TTdbPageManager& pm) : FPm(pm) { FPm.Lock(); }
  ~TTdbPMGuard() { FPm.Unlock(); }
  TTdbPMGuard(const TTdbPMGuard&) = delete;
  TTdbPMGuard& operator=(const TTdbPMGuard&) = delete;

 private:
  TTdbPageManager& FPm;
};

template <typename F>
auto TTdbPageManager::CallFileSystem(const std::string& context, const std::string& reason,
                                     F&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const ETdbPageManager&) {
    throw;
  } catch (const EInOutError& e) {
    RaiseIOError(context, reason, e.ErrorCode, e.what());
  } catch (const Exception& e) {
    RaiseIOError(context, reason, 0, e.what());
  }
}

template <typename E>
void TTdbPageManager::RaiseError(const std::string& context, const std::string& reason) {
  std::string text = context + ": " + reason;
  Log(3, text);
  throw E(text);
}

}  // namespace tdb
