// TTdbBTree: header, node access and the searches.
#include "engine/storage/index/btree.h"

#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {
namespace {

// Page sizes the page manager can map: a divisor or a multiple of the tile.
bool MapsOntoTiles(int pageSize) {
  constexpr int kTile = 8192;
  return pageSize > 0 && (kTile % pageSize == 0 || pageSize % kTile == 0);
}

}  // namespace

TTdbBTree::TTdbBTree(TTdbClientStorage& storage, const TTdbItemOrder& order, std::string name,
                     int version)
    : TTdbTreeBase(storage, order, std::move(name), version),
      FSiteA(storage.CreatePageSite()),
      FSiteB(storage.CreatePageSite()),
      FSiteC(storage.CreatePageSite()),
      FAllocSite(storage.CreatePageSite()) {}

TTdbBTree::~TTdbBTree() = default;

int TTdbBTree::CalcCapacity(int pageSize) const {
  const int keySize = FOrder->MaxItemSize();
  return ((pageSize - 6) / (keySize + 4)) / 2 * 2;
}

void TTdbBTree::New(int pageSize) {
  const int maxPage = FVersion < 4 ? kBTreeMaxPageSizeOld : kBTreeMaxPageSize;
  if (pageSize < kBTreeMinPageSize || pageSize > maxPage || !MapsOntoTiles(pageSize))
    RaiseIndexError(ieCannotCreate, FName, "page size " + std::to_string(pageSize));
  FKeySize = FOrder->MaxItemSize();
  FNodeItemSize = FKeySize + 4;
  FTreeOrder = ((pageSize - 6) / FNodeItemSize) / 2;
  if (FTreeOrder < 1)
    RaiseIndexError(ieCannotCreate, FName, "an item does not fit into a page");
  FPageSize = pageSize;
  FCapacity = 2 * FTreeOrder;
  FHeight = 0;
  FPageCount = 0;
  FFreeHead = 0;
  FItemCount = 0;
  FStorage->SetPageSize(pageSize);
  FStorage->NewPage(0);
  WriteHeader();
  WriteItemCount();
}

void TTdbBTree::WriteHeader() {
  TTdbStoragePageSite& p = FStorage->ReadPage(0);
  const int o = GetOffset();
  p.WriteInt32(o + 0, FPageSize);
  p.WriteInt16(o + 4, static_cast<std::int16_t>(FKeySize));
  p.WriteInt16(o + 6, static_cast<std::int16_t>(FNodeItemSize));
  p.WriteInt16(o + 8, static_cast<std::int16_t>(FHeight));
  p.WriteInt32(o + 10, FPageCount);
  p.WriteInt16(o + 14, static_cast<std::int16_t>(FTreeOrder));
  p.WriteInt16(o + 16, static_cast<std::int16_t>(FCapacity));
  p.WriteInt32(o + 18, FFreeHead);
  p.WriteInt16(o + 22, 0);
}

void TTdbBTree::Open() {
  ReadHeader();
}

void TTdbBTree::ReadHeader() {
  auto bad = [this](const std::string& what) { RaiseIndexError(ieCannotRead, FName, what); };
  {
    TTdbStoragePageSite& p = FStorage->ReadPage(0);
    const int o = GetOffset();
    FPageSize = p.ReadInt32(o + 0);
    FKeySize = p.ReadInt16(o + 4);
    FNodeItemSize = p.ReadInt16(o + 6);
    FHeight = p.ReadInt16(o + 8);
    FPageCount = p.ReadInt32(o + 10);
    FTreeOrder = p.ReadInt16(o + 14);
    FCapacity = p.ReadInt16(o + 16);
    FFreeHead = p.ReadInt32(o + 18);
  }
  const int maxPage = FVersion < 4 ? kBTreeMaxPageSizeOld : kBTreeMaxPageSize;
  if (FPageSize < kBTreeMinPageSize || FPageSize > maxPage || !MapsOntoTiles(FPageSize))
    bad("page size " + std::to_string(FPageSize));
  if (FKeySize != FOrder->MaxItemSize() || FNodeItemSize != FKeySize + 4)
    bad("key size " + std::to_string(FKeySize));
  if (FTreeOrder != ((FPageSize - 6) / FNodeItemSize) / 2 || FTreeOrder < 1 ||
      FCapacity != 2 * FTreeOrder)
    bad("order " + std::to_string(FTreeOrder));
  if (FHeight < 0 || FHeight > kMaxTreeHeight) bad("height " + std::to_string(FHeight));
  if (FPageCount < 0 || FPageCount > kBTreeMaxPages || (FHeight > 0 && FPageCount < FHeight))
    bad("page count " + std::to_string(FPageCount));
  if (FFreeHead < 0 || FFreeHead > FPageCount) bad("free list");
  if (FStorage->GetPageSize() != FPageSize) FStorage->SetPageSize(FPageSize);
  if (static_cast<std::int64_t>(FStorage->GetPageCount()) < std::int64_t{FPageCount} + 1)
    bad("file shorter than its page count");
  ReadItemCount();
}

