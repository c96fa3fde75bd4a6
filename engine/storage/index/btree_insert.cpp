// TTdbBTree: inserting, page allocation and clearing.
#include <cstring>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {

std::int32_t TTdbBTree::AllocPage() {
  if (FFreeHead != 0) {
    const std::int32_t page = FFreeHead;
    LoadTreePage(*FAllocSite, page, FPageCount);
    const std::int64_t next = -static_cast<std::int64_t>(FAllocSite->ReadInt32(0));
    if (next < 0 || next > FPageCount || next == page)
      RaiseDamaged(FName, "free list at page " + std::to_string(page));
    FFreeHead = static_cast<std::int32_t>(next);
    return page;
  }
  if (std::int64_t{FPageCount} + 1 > kBTreeMaxPages)
    throw ETdbEngine(ieIndexFull, {Arg(FStorage->GetName())});
  ++FPageCount;
  FAllocSite->InitPage(FPageCount);
  return FPageCount;
}

void TTdbBTree::FreePage(std::int32_t pageNo) {
  LoadTreePage(*FAllocSite, pageNo, FPageCount);
  FAllocSite->WriteInt32(0, -FFreeHead);
  FAllocSite->WriteInt16(4, 0);
  FFreeHead = pageNo;
}

void TTdbBTree::Clear() {
  FHeight = 0;
  FPageCount = 0;
  FFreeHead = 0;
  FItemCount = 0;
  FSiteA->UnloadPage();
  FSiteB->UnloadPage();
  FSiteC->UnloadPage();
  FAllocSite->UnloadPage();
  FStorage->SetPageCount(1);
  WriteHeader();
  WriteItemCount();
}

int TTdbBTree::Insert(const std::uint8_t* item, int size) {
  if (size != FKeySize)
    throw ETdbEngine(ieItemTooLarge, {Arg("item of " + std::to_string(size) + " bytes")});
  if (FHeight == 0) {
    // A new root; pages of an emptied tree are given up with it.
    FAllocSite->UnloadPage();
    FFreeHead = 0;
    FPageCount = 1;
    FStorage->SetPageCount(2);
    FSiteA->InitPage(1);
    FSiteA->Modify();
    std::uint8_t* node = FSiteA->GetMemory();
    std::memset(node, 0, static_cast<std::size_t>(FPageSize));
    node[4] = 1;
    std::memcpy(node + 10, item, static_cast<std::size_t>(FKeySize));
    FHeight = 1;
  } else {
    std::vector<PathStep> path;
    path.reserve(static_cast<std::size_t>(FHeight));
    std::int64_t page = 1;
    for (int depth = 0; depth < FHeight; ++depth) {
      const std::uint8_t* node = LoadNode(*FSiteA, page);
      const int n = Count(node);
      if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
      bool equal = false;
      const int lb = LowerBound(node, n, item, equal);
      if (equal) return 1;
      path.push_back({static_cast<std::int32_t>(page), lb});
      if (depth + 1 < FHeight) page = ChildOrDamage(node, lb);
    }
    std::vector<std::uint8_t> carry(static_cast<std::size_t>(FNodeItemSize), 0);
    std::memcpy(carry.data() + 4, item, static_cast<std::size_t>(FKeySize));
    InsertUp(path, carry);
  }
  ++FItemCount;
  WriteHeader();
  WriteItemCount();
  return 0;
}

// Puts `carry` (right child and key) into the node of the last path step at its
// position, splitting full nodes on the way up.
void TTdbBTree::InsertUp(std::vector<PathStep>& path, std::vector<std::uint8_t>& carry) {
  const auto eis = static_cast<std::size_t>(FNodeItemSize);
  for (int k = static_cast<int>(path.size()) - 1; k >= 0; --k) {
    const std::int32_t page = path[static_cast<std::size_t>(k)].Page;
    const int pos = path[static_cast<std::size_t>(k)].Pos;
    std::uint8_t* node = LoadNode(*FSiteA, page);
    const int n = Count(node);
    if (pos > n) RaiseDamaged(FName, "position in page " + std::to_string(page));
    if (n < FCapacity) {
      FSiteA->Modify();
      std::memmove(Entry(node, pos + 1), Entry(node, pos), static_cast<std::size_t>(n - pos) * eis);
      std::memcpy(Entry(node, pos), carry.data(), eis);
      le::Store(node + 4, static_cast<std::uint64_t>(n + 1), 2);
      return;
    }
    // Split the 2 * order + 1 entries: the first order stay, the one after them
    // moves up with the new page as its right child, the last order move over.
    FSplit.resize(static_cast<std::size_t>(FCapacity + 1) * eis);
    std::memcpy(FSplit.data(), Entry(node, 0), static_cast<std::size_t>(pos) * eis);
    std::memcpy(FSplit.data() + static_cast<std::size_t>(pos) * eis, carry.data(), eis);
    std::memcpy(FSplit.data() + static_cast<std::size_t>(pos + 1) * eis, Entry(node, pos),
                static_cast<std::size_t>(n - pos) * eis);
    const std::int32_t oldLeftmost = Child(node, 0);
    const std::uint8_t* middle = FSplit.data() + static_cast<std::size_t>(FTreeOrder) * eis;
    const std::int32_t newPage = AllocPage();
    FSiteB->InitPage(newPage);
    FSiteB->Modify();
    std::uint8_t* right = FSiteB->GetMemory();
    std::memcpy(right, middle, 4);  // the middle's right child becomes the leftmost
    le::Store(right + 4, static_cast<std::uint64_t>(FTreeOrder), 2);
    std::memcpy(Entry(right, 0), middle + eis, static_cast<std::size_t>(FTreeOrder) * eis);
    std::vector<std::uint8_t> up(middle, middle + eis);
    le::Store(up.data(), static_cast<std::uint64_t>(newPage), 4);
    node = FSiteA->GetMemory();
    if (k == 0) {
      // The root stays page 1: its left half moves to a fresh page.
      const std::int32_t leftPage = AllocPage();
      FSiteC->InitPage(leftPage);
      FSiteC->Modify();
      std::uint8_t* left = FSiteC->GetMemory();
      le::Store(left, static_cast<std::uint64_t>(oldLeftmost), 4);
      le::Store(left + 4, static_cast<std::uint64_t>(FTreeOrder), 2);
      std::memcpy(Entry(left, 0), FSplit.data(), static_cast<std::size_t>(FTreeOrder) * eis);
      FSiteA->Modify();
      le::Store(node, static_cast<std::uint64_t>(leftPage), 4);
      le::Store(node + 4, 1, 2);
      std::memcpy(Entry(node, 0), up.data(), eis);
      ++FHeight;
      return;
    }
    FSiteA->Modify();
    le::Store(node + 4, static_cast<std::uint64_t>(FTreeOrder), 2);
    std::memcpy(Entry(node, 0), FSplit.data(), static_cast<std::size_t>(FTreeOrder) * eis);
    carry = std::move(up);
  }
}

}  // namespace tdb
