#pragma once
// TTdbBTree: a B-tree of fixed-size items, items in inner nodes and leaves alike.
//
// Header (page 0, offset 6, 24 bytes):
//   0  page size (32)          4  key size (16; the item size)
//   6  node item size (16; key size + 4)
//   8  height (16; 0 when empty)
//  10  page count (32; node pages ever taken, page 0 not counted)
//  14  order (16)             16  page capacity (16; twice the order)
//  18  head of the free-page list (32; 0 when empty)    22  reserved (16)
//
// Node page (pages 1 .. page count; the root is always page 1):
//   0  leftmost child (32; 0 in a leaf)    4  item count n (16)
//   6  n entries: the right child (32; 0 in a leaf), then the key (key size bytes)
// The order is ((page size - 6) div (key size + 4)) div 2; nodes other than the root
// hold order .. 2 * order items. Child i of a node (0 <= i <= n) is the leftmost child
// for i = 0, else the right child of entry i - 1; it holds the items between the
// neighbouring entries. A free page holds the negated number of the next free page in
// its first 4 bytes.
#include <memory>

#include "engine/storage/index/tree_base.h"

namespace tdb {

constexpr int kBTreeHeaderSize = 24;
constexpr int kBTreeMinPageSize = 256;
constexpr int kBTreeMaxPageSize = 16777216;
constexpr int kBTreeMaxPageSizeOld = 16384;  // below level 4
constexpr std::int64_t kBTreeMaxPages = 1073741822;

class TTdbBTree final : public TTdbTreeBase {
 public:
  TTdbBTree(TTdbClientStorage& storage, const TTdbItemOrder& order, std::string name,
            int version);
  ~TTdbBTree() override;

  int GetHeight() const override { return FHeight; }
  int GetHeaderSize() const override { return kBTreeHeaderSize; }
  int GetPageSize() const override { return FPageSize; }
  int CalcCapacity(int pageSize) const override;
  std::int64_t GetTreePageCount() const override { return FPageCount; }
  int GetTreeOrder() const { return FTreeOrder; }
  std::int32_t GetFreeHead() const { return FFreeHead; }
  // Pages on the free list (walks it; a cycle or a bad link raises engine error 5).
  std::int64_t CountFreePages();

  void New(int pageSize) override;
  void Open() override;
  void Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) override;
  // Damage met on the way raises a plain exception whose message starts with the
  // operation's name ("FindFirst: ...").
  int FindFirst(TTdbItemBytes& item) override;
  int FindNext(TTdbItemBytes& item) override;
  int FindPrev(TTdbItemBytes& item) override;
  // Searches the leaf gap where the item belongs and keeps it as the insert hint.
  int FindForInsert(TTdbItemBytes& item) override;
  std::unique_ptr<TTdbTreeCursor> NewCursor() override;
  std::int64_t CalcItemSequenceNo(const TTdbItemBytes& item) override;
  int Insert(const std::uint8_t* item, int size) override;
  int Delete(const std::uint8_t* item, int size) override;
  void Clear() override;
  void EndBulk() override;

 protected:
  void ReadHeader() override;

