/*
 * Implements the steps that every tree cursor shares. First, Last and Seek drop the position, call
 * the tree-specific Do* move and pass its result to Settle. Next and Prev first compare the saved
 * change stamp with the tree's, and when the path is stale they search again from a copy of the
 * item. Each step saves the item it leaves in FSaved, so that a step onto another page can be
 * checked for strict order. The item buffers are sized to the tree when the cursor is built, and
 * the cursor is attached to the tree for its whole lifetime.
 */
#include "engine/storage/index/tree_cursor.h"

#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/index/tree_base.h"

namespace tdb {

TTdbTreeCursor::TTdbTreeCursor(TTdbTreeBase& tree) : FTree(&tree) {
  // Both buffers get the tree's size, so any item the tree hands over fits without reallocating;
  // SetItem rejects anything longer.
  FItem.resize(static_cast<std::size_t>(tree.GetSize()));
  FSaved.resize(FItem.size());
  tree.AttachCursor(this);
}

TTdbTreeCursor::~TTdbTreeCursor() { FTree->DetachCursor(this); }

void TTdbTreeCursor::SetItem(const std::uint8_t* p, int len) {
  if (len < 0 || len > static_cast<int>(FItem.size()))
    RaiseDamaged(FTree->GetName(), "item of " + std::to_string(len) + " bytes");
  std::memcpy(FItem.data(), p, static_cast<std::size_t>(len));
  FItemSize = len;
}

bool TTdbTreeCursor::Settle(bool ok) {
  FValid = ok;
  // A failed move stores stamp 0, so a cursor that is not on an item never counts as having a
  // current path.
  FStamp = ok ? FTree->ChangeStamp() : 0;
  return ok;
}

bool TTdbTreeCursor::First() {
  FValid = false;
  return Settle(DoFirst());
}

bool TTdbTreeCursor::Last() {
  FValid = false;
  return Settle(DoLast());
}

bool TTdbTreeCursor::Seek(const std::uint8_t* key, int keyLen) {
  FValid = false;
  return Settle(DoSeek(key, keyLen));
}

bool TTdbTreeCursor::Reseek() {
  // The old item goes to FSaved first because a successful DoSeek replaces FItem through SetItem,
  // and Next then compares the new item with the old.
  std::memcpy(FSaved.data(), FItem.data(), static_cast<std::size_t>(FItemSize));
  FSavedSize = FItemSize;
  return DoSeek(FSaved.data(), FSavedSize);
}

void TTdbTreeCursor::CheckOrder(bool forward, const char* context) {
  const int r = FTree->Order().CompareItems(FItem.data(), FItemSize, FSaved.data(), FSavedSize);
  // Next needs new > old. For example, r = 0 (the same item again) or r < 0 means the links lead
  // back. The cursor is left invalid and without a path before the error is raised.
  if (forward ? r <= 0 : r >= 0) {
    FValid = false;
    FStamp = 0;
    RaiseDamaged(FTree->GetName(), std::string(context) + ": items out of order");
  }
}

bool TTdbTreeCursor::Next() {
  if (!FValid) return false;
  FValid = false;  // until the step succeeds
  if (FStamp != FTree->ChangeStamp()) {
    if (!Reseek()) return Settle(false);
    // The old item is gone: the first greater one is the next.
    if (FTree->Order().CompareItems(FItem.data(), FItemSize, FSaved.data(), FSavedSize) > 0)
      return Settle(true);
  }
  std::memcpy(FSaved.data(), FItem.data(), static_cast<std::size_t>(FItemSize));
  FSavedSize = FItemSize;
  // Starts true, so the order check runs unless DoNext reports that it stayed on its page.
  FChangedPage = true;
  if (!DoNext()) return Settle(false);
  if (FChangedPage) CheckOrder(true, "FindNext");
  return Settle(true);
}

bool TTdbTreeCursor::Prev() {
  if (!FValid) return false;
  FValid = false;  // until the step succeeds
  if (FStamp != FTree->ChangeStamp()) {
    // From the first item not less than the old one, or from the end.
    const bool found = Reseek();
    // Nothing is not less than the old item, so every item is smaller and the last one is the
    // previous item.
    if (!found) return Settle(DoLast());
  }
  std::memcpy(FSaved.data(), FItem.data(), static_cast<std::size_t>(FItemSize));
  FSavedSize = FItemSize;
  FChangedPage = true;
  if (!DoPrev()) return Settle(false);
  if (FChangedPage) CheckOrder(false, "FindPrev");
  return Settle(true);
}

}  // namespace tdb
