#pragma once
// TTdbBPlusTree: a B+ tree of variable-size items on slotted pages (see
// slotted_page.h); items only in leaves, leaves chained both ways.
//
// Header (22 bytes; at offset 6 of page 0 in an index file, 11 in a B+ data file):
//   0  page count (32; pages in use including page 0)   4  height (16)
//   6  root page (32)    10  head of the free-page list (32)
//  14  page size (32)    18  item count (32)
//
// Leaf page: previous leaf (32), next leaf (32; 0 at the end), entries from 8.
// Inner page: leftmost child (32), entries from 4, each a separator (the leading
// bytes of an item that the order needs, TTdbItemOrder::SeparatorSize) followed by the
// child to its right; the items of child i lie between entries i - 1 and i (a
// separator belongs to the right side). Freed pages hold the next free page in their
// first 4 bytes; new pages are always appended, and freeing the file's last page
// shrinks the file instead.
//
// Tree pages normally follow page 0. A file that keeps more of its own in front of
// the tree (the B+ data file: header, index names and definitions) reserves those
// bytes with SetReservedBytes; the tree's pages then start at the first page past
// them, and the header's page count counts the reserved pages too.
#include <memory>

#include "engine/storage/index/slotted_page.h"
#include "engine/storage/index/tree_base.h"

namespace tdb {

constexpr int kBPlusTreeHeaderSize = 22;
constexpr int kLeafItemOffset = 8;
constexpr int kInnerItemOffset = 4;
constexpr std::int64_t kBPlusTreeMaxPages = 1073741822;

class TTdbBPlusTree final : public TTdbTreeBase {
 public:
  TTdbBPlusTree(TTdbClientStorage& storage, const TTdbItemOrder& order, std::string name,
                int version, int headerOffset = kTreeHeaderOffset, bool keepsIndexCount = true);
  ~TTdbBPlusTree() override;

  int GetHeight() const override { return FHeight; }
  int GetHeaderSize() const override { return kBPlusTreeHeaderSize; }
  int GetPageSize() const override { return FPageSize; }
  int CalcCapacity(int pageSize) const override;
  std::int64_t GetTreePageCount() const override { return FPageCount - 1; }
  // Pages of the file the tree counts (page 0 included).
  std::int32_t GetPageCount() const { return FPageCount; }
  std::int32_t GetRoot() const { return FRoot; }
  std::int64_t CountFreePages();
  // The smallest page size whose pages hold three items of the largest size: less
  // could not split.
  static int MinPageSize(int maxItemSize);
  // The same for an order: an inner page holds three separators of the largest
  // size, a leaf at least one item of the largest size.
  static int MinPageSize(const TTdbItemOrder& order);
  // Bytes at the start of the file that are not the tree's (see above); set before
  // New or Open. The first tree page is the first page past them (at least page 1).
  void SetReservedBytes(std::int64_t bytes) { FReservedBytes = bytes; }
  std::int32_t FirstTreePage() const;

  void New(int pageSize) override;
  void Open() override;
  void Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) override;
  std::unique_ptr<TTdbTreeCursor> NewCursor() override;
  std::int64_t CalcItemSequenceNo(const TTdbItemBytes& item) override;
  int Insert(const std::uint8_t* item, int size) override;
  int Delete(const std::uint8_t* item, int size) override;
  void Clear() override;
  // Bulk loading into an empty tree builds it bottom-up (see bplus_bulk.cpp): the
  // items fill leaf pages one after the other, and the inner levels are built from
  // the first item of each new page. The items appear in the tree at EndBulk. An item
  // out of order ends the bottom-up build: it and the rest go in as usual.
  void BeginBulk() override;
  void EndBulk() override;
  void EndBulkNoThrow() noexcept override;

  // Overwrites the item equal to `item` with it (same size; for orders that decide
  // by a part of the item, the rest changes). 0 done, 1 not present.
  int Replace(const std::uint8_t* item, int size);
  // Moves from `item`, which is in the tree, `steps` items on (negative: back) and
  // returns that item in `item`: 0 done, 1 past either end. Whole leaves are skipped
  // by their counts.
  int Step(TTdbItemBytes& item, std::int64_t steps);
  // The exact number of items less than the key, counted along the leaf chain.
  std::int64_t CountLess(const std::uint8_t* key, int keyLen);

