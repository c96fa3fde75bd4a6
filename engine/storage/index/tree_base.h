#pragma once
// TTdbTreeBase: what the index file needs of its tree.
//
// A tree lives in a client storage of the page manager. Page 0 belongs to the index
// file; the tree keeps its header there at GetOffset() (6), GetHeaderSize() bytes
// long, and the index's item count right after it. Items are byte strings ordered by
// a TTdbItemOrder; every item is distinct (the record number decides among equal
// keys).
//
// Results of the item operations: 0 done (the item is in `item`), 1 no such item (end
// of the index, or nothing to delete). Damage found on the way raises engine error 5;
// page-manager failures pass as they are.
//
// The searches (Find, FindFirst, FindLast, FindNext, FindPrev) go through one cursor of
// the tree (see tree_cursor.h) that stays on the item it returned last: FindNext and
// FindPrev of that item step from there instead of searching from the root, so an
// ordered scan through the stateless item operations costs one step per item. Every
// change of the tree raises its change stamp, which sends cursors back to a search.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/index/item_order.h"
#include "engine/storage/index/tree_cursor.h"

namespace tdb {

class TTdbClientStorage;
class TTdbStoragePageSite;

using TTdbItemBytes = std::vector<std::uint8_t>;

// Header offset of a tree in page 0 of an index file: after magic and version.
constexpr int kTreeHeaderOffset = 6;
// Deepest tree that is read: a taller one is damaged (and would mean far more pages
// than a file can have).
constexpr int kMaxTreeHeight = 64;

class TTdbTreeBase {
 public:
  // headerOffset: where the tree header lies in page 0. keepsIndexCount: whether the
  // index's item count follows the header (index files; not the B+ data file).
  TTdbTreeBase(TTdbClientStorage& storage, const TTdbItemOrder& order, std::string name,
               int version, int headerOffset = kTreeHeaderOffset, bool keepsIndexCount = true);
  virtual ~TTdbTreeBase();
  TTdbTreeBase(const TTdbTreeBase&) = delete;
  TTdbTreeBase& operator=(const TTdbTreeBase&) = delete;

  int GetVersion() const { return FVersion; }
  const std::string& GetName() const { return FName; }
  const TTdbItemOrder& Order() const { return *FOrder; }
  virtual int GetHeight() const = 0;
  std::int64_t GetItemCount() const { return FItemCount; }
  int GetOffset() const { return FHeaderOffset; }
  virtual int GetHeaderSize() const = 0;
  // The largest item.
  int GetSize() const { return FOrder->MaxItemSize(); }
  virtual int GetPageSize() const = 0;
  // Items that one page holds at most (for full-size items).
  virtual int CalcCapacity(int pageSize) const = 0;
  // Pages of the tree in use (page 0 not counted).
  virtual std::int64_t GetTreePageCount() const = 0;

  // Makes an empty tree with the page size and writes its header.
  virtual void New(int pageSize) = 0;
  // Reads and checks the header and sets the storage's page size to the tree's.
  virtual void Open() = 0;
  void Flush();
  // Drops unflushed changes and reads the header again.
  void Undo();
  // Drops every cached page (another process changed the file).
  void Update();
  void UpdateDir();
  void Close();

  // Walks the whole tree in order: the items it holds and how many neighbouring
  // pairs are out of order. A structure that cannot be walked raises engine error 5.
  virtual void Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) = 0;
  virtual int FindFirst(TTdbItemBytes& item);
  virtual int FindLast(TTdbItemBytes& item);
  // The smallest item greater than `item` / the greatest smaller one.
  virtual int FindNext(TTdbItemBytes& item);
  virtual int FindPrev(TTdbItemBytes& item);
  // The item equal to `item`, else the next greater one.
  virtual int Find(TTdbItemBytes& item);
  // The same answer as Find, for a search that an Insert of a neighbouring item is
  // likely to follow (a key check before an insert): a tree may remember the place it
  // found, so that the Insert, with no other change of the tree in between, skips its
  // own search. Unlike Find it need not move the scan cursor.
  virtual int FindForInsert(TTdbItemBytes& item) { return Find(item); }
  // A cursor of its own on the tree (it must not outlive the tree).
  virtual std::unique_ptr<TTdbTreeCursor> NewCursor() = 0;
  // Raised by every change of the tree; cursors compare it with their own.
  std::uint64_t ChangeStamp() const { return FChangeStamp; }
  // 1-based position of an item for scroll bars: exact up to 1000 pages, else an
  // estimate from the root.
  virtual std::int64_t CalcItemSequenceNo(const TTdbItemBytes& item) = 0;
  // 0 inserted, 1 already present.
  virtual int Insert(const std::uint8_t* item, int size) = 0;
  // 0 deleted, 1 not present.
  virtual int Delete(const std::uint8_t* item, int size) = 0;
  // Removes every item and page.
  virtual void Clear() = 0;
  // Bulk loading: between BeginBulk and EndBulk the items come in ascending order (as
  // a sorted run hands them out). An item greater than every item of the tree is then
  // appended at the right edge, and a full page at the right edge splits so that it
  // stays full; EndBulk brings the pages along the right edge back to the fill the
  // tree keeps. Items out of order are inserted as usual. A tree may instead build
  // itself bottom-up when the bulk load starts on an empty tree; its items then
  // appear at EndBulk (see TTdbBPlusTree).
  virtual void BeginBulk() { FBulk = true; }
  virtual void EndBulk() { FBulk = false; }
  // Leaves bulk mode without finishing it (an insert failed on the way).
  virtual void EndBulkNoThrow() noexcept { FBulk = false; }
  // Kept for the bulk-loading protocol; bulk loading goes through Insert.
  virtual void BulkInsert() {}

  // Cursors register themselves; before pages are dropped they let go of them.
  void AttachCursor(TTdbTreeCursor* cursor);
  void DetachCursor(TTdbTreeCursor* cursor);

 protected:
  virtual void ReadHeader() = 0;
  // The index's item count after the header.
  int ItemCountOffset() const { return GetOffset() + GetHeaderSize(); }
  void WriteItemCount();
  // Page 0, held by a site of its own: for reading, and marked changed for writing.
  std::uint8_t* HeaderPage();
  std::uint8_t* HeaderPageForWrite();
  // Before the page size changes: the header site binds page 0 anew.
  void ReleaseHeaderSite();
  // A change of the tree: cursors search again.
  void Touch() { ++FChangeStamp; }
  // Touch, and every cursor lets go of its pages (before pages are dropped).
  void ReleaseCursors();
  void ReadItemCount();
  // Loads a page into a site and raises engine error 5 for a number outside the tree.
  void LoadTreePage(TTdbStoragePageSite& site, std::int64_t pageNo, std::int64_t limit) const;

  TTdbClientStorage* FStorage;
  const TTdbItemOrder* FOrder;
  std::string FName;
  int FVersion;
  int FHeaderOffset;
  bool FKeepsIndexCount;
  std::int64_t FItemCount = 0;
  bool FBulk = false;

 private:
  // Stands on the given item (the one the scan cursor returned last)?
  bool ScanStandsOn(const TTdbItemBytes& item) const;
  int ScanResult(bool ok, TTdbItemBytes& item);
  TTdbTreeCursor& Scan();

  std::uint64_t FChangeStamp = 1;
  std::vector<TTdbTreeCursor*> FCursors;
  std::unique_ptr<TTdbTreeCursor> FScan;
  std::unique_ptr<TTdbStoragePageSite> FHeaderSite;
};

}  // namespace tdb
