// TTdbBPlusTree: header, page access and the searches.
#include "engine/storage/index/bplus_tree.h"

#include <algorithm>

#include "engine/storage/index/bplus_bulk_load.h"
#include "engine/storage/index/bplus_cursor.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

// Examples: 4096 and 16384 pass, and so does 8192; 6000 divides neither way and is refused.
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

// Each item also needs a 4-byte child link and a 2-byte slot, with 10 bytes for the page's own
// fields. Example: a largest item of 100 bytes gives 3 * 106 + 10 = 328.
int TTdbBPlusTree::MinPageSize(int maxItemSize) { return 3 * (maxItemSize + 4 + 2) + 8 + 2; }

int TTdbBPlusTree::MinPageSize(const TTdbItemOrder& order) {
  // The leaf bound adds the 8 bytes of leaf links, one slot and 2 more bytes. Example: 100-byte
  // items need 8 + 100 + 4 = 112 for a leaf; the inner bound is usually the larger one.
  return std::max(MinPageSize(order.MaxSeparatorSize()),
                  kLeafItemOffset + order.MaxItemSize() + 2 + 2);
}

std::int32_t TTdbBPlusTree::FirstTreePage() const {
  if (FReservedBytes <= 0 || FPageSize <= 0) return 1;
  // Rounds up. Example: 10000 reserved bytes on 4096-byte pages gives ceil(2.44) = 3, so tree
  // pages start at page 3.
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(1, (FReservedBytes + FPageSize - 1) / FPageSize));
}

int TTdbBPlusTree::CalcCapacity(int pageSize) const {
  // Counts items of the largest size, each with a 2-byte slot, after the 8-byte leaf links.
  // Example: a 4096-byte page and 100-byte items give (4096 - 10) / 102 = 40.
  return (pageSize - kLeafItemOffset - 2) / (FOrder->MaxItemSize() + 2);
}

void TTdbBPlusTree::UnloadSites() {
  // Cursors are released before the three sites drop their pages.
  ReleaseCursors();
  FSiteA->UnloadPage();
  FSiteB->UnloadPage();
  FSiteC->UnloadPage();
}

// The vector keeps its size; every page goes back to unchecked, so the next LoadSlotted checks it
// again.
void TTdbBPlusTree::ForgetChecks() { FPageStates.assign(FPageStates.size(), psUnchecked); }

std::unique_ptr<TTdbTreeCursor> TTdbBPlusTree::NewCursor() {
  return std::make_unique<TTdbBPlusTreeCursor>(*this);
}

void TTdbBPlusTree::New(int pageSize) {
  // The same page-size rules as ReadHeader, so a new file can always be opened again.
  if (pageSize < MinPageSize(*FOrder) || pageSize > kBPlusMaxPageSize ||
      !MapsOntoTiles(pageSize))
    RaiseIndexError(ieCannotCreate, FName, "page size " + std::to_string(pageSize));
  FLoad.reset();
  FPageSize = pageSize;
  // A new tree counts page 0 and any reserved pages, so the first appended page is the first tree
  // page.
  FPageCount = FirstTreePage();
  FHeight = 0;
  FRoot = 0;
  FFreeHead = 0;
  FItemCount = 0;
  // Loaded pages and the header site are dropped before the storage switches to the new page size.
  UnloadSites();
  ReleaseHeaderSite();
  ForgetChecks();
  FStorage->SetPageSize(pageSize);
  FStorage->NewPage(0);
  // The file only grows here to cover reserved pages; it is never shortened.
  if (FStorage->GetPageCount() < FPageCount) FStorage->SetPageCount(FPageCount);
  WriteHeader();
  WriteItemCount();
}

void TTdbBPlusTree::Clear() {
  FLoad.reset();
  UnloadSites();
  ForgetChecks();
  FPageCount = FirstTreePage();
  FHeight = 0;
  FRoot = 0;
  FFreeHead = 0;
  FItemCount = 0;
  // Cutting the file back to FirstTreePage pages discards every tree page and the free list at
  // once; the page size stays.
  FStorage->SetPageCount(FPageCount);
  WriteHeader();
  WriteItemCount();
}

