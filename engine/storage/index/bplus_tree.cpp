// TTdbBPlusTree: header, page access and the searches.
#include "engine/storage/index/bplus_tree.h"

#include <algorithm>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

bool MapsOntoTiles(int pageSize) {
  constexpr int kTile = 8192;
  return pageSize > 0 && (kTile % pageSize == 0 || pageSize % kTile == 0);
}

// Directory offsets are 16-bit, so a page may not be larger than this.
constexpr int kBPlusMaxPageSize = 65536;

std::int32_t Load32(const std::uint8_t* p) { return static_cast<std::int32_t>(le::LoadSigned(p, 4)); }

}  // namespace

TTdbBPlusTree::TTdbBPlusTree(TTdbClientStorage& storage, const TTdbItemOrder& order,
                             std::string name, int version, int headerOffset,
                             bool keepsIndexCount)
    : TTdbTreeBase(storage, order, std::move(name), version, headerOffset, keepsIndexCount),
      FSiteA(storage.CreatePageSite()),
      FSiteB(storage.CreatePageSite()),
      FSiteC(storage.CreatePageSite()) {}

TTdbBPlusTree::~TTdbBPlusTree() = default;

int TTdbBPlusTree::MinPageSize(int maxItemSize) { return 3 * (maxItemSize + 4 + 2) + 8 + 2; }

int TTdbBPlusTree::MinPageSize(const TTdbItemOrder& order) {
  return std::max(MinPageSize(order.MaxSeparatorSize()),
                  kLeafItemOffset + order.MaxItemSize() + 2 + 2);
}

std::int32_t TTdbBPlusTree::FirstTreePage() const {
  if (FReservedBytes <= 0 || FPageSize <= 0) return 1;
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(1, (FReservedBytes + FPageSize - 1) / FPageSize));
}

int TTdbBPlusTree::CalcCapacity(int pageSize) const {
  return (pageSize - kLeafItemOffset - 2) / (FOrder->MaxItemSize() + 2);
}

void TTdbBPlusTree::UnloadSites() {
  FSiteA->UnloadPage();
  FSiteB->UnloadPage();
  FSiteC->UnloadPage();
}

void TTdbBPlusTree::New(int pageSize) {
  if (pageSize < MinPageSize(*FOrder) || pageSize > kBPlusMaxPageSize ||
      !MapsOntoTiles(pageSize))
    RaiseIndexError(ieCannotCreate, FName, "page size " + std::to_string(pageSize));
  FPageSize = pageSize;
  FPageCount = FirstTreePage();
  FHeight = 0;
  FRoot = 0;
  FFreeHead = 0;
  FItemCount = 0;
  FStorage->SetPageSize(pageSize);
  FStorage->NewPage(0);
  if (FStorage->GetPageCount() < FPageCount) FStorage->SetPageCount(FPageCount);
  WriteHeader();
  WriteItemCount();
}

void TTdbBPlusTree::Clear() {
  UnloadSites();
  FPageCount = FirstTreePage();
  FHeight = 0;
  FRoot = 0;
  FFreeHead = 0;
  FItemCount = 0;
  FStorage->SetPageCount(FPageCount);
  WriteHeader();
  WriteItemCount();
}

void TTdbBPlusTree::WriteHeader() {
  TTdbStoragePageSite& p = FStorage->ReadPage(0);
  const int o = GetOffset();
  p.WriteInt32(o + 0, FPageCount);
  p.WriteInt16(o + 4, static_cast<std::int16_t>(FHeight));
  p.WriteInt32(o + 6, FRoot);
  p.WriteInt32(o + 10, FFreeHead);
  p.WriteInt32(o + 14, FPageSize);
  p.WriteInt32(o + 18, static_cast<std::int32_t>(FItemCount));
}

void TTdbBPlusTree::Open() { ReadHeader(); }

void TTdbBPlusTree::ReadHeader() {
  auto bad = [this](const std::string& what) { RaiseIndexError(ieCannotRead, FName, what); };
  {
    TTdbStoragePageSite& p = FStorage->ReadPage(0);
    const int o = GetOffset();
    FPageCount = p.ReadInt32(o + 0);
    FHeight = p.ReadInt16(o + 4);
    FRoot = p.ReadInt32(o + 6);
    FFreeHead = p.ReadInt32(o + 10);
    FPageSize = p.ReadInt32(o + 14);
    FItemCount = p.ReadInt32(o + 18);
  }
  if (FPageSize < MinPageSize(*FOrder) || FPageSize > kBPlusMaxPageSize ||
      !MapsOntoTiles(FPageSize))
    bad("page size " + std::to_string(FPageSize));
  const std::int32_t first = FirstTreePage();
  if (FPageCount < first || FPageCount > kBPlusTreeMaxPages)
    bad("page count " + std::to_string(FPageCount));
  if (FHeight < 0 || FHeight > kMaxTreeHeight) bad("height " + std::to_string(FHeight));
  if (FHeight == 0 ? FRoot != 0 : (FRoot < first || FRoot >= FPageCount)) bad("root page");
  if (FFreeHead != 0 && (FFreeHead < first || FFreeHead >= FPageCount)) bad("free list");
  if (FItemCount < 0) bad("item count");
  if (FStorage->GetPageSize() != FPageSize) FStorage->SetPageSize(FPageSize);
  if (FStorage->GetPageCount() < FPageCount) bad("file shorter than its page count");
  if (FKeepsIndexCount) {
    const std::int64_t treeCount = FItemCount;
    ReadItemCount();
    if (FItemCount != treeCount) bad("item counts differ");
  }
}

