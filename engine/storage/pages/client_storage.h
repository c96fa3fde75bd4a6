#pragma once
// TTdbClientStorage: one session's handle on one file of the page manager.
//
// A data file, index tree or blob file makes one client storage for its file, sets
// its name, opens it (or makes the file with NewStorage) and then works on pages
// through page sites (CreatePageSite). Several client storages of one file in the
// process share one storage and one set of buffers, so each sees the others'
// unflushed changes; keeping transactions apart is the job of the table locks.
// Page-site writes take no lock, so no session may write pages of a storage while
// another flushes, undoes or invalidates it (the table locks see to that); reading
// meanwhile is safe, as a flush encrypts and writes a copy of each buffer.
//
//   TTdbClientStorage file(TTdbPageManager::Instance(), nullptr, session, fs);
//   file.SetName("Toto.tdbt");
//   file.SetPageSize(4096);          // before or after opening
//   file.Open(/*readOnly=*/false, /*exclusive=*/false);
//   auto site = file.CreatePageSite();
//   site->InitPage(0);
//   site->WriteInt32(0, 20012002);   // marks the page changed by this session
//   file.Flush();                    // writes every changed page
//
// Page size: when the storage already has one (another client opened it first), that
// one; otherwise the one set on this client, else the tile size. It must divide the
// tile size or be a multiple of it. SetPageSize on an open client changes it for every
// client of the storage.
//
// Encryption: storages whose encryption object is given encrypt every tile when it is
// written and decrypt it when it is read (index files from level 6); null means none.
// All clients of a storage must use the same encryption.
//
// Errors are ETdbPageManager and its subclasses (see page_manager.h and
// storage_errors.h); no exception of the file system passes through.
//
// Threads: a client storage and its page sites belong to one thread at a time. The
// calls that reach the file system (NewStorage, Open, Close, Flush, Sync, Undo,
// Invalidate, UpdateDir, the direct I/O, and page loads) must not be made while the
// caller holds the page manager's lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdb {

class TdwFileSystem;
class TTdbEncryption;
class TTdbPageManager;
class TTdbStoragePageSite;

class TTdbClientStorage {
 public:
  // clientHdl is the session handle (> 0) that marks this client's changes.
  TTdbClientStorage(TTdbPageManager& pageManager, std::shared_ptr<TTdbEncryption> cryptor,
                    int clientHdl, TdwFileSystem& fileSystem);
  // Closes the storage; page sites that outlive it fail on their next use.
  ~TTdbClientStorage();
  TTdbClientStorage(const TTdbClientStorage&) = delete;
  TTdbClientStorage& operator=(const TTdbClientStorage&) = delete;

  // A second client storage of the same session on the same file; when this one is
  // open, the sibling shares its storage (also an exclusive one).
  std::unique_ptr<TTdbClientStorage> CreateSibling();

  void SetName(const std::string& name);
  const std::string& GetName() const { return FName; }

  // Creates (or truncates) the file and opens it read-write.
  void NewStorage(bool exclusive = false);
  void Open(bool readOnly, bool exclusive);
  // Unloads this client's page sites and lowers the storage's reference count.
  // Changes not flushed stay in the cache while other clients keep the storage open.
  void Close();
  bool IsOpen() const { return FStorageHdl != 0; }

  int GetPageSize() const;
  void SetPageSize(int pageSize);
  // Pages of the file: its tile count times the tile size divided by the page size,
  // rounded up.
  int GetPageCount() const;
  // Sets the tile count to cover pageCount pages; pages past the new end are dropped
  // (the file is cut at the next Flush).
  void SetPageCount(int pageCount);
  // Bytes of the file as the cache sees it (tile count times tile size).
  std::int64_t GetSize() const;
  bool GetReadOnly() const { return FReadOnly; }
  bool GetExclusive() const { return FExclusive; }

  std::unique_ptr<TTdbStoragePageSite> CreatePageSite();
  // Binds the client's own work page site to page pageNo (NewPage makes it when
  // missing) and returns it.
  TTdbStoragePageSite& NewPage(int pageNo);
  TTdbStoragePageSite& ReadPage(int pageNo);

  // Writes every changed buffer of the storage (encrypted when the storage is) in file
  // order and fits the file to the tile count. With durable set, the file system then
  // makes the writes durable (they survive a crash of the machine).
  void Flush(bool durable = false);
  // Makes the writes to the file so far durable.
  void Sync();
  // Drops every change not flushed; page sites read their page again on next use.
  void Undo();
  // Drops every cached buffer, so that everything is read again (another process
  // changed the file).
  void Invalidate();
  // Makes the flushed writes durable and reopens the file handle so that the file
  // system updates its directory entry (the end of a secure flush).
  void UpdateDir();
  // Plain file I/O at byte positions, past the cache; results are the file system's.
  std::int64_t ReadDirect(std::int64_t pos, void* data, std::int64_t count);
  std::int64_t WriteDirect(std::int64_t pos, const void* data, std::int64_t count);

  TTdbPageManager& PageManager() const { return *FPageManager; }
  TdwFileSystem& FileSystem() const { return *FFileSystem; }
  const std::shared_ptr<TTdbEncryption>& Cryptor() const { return FCryptor; }
  int ClientHdl() const { return FPageManClientHdl; }
  int StorageHdl() const { return FStorageHdl; }
  // ReadPage calls so far.
  int ReadCount() const { return FReadCount; }

 private:
  friend class TTdbStoragePageSite;
  void AttachSite(TTdbStoragePageSite* site);
  void DetachSite(TTdbStoragePageSite* site);
  void RequireOpen(const char* operation) const;
  void AdoptPageSize();

  TTdbPageManager* FPageManager;
  TdwFileSystem* FFileSystem;
  std::shared_ptr<TTdbEncryption> FCryptor;
  int FPageManClientHdl;
  int FStorageHdl = 0;
  std::string FName;
  int FPageSize = 0;  // chosen before opening; 0 = none
  bool FReadOnly = false;
  bool FExclusive = false;
  int FReadCount = 0;
  std::unique_ptr<TTdbStoragePageSite> FWorkPage;
  std::vector<TTdbStoragePageSite*> FSites;  // every page site of this client
};

}  // namespace tdb