void TTdbBPlusTree::WriteHeader() {
  // ReadHeader reads the same offsets back as signed values and rejects what does not fit.
  std::uint8_t* p = HeaderPageForWrite() + GetOffset();
  le::Store(p + 0, static_cast<std::uint32_t>(FPageCount), 4);
  le::Store(p + 4, static_cast<std::uint16_t>(FHeight), 2);
  le::Store(p + 6, static_cast<std::uint32_t>(FRoot), 4);
  le::Store(p + 10, static_cast<std::uint32_t>(FFreeHead), 4);
  le::Store(p + 14, static_cast<std::uint32_t>(FPageSize), 4);
  le::Store(p + 18, static_cast<std::uint32_t>(FItemCount), 4);
}

void TTdbBPlusTree::Open() { ReadHeader(); }

void TTdbBPlusTree::ReadHeader() {
  FLoad.reset();
  auto bad = [this](const std::string& what) { RaiseIndexError(ieCannotRead, FName, what); };
  UnloadSites();
  // The state vector is emptied, not just reset; LoadSlotted grows it again as pages are reached.
  FPageStates.clear();
  {
    const std::uint8_t* p = HeaderPage() + GetOffset();
    FPageCount = static_cast<std::int32_t>(le::LoadSigned(p + 0, 4));
    FHeight = static_cast<int>(le::LoadSigned(p + 4, 2));
    FRoot = static_cast<std::int32_t>(le::LoadSigned(p + 6, 4));
    FFreeHead = static_cast<std::int32_t>(le::LoadSigned(p + 10, 4));
    FPageSize = static_cast<std::int32_t>(le::LoadSigned(p + 14, 4));
    FItemCount = static_cast<std::int32_t>(le::LoadSigned(p + 18, 4));
  }
  if (FPageSize < MinPageSize(*FOrder) || FPageSize > kBPlusMaxPageSize ||
      !MapsOntoTiles(FPageSize))
    bad("page size " + std::to_string(FPageSize));
  const std::int32_t first = FirstTreePage();
  if (FPageCount < first || FPageCount > kBPlusTreeMaxPages)
    bad("page count " + std::to_string(FPageCount));
  if (FHeight < 0 || FHeight > kMaxTreeHeight) bad("height " + std::to_string(FHeight));
  // An empty tree must have root 0. Otherwise the root must be a tree page below the page count.
  if (FHeight == 0 ? FRoot != 0 : (FRoot < first || FRoot >= FPageCount)) bad("root page");
  if (FFreeHead != 0 && (FFreeHead < first || FFreeHead >= FPageCount)) bad("free list");
  if (FItemCount < 0) bad("item count");
  // If the file's page size differs, the header site is released before the storage changes its
  // page size.
  if (FStorage->GetPageSize() != FPageSize) {
    ReleaseHeaderSite();
    FStorage->SetPageSize(FPageSize);
  }
  if (FStorage->GetPageCount() < FPageCount) bad("file shorter than its page count");
  // ReadItemCount overwrites FItemCount from the separately kept count, which must match the
  // tree's own.
  if (FKeepsIndexCount) {
    const std::int64_t treeCount = FItemCount;
    ReadItemCount();
    if (FItemCount != treeCount) bad("item counts differ");
  }
}

std::int32_t TTdbBPlusTree::CheckedPage(std::int64_t pageNo) const {
  // Page 0 and reserved pages are refused, so a 0 link or a link into the file's own area can
  // never be loaded as a tree page.
  if (pageNo < FirstTreePage() || pageNo >= FPageCount)
    RaiseDamaged(FName, "page number " + std::to_string(pageNo) + " outside the tree");
  return static_cast<std::int32_t>(pageNo);
}

TTdbSlottedPage TTdbBPlusTree::LoadSlotted(TTdbStoragePageSite& site, std::int64_t pageNo,
                                           bool leaf) {
  const std::int32_t page = CheckedPage(pageNo);
  if (site.GetPageNo() != page) site.LoadPage(page);
  TTdbSlottedPage view(site.GetMemory(), FPageSize, leaf ? kLeafItemOffset : kInnerItemOffset);
  // The vector grows to the current page count plus one, covering pages appended since it was last
  // sized.
  if (FPageStates.size() <= static_cast<std::size_t>(page))
    FPageStates.resize(static_cast<std::size_t>(FPageCount) + 1, psUnchecked);
  std::uint8_t& state = FPageStates[static_cast<std::size_t>(page)];
  const std::uint8_t want = leaf ? psLeaf : psInner;
  // A page checked as a leaf but now loaded as an inner page, or the other way round, is checked
  // again under the new kind.
  if (state != want) {
    CheckPage(view, page, leaf);
    state = want;
  }
  return view;
}

