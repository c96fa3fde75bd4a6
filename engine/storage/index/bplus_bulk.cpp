// TTdbBPlusTree: bulk loading an empty tree bottom-up from a sorted run.
//
// The build keeps one page per level in memory: the leaf being filled and, above
// it, the inner page that takes the separator of the next new page of the level
// below. A page is written once, whole, when the next page of its level starts (or
// at the end), so the build reads no page and touches the page manager once per
// page instead of once per item.
//
// The tree comes out as the right-edge splits of a sorted insert leave it: every
// leaf full but the last, which starts with the item that did not fit; an inner
// page that is full hands its last entry up and the new page starts with that
// entry's child as leftmost child and the new entry, so no inner page is left
// without entries. Leaves are chained both ways; the header and the item count are
// written at the end. Until then the tree looks empty.
#include <algorithm>
#include <cstring>

#include "engine/storage/index/bplus_bulk_load.h"
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {
namespace {

void Store32(std::uint8_t* p, std::int32_t v) { le::Store(p, static_cast<std::uint32_t>(v), 4); }

}  // namespace

void TTdbBPlusTree::BeginBulk() {
  TTdbTreeBase::BeginBulk();
  FLoad.reset();
  if (FHeight != 0 || FFreeHead != 0 || FPageCount != FirstTreePage() || FItemCount != 0) return;
  Touch();
  FLoad = std::make_unique<BulkLoad>();
  FLoad->Leaf.Reset(AppendPage(), FPageSize, kLeafItemOffset);
}

void TTdbBPlusTree::EndBulk() {
  if (FLoad) FinishBulkLoad();
  TTdbTreeBase::EndBulk();
}

void TTdbBPlusTree::EndBulkNoThrow() noexcept {
  // A build that failed on the way leaves the tree as it was: empty.
  if (FLoad) {
    FLoad.reset();
    FPageCount = FirstTreePage();
    Touch();
  }
  TTdbTreeBase::EndBulkNoThrow();
}

void TTdbBPlusTree::WriteWholePage(std::int32_t pageNo, const std::uint8_t* bytes) {
  FSiteB->InitPage(pageNo);
  FSiteB->Modify();
  std::memcpy(FSiteB->GetMemory(), bytes, static_cast<std::size_t>(FPageSize));
}

bool TTdbBPlusTree::BulkAppend(const std::uint8_t* item, int size) {
  BulkLoad& b = *FLoad;
  TTdbSlottedPage leaf = b.Leaf.View();
  const int n = leaf.Count();
  if (n > 0 && FOrder->CompareItems(leaf.At(n - 1), leaf.Length(n - 1), item, size) >= 0)
    return false;
  if (!b.Leaf.Append(item, size)) {
    // The leaf is full: it is written, linked to the next one, which starts with
    // the item, and the item's separator goes to the level above.
    const std::int32_t next = AppendPage();
    const std::int32_t page = b.Leaf.Page;
    Store32(b.Leaf.Bytes.data() + 4, next);
    WriteWholePage(page, b.Leaf.Bytes.data());
    b.Leaf.Reset(next, FPageSize, kLeafItemOffset);
    Store32(b.Leaf.Bytes.data(), page);
    if (!b.Leaf.Append(item, size))
      RaiseDamaged(FName, "item of " + std::to_string(size) + " bytes does not fit a leaf");
    BulkAddSeparator(0, page, item, std::min(size, FOrder->SeparatorSize(item, size)), next);
  }
  ++b.Items;
  return true;
}

// Adds the separator with rightPage as its child to the page of the level; a new
// level starts with leftPage as its leftmost child.
void TTdbBPlusTree::BulkAddSeparator(std::size_t level, std::int32_t leftPage,
                                     const std::uint8_t* sep, int sepLen,
                                     std::int32_t rightPage) {
  BulkLoad& b = *FLoad;
  if (level == b.Inner.size()) {
    if (static_cast<int>(level) + 2 > kMaxTreeHeight)
      RaiseDamaged(FName, "tree taller than " + std::to_string(kMaxTreeHeight));
    b.Inner.emplace_back();
    b.Inner.back().Reset(AppendPage(), FPageSize, kInnerItemOffset);
    Store32(b.Inner.back().Bytes.data(), leftPage);
  }
  std::vector<std::uint8_t> entry(sep, sep + sepLen);
  entry.resize(static_cast<std::size_t>(sepLen) + 4);
  Store32(entry.data() + sepLen, rightPage);
  TTdbBulkPageBuffer& pb = b.Inner[level];
  if (pb.Append(entry.data(), sepLen + 4)) return;
  // Full: its last entry goes up, its child becomes the new page's leftmost one.
  TTdbSlottedPage view = pb.View();
  const int n = view.Count();
  if (n < 2) RaiseDamaged(FName, "inner page " + std::to_string(pb.Page) + " cannot be split");
  const std::uint8_t* last = view.At(n - 1);
  const int lastLen = view.Length(n - 1);
  std::vector<std::uint8_t> up(last, last + lastLen);
  std::memset(view.At(n - 1), 0, static_cast<std::size_t>(lastLen));
  view.SetEnd(n - 1, 0);
  view.SetCount(n - 1);
  const std::int32_t page = pb.Page;
  WriteWholePage(page, pb.Bytes.data());
  const std::int32_t fresh = AppendPage();
  pb.Reset(fresh, FPageSize, kInnerItemOffset);
  std::memcpy(pb.Bytes.data(), up.data() + lastLen - 4, 4);
  if (!pb.Append(entry.data(), sepLen + 4))
    RaiseDamaged(FName, "separator of " + std::to_string(sepLen) + " bytes does not fit a page");
  BulkAddSeparator(level + 1, page, up.data(), lastLen - 4, fresh);
}

void TTdbBPlusTree::FinishBulkLoad() {
  std::unique_ptr<BulkLoad> load = std::move(FLoad);
  if (load->Items == 0) {
    // Nothing came: the tree stays empty.
    FPageCount = FirstTreePage();
    return;
  }
  WriteWholePage(load->Leaf.Page, load->Leaf.Bytes.data());
  for (TTdbBulkPageBuffer& pb : load->Inner) WriteWholePage(pb.Page, pb.Bytes.data());
  FSiteB->UnloadPage();
  FRoot = load->Inner.empty() ? load->Leaf.Page : load->Inner.back().Page;
  FHeight = static_cast<int>(load->Inner.size()) + 1;
  FItemCount += load->Items;
  ReleaseCursors();
  WriteHeader();
  WriteItemCount();
}

}  // namespace tdb