 private:
  friend class TTdbBTreeCursor;
  // The stage an insert's search reports damage in.
  static constexpr const char* kSearchStartNode = "BTree error while searching start node for insertion";
  struct PathStep {
    std::int32_t Page;
    int Pos;  // the child taken (0 .. n), or the entry found
  };
  void WriteHeader();
  // Loads a node and checks its item count.
  std::uint8_t* LoadNode(TTdbStoragePageSite& site, std::int64_t pageNo);
  int Count(const std::uint8_t* node) const;
  std::int32_t Child(const std::uint8_t* node, int i) const;
  std::uint8_t* Entry(std::uint8_t* node, int i) const { return node + 6 + i * FNodeItemSize; }
  const std::uint8_t* Key(const std::uint8_t* node, int i) const {
    return node + 6 + i * FNodeItemSize + 4;
  }
  // Entries of the node less than the key; `equal` tells whether the next one equals it.
  int LowerBound(const std::uint8_t* node, int n, const std::uint8_t* key, bool& equal) const;
  std::int32_t ChildOrDamage(const std::uint8_t* node, int i) const;
  // Finds the leaf position for an item (path into FPath); false when it is there.
  bool FindInsertPath(const std::uint8_t* item);
  // The items before and after the leaf gap at the end of a path in the whole tree
  // (the entries beside the gap, else the nearest ones on the way up), null before the
  // first / after the last item. They point into the pages of FPathSites.
  void GapOf(const std::vector<PathStep>& path, const std::uint8_t*& lower, const std::uint8_t*& upper);
  // Where an item stands against the insert hint's gap. Inside: strictly between its
  // neighbours (upper is then the next greater item, null at the end). Present: equal
  // to one of them. Outside: elsewhere, or no valid hint.
  enum class HintFit { Outside, Inside, Present };
  HintFit FitHint(const std::uint8_t* item, const std::uint8_t*& upper) const;
  // The gap at the end of `path` becomes the hint; its neighbours are `lower` and
  // `upper` (null: none).
  void KeepHint(const std::vector<PathStep>& path, const std::uint8_t* lower, const std::uint8_t* upper);
  // Bulk loading: whether the item lies past the last item of the tree, and the
  // path along the right edge to it.
  bool FindRightEdgePath(const std::uint8_t* item);
  // Brings the nodes of the right edge to at least order items (after a bulk load).
  void BalanceRightEdge();

  TTdbStoragePageSite& PathSite(int depth);
  // The node of a path at depth, loaded into that level's site; an empty one is damage.
  const std::uint8_t* PathNode(int depth, std::int64_t page);
  void UnloadSites();
  std::int32_t AllocPage();
  void FreePage(std::int32_t pageNo);
  // True when the carry found room in the leaf (no node split).
  bool InsertUp(std::vector<PathStep>& path, std::vector<std::uint8_t>& carry, bool rightEdge);
  bool InsertAt(std::vector<PathStep>& path, int k, std::vector<std::uint8_t>& carry,
                bool rightEdge);
  // Whether the page handed out by the free list is a leaf of the tree.
  bool LooksLikeLiveLeaf(std::int32_t page);
  void RepairUnderflow(std::vector<PathStep>& path, int depth);
  void WalkInOrder(std::int64_t pageNo, int depth, std::vector<bool>& seen,
                   TTdbItemBytes& prev, bool& havePrev, std::int64_t& count,
                   std::int64_t& wrong, const std::uint8_t* stopAt, bool& stopped);

  int FPageSize = 0;
  int FKeySize = 0;
  int FNodeItemSize = 0;
  int FHeight = 0;
  std::int32_t FPageCount = 0;
  int FTreeOrder = 0;
  int FCapacity = 0;
  std::int32_t FFreeHead = 0;
  // The free list was walked once since the header was read: no cycle, links in range.
  bool FFreeListChecked = false;

  std::unique_ptr<TTdbStoragePageSite> FSiteA, FSiteB, FSiteC, FAllocSite;
  // One site per level for the path of an insert, so that the pages of the path
  // stay bound from one insert to the next.
  std::vector<std::unique_ptr<TTdbStoragePageSite>> FPathSites;
  std::vector<std::uint8_t> FSplit;  // 2 * order + 1 entries during a split
  std::vector<PathStep> FPath;       // of the insert or delete at work
  // The insert hint: the path to a gap between two neighbouring items of a leaf (the
  // last step's Pos is the gap), where the last insert or FindForInsert ended, with
  // copies of the two neighbours (empty: none, the gap is at an end of the tree). It
  // is valid while the change stamp is still FHintStamp: every change of the tree, an
  // Undo and the reading of another process's changes raise the stamp. An item that
  // sorts strictly between the neighbours belongs into that gap, so checking the hint
  // costs two comparisons and no page.
  std::vector<PathStep> FHint;
  std::uint64_t FHintStamp = 0;
  TTdbItemBytes FHintLower, FHintUpper;
  std::vector<std::uint8_t> FCarry, FUp, FProbe;
};

}  // namespace tdb
