/*
 * Moves a cursor through the B-tree by keeping the path from the root to its current item, with
 * one page site per depth so that each node on the path stays loaded. First, Last and Seek build
 * the path downward from page 1. Next and Prev start from the last step and either move inside a
 * leaf, go down into a subtree through DescendLeft or DescendRight, or climb the path to the
 * nearest ancestor entry. The last step's Pos is the entry the cursor stands on, and every step
 * above it holds the child taken. When a climb reaches a step, that child number picks the
 * neighbouring entry: c for Next and c - 1 for Prev.
 */
#include "engine/storage/index/btree_cursor.h"

#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

TTdbBTreeCursor::TTdbBTreeCursor(TTdbBTree& tree) : TTdbTreeCursor(tree), FBTree(tree) {}

TTdbBTreeCursor::~TTdbBTreeCursor() = default;

// Once the path is empty, Next and Prev return false until First, Last or Seek rebuilds it. The
// sites themselves stay allocated for reuse.
void TTdbBTreeCursor::Release() {
  FPath.clear();
  for (auto& s : FSites) s->UnloadPage();
}

// Sites are created lazily and reused per depth. Loading a depth replaces the page that site held,
// so the path below that depth no longer matches its sites until it is rebuilt.
std::uint8_t* TTdbBTreeCursor::Load(int depth, std::int64_t page) {
  while (static_cast<int>(FSites.size()) <= depth)
    FSites.push_back(FBTree.FStorage->CreatePageSite());
  std::uint8_t* node = FBTree.LoadNode(*FSites[static_cast<std::size_t>(depth)], page);
  if (FBTree.Count(node) == 0) RaiseDamaged(FBTree.FName, "empty node " + std::to_string(page));
  return node;
}

// Loads nothing; returns the page that Load last bound to this depth, so it relies on the path
// being current.
std::uint8_t* TTdbBTreeCursor::Node(int depth) {
  return FSites[static_cast<std::size_t>(depth)]->GetMemory();
}

void TTdbBTreeCursor::StandOn(const std::uint8_t* node, int pos) {
  SetItem(FBTree.Key(node, pos), FBTree.FKeySize);
}

bool TTdbBTreeCursor::DescendLeft(int depth, std::int64_t page) {
  for (; depth < FBTree.FHeight; ++depth) {
    const std::uint8_t* node = Load(depth, page);
    FPath.push_back({static_cast<std::int32_t>(page), 0});
    if (depth + 1 < FBTree.FHeight) page = FBTree.ChildOrDamage(node, 0);
    else StandOn(node, 0);
  }
  return true;
}

// Inner steps record child n, past the last entry, so that a later climb in DoPrev reads entry n -
// 1. The leaf step records its last item, n - 1.
bool TTdbBTreeCursor::DescendRight(int depth, std::int64_t page) {
  for (; depth < FBTree.FHeight; ++depth) {
    const std::uint8_t* node = Load(depth, page);
    const int n = FBTree.Count(node);
    if (depth + 1 < FBTree.FHeight) {
      FPath.push_back({static_cast<std::int32_t>(page), n});
      page = FBTree.ChildOrDamage(node, n);
    } else {
      FPath.push_back({static_cast<std::int32_t>(page), n - 1});
      StandOn(node, n - 1);
    }
  }
  return true;
}

bool TTdbBTreeCursor::DoFirst() {
  FPath.clear();
  if (FBTree.FHeight == 0) return false;
  return DescendLeft(0, 1);
}

bool TTdbBTreeCursor::DoLast() {
  FPath.clear();
  if (FBTree.FHeight == 0) return false;
  return DescendRight(0, 1);
}

bool TTdbBTreeCursor::DoSeek(const std::uint8_t* key, int keyLen) {
  FPath.clear();
  if (FBTree.FHeight == 0) return false;
  const int ks = FBTree.FKeySize;
  if (keyLen != ks) {
    // A shorter key is completed with zeros, a longer one cut.
    FKey.assign(static_cast<std::size_t>(ks), 0);
    std::memcpy(FKey.data(), key, static_cast<std::size_t>(std::min(keyLen, ks)));
    key = FKey.data();
  }
  std::int64_t page = 1;
  for (int depth = 0; depth < FBTree.FHeight; ++depth) {
    const std::uint8_t* node = Load(depth, page);
    const int n = FBTree.Count(node);
    bool equal = false;
    const int lb = FBTree.LowerBound(node, n, key, equal);
    FPath.push_back({static_cast<std::int32_t>(page), lb});
    if (equal) {
      StandOn(node, lb);
      return true;
    }
    // Example: a leaf with keys 10, 20, 30 and a seek for 35 gives lb 3 = n. Pos becomes 2, so
    // DoNext finds the leaf done, pops it and stands on the first parent entry at the child index
    // taken: the smallest key above 35, or false at the end of the tree.
    if (depth + 1 == FBTree.FHeight) {
      if (lb < n) {
        StandOn(node, lb);
        return true;
      }
      // Past the leaf's last item: the next one lies above.
      FPath.back().Pos = n - 1;
      return DoNext();
    }
    page = FBTree.ChildOrDamage(node, lb);
  }
  return false;
}

bool TTdbBTreeCursor::DoNext() {
  if (FPath.empty()) return false;
  int d = static_cast<int>(FPath.size()) - 1;
  const std::uint8_t* node = Node(d);
  const int pos = FPath.back().Pos;
  if (d + 1 < FBTree.FHeight) {
    // On an inner item: the next one is the first of its right subtree.
    FPath.back().Pos = pos + 1;
    return DescendLeft(d + 1, FBTree.ChildOrDamage(node, pos + 1));
  }
  if (pos + 1 < FBTree.Count(node)) {
    FPath.back().Pos = pos + 1;
    StandOn(node, pos + 1);
    FChangedPage = false;
    return true;
  }
  // The leaf is done: up to the first parent with an item right of the child taken.
  FPath.pop_back();
  while (!FPath.empty()) {
    d = static_cast<int>(FPath.size()) - 1;
    node = Node(d);
    const int c = FPath.back().Pos;
    // c equal to the count means the rightmost child was taken, so this node is exhausted too.
    // Otherwise Pos c now marks the entry stood on.
    if (c < FBTree.Count(node)) {
      StandOn(node, c);
      return true;
    }
    FPath.pop_back();
  }
  return false;
}

bool TTdbBTreeCursor::DoPrev() {
  if (FPath.empty()) return false;
  int d = static_cast<int>(FPath.size()) - 1;
  const std::uint8_t* node = Node(d);
  const int pos = FPath.back().Pos;
  // For an inner item, Pos stays as the child taken, so once that left subtree is exhausted the
  // climb below reads entry pos - 1.
  if (d + 1 < FBTree.FHeight) {
    // On an inner item: the one before is the last of its left subtree.
    return DescendRight(d + 1, FBTree.ChildOrDamage(node, pos));
  }
  if (pos > 0) {
    FPath.back().Pos = pos - 1;
    StandOn(node, pos - 1);
    FChangedPage = false;
    return true;
  }
  FPath.pop_back();
  while (!FPath.empty()) {
    d = static_cast<int>(FPath.size()) - 1;
    node = Node(d);
    const int c = FPath.back().Pos;
    // c 0 means the leftmost child was taken, and nothing in this node lies before it.
    if (c > 0) {
      FPath.back().Pos = c - 1;
      StandOn(node, c - 1);
      return true;
    }
    FPath.pop_back();
  }
  return false;
}

}  // namespace tdb