void TTdbBPlusTree::CheckPage(const TTdbSlottedPage& view, std::int64_t pageNo, bool leaf) const {
  if (!view.IsValid()) RaiseDamaged(FName, "slots of page " + std::to_string(pageNo));
  for (int i = 0; i < view.Count(); ++i) {
    const int len = view.Length(i);
    // A leaf entry must be exactly as long as the order says. An inner entry needs at least 4
    // bytes of separator plus the 4-byte child, and the separator part must pass IsSeparator.
    const bool ok = leaf ? FOrder->ItemSizeAt(view.At(i), len) == len
                         : len >= 4 + 4 && FOrder->IsSeparator(view.At(i), len - 4);
    if (!ok) RaiseDamaged(FName, "entry " + std::to_string(i) + " of page " + std::to_string(pageNo));
  }
}

std::int32_t TTdbBPlusTree::InnerChild(const TTdbSlottedPage& page, int i) const {
  // Child 0 is the first 4 bytes of the page; child i > 0 is the last 4 bytes of entry i - 1.
  // Example: child 2 ends entry 1.
  const std::uint8_t* p = i == 0 ? page.Memory() : page.At(i - 1) + page.Length(i - 1) - 4;
  return CheckedPage(Load32(p));
}

int TTdbBPlusTree::LowerBound(const TTdbSlottedPage& page, int extra, const std::uint8_t* key,
                              int keyLen, bool& equal) const {
  // `extra` bytes are cut off each entry's end before comparing: 4 for inner entries with their
  // child link, 0 for leaf items.
  int lo = 0, hi = page.Count(), equalAt = -1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int r = FOrder->CompareItems(page.At(mid), page.Length(mid) - extra, key, keyLen);
    if (r < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
      if (r == 0) equalAt = mid;
    }
  }
  // `equal` holds only if the final position itself compared equal. Example: entries 10, 20, 30
  // and key 20 give 1 and true; key 25 gives 2 and false.
  equal = equalAt == lo;
  return lo;
}

// Counts the separators not greater than the key, which is the child to take, since a separator
// belongs to its right side. Example: separators 10 and 20 and key 20 give child 2.
int TTdbBPlusTree::UpperBound(const TTdbSlottedPage& page, const std::uint8_t* key,
                              int keyLen) const {
  int lo = 0, hi = page.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (FOrder->CompareItems(page.At(mid), page.Length(mid) - 4, key, keyLen) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

std::int32_t TTdbBPlusTree::DescendToLeaf(const std::uint8_t* key, int keyLen,
                                          std::vector<PathStep>* path) {
  // Needs a non-empty tree: with root 0, CheckedPage raises. Height 1 means the root is the leaf,
  // so the loop runs height - 1 times. Each level reuses FSiteA.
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
  // Pages come checked from LoadSlotted, items included.
  item.assign(page.At(i), page.At(i) + page.Length(i));
}

std::int32_t TTdbBPlusTree::SkipEmpty(TTdbStoragePageSite& site, std::int32_t page,
                                      bool forward, TTdbSlottedPage& view) {
  std::int64_t steps = 0;
  // Each leaf passed is loaded into `view`. When 0 comes back, `view` does not hold a non-empty
  // leaf.
  while (page != 0) {
    if (++steps > FPageCount) RaiseDamaged(FName, "leaf chain has a cycle");
    view = LoadSlotted(site, page, true);
    if (view.Count() > 0) return page;
    page = Load32(view.Memory() + (forward ? 4 : 0));
  }
  return 0;
}

std::int32_t TTdbBPlusTree::EdgeLeaf(bool left) {
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth) {
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, false);
    // Child 0 leads left; child Count, the last child, leads right. Needs a non-empty tree.
    page = InnerChild(view, left ? 0 : view.Count());
  }
  return page;
}

}  // namespace tdb
