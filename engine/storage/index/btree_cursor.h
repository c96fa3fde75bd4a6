#pragma once
// The cursor of the B-tree (internal): the path from the root to the item, one page
// site per level, so that the pages of the path stay pinned while the cursor stands.
//
// Path: entry d is the page at depth d and, for every level above the last, the
// child taken there (0 .. n); at the last level the position of the item in the page.
// Items of child c lie between entries c - 1 and c, so the next item after a subtree
// is the entry of the same number in its parent.
#include <memory>
#include <vector>

#include "engine/storage/index/btree.h"

namespace tdb {

class TTdbBTreeCursor final : public TTdbTreeCursor {
 public:
  explicit TTdbBTreeCursor(TTdbBTree& tree);
  ~TTdbBTreeCursor() override;
  void Release() override;

 protected:
  bool DoFirst() override;
  bool DoLast() override;
  bool DoSeek(const std::uint8_t* key, int keyLen) override;
  bool DoNext() override;
  bool DoPrev() override;

 private:
  struct Step {
    std::int32_t Page;
    int Pos;
  };
  // The node at depth d, loaded into that level's site.
  std::uint8_t* Load(int depth, std::int64_t page);
  std::uint8_t* Node(int depth);
  // Down from `page` at `depth` along the leftmost (rightmost) children to a leaf.
  bool DescendLeft(int depth, std::int64_t page);
  bool DescendRight(int depth, std::int64_t page);
  void StandOn(const std::uint8_t* node, int pos);

  TTdbBTree& FBTree;
  std::vector<Step> FPath;
  std::vector<std::unique_ptr<TTdbStoragePageSite>> FSites;
  std::vector<std::uint8_t> FKey;  // a search key padded to the key size
};

}  // namespace tdb
