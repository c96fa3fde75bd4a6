#pragma once
// The cursor of the B+ tree (internal): a leaf and a position in it. Steps follow
// the leaf chain, so the path above the leaf is not needed.
#include <memory>

#include "engine/storage/index/bplus_tree.h"

namespace tdb {

class TTdbBPlusTreeCursor final : public TTdbTreeCursor {
 public:
  explicit TTdbBPlusTreeCursor(TTdbBPlusTree& tree);
  ~TTdbBPlusTreeCursor() override;
  void Release() override;

 protected:
  bool DoFirst() override;
  bool DoLast() override;
  bool DoSeek(const std::uint8_t* key, int keyLen) override;
  bool DoNext() override;
  bool DoPrev() override;

 private:
  TTdbSlottedPage View();
  bool StandOn(std::int32_t leaf, const TTdbSlottedPage& view, int pos);

  TTdbBPlusTree& FBTree;
  std::unique_ptr<TTdbStoragePageSite> FSite;
  std::int32_t FLeaf = 0;
  int FPos = 0;
};

}  // namespace tdb
