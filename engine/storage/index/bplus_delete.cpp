// TTdbBPlusTree: deleting with merges of short pages.
#include <cstring>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

int TTdbBPlusTree::Delete(const std::uint8_t* item, int size) {
  if (FLoad) FinishBulkLoad();
  if (FHeight == 0 || size < 4) return 1;
  Touch();
  std::vector<PathStep>& path = FPath;
  path.clear();
  const std::int32_t leaf = DescendToLeaf(item, size, &path);
  TTdbSlottedPage view = LoadSlotted(*FSiteA, leaf, true);
  bool equal = false;
  const int lb = LowerBound(view, 0, item, size, equal);
  if (!equal) return 1;
  FSiteA->Modify();
  view.RemoveAt(lb);
  Rebalance(path, leaf);
  --FItemCount;
  WriteHeader();
  WriteItemCount();
  return 0;
}

// A page is short when its entries and slots fill less than half of its room.
bool TTdbBPlusTree::Short(const TTdbSlottedPage& page) const {
  return 2 * (page.Used() + 2 * page.Count()) < page.Capacity();
}

// From the leaf upwards: a short page merges with its right neighbour (or its left
// one, when it is the last child) under the same parent when both fit into one page;
// the separator leaves the parent, which may then be short in its turn. A root left
// without keys gives way to its only child; an empty root leaf leaves an empty tree.
void TTdbBPlusTree::Rebalance(std::vector<PathStep>& path, std::int32_t leafPage) {
  std::int32_t page = leafPage;
  bool leafLevel = true;
  for (int k = static_cast<int>(path.size()) - 1; k >= 0; --k) {
    if (!Short(LoadSlotted(*FSiteA, page, leafLevel))) break;
    const std::int32_t parentPage = path[static_cast<std::size_t>(k)].Page;
    const int ci = path[static_cast<std::size_t>(k)].Pos;
    TTdbSlottedPage parent = LoadSlotted(*FSiteC, parentPage, false);
    const int pn = parent.Count();
    if (pn == 0) break;  // an only child has no neighbour to merge with
    if (ci > pn) RaiseDamaged(FName, "position in page " + std::to_string(parentPage));
    const int sepIdx = ci < pn ? ci : ci - 1;
    const std::int32_t leftPage = ci < pn ? page : InnerChild(parent, ci - 1);
    const std::int32_t rightPage = ci < pn ? InnerChild(parent, ci + 1) : page;
    if (leftPage == rightPage || leftPage == parentPage || rightPage == parentPage)
      RaiseDamaged(FName, "pages linked twice below page " + std::to_string(parentPage));
    TTdbSlottedPage left = LoadSlotted(*FSiteA, leftPage, leafLevel);
    TTdbSlottedPage right = LoadSlotted(*FSiteB, rightPage, leafLevel);
    TTdbEntryList merged;
    merged.AddAll(left);
    if (!leafLevel) {
      // The separator comes down with the right page's leftmost child.
      std::vector<std::uint8_t> e(parent.At(sepIdx), parent.At(sepIdx) + parent.Length(sepIdx));
      std::memcpy(e.data() + e.size() - 4, right.Memory(), 4);
      merged.Add(e.data(), static_cast<int>(e.size()));
    }
    merged.AddAll(right);
    if (merged.PageBytes() > left.Capacity()) break;
    const std::int32_t rightNext =
        static_cast<std::int32_t>(le::LoadSigned(right.Memory() + 4, 4));
    FSiteA->Modify();
    left.SetAll(merged.Bytes.data(), merged.Ends);
    if (leafLevel) {
      FSiteA->WriteInt32(4, rightNext);
      if (rightNext != 0) {
        FSiteB->LoadPage(CheckedPage(rightNext));
        FSiteB->WriteInt32(0, leftPage);
      }
    }
    FSiteC->Modify();
    parent.RemoveAt(sepIdx);
    FreePage(rightPage);
    page = parentPage;
    leafLevel = false;
  }
  while (FHeight > 1) {
    TTdbSlottedPage root = LoadSlotted(*FSiteA, FRoot, false);
    if (root.Count() > 0) return;
    const std::int32_t child = InnerChild(root, 0);
    if (child == FRoot) RaiseDamaged(FName, "root is its own child");
    FreePage(FRoot);
    FRoot = child;
    --FHeight;
  }
  if (FHeight == 1 && LoadSlotted(*FSiteA, FRoot, true).Count() == 0) {
    FreePage(FRoot);
    FRoot = 0;
    FHeight = 0;
  }
}

}  // namespace tdb
