// TTdbBTree: the walk over the whole tree (check, sequence numbers, free list).
#include <cstring>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {

// In-order walk of the subtree at pageNo. Every page may be met once (a second
// visit means a cycle or a shared child). With stopAt, the walk ends at the first
// item not below it; `count` is then the number of items before it.
void TTdbBTree::WalkInOrder(std::int64_t pageNo, int depth, std::vector<bool>& seen,
                            TTdbItemBytes& prev, bool& havePrev, std::int64_t& count,
                            std::int64_t& wrong, const std::uint8_t* stopAt, bool& stopped) {
  if (pageNo < 1 || pageNo > FPageCount)
    RaiseDamaged(FName, "page number " + std::to_string(pageNo) + " outside the tree");
  if (seen[static_cast<std::size_t>(pageNo)])
    RaiseDamaged(FName, "page " + std::to_string(pageNo) + " is reached twice");
  seen[static_cast<std::size_t>(pageNo)] = true;
  // Copy the node: the walk below reuses the page site.
  const std::uint8_t* mem = LoadNode(*FSiteA, pageNo);
  const int n = Count(mem);
  if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(pageNo));
  std::vector<std::uint8_t> node(mem, mem + 6 + static_cast<std::size_t>(n) * FNodeItemSize);
  const bool leaf = depth + 1 == FHeight;
  for (int i = 0; i <= n && !stopped; ++i) {
    if (!leaf) {
      WalkInOrder(ChildOrDamage(node.data(), i), depth + 1, seen, prev, havePrev, count, wrong,
                  stopAt, stopped);
      if (stopped) return;
    } else if (Child(node.data(), i) != 0) {
      RaiseDamaged(FName, "leaf " + std::to_string(pageNo) + " has children");
    }
    if (i == n) break;
    const std::uint8_t* key = Key(node.data(), i);
    if (stopAt != nullptr && FOrder->Compare(key, FKeySize, stopAt, FKeySize) >= 0) {
      stopped = true;
      return;
    }
    if (havePrev && FOrder->Compare(prev.data(), FKeySize, key, FKeySize) >= 0) ++wrong;
    prev.assign(key, key + FKeySize);
    havePrev = true;
    ++count;
  }
}

void TTdbBTree::Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) {
  itemCount = 0;
  wrongSortCount = 0;
  if (FHeight == 0) return;
  std::vector<bool> seen(static_cast<std::size_t>(FPageCount) + 1, false);
  TTdbItemBytes prev;
  bool havePrev = false, stopped = false;
  WalkInOrder(1, 0, seen, prev, havePrev, itemCount, wrongSortCount, nullptr, stopped);
}

std::int64_t TTdbBTree::CalcItemSequenceNo(const TTdbItemBytes& item) {
  if (FHeight == 0) return 0;
  TTdbItemBytes key = item;
  key.resize(static_cast<std::size_t>(FKeySize));
  if (FPageCount <= 1000) {
    std::vector<bool> seen(static_cast<std::size_t>(FPageCount) + 1, false);
    TTdbItemBytes prev;
    bool havePrev = false, stopped = false;
    std::int64_t count = 0, wrong = 0;
    WalkInOrder(1, 0, seen, prev, havePrev, count, wrong, key.data(), stopped);
    return count + 1;
  }
  // An estimate from the item's position among the root's items.
  const std::uint8_t* root = LoadNode(*FSiteA, 1);
  const int n = Count(root);
  if (n == 0) RaiseDamaged(FName, "empty root");
  bool equal = false;
  const int pos = LowerBound(root, n, key.data(), equal);
  return static_cast<std::int64_t>(pos * 1.5 * FTreeOrder * FHeight / n) + 1;
}

std::int64_t TTdbBTree::CountFreePages() {
  std::int64_t count = 0;
  std::int32_t page = FFreeHead;
  while (page != 0) {
    if (++count > FPageCount) RaiseDamaged(FName, "free list has a cycle");
    LoadTreePage(*FAllocSite, page, FPageCount);
    const std::int64_t next = -static_cast<std::int64_t>(FAllocSite->ReadInt32(0));
    if (next < 0 || next > FPageCount) RaiseDamaged(FName, "free list link");
    page = static_cast<std::int32_t>(next);
  }
  return count;
}

}  // namespace tdb
