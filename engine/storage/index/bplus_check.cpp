// TTdbBPlusTree: the walk over the whole tree (check, sequence numbers, free list).
#include <cstring>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

// Seen flags pages already visited, and Leaves records the leaves in tree order for the chain
// test. Prev holds the last item met over all leaves. Count counts every item and Wrong those
// found out of order.
struct TTdbBPlusWalk {
  std::vector<bool> Seen;
  std::vector<std::int32_t> Leaves;
  TTdbItemBytes Prev;
  bool HavePrev = false;
  std::int64_t Count = 0;
  std::int64_t Wrong = 0;
};

}  // namespace

void TTdbBPlusTree::Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) {
  itemCount = 0;
  wrongSortCount = 0;
  if (FHeight == 0) return;
  TTdbBPlusWalk w;
  // There is one flag per page of the file; a page reached a second time means a cycle or a child
  // shared by two parents.
  w.Seen.assign(static_cast<std::size_t>(FPageCount), false);
  // Items of a subtree lie in [low, high) of its separators; an item outside counts
  // as out of order, since a search would not find it.
  struct Frame {
    std::int32_t Page;
    int Depth;
    TTdbItemBytes Low, High;
    bool HasLow, HasHigh;
  };
  // The walk starts at the root with open bounds on both sides; a frame is a leaf when Depth + 1
  // equals the height.
  std::vector<Frame> stack{{FRoot, 0, {}, {}, false, false}};
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    const std::int32_t page = CheckedPage(f.Page);
    if (w.Seen[static_cast<std::size_t>(page)])
      RaiseDamaged(FName, "page " + std::to_string(page) + " is reached twice");
    w.Seen[static_cast<std::size_t>(page)] = true;
    const bool leaf = f.Depth + 1 == FHeight;
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, leaf);
    if (leaf) {
      w.Leaves.push_back(page);
      TTdbItemBytes item;
      for (int i = 0; i < view.Count(); ++i) {
        CopyItem(view, i, item);
        const int len = static_cast<int>(item.size());
        // An item not above its predecessor counts as wrong; only an item in order is tested
        // against its subtree's bounds, so one item adds at most one.
        if (w.HavePrev && FOrder->Compare(w.Prev.data(), static_cast<int>(w.Prev.size()),
                                          item.data(), len) >= 0)
          ++w.Wrong;
        else if ((f.HasLow && FOrder->Compare(item.data(), len, f.Low.data(),
                                              static_cast<int>(f.Low.size())) < 0) ||
                 (f.HasHigh && FOrder->Compare(item.data(), len, f.High.data(),
                                               static_cast<int>(f.High.size())) >= 0))
          ++w.Wrong;
        // Prev moves on even past a wrong item. In 1, 2, 5, 3, 4 only 3 is counted; 4 is compared
        // with 3 and passes.
        w.Prev = item;
        w.HavePrev = true;
        ++w.Count;
      }
      continue;
    }
    // Children go onto the stack right to left, so they come off in order.
    const int n = view.Count();
    std::vector<TTdbItemBytes> keys(static_cast<std::size_t>(n));
    std::vector<std::int32_t> children(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      // An inner entry is a separator followed by a 4-byte child page number, hence the 4 bytes
      // left out.
      const int len = view.Length(i) - 4;
      if (!FOrder->IsSeparator(view.At(i), len)) RaiseDamaged(FName, "malformed separator");
      keys[static_cast<std::size_t>(i)].assign(view.At(i), view.At(i) + len);
    }
    // n keys give n + 1 children.
    for (int i = 0; i <= n; ++i) children[static_cast<std::size_t>(i)] = InnerChild(view, i);
    for (int i = n; i >= 0; --i) {
      Frame c{children[static_cast<std::size_t>(i)], f.Depth + 1, f.Low, f.High, f.HasLow,
              f.HasHigh};
      // Child i narrows its parent's bounds to [key i-1, key i); with keys 10 and 20 the middle
      // child gets [10, 20), and the first and last children keep the parent's outer bound.
      if (i > 0) c.Low = keys[static_cast<std::size_t>(i - 1)], c.HasLow = true;
      if (i < n) c.High = keys[static_cast<std::size_t>(i)], c.HasHigh = true;
      stack.push_back(std::move(c));
    }
  }
  // The leaf chain links the leaves in tree order, both ways.
  for (std::size_t i = 0; i < w.Leaves.size(); ++i) {
    // Bytes 0 and 4 of a leaf hold the previous and next leaf; the first leaf must have 0 before
    // it and the last leaf 0 after it.
    FSiteA->LoadPage(w.Leaves[i]);
    const std::int32_t prev = FSiteA->ReadInt32(0), next = FSiteA->ReadInt32(4);
    if (prev != (i == 0 ? 0 : w.Leaves[i - 1]) ||
        next != (i + 1 == w.Leaves.size() ? 0 : w.Leaves[i + 1]))
      RaiseDamaged(FName, "leaf chain at page " + std::to_string(w.Leaves[i]));
  }
  itemCount = w.Count;
  wrongSortCount = w.Wrong;
}

std::int64_t TTdbBPlusTree::CalcItemSequenceNo(const TTdbItemBytes& item) {
  if (FHeight == 0) return 0;
  const int keyLen = static_cast<int>(item.size());
  // A tree of at most 1000 pages gets an exact number by walking the leaf chain from the leftmost
  // leaf.
  if (FPageCount <= 1000) {
    std::int32_t page = CheckedPage(FRoot);
    for (int depth = 0; depth + 1 < FHeight; ++depth)
      page = InnerChild(LoadSlotted(*FSiteA, page, false), 0);
    std::int64_t count = 0, steps = 0;
    while (page != 0) {
      // More steps than pages can only come from a cycle in the chain.
      if (++steps > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
      TTdbSlottedPage view = LoadSlotted(*FSiteA, page, true);
      for (int i = 0; i < view.Count(); ++i) {
        // The result is 1 plus the count of smaller items, so the tree's first item is number 1;
        // an item above all of them gets count + 1 after the loop.
        if (FOrder->CompareItems(view.At(i), view.Length(i), item.data(), keyLen) >= 0)
          return count + 1;
        ++count;
      }
      page = static_cast<std::int32_t>(le::LoadSigned(view.Memory() + 4, 4));
    }
    return count + 1;
  }
  // An estimate from the item's position among the root's keys.
  TTdbSlottedPage root = LoadSlotted(*FSiteA, FRoot, FHeight == 1);
  const int n = root.Count();
  if (n == 0) return 1;
  const int pos = FHeight == 1 ? [&] {
    bool eq = false;
    return LowerBound(root, 0, item.data(), keyLen, eq);
  }()
                               : UpperBound(root, item.data(), keyLen);
  // For example, position 3 of 6 root keys, capacity 100 and height 2 give 3 × 1.5 × 50 × 2 / 6 +
  // 1 = 76.
  const double order = CalcCapacity(FPageSize) / 2.0;
  return static_cast<std::int64_t>(pos * 1.5 * order * FHeight / n) + 1;
}

std::int64_t TTdbBPlusTree::CountFreePages() {
  std::int64_t count = 0;
  std::int32_t page = FFreeHead;
  while (page != 0) {
    // Free pages are linked through their first 4 bytes; more links than pages means a cycle.
    if (++count > FPageCount) RaiseDamaged(FName, "free list has a cycle");
    FSiteA->LoadPage(CheckedPage(page));
    page = FSiteA->ReadInt32(0);
  }
  return count;
}

}  // namespace tdb