std::uint8_t* TTdbBTree::LoadNode(TTdbStoragePageSite& site, std::int64_t pageNo) {
  LoadTreePage(site, pageNo, FPageCount);
  std::uint8_t* node = site.GetMemory();
  const int n = static_cast<int>(le::LoadSigned(node + 4, 2));
  if (n < 0 || n > FCapacity)
    RaiseDamaged(FName, "page " + std::to_string(pageNo) + " holds " + std::to_string(n) +
                            " items");
  return node;
}

int TTdbBTree::Count(const std::uint8_t* node) const {
  return static_cast<int>(le::LoadSigned(node + 4, 2));
}

std::int32_t TTdbBTree::Child(const std::uint8_t* node, int i) const {
  const std::uint8_t* p = i == 0 ? node : node + 6 + (i - 1) * FNodeItemSize;
  return static_cast<std::int32_t>(le::LoadSigned(p, 4));
}

std::int32_t TTdbBTree::ChildOrDamage(const std::uint8_t* node, int i) const {
  std::int32_t c = Child(node, i);
  if (c < 1 || c > FPageCount) RaiseDamaged(FName, "child page " + std::to_string(c));
  return c;
}

int TTdbBTree::LowerBound(const std::uint8_t* node, int n, const std::uint8_t* key,
                          bool& equal) const {
  // Items are distinct, so an equal entry is where the search ends, and the search
  // probes it last when it sets the upper bound there.
  int lo = 0, hi = n, probes = 0, equalAt = -1;
  while (lo < hi) {
    if (++probes > 100) RaiseDamaged(FName, "binary search does not end");
    const int mid = (lo + hi) / 2;
    const int r = FOrder->Compare(Key(node, mid), FKeySize, key, FKeySize);
    if (r < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
      if (r == 0) equalAt = mid;
    }
  }
  equal = equalAt == lo;
  return lo;
}

int TTdbBTree::Search(TTdbItemBytes& item, Target target) {
  if (FHeight == 0) return 1;
  TTdbItemBytes key = item;
  key.resize(static_cast<std::size_t>(FKeySize));
  bool found = false;
  std::int64_t page = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = LoadNode(*FSiteA, page);
    const int n = Count(node);
    if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
    bool equal = false;
    const int lb = LowerBound(node, n, key.data(), equal);
    int childPos = lb;
    const std::uint8_t* cand = nullptr;
    switch (target) {
      case Target::AtLeast:
        if (lb < n) cand = Key(node, lb);
        if (equal) {
          item.assign(cand, cand + FKeySize);
          return 0;
        }
        break;
      case Target::Greater:
        childPos = equal ? lb + 1 : lb;
        if (childPos < n) cand = Key(node, childPos);
        break;
      case Target::Less:
        if (lb > 0) cand = Key(node, lb - 1);
        break;
    }
    // A deeper candidate lies between the ones above, so it is the closer one.
    if (cand != nullptr) {
      item.assign(cand, cand + FKeySize);
      found = true;
    }
    if (depth + 1 < FHeight) page = ChildOrDamage(node, childPos);
  }
  return found ? 0 : 1;
}

int TTdbBTree::Find(TTdbItemBytes& item) { return Search(item, Target::AtLeast); }
int TTdbBTree::FindNext(TTdbItemBytes& item) { return Search(item, Target::Greater); }
int TTdbBTree::FindPrev(TTdbItemBytes& item) { return Search(item, Target::Less); }

int TTdbBTree::FindFirst(TTdbItemBytes& item) {
  if (FHeight == 0) return 1;
  std::int64_t page = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = LoadNode(*FSiteA, page);
    const int n = Count(node);
    if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
    if (depth + 1 == FHeight) {
      item.assign(Key(node, 0), Key(node, 0) + FKeySize);
      return 0;
    }
    page = ChildOrDamage(node, 0);
  }
  return 1;
}

int TTdbBTree::FindLast(TTdbItemBytes& item) {
  if (FHeight == 0) return 1;
  std::int64_t page = 1;
  for (int depth = 0; depth < FHeight; ++depth) {
    const std::uint8_t* node = LoadNode(*FSiteA, page);
    const int n = Count(node);
    if (n == 0) RaiseDamaged(FName, "empty node " + std::to_string(page));
    if (depth + 1 == FHeight) {
      item.assign(Key(node, n - 1), Key(node, n - 1) + FKeySize);
      return 0;
    }
    page = ChildOrDamage(node, n);
  }
  return 1;
}

}  // namespace tdb
