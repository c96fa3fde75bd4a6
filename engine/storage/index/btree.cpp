// TTdbBTree: header, node access and the searches.
#include "engine/storage/index/btree.h"

#include <cstring>

#include "engine/storage/index/btree_cursor.h"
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
  // A node has a 6-byte head (child 0 and the count) and entries of a key plus a 4-byte child. The
  // capacity is rounded down to even. Example: 1024-byte pages and 30-byte keys give 1018 / 34 =
  // 29, which becomes 28.
  return ((pageSize - 6) / (keySize + 4)) / 2 * 2;
}

void TTdbBTree::New(int pageSize) {
  // Files of version below 4 have a different largest page size; New and ReadHeader choose it the
  // same way.
  const int maxPage = FVersion < 4 ? kBTreeMaxPageSizeOld : kBTreeMaxPageSize;
  if (pageSize < kBTreeMinPageSize || pageSize > maxPage || !MapsOntoTiles(pageSize))
    RaiseIndexError(ieCannotCreate, FName, "page size " + std::to_string(pageSize));
  FKeySize = FOrder->MaxItemSize();
  FNodeItemSize = FKeySize + 4;
  // The order is half the capacity. Below 1, not even two entries fit in a page.
  FTreeOrder = ((pageSize - 6) / FNodeItemSize) / 2;
  if (FTreeOrder < 1)
    RaiseIndexError(ieCannotCreate, FName, "an item does not fit into a page");
  FPageSize = pageSize;
  FCapacity = 2 * FTreeOrder;
  FHeight = 0;
  // Page 0 holds only the header and is not counted: tree pages run from 1 to FPageCount.
  FPageCount = 0;
  FFreeHead = 0;
  FItemCount = 0;
  ReleaseCursors();
  ReleaseHeaderSite();
  UnloadSites();
  FFreeListChecked = false;
  FStorage->SetPageSize(pageSize);
  FStorage->NewPage(0);
  WriteHeader();
  WriteItemCount();
}

void TTdbBTree::WriteHeader() {
  std::uint8_t* p = HeaderPageForWrite() + GetOffset();
  le::Store(p + 0, static_cast<std::uint32_t>(FPageSize), 4);
  le::Store(p + 4, static_cast<std::uint16_t>(FKeySize), 2);
  le::Store(p + 6, static_cast<std::uint16_t>(FNodeItemSize), 2);
  le::Store(p + 8, static_cast<std::uint16_t>(FHeight), 2);
  le::Store(p + 10, static_cast<std::uint32_t>(FPageCount), 4);
  le::Store(p + 14, static_cast<std::uint16_t>(FTreeOrder), 2);
  le::Store(p + 16, static_cast<std::uint16_t>(FCapacity), 2);
  le::Store(p + 18, static_cast<std::uint32_t>(FFreeHead), 4);
  // The 2 bytes after the free head are always written as zero.
  le::Store(p + 22, 0, 2);
}

void TTdbBTree::Open() {
  ReadHeader();
}

void TTdbBTree::ReadHeader() {
  auto bad = [this](const std::string& what) { RaiseIndexError(ieCannotRead, FName, what); };
  ReleaseCursors();
  UnloadSites();
  FFreeListChecked = false;
  {
    const std::uint8_t* p = HeaderPage() + GetOffset();
    FPageSize = static_cast<std::int32_t>(le::LoadSigned(p + 0, 4));
    FKeySize = static_cast<int>(le::LoadSigned(p + 4, 2));
    FNodeItemSize = static_cast<int>(le::LoadSigned(p + 6, 2));
    FHeight = static_cast<int>(le::LoadSigned(p + 8, 2));
    FPageCount = static_cast<std::int32_t>(le::LoadSigned(p + 10, 4));
    FTreeOrder = static_cast<int>(le::LoadSigned(p + 14, 2));
    FCapacity = static_cast<int>(le::LoadSigned(p + 16, 2));
    FFreeHead = static_cast<std::int32_t>(le::LoadSigned(p + 18, 4));
  }
  const int maxPage = FVersion < 4 ? kBTreeMaxPageSizeOld : kBTreeMaxPageSize;
  if (FPageSize < kBTreeMinPageSize || FPageSize > maxPage || !MapsOntoTiles(FPageSize))
    bad("page size " + std::to_string(FPageSize));
  // Each derived field must equal what the page size and the order give. A file written with
  // another key size or page layout is refused, not reinterpreted.
  if (FKeySize != FOrder->MaxItemSize() || FNodeItemSize != FKeySize + 4)
    bad("key size " + std::to_string(FKeySize));
  if (FTreeOrder != ((FPageSize - 6) / FNodeItemSize) / 2 || FTreeOrder < 1 ||
      FCapacity != 2 * FTreeOrder)
    bad("order " + std::to_string(FTreeOrder));
  if (FHeight < 0 || FHeight > kMaxTreeHeight) bad("height " + std::to_string(FHeight));
  // Each level of a non-empty tree takes at least one page, so the count must reach the height.
  if (FPageCount < 0 || FPageCount > kBTreeMaxPages || (FHeight > 0 && FPageCount < FHeight))
    bad("page count " + std::to_string(FPageCount));
  // 0 means an empty free list; a page number may equal FPageCount because tree pages are numbered
  // from 1.
  if (FFreeHead < 0 || FFreeHead > FPageCount) bad("free list");
  if (FStorage->GetPageSize() != FPageSize) {
    ReleaseHeaderSite();
    FStorage->SetPageSize(FPageSize);
  }
  // The file must hold page 0 plus FPageCount tree pages.
  if (static_cast<std::int64_t>(FStorage->GetPageCount()) < std::int64_t{FPageCount} + 1)
    bad("file shorter than its page count");
  ReadItemCount();
}

std::uint8_t* TTdbBTree::LoadNode(TTdbStoragePageSite& site, std::int64_t pageNo) {
  LoadTreePage(site, pageNo, FPageCount);
  std::uint8_t* node = site.GetMemory();
  // The item count sits at bytes 4 and 5. It is checked against the capacity here, so Count can
  // read it later without checking again.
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
  // Child 0 is the node's first 4 bytes; child i > 0 starts entry i - 1. Example: 24-byte entries
  // put child 3 at 6 + 48 = 54.
  const std::uint8_t* p = i == 0 ? node : node + 6 + (i - 1) * FNodeItemSize;
  return static_cast<std::int32_t>(le::LoadSigned(p, 4));
}

std::int32_t TTdbBTree::ChildOrDamage(const std::uint8_t* node, int i) const {
  std::int32_t c = Child(node, i);
  // Valid children are pages 1 to FPageCount, inclusive.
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
    // Keys have a fixed size, so both sides compare FKeySize bytes.
    const int r = FOrder->CompareItems(Key(node, mid), FKeySize, key, FKeySize);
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

std::unique_ptr<TTdbTreeCursor> TTdbBTree::NewCursor() {
  return std::make_unique<TTdbBTreeCursor>(*this);
}

int TTdbBTree::FindFirst(TTdbItemBytes& item) {
  // Each search delegates to the base class through WithDamageStage, giving it the name of the
  // search.
  return WithDamageStage("FindFirst", [&] { return TTdbTreeBase::FindFirst(item); });
}

int TTdbBTree::FindNext(TTdbItemBytes& item) {
  return WithDamageStage("FindNext", [&] { return TTdbTreeBase::FindNext(item); });
}

int TTdbBTree::FindPrev(TTdbItemBytes& item) {
  return WithDamageStage("FindPrev", [&] { return TTdbTreeBase::FindPrev(item); });
}

}  // namespace tdb
