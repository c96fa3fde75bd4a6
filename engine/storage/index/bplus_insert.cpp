// TTdbBPlusTree: inserting with splits, appending and freeing pages.
#include <algorithm>
#include <cstring>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

// The first entry whose end reaches the middle of the bytes, kept within [lo, hi].
int SplitPoint(const TTdbEntryList& entries, int lo, int hi) {
  // Ends are running totals, so the last one is the total size. Ends 10, 25, 40, 60 give half 30
  // and s = 2, the first entry reaching 30. The result is then kept within [lo, hi].
  const int half = entries.Ends.back() / 2;
  int s = 0;
  while (s < entries.Count() - 1 && entries.Ends[static_cast<std::size_t>(s)] < half) ++s;
  return std::max(lo, std::min(hi, s));
}

void Store32(std::uint8_t* p, std::int32_t v) { le::Store(p, static_cast<std::uint32_t>(v), 4); }

}  // namespace

std::int32_t TTdbBPlusTree::AppendPage() {
  // The count is tested before it changes, so a full index throws an engine error with FPageCount
  // untouched.
  if (std::int64_t{FPageCount} + 1 > kBPlusTreeMaxPages)
    throw ETdbEngine(ieIndexFull, {Arg(FStorage->GetName())});
  const std::int32_t page = FPageCount++;
  // A page number handed out again loses its old check state.
  if (FPageStates.size() > static_cast<std::size_t>(page))
    FPageStates[static_cast<std::size_t>(page)] = psUnchecked;
  return page;
}

void TTdbBPlusTree::FreePage(std::int32_t pageNo) {
  // Only the highest page shrinks the file; the sites are unloaded before the page count drops.
  if (pageNo == FPageCount - 1) {
    // The file's last page: the file shrinks instead.
    UnloadSites();
    --FPageCount;
    if (FPageStates.size() > static_cast<std::size_t>(pageNo))
      FPageStates[static_cast<std::size_t>(pageNo)] = psUnchecked;
    FStorage->SetPageCount(FPageCount);
    return;
  }
  // Any other page goes to the front of the free list, with its first 4 bytes pointing to the old
  // head.
  FSiteB->LoadPage(CheckedPage(pageNo));
  FSiteB->WriteInt32(0, FFreeHead);
  FFreeHead = pageNo;
}

int TTdbBPlusTree::Insert(const std::uint8_t* item, int size) {
  // An item shorter than 4 bytes, one larger than the order allows, or one whose own size
  // disagrees with size is refused before anything changes.
  if (size < 4 || size > FOrder->MaxItemSize() || FOrder->ItemSizeAt(item, size) != size)
    throw ETdbEngine(ieItemTooLarge, {Arg("item of " + std::to_string(size) + " bytes")});
  // During a bulk load, items are appended while they rise. The first item that does not rise ends
  // the load, and it is then inserted the normal way.
  if (FLoad) {
    if (BulkAppend(item, size)) return 0;
    FinishBulkLoad();
  }
  Touch();
  // An empty tree first gets a zeroed leaf as root, at height 1.
  if (FHeight == 0) {
    const std::int32_t page = AppendPage();
    FSiteA->InitPage(page);
    FSiteA->Modify();
    std::memset(FSiteA->GetMemory(), 0, static_cast<std::size_t>(FPageSize));
    FRoot = page;
    FHeight = 1;
  }
  std::vector<PathStep>& path = FPath;
  std::int32_t leaf = 0;
  int lb = 0;
  TTdbSlottedPage view(nullptr, 0, 0);
  // During a bulk load an item past the last one goes to the end of the last leaf,
  // found along the rightmost children without comparisons.
  if (FBulk && LastLeafPath(item, size, leaf, view)) {
    lb = view.Count();
  } else {
    path.clear();
    leaf = DescendToLeaf(item, size, &path);
    view = LoadSlotted(*FSiteA, leaf, true);
    bool equal = false;
    lb = LowerBound(view, 0, item, size, equal);
    // An equal item is already present, so nothing changes and 1 is returned.
    if (equal) return 1;
  }
  // Each item needs 2 more bytes for its slot.
  if (view.Free() >= size + 2) {
    FSiteA->Modify();
    view.InsertAt(lb, item, size);
  } else {
    // The leaf's entries are rebuilt with the new item at lb, so the split works on the page as it
    // would be after the insert.
    TTdbEntryList entries;
    for (int i = 0; i < view.Count(); ++i) {
      if (i == lb) entries.Add(item, size);
      entries.Add(view.At(i), view.Length(i));
    }
    if (lb == view.Count()) entries.Add(item, size);
    // During a bulk load a new last item of the tree starts a page of its own.
    const bool rightEdge =
        FBulk && lb == view.Count() && le::LoadSigned(view.Memory() + 4, 4) == 0;
    SplitLeaf(leaf, entries, path, rightEdge);
  }
  ++FItemCount;
  WriteHeader();
  WriteItemCount();
  return 0;
}