 protected:
  void ReadHeader() override;

 private:
  friend class TTdbBPlusTreeCursor;
  struct PathStep {
    std::int32_t Page;
    int Pos;  // the child taken
  };
  // What a page was found to be when it was checked last (see LoadSlotted).
  enum PageState : std::uint8_t { psUnchecked = 0, psLeaf = 1, psInner = 2 };

  void WriteHeader();
  // Loads a page and checks its slots and entries, once: a page checked as leaf or
  // inner page is trusted until the tree forgets its checks (new header read, undo,
  // reload, clear), since the tree's own changes keep pages well-formed.
  TTdbSlottedPage LoadSlotted(TTdbStoragePageSite& site, std::int64_t pageNo, bool leaf);
  void CheckPage(const TTdbSlottedPage& view, std::int64_t pageNo, bool leaf) const;
  void ForgetChecks();
  std::int32_t CheckedPage(std::int64_t pageNo) const;
  std::int32_t InnerChild(const TTdbSlottedPage& page, int i) const;
  // Entries less than the key (leaf), or not greater (inner: upper bound).
  int LowerBound(const TTdbSlottedPage& page, int extra, const std::uint8_t* key, int keyLen,
                 bool& equal) const;
  int UpperBound(const TTdbSlottedPage& page, const std::uint8_t* key, int keyLen) const;
  // Descends to the leaf that holds the key; path receives the inner steps.
  std::int32_t DescendToLeaf(const std::uint8_t* key, int keyLen, std::vector<PathStep>* path);
  void CopyItem(const TTdbSlottedPage& page, int i, TTdbItemBytes& item) const;
  // The first non-empty leaf from `page` on, following next (or previous) links,
  // loaded into `site`.
  std::int32_t SkipEmpty(TTdbStoragePageSite& site, std::int32_t page, bool forward,
                         TTdbSlottedPage& view);
  // The leftmost (rightmost) leaf.
  std::int32_t EdgeLeaf(bool left);

  std::int32_t AppendPage();
  void FreePage(std::int32_t pageNo);
  void InsertIntoParents(std::vector<PathStep>& path, std::vector<std::uint8_t> sep,
                         std::int32_t rightPage, bool rightEdge);
  // The path along the rightmost children into FPath and the last leaf, when the item
  // lies past the last item of the tree.
  bool LastLeafPath(const std::uint8_t* item, int size, std::int32_t& leaf, TTdbSlottedPage& view);
  // rightEdge: the new item is the last of the tree (bulk load): the old page stays
  // full and the new one starts with the new item.
  void SplitLeaf(std::int32_t leafPage, TTdbEntryList& entries, std::vector<PathStep>& path,
                 bool rightEdge);
  bool Short(const TTdbSlottedPage& page) const;
  void Rebalance(std::vector<PathStep>& path, std::int32_t leafPage);
  void UnloadSites();

  // The bottom-up build (bplus_bulk.cpp).
  struct BulkLoad;
  // Appends an item greater than every item so far; false when it is not.
  bool BulkAppend(const std::uint8_t* item, int size);
  void BulkAddSeparator(std::size_t level, std::int32_t leftPage, const std::uint8_t* sep,
                        int sepLen, std::int32_t rightPage);
  // Writes the pages still in the build's buffers and the header.
  void FinishBulkLoad();
  void WriteWholePage(std::int32_t pageNo, const std::uint8_t* bytes);

  std::int32_t FPageCount = 1;
  int FHeight = 0;
  std::int32_t FRoot = 0;
  std::int32_t FFreeHead = 0;
  int FPageSize = 0;
  std::int64_t FReservedBytes = 0;

  std::unique_ptr<TTdbStoragePageSite> FSiteA, FSiteB, FSiteC;
  std::vector<std::uint8_t> FPageStates;  // PageState per page number
  std::vector<PathStep> FPath;
  std::unique_ptr<BulkLoad> FLoad;  // while an empty tree is loaded bottom-up
};

}  // namespace tdb
