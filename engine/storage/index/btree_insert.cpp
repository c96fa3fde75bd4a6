// TTdbBTree: inserting, bulk loading at the right edge, page allocation and clearing.
#include <cstring>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {
namespace {

constexpr const char* kInsertInRoot = "BTree error while inserting item in root page";

}  // namespace

TTdbStoragePageSite& TTdbBTree::PathSite(int depth) {
  while (static_cast<int>(FPathSites.size()) <= depth) FPathSites.push_back(FStorage->CreatePageSite());
  return *FPathSites[static_cast<std::size_t>(depth)];
}

const std::uint8_t* TTdbBTree::PathNode(int depth, std::int64_t page) {
  const std::uint8_t* node = LoadNode(PathSite(depth), page);
  if (Count(node) == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
  return node;
}

void TTdbBTree::UnloadSites() {
  FSiteA->UnloadPage();
  FSiteB->UnloadPage();
  FSiteC->UnloadPage();
  FAllocSite->UnloadPage();
  for (auto& s : FPathSites) s->UnloadPage();
}

std::int32_t TTdbBTree::AllocPage() {
  if (FFreeHead != 0) {
    // Walked once per session: a cycle would hand out a page that is in use again.
    if (!FFreeListChecked) {
      CountFreePages();
      FFreeListChecked = true;
    }
    const std::int32_t page = FFreeHead;
    LoadTreePage(*FAllocSite, page, FPageCount);
    const std::uint8_t* p = FAllocSite->GetMemory();
    const std::int64_t link = le::LoadSigned(p, 4);
    const std::int64_t next = -link;
    if (link > 0 || next > FPageCount || next == page)
      RaiseDamaged(FName, "free list at page " + std::to_string(page) + " links to a node");
    if (link == 0 && LooksLikeLiveLeaf(page))
      RaiseDamaged(FName, "free list hands out page " + std::to_string(page) + ", a leaf in use");
    FFreeHead = static_cast<std::int32_t>(next);
    return page;
  }
  if (std::int64_t{FPageCount} + 1 > kBTreeMaxPages)
    throw ETdbEngine(ieIndexFull, {Arg(FStorage->GetName())});
  ++FPageCount;
  FAllocSite->InitPage(FPageCount);
  return FPageCount;
}

// A page whose first field is 0 is either the last free page or a leaf. A leaf in use
// is found again by searching its first item; a free page, with whatever count it
// kept, is not.
bool TTdbBTree::LooksLikeLiveLeaf(std::int32_t page) {
  const std::uint8_t* p = FAllocSite->GetMemory();
  const int n = Count(p);
  if (n <= 0 || n > FCapacity || FHeight == 0) return false;
  FProbe.assign(Key(p, 0), Key(p, 0) + FKeySize);
  std::int64_t at = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = LoadNode(*FSiteC, at);
    const int cn = Count(node);
    if (cn == 0) return false;
    bool equal = false;
    const int lb = LowerBound(node, cn, FProbe.data(), equal);
    if (depth + 1 == FHeight) return at == page && equal;
    if (equal) return false;
    at = ChildOrDamage(node, lb);
  }
  return false;
}

void TTdbBTree::FreePage(std::int32_t pageNo) {
  LoadTreePage(*FAllocSite, pageNo, FPageCount);
  FAllocSite->WriteInt32(0, -FFreeHead);
  FAllocSite->WriteInt16(4, 0);
  FFreeHead = pageNo;
}

void TTdbBTree::Clear() {
  ReleaseCursors();
  FHeight = 0;
  FPageCount = 0;
  FFreeHead = 0;
  FItemCount = 0;
  FFreeListChecked = false;
  UnloadSites();
  FStorage->SetPageCount(1);
  WriteHeader();
  WriteItemCount();
}

bool TTdbBTree::FindInsertPath(const std::uint8_t* item) {
  FPath.clear();
  std::int64_t page = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = PathNode(depth, page);
    const int n = Count(node);
    bool equal = false;
    const int lb = LowerBound(node, n, item, equal);
    if (equal) return false;
    FPath.push_back({static_cast<std::int32_t>(page), lb});
    if (depth + 1 < FHeight) page = ChildOrDamage(node, lb);
  }
  return true;
}

bool TTdbBTree::FindRightEdgePath(const std::uint8_t* item) {
  FPath.clear();
  std::int64_t page = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = PathNode(depth, page);
    const int n = Count(node);
    FPath.push_back({static_cast<std::int32_t>(page), n});
    if (depth + 1 < FHeight) {
      page = ChildOrDamage(node, n);
    } else if (FOrder->CompareItems(Key(node, n - 1), FKeySize, item, FKeySize) >= 0) {
      return false;  // not past the last item
    }
  }
  return true;
}