bool TTdbBPlusTree::LastLeafPath(const std::uint8_t* item, int size, std::int32_t& leaf,
                                 TTdbSlottedPage& view) {
  FPath.clear();
  std::int32_t page = CheckedPage(FRoot);
  for (int depth = 0; depth + 1 < FHeight; ++depth) {
    TTdbSlottedPage inner = LoadSlotted(*FSiteA, page, false);
    FPath.push_back({page, inner.Count()});
    // Position Count is the rightmost child, and it is recorded as such in the path.
    page = InnerChild(inner, inner.Count());
  }
  view = LoadSlotted(*FSiteA, page, true);
  const int n = view.Count();
  // An empty last leaf, or an item not above its last item, falls back to a full descent.
  if (n == 0 || FOrder->CompareItems(view.At(n - 1), view.Length(n - 1), item, size) >= 0)
    return false;
  leaf = page;
  return true;
}

void TTdbBPlusTree::SplitLeaf(std::int32_t leafPage, TTdbEntryList& entries,
                              std::vector<PathStep>& path, bool rightEdge) {
  const int m = entries.Count();
  // At the right edge only the new last item moves to the new page, so m = 5 gives s = 4 and
  // sorted loads leave full leaves. Otherwise the split point lies near the middle of the bytes,
  // with at least one entry on each side.
  const int s = rightEdge ? std::max(1, m - 1) : SplitPoint(entries, 1, m - 1);
  TTdbEntryList left = entries.Slice(0, s), right = entries.Slice(s, m);
  // Each half must fit the page after the leaf header.
  const int room = FPageSize - kLeafItemOffset - 2;
  if (m < 2 || left.PageBytes() > room || right.PageBytes() > room)
    RaiseDamaged(FName, "leaf " + std::to_string(leafPage) + " cannot be split");
  const std::int32_t newPage = AppendPage();
  FSiteA->LoadPage(leafPage);
  FSiteA->Modify();
  std::uint8_t* old = FSiteA->GetMemory();
  // The old next link is read before SetAll rewrites the page. The new page is then threaded
  // between the old leaf and that successor, in both directions.
  const std::int32_t oldNext = static_cast<std::int32_t>(le::LoadSigned(old + 4, 4));
  TTdbSlottedPage(old, FPageSize, kLeafItemOffset).SetAll(left.Bytes.data(), left.Ends);
  Store32(old + 4, newPage);
  FSiteB->InitPage(newPage);
  FSiteB->Modify();
  std::uint8_t* fresh = FSiteB->GetMemory();
  std::memset(fresh, 0, static_cast<std::size_t>(FPageSize));
  Store32(fresh, leafPage);
  Store32(fresh + 4, oldNext);
  TTdbSlottedPage(fresh, FPageSize, kLeafItemOffset).SetAll(right.Bytes.data(), right.Ends);
  if (oldNext != 0) {
    FSiteC->LoadPage(CheckedPage(oldNext));
    FSiteC->WriteInt32(0, newPage);
  }
  // The separator: as much of the new page's first item as the order needs.
  const int sepLen = std::min(right.Length(0), FOrder->SeparatorSize(right.At(0), right.Length(0)));
  InsertIntoParents(path, std::vector<std::uint8_t>(right.At(0), right.At(0) + sepLen), newPage,
                    rightEdge);
}

