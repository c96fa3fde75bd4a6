/*
 * A cursor stands on a leaf page and an index within it. It loads pages through a page site of its
 * own, which is separate from the tree's sites. First and Last start from an edge leaf, and Seek
 * descends by key; all three then skip leaves without items. Next and Prev move inside the loaded
 * leaf and otherwise follow the leaf chain. An FLeaf of 0 means the cursor stands on nothing,
 * which Release sets and every step tests.
 */
#include "engine/storage/index/bplus_cursor.h"

#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

std::int32_t Load32(const std::uint8_t* p) { return static_cast<std::int32_t>(le::LoadSigned(p, 4)); }

}  // namespace

TTdbBPlusTreeCursor::TTdbBPlusTreeCursor(TTdbBPlusTree& tree)
    : TTdbTreeCursor(tree), FBTree(tree), FSite(tree.FStorage->CreatePageSite()) {}

TTdbBPlusTreeCursor::~TTdbBPlusTreeCursor() = default;

void TTdbBPlusTreeCursor::Release() {
  FSite->UnloadPage();
  FLeaf = 0;
}

TTdbSlottedPage TTdbBPlusTreeCursor::View() {
  return TTdbSlottedPage(FSite->GetMemory(), FBTree.FPageSize, kLeafItemOffset);
}

// This always returns true, so callers can write "leaf != 0 && StandOn(...)".
bool TTdbBPlusTreeCursor::StandOn(std::int32_t leaf, const TTdbSlottedPage& view, int pos) {
  FLeaf = leaf;
  FPos = pos;
  SetItem(view.At(pos), view.Length(pos));
  return true;
}

bool TTdbBPlusTreeCursor::DoFirst() {
  if (FBTree.FHeight == 0) return false;
  TTdbSlottedPage view(nullptr, 0, 0);
  const std::int32_t leaf = FBTree.SkipEmpty(*FSite, FBTree.EdgeLeaf(true), true, view);
  return leaf != 0 && StandOn(leaf, view, 0);
}

bool TTdbBPlusTreeCursor::DoLast() {
  if (FBTree.FHeight == 0) return false;
  TTdbSlottedPage view(nullptr, 0, 0);
  const std::int32_t leaf = FBTree.SkipEmpty(*FSite, FBTree.EdgeLeaf(false), false, view);
  return leaf != 0 && StandOn(leaf, view, view.Count() - 1);
}

bool TTdbBPlusTreeCursor::DoSeek(const std::uint8_t* key, int keyLen) {
  if (FBTree.FHeight == 0) return false;
  const std::int32_t leaf = FBTree.DescendToLeaf(key, keyLen, nullptr);
  TTdbSlottedPage view = FBTree.LoadSlotted(*FSite, leaf, true);
  bool equal = false;
  const int lb = FBTree.LowerBound(view, 0, key, keyLen, equal);
  // When every item of the leaf is below the key, the item sought is the first one of the next
  // leaf that has items. That leaf is reached through the next link at byte 4.
  if (lb < view.Count()) return StandOn(leaf, view, lb);
  const std::int32_t next = FBTree.SkipEmpty(*FSite, Load32(view.Memory() + 4), true, view);
  return next != 0 && StandOn(next, view, 0);
}

bool TTdbBPlusTreeCursor::DoNext() {
  if (FLeaf == 0) return false;
  TTdbSlottedPage view = View();
  // Within the leaf no page is loaded; FChangedPage is cleared only on this path.
  if (FPos + 1 < view.Count()) {
    FChangedPage = false;
    return StandOn(FLeaf, view, FPos + 1);
  }
  const std::int32_t next = FBTree.SkipEmpty(*FSite, Load32(view.Memory() + 4), true, view);
  return next != 0 && StandOn(next, view, 0);
}

bool TTdbBPlusTreeCursor::DoPrev() {
  if (FLeaf == 0) return false;
  TTdbSlottedPage view = View();
  if (FPos > 0) {
    FChangedPage = false;
    return StandOn(FLeaf, view, FPos - 1);
  }
  // The previous link is at byte 0 of a leaf. The cursor lands on the last item of the first leaf
  // to the left that has items.
  const std::int32_t prev = FBTree.SkipEmpty(*FSite, Load32(view.Memory()), false, view);
  return prev != 0 && StandOn(prev, view, view.Count() - 1);
}

}  // namespace tdb