int TTdbBTree::Insert(const std::uint8_t* item, int size) {
  if (size != FKeySize)
    throw ETdbEngine(ieItemTooLarge, {Arg("item of " + std::to_string(size) + " bytes")});
  // The hint is checked before the stamp moves on.
  const std::uint8_t* upper = nullptr;
  const HintFit fit = FHeight == 0 || FBulk ? HintFit::Outside : FitHint(item, upper);
  Touch();
  if (fit == HintFit::Present) return 1;
  if (FHeight == 0) {
    WithDamageStage(kInsertInRoot, [&] {
      // A new root; pages of an emptied tree are given up with it.
      ReleaseCursors();
      UnloadSites();
      FFreeHead = 0;
      FFreeListChecked = false;
      FPageCount = 1;
      FStorage->SetPageCount(2);
      FSiteA->InitPage(1);
      FSiteA->Modify();
      std::uint8_t* node = FSiteA->GetMemory();
      std::memset(node, 0, static_cast<std::size_t>(FPageSize));
      node[4] = 1;
      std::memcpy(node + 10, item, static_cast<std::size_t>(FKeySize));
      FHeight = 1;
      return 0;
    });
  } else {
    const bool rightEdge = FBulk && WithDamageStage(kSearchStartNode, [&] { return FindRightEdgePath(item); });
    if (fit == HintFit::Inside) FPath = FHint;
    else if (!rightEdge && !WithDamageStage(kSearchStartNode, [&] { return FindInsertPath(item); })) return 1;
    // The item after the gap, which stays the neighbour of the gap after the new item.
    if (fit != HintFit::Inside && !FBulk) {
      const std::uint8_t* lower = nullptr;
      WithDamageStage(kSearchStartNode, [&] { GapOf(FPath, lower, upper); });
      if (upper != nullptr) FHintUpper.assign(upper, upper + FKeySize);
      else FHintUpper.clear();
    }
    FCarry.assign(static_cast<std::size_t>(FNodeItemSize), 0);
    std::memcpy(FCarry.data() + 4, item, static_cast<std::size_t>(FKeySize));
    if (InsertUp(FPath, FCarry, rightEdge) && !FBulk) {
      // Without a split the path stands: the gap right after the new item is the
      // place of the next item of an ascending run.
      ++FPath.back().Pos;
      KeepHint(FPath, item, FHintUpper.empty() ? nullptr : FHintUpper.data());
    }
  }
  ++FItemCount;
  WriteHeader();
  WriteItemCount();
  return 0;
}

// Puts `carry` (right child and key) into the node of the last path step at its
// position, splitting full nodes on the way up. A split at the right edge during a
// bulk load keeps all but one entry in the left node, so that sorted input fills its
// pages; otherwise the node splits in the middle.
bool TTdbBTree::InsertUp(std::vector<PathStep>& path, std::vector<std::uint8_t>& carry,
                         bool rightEdge) {
  const int leaf = static_cast<int>(path.size()) - 1;
  const int height = FHeight;
  for (int k = leaf; k >= 0; --k) {
    const bool done = k == 0 ? WithDamageStage(kInsertInRoot, [&] { return InsertAt(path, k, carry, rightEdge); })
                             : InsertAt(path, k, carry, rightEdge);
    // (A split root also ends the loop, with the tree one level higher.)
    if (done) return k == leaf && FHeight == height;
  }
  return false;
}