// Puts the separator `sep` with `rightPage` as its right child into the parent of
// the last path step, splitting inner pages on the way up and making a new root
// when the root splits.
void TTdbBPlusTree::InsertIntoParents(std::vector<PathStep>& path, std::vector<std::uint8_t> sep,
                                      std::int32_t rightPage, bool rightEdge) {
  const int room = FPageSize - kInnerItemOffset - 2;
  for (int k = static_cast<int>(path.size()) - 1; k >= 0; --k) {
    const std::int32_t page = path[static_cast<std::size_t>(k)].Page;
    const int pos = path[static_cast<std::size_t>(k)].Pos;
    std::vector<std::uint8_t> entry = sep;
    entry.resize(sep.size() + 4);
    Store32(entry.data() + sep.size(), rightPage);
    const int len = static_cast<int>(entry.size());
    TTdbSlottedPage view = LoadSlotted(*FSiteA, page, false);
    // pos is the child index taken on the way down; a value past the count means the page is
    // damaged.
    if (pos > view.Count()) RaiseDamaged(FName, "position in page " + std::to_string(page));
    if (view.Free() >= len + 2) {
      FSiteA->Modify();
      view.InsertAt(pos, entry.data(), len);
      return;
    }
    TTdbEntryList entries;
    for (int i = 0; i < view.Count(); ++i) {
      if (i == pos) entries.Add(entry.data(), len);
      entries.Add(view.At(i), view.Length(i));
    }
    if (pos == view.Count()) entries.Add(entry.data(), len);
    const int m = entries.Count();
    // An inner split needs 3 entries: the left part, the entry that rises, and the right part.
    if (m < 3) RaiseDamaged(FName, "page " + std::to_string(page) + " cannot be split");
    // The entry at s leaves both halves and rises. At the right edge s is the second to last, so
    // the new page keeps only the new entry.
    const int s = rightEdge && pos == view.Count() ? m - 2 : SplitPoint(entries, 1, m - 2);
    TTdbEntryList left = entries.Slice(0, s), right = entries.Slice(s + 1, m);
    if (left.PageBytes() > room || right.PageBytes() > room)
      RaiseDamaged(FName, "page " + std::to_string(page) + " cannot be split");
    const std::uint8_t* up = entries.At(s);
    const int upLen = entries.Length(s);
    const std::int32_t newPage = AppendPage();
    FSiteB->InitPage(newPage);
    FSiteB->Modify();
    std::uint8_t* fresh = FSiteB->GetMemory();
    std::memset(fresh, 0, static_cast<std::size_t>(FPageSize));
    std::memcpy(fresh, up + upLen - 4, 4);  // the child right of the key that goes up
    TTdbSlottedPage(fresh, FPageSize, kInnerItemOffset).SetAll(right.Bytes.data(), right.Ends);
    FSiteA->LoadPage(page);
    FSiteA->Modify();
    TTdbSlottedPage(FSiteA->GetMemory(), FPageSize, kInnerItemOffset)
        .SetAll(left.Bytes.data(), left.Ends);
    // The rising key, without its child number, becomes the separator for the next level up, with
    // the new page as its right child.
    sep.assign(up, up + upLen - 4);
    rightPage = newPage;
  }
  // The root split: a new root over the old one and the new page.
  const std::int32_t newRoot = AppendPage();
  FSiteB->InitPage(newRoot);
  FSiteB->Modify();
  std::uint8_t* root = FSiteB->GetMemory();
  std::memset(root, 0, static_cast<std::size_t>(FPageSize));
  Store32(root, FRoot);
  std::vector<std::uint8_t> entry = sep;
  entry.resize(sep.size() + 4);
  Store32(entry.data() + sep.size(), rightPage);
  TTdbSlottedPage(root, FPageSize, kInnerItemOffset)
      .InsertAt(0, entry.data(), static_cast<int>(entry.size()));
  FRoot = newRoot;
  ++FHeight;
}

}  // namespace tdb
