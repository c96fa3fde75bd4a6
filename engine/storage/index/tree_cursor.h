#pragma once
// TTdbTreeCursor: a position in an index tree that keeps its path.
//
// A cursor stands on one item. Next and Prev step to the neighbour along the page it
// stands on (and its parents or the leaf chain), instead of searching from the root
// for every step. The item is copied into the cursor, so Item() stays valid until the
// cursor moves.
//
// A change of the tree (insert, delete, clear, undo, reload) does not break a cursor:
// the tree's change stamp tells the cursor that its path is stale, and its next step
// searches again from the item it stood on. A step onto another page checks that the
// items come in strictly increasing (Next) or decreasing (Prev) order, so a damaged
// tree whose links run in a circle gives engine error 5 instead of an endless scan
// (within a page the position itself moves on).
//
//   auto c = tree.NewCursor();
//   for (bool ok = c->Seek(key, keyLen); ok; ok = c->Next()) Use(c->Item(), c->ItemSize());
//
// A cursor must not outlive its tree. It pins the pages of its path while it stands.
#include <cstdint>
#include <vector>

namespace tdb {

class TTdbTreeBase;

class TTdbTreeCursor {
 public:
  explicit TTdbTreeCursor(TTdbTreeBase& tree);
  virtual ~TTdbTreeCursor();
  TTdbTreeCursor(const TTdbTreeCursor&) = delete;
  TTdbTreeCursor& operator=(const TTdbTreeCursor&) = delete;

  // Each returns whether the cursor stands on an item afterwards.
  bool First();
  bool Last();
  // The first item not less than the key.
  bool Seek(const std::uint8_t* key, int keyLen);
  bool Next();
  bool Prev();

  bool Valid() const { return FValid; }
  const std::uint8_t* Item() const { return FItem.data(); }
  int ItemSize() const { return FItemSize; }
  // Lets go of the pages of the path (the tree is about to drop pages); the position
  // is kept as the item and found again by the next step.
  virtual void Release() = 0;

 protected:
  // The tree-specific moves; each sets the item (SetItem) when it returns true.
  virtual bool DoFirst() = 0;
  virtual bool DoLast() = 0;
  virtual bool DoSeek(const std::uint8_t* key, int keyLen) = 0;
  virtual bool DoNext() = 0;
  virtual bool DoPrev() = 0;
  void SetItem(const std::uint8_t* p, int len);

  TTdbTreeBase* FTree;
  // Set by DoNext and DoPrev when the step left the page the cursor stood on.
  bool FChangedPage = true;

 private:
  bool Settle(bool ok);
  // After a change of the tree: stands on the first item not less than the old one.
  bool Reseek();
  void CheckOrder(bool forward, const char* context);

  std::vector<std::uint8_t> FItem, FSaved;
  int FItemSize = 0;
  int FSavedSize = 0;
  bool FValid = false;
  // The path is valid for this change stamp of the tree; 0: no path (released).
  std::uint64_t FStamp = 0;
};

}  // namespace tdb