std::int32_t TTdbBPlusTree::CheckedPage(std::int64_t pageNo) const {
  if (pageNo < FirstTreePage() || pageNo >= FPageCount)
    RaiseDamaged(FName, "page number " + std::to_string(pageNo) + " outside the tree");
  return static_cast<std::int32_t>(pageNo);
}

TTdbSlottedPage TTdbBPlusTree::LoadSlotted(TTdbStoragePageSite& site, std::int64_t pageNo,
                                           bool leaf) {
  site.LoadPage(CheckedPage(pageNo));
  TTdbSlottedPage view(site.GetMemory(), FPageSize, leaf ? kLeafItemOffset : kInnerItemOffset);
  if (!view.IsValid()) RaiseDamaged(FName, "slots of page " + std::to_string(pageNo));
  if (!leaf)
    for (int i = 0; i < view.Count(); ++i)
      if (view.Length(i) < 4 + 4) RaiseDamaged(FName, "entry of page " + std::to_string(pageNo));
  return view;
}

std::int32_t TTdbBPlusTree::InnerChild(const TTdbSlottedPage& page, int i) const {
  const std::uint8_t* p = i == 0 ? page.Memory() : page.At(i - 1) + page.Length(i - 1) - 4;
  return CheckedPage(Load32(p));
}

int TTdbBPlusTree::LowerBound(const TTdbSlottedPage& page, int extra, const std::uint8_t* key,
                              int keyLen, bool& equal) const {
  int lo = 0, hi = page.Count(), equalAt = -1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int r = FOrder->Compare(page.At(mid), page.Length(mid) - extra, key, keyLen);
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

int TTdbBPlusTree::UpperBound(const TTdbSlottedPage& page, const std::uint8_t* key,
                              int keyLen) const {
  int lo = 0, hi = page.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (FOrder->Compare(page.At(mid), page.Length(mid) - 4, key, keyLen) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

std::int32_t TTdbBPlusTree::DescendToLeaf(const std::uint8_t* key, int keyLen,
                                          std::vector<PathStep>* path) {
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth) {
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, false);
    const int ub = UpperBound(view, key, keyLen);
    if (path != nullptr) path->push_back({page, ub});
    page = InnerChild(view, ub);
  }
  return page;
}

void TTdbBPlusTree::CopyItem(const TTdbSlottedPage& page, int i, TTdbItemBytes& item) const {
  const int len = page.Length(i);
  if (FOrder->ItemSizeAt(page.At(i), len) != len) RaiseDamaged(FName, "malformed item");
  item.assign(page.At(i), page.At(i) + len);
}

std::int32_t TTdbBPlusTree::SkipEmpty(std::int32_t page, bool forward, TTdbSlottedPage& view) {
  std::int64_t steps = 0;
  while (page != 0) {
    if (++steps > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
    view = LoadSlotted(*FSiteA, page, true);
    if (view.Count() > 0) return page;
    page = Load32(view.Memory() + (forward ? 4 : 0));
  }
  return 0;
}

int TTdbBPlusTree::Search(TTdbItemBytes& item, Target target) {
  if (FHeight == 0) return 1;
  const TTdbItemBytes key = item;
  const int keyLen = static_cast<int>(key.size());
  const std::int32_t leaf = DescendToLeaf(key.data(), keyLen, nullptr);
  TTdbSlottedPage view = LoadSlotted(*FSiteA, leaf, true);
  const int n = view.Count();
  bool equal = false;
  const int lb = LowerBound(view, 0, key.data(), keyLen, equal);
  if (target == Target::Less) {
    if (lb > 0) return CopyItem(view, lb - 1, item), 0;
    if (SkipEmpty(Load32(view.Memory()), false, view) == 0) return 1;
    CopyItem(view, view.Count() - 1, item);
    return 0;
  }
  const int idx = target == Target::Greater && equal ? lb + 1 : lb;
  if (idx < n) return CopyItem(view, idx, item), 0;
  if (SkipEmpty(Load32(view.Memory() + 4), true, view) == 0) return 1;
  CopyItem(view, 0, item);
  return 0;
}

int TTdbBPlusTree::Find(TTdbItemBytes& item) { return Search(item, Target::AtLeast); }
int TTdbBPlusTree::FindNext(TTdbItemBytes& item) { return Search(item, Target::Greater); }
int TTdbBPlusTree::FindPrev(TTdbItemBytes& item) { return Search(item, Target::Less); }

int TTdbBPlusTree::FindFirst(TTdbItemBytes& item) {
  if (FHeight == 0) return 1;
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth)
    page = InnerChild(LoadSlotted(*FSiteA, page, false), 0);
  TTdbSlottedPage view = LoadSlotted(*FSiteA, page, true);
  if (SkipEmpty(page, true, view) == 0) return 1;
  CopyItem(view, 0, item);
  return 0;
}

int TTdbBPlusTree::FindLast(TTdbItemBytes& item) {
  if (FHeight == 0) return 1;
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth) {
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, false);
    page = InnerChild(view, view.Count());
  }
  TTdbSlottedPage view = LoadSlotted(*FSiteA, page, true);
  if (SkipEmpty(page, false, view) == 0) return 1;
  CopyItem(view, view.Count() - 1, item);
  return 0;
}

}  // namespace tdb
