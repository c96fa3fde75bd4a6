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
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/index/item_order.h"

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
  virtual int FindFirst(TTdbItemBytes& item) = 0;
  virtual int FindLast(TTdbItemBytes& item) = 0;
  // The smallest item greater than `item` / the greatest smaller one.
  virtual int FindNext(TTdbItemBytes& item) = 0;
  virtual int FindPrev(TTdbItemBytes& item) = 0;
  // The item equal to `item`, else the next greater one.
  virtual int Find(TTdbItemBytes& item) = 0;
  // 1-based position of an item for scroll bars: exact up to 1000 pages, else an
  // estimate from the root.
  virtual std::int64_t CalcItemSequenceNo(const TTdbItemBytes& item) = 0;
  // 0 inserted, 1 already present.
  virtual int Insert(const std::uint8_t* item, int size) = 0;
  // 0 deleted, 1 not present.
  virtual int Delete(const std::uint8_t* item, int size) = 0;
  // Removes every item and page.
  virtual void Clear() = 0;
  // Bulk loading goes through Insert; the trees have nothing of their own to do.
  virtual void BulkInsert() {}

 protected:
  virtual void ReadHeader() = 0;
  // The index's item count after the header.
  int ItemCountOffset() const { return GetOffset() + GetHeaderSize(); }
  void WriteItemCount();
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
};

}  // namespace tdb
