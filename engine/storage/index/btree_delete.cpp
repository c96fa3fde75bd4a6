// TTdbBTree: deleting with merge and rotation.
#include <cstring>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {

int TTdbBTree::Delete(const std::uint8_t* item, int size) {
  if (FHeight == 0 || size != FKeySize) return 1;
  Touch();
  const auto eis = static_cast<std::size_t>(FNodeItemSize);
  std::vector<PathStep>& path = FPath;
  path.clear();
  std::int64_t page = 1;
  int foundDepth = -1, foundPos = 0;
  std::uint8_t* node = nullptr;
  for (int depth = 0; depth < FHeight; ++depth) {
    node = LoadNode(*FSiteA, page);
    const int n = Count(node);
    if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
    bool equal = false;
    const int lb = LowerBound(node, n, item, equal);
    path.push_back({static_cast<std::int32_t>(page), lb});
    if (equal) {
      foundDepth = depth;
      foundPos = lb;
      break;
    }
    if (depth + 1 == FHeight) return 1;
    page = ChildOrDamage(node, lb);
  }
  if (foundDepth < FHeight - 1) {
    // An inner item is replaced by the smallest item of its right subtree, which
    // then leaves its leaf.
    path.back().Pos = foundPos + 1;
    page = ChildOrDamage(node, foundPos + 1);
    std::uint8_t* leaf = nullptr;
    for (int depth = foundDepth + 1; depth < FHeight; ++depth) {
      leaf = LoadNode(*FSiteB, page);
      if (Count(leaf) == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
      path.push_back({static_cast<std::int32_t>(page), 0});
      if (depth + 1 < FHeight) page = ChildOrDamage(leaf, 0);
    }
    FSiteA->Modify();
    std::memcpy(Entry(FSiteA->GetMemory(), foundPos) + 4, Key(leaf, 0),
                static_cast<std::size_t>(FKeySize));
    FSiteB->Modify();
    const int n = Count(leaf);
    std::memmove(Entry(leaf, 0), Entry(leaf, 1), static_cast<std::size_t>(n - 1) * eis);
    le::Store(leaf + 4, static_cast<std::uint64_t>(n - 1), 2);
  } else {
    FSiteA->Modify();
    const int n = Count(node);
    std::memmove(Entry(node, foundPos), Entry(node, foundPos + 1),
                 static_cast<std::size_t>(n - foundPos - 1) * eis);
    le::Store(node + 4, static_cast<std::uint64_t>(n - 1), 2);
  }
  RepairUnderflow(path, static_cast<int>(path.size()) - 1);
  --FItemCount;
  WriteHeader();
  WriteItemCount();
  return 0;
}

// Walks up from path[depth]: a node other than the root left with fewer than order
// items merges with a neighbour under the same parent (the left one, or the right
// one for a leftmost child) or takes one item through the parent. The root left
// empty gives way to its only child.
void TTdbBTree::RepairUnderflow(std::vector<PathStep>& path, int depth) {
  const auto eis = static_cast<std::size_t>(FNodeItemSize);
  for (int k = depth; k > 0; --k) {
    const std::int32_t nodePage = path[static_cast<std::size_t>(k)].Page;
    if (Count(LoadNode(*FSiteA, nodePage)) >= FTreeOrder) break;
    const std::int32_t parentPage = path[static_cast<std::size_t>(k - 1)].Page;
    const int ci = path[static_cast<std::size_t>(k - 1)].Pos;
    std::uint8_t* parent = LoadNode(*FSiteC, parentPage);
    const int pn = Count(parent);
    if (ci > pn || pn == 0) RaiseDamaged(FName, "parent page " + std::to_string(parentPage));
    const bool nodeIsRight = ci > 0;
    const int sep = nodeIsRight ? ci - 1 : 0;
    const std::int32_t leftPage = nodeIsRight ? ChildOrDamage(parent, ci - 1) : nodePage;
    const std::int32_t rightPage = nodeIsRight ? nodePage : ChildOrDamage(parent, 1);
    if (leftPage == rightPage || leftPage == parentPage || rightPage == parentPage)
      RaiseDamaged(FName, "pages linked twice below page " + std::to_string(parentPage));
    std::uint8_t* left = LoadNode(*FSiteA, leftPage);
    std::uint8_t* right = LoadNode(*FSiteB, rightPage);
    const int nl = Count(left), nr = Count(right);
    std::uint8_t* sepEntry = Entry(parent, sep);
    if (nl + nr < 2 * FTreeOrder) {
      // Merge into the left node: the separator comes down with the right node's
      // leftmost child, then all items of the right node.
      FSiteA->Modify();
      std::uint8_t* e = Entry(left, nl);
      std::memcpy(e, right, 4);
      std::memcpy(e + 4, sepEntry + 4, static_cast<std::size_t>(FKeySize));
      std::memcpy(Entry(left, nl + 1), Entry(right, 0), static_cast<std::size_t>(nr) * eis);
      le::Store(left + 4, static_cast<std::uint64_t>(nl + 1 + nr), 2);
      FreePage(rightPage);
      FSiteC->Modify();
      std::memmove(Entry(parent, sep), Entry(parent, sep + 1),
                   static_cast<std::size_t>(pn - sep - 1) * eis);
      le::Store(parent + 4, static_cast<std::uint64_t>(pn - 1), 2);
      continue;
    }
    FSiteA->Modify();
    FSiteB->Modify();
    FSiteC->Modify();
    if (nodeIsRight) {
      // From the left neighbour: its last item goes up, the separator comes down in
      // front of the node.
      std::uint8_t* last = Entry(left, nl - 1);
      std::memmove(Entry(right, 1), Entry(right, 0), static_cast<std::size_t>(nr) * eis);
      std::uint8_t* first = Entry(right, 0);
      std::memcpy(first, right, 4);
      std::memcpy(first + 4, sepEntry + 4, static_cast<std::size_t>(FKeySize));
      std::memcpy(right, last, 4);
      le::Store(right + 4, static_cast<std::uint64_t>(nr + 1), 2);
      std::memcpy(sepEntry + 4, last + 4, static_cast<std::size_t>(FKeySize));
      le::Store(left + 4, static_cast<std::uint64_t>(nl - 1), 2);
    } else {
      // From the right neighbour: its first item goes up, the separator comes down at
      // the end of the node.
      std::uint8_t* e = Entry(left, nl);
      std::memcpy(e, right, 4);
      std::memcpy(e + 4, sepEntry + 4, static_cast<std::size_t>(FKeySize));
      le::Store(left + 4, static_cast<std::uint64_t>(nl + 1), 2);
      std::uint8_t* first = Entry(right, 0);
      std::memcpy(sepEntry + 4, first + 4, static_cast<std::size_t>(FKeySize));
      std::memcpy(right, first, 4);
      std::memmove(Entry(right, 0), Entry(right, 1), static_cast<std::size_t>(nr - 1) * eis);
      le::Store(right + 4, static_cast<std::uint64_t>(nr - 1), 2);
    }
    break;
  }
  std::uint8_t* root = LoadNode(*FSiteA, 1);
  if (Count(root) > 0) return;
  if (FHeight == 1) {
    FreePage(1);
    FHeight = 0;
    return;
  }
  const std::int32_t child = ChildOrDamage(root, 0);
  if (child == 1) RaiseDamaged(FName, "root is its own child");
  LoadNode(*FSiteB, child);
  FSiteA->CopyFrom(0, *FSiteB, 0, FPageSize);
  FreePage(child);
  --FHeight;
}

}  // namespace tdb