// One level of InsertUp: true when the carry found room, false when the node split
// and the carry (the entry that moved up) goes on to the parent.
bool TTdbBTree::InsertAt(std::vector<PathStep>& path, int k, std::vector<std::uint8_t>& carry,
                         bool rightEdge) {
  const auto eis = static_cast<std::size_t>(FNodeItemSize);
  const std::int32_t page = path[static_cast<std::size_t>(k)].Page;
  const int pos = path[static_cast<std::size_t>(k)].Pos;
  TTdbStoragePageSite& site = PathSite(k);
  std::uint8_t* node = LoadNode(site, page);
  const int n = Count(node);
  if (pos > n) RaiseDamaged(FName, "position in page " + std::to_string(page));
  if (n < FCapacity) {
    site.Modify();
    std::memmove(Entry(node, pos + 1), Entry(node, pos), static_cast<std::size_t>(n - pos) * eis);
    std::memcpy(Entry(node, pos), carry.data(), eis);
    le::Store(node + 4, static_cast<std::uint64_t>(n + 1), 2);
    return true;
  }
  // Split the 2 * order + 1 entries at m: the first m stay, entry m moves up with
  // the new page as its right child, the rest move over.
  const int m = rightEdge && pos == n ? FCapacity - 1 : FTreeOrder;
  const int moved = FCapacity - m;
  FSplit.resize(static_cast<std::size_t>(FCapacity + 1) * eis);
  std::memcpy(FSplit.data(), Entry(node, 0), static_cast<std::size_t>(pos) * eis);
  std::memcpy(FSplit.data() + static_cast<std::size_t>(pos) * eis, carry.data(), eis);
  std::memcpy(FSplit.data() + static_cast<std::size_t>(pos + 1) * eis, Entry(node, pos),
              static_cast<std::size_t>(n - pos) * eis);
  const std::int32_t oldLeftmost = Child(node, 0);
  const std::uint8_t* middle = FSplit.data() + static_cast<std::size_t>(m) * eis;
  const std::int32_t newPage = AllocPage();
  // The root stays page 1: its left part moves to a fresh page (taken before anything
  // is written, so that a damaged free list changes nothing).
  const std::int32_t leftPage = k == 0 ? AllocPage() : 0;
  FSiteB->InitPage(newPage);
  FSiteB->Modify();
  std::uint8_t* right = FSiteB->GetMemory();
  std::memcpy(right, middle, 4);  // the middle's right child becomes the leftmost
  le::Store(right + 4, static_cast<std::uint64_t>(moved), 2);
  std::memcpy(Entry(right, 0), middle + eis, static_cast<std::size_t>(moved) * eis);
  FUp.assign(middle, middle + eis);
  le::Store(FUp.data(), static_cast<std::uint64_t>(newPage), 4);
  if (k == 0) {
    FSiteC->InitPage(leftPage);
    FSiteC->Modify();
    std::uint8_t* left = FSiteC->GetMemory();
    le::Store(left, static_cast<std::uint64_t>(oldLeftmost), 4);
    le::Store(left + 4, static_cast<std::uint64_t>(m), 2);
    std::memcpy(Entry(left, 0), FSplit.data(), static_cast<std::size_t>(m) * eis);
    node = LoadNode(site, 1);
    site.Modify();
    le::Store(node, static_cast<std::uint64_t>(leftPage), 4);
    le::Store(node + 4, 1, 2);
    std::memcpy(Entry(node, 0), FUp.data(), eis);
    ++FHeight;
    return true;
  }
  node = LoadNode(site, page);
  site.Modify();
  le::Store(node + 4, static_cast<std::uint64_t>(m), 2);
  std::memcpy(Entry(node, 0), FSplit.data(), static_cast<std::size_t>(m) * eis);
  carry.swap(FUp);
  return false;
}

void TTdbBTree::EndBulk() {
  TTdbTreeBase::EndBulk();
  if (FHeight > 1) BalanceRightEdge();
}

// Every node of the right edge below the root with fewer than order items takes
// items from its left neighbour through the separator in their parent, so that it
// ends with exactly order items. (After a bulk load the neighbour is full.)
void TTdbBTree::BalanceRightEdge() {
  Touch();
  const auto eis = static_cast<std::size_t>(FNodeItemSize);
  std::int64_t parentPage = 1;
  for (int depth = 1; depth < FHeight; ++depth) {
    std::uint8_t* parent = LoadNode(*FSiteA, parentPage);
    const int pn = Count(parent);
    if (pn == 0) RaiseDamaged(FName, "empty node " + std::to_string(parentPage));
    const std::int32_t leftPage = ChildOrDamage(parent, pn - 1);
    const std::int32_t rightPage = ChildOrDamage(parent, pn);
    if (leftPage == rightPage || leftPage == parentPage || rightPage == parentPage)
      RaiseDamaged(FName, "pages linked twice below page " + std::to_string(parentPage));
    std::uint8_t* left = LoadNode(*FSiteB, leftPage);
    std::uint8_t* right = LoadNode(*FSiteC, rightPage);
    const int nl = Count(left), nr = Count(right);
    if (nr < FTreeOrder && nl + nr >= 2 * FTreeOrder) {
      // Entries in order: the left node's, the separator with the right node's
      // leftmost child, the right node's. The right node keeps the last order.
      const int total = nl + 1 + nr;
      FSplit.resize(static_cast<std::size_t>(total) * eis);
      std::memcpy(FSplit.data(), Entry(left, 0), static_cast<std::size_t>(nl) * eis);
      std::uint8_t* sep = FSplit.data() + static_cast<std::size_t>(nl) * eis;
      std::memcpy(sep, right, 4);
      std::memcpy(sep + 4, Key(parent, pn - 1), static_cast<std::size_t>(FKeySize));
      std::memcpy(sep + eis, Entry(right, 0), static_cast<std::size_t>(nr) * eis);
      const int m = total - 1 - FTreeOrder;  // entries left keeps; entry m goes up
      const std::uint8_t* up = FSplit.data() + static_cast<std::size_t>(m) * eis;
      FSiteB->Modify();
      le::Store(left + 4, static_cast<std::uint64_t>(m), 2);
      FSiteC->Modify();
      std::memcpy(right, up, 4);
      std::memcpy(Entry(right, 0), up + eis, static_cast<std::size_t>(FTreeOrder) * eis);
      le::Store(right + 4, static_cast<std::uint64_t>(FTreeOrder), 2);
      FSiteA->Modify();
      std::memcpy(Entry(parent, pn - 1) + 4, up + 4, static_cast<std::size_t>(FKeySize));
    }
    parentPage = rightPage;
  }
}

}  // namespace tdb
