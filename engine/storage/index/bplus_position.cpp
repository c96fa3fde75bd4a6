// TTdbBPlusTree: replacing an item in place and moving by positions along the leaf
// chain (for files that number their items by position).
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

// Reads a signed 4-byte little-endian page number; here it reads the leaf links, where 0 means
// there is no neighbour.
std::int32_t Load32(const std::uint8_t* p) { return static_cast<std::int32_t>(le::LoadSigned(p, 4)); }

}  // namespace

int TTdbBPlusTree::Replace(const std::uint8_t* item, int size) {
  // An empty tree or an item shorter than 4 bytes answers "not present" before anything is
  // touched.
  if (FHeight == 0 || size < 4) return 1;
  Touch();
  if (size > FOrder->MaxItemSize() || FOrder->ItemSizeAt(item, size) != size)
    throw ETdbEngine(ieItemTooLarge, {Arg("item of " + std::to_string(size) + " bytes")});
  const std::int32_t leaf = DescendToLeaf(item, size, nullptr);
  TTdbSlottedPage view = LoadSlotted(*FSiteA, leaf, true);
  bool equal = false;
  const int lb = LowerBound(view, 0, item, size, equal);
  if (!equal) return 1;
  // An entry of the same length is overwritten in the leaf already loaded in FSiteA. The new item
  // compares equal to the old one, so the leaf's order stays intact. Modify marks the page as
  // changed before the bytes are written.
  if (view.Length(lb) == size) {
    FSiteA->Modify();
    std::memcpy(view.At(lb), item, static_cast<std::size_t>(size));
    return 0;
  }
  // Another size: the entry is taken out and put in again.
  if (Delete(item, size) != 0) RaiseDamaged(FName, "item to replace vanished");
  return Insert(item, size) == 0 ? 0 : 1;
}

int TTdbBPlusTree::Step(TTdbItemBytes& item, std::int64_t steps) {
  if (FHeight == 0) return 1;
  const std::int32_t leaf = DescendToLeaf(item.data(), static_cast<int>(item.size()), nullptr);
  TTdbSlottedPage view = LoadSlotted(*FSiteA, leaf, true);
  bool equal = false;
  const int lb = LowerBound(view, 0, item.data(), static_cast<int>(item.size()), equal);
  if (!equal) RaiseDamaged(FName, "item to step from is not in the tree");
  // Example: the item sits at index 3 of a leaf of 5 and steps is 4, so target is 7. That is at
  // least 5, so the walk moves to the next leaf with target 2. If that leaf holds 3 items, the
  // result is its item 2.
  std::int64_t target = lb + steps;
  std::int64_t pages = 0;
  // Each leaf passed on the way takes its whole count off the remaining steps.
  while (target >= view.Count()) {
    // The count of leaves visited may not pass the tree's page count, so a looping chain ends in
    // an error instead of spinning forever.
    if (++pages > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
    const std::int32_t next = Load32(view.Memory() + 4);
    // Running off the last leaf returns 1 and leaves `item` unchanged.
    if (next == 0) return 1;
    target -= view.Count();
    view = LoadSlotted(*FSiteA, next, true);
  }
  // Going back, each previous leaf adds its count. Example: index 1 with steps -3 gives -2; a
  // previous leaf of 4 gives 2. Empty leaves add 0, so the walk goes on past them.
  while (target < 0) {
    if (++pages > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
    const std::int32_t prev = Load32(view.Memory());
    if (prev == 0) return 1;
    view = LoadSlotted(*FSiteA, prev, true);
    target += view.Count();
  }
  CopyItem(view, static_cast<int>(target), item);
  return 0;
}

// Descends along child 0 to the first leaf, then walks the chain. The cost grows with the number
// of leaves before the key.
std::int64_t TTdbBPlusTree::CountLess(const std::uint8_t* key, int keyLen) {
  if (FHeight == 0) return 0;
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth)
    page = InnerChild(LoadSlotted(*FSiteA, page, false), 0);
  std::int64_t count = 0, pages = 0;
  while (page != 0) {
    if (++pages > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, true);
    const int n = view.Count();
    // The first leaf whose last item is not less than the key holds the boundary. Example: leaves
    // of 4 and 3 items and a key between items 1 and 2 of the second leaf give 4 + 2 = 6. Empty
    // leaves add nothing and are passed.
    if (n > 0 && FOrder->CompareItems(view.At(n - 1), view.Length(n - 1), key, keyLen) >= 0) {
      bool equal = false;
      return count + LowerBound(view, 0, key, keyLen, equal);
    }
    count += n;
    page = Load32(view.Memory() + 4);
  }
  return count;
}

}  // namespace tdb
