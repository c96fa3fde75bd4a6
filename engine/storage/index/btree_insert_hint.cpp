// TTdbBTree: the insert hint, the place the last insert or key search ended, so that
// the next insert there needs no search from the root (see btree.h).
#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

// Sets lower and upper to the nearest keys on either side of where the path ends, walking from the
// leaf up and taking, per side, the first level whose position has a key there. Example: a root
// step at Pos 1 of 3 keys and a leaf step at Pos 0 give lower = root key 0 and upper = leaf key 0.
// A side stays null when every level sits at that edge of its node, meaning no key bounds the gap
// on that side.
void TTdbBTree::GapOf(const std::vector<PathStep>& path, const std::uint8_t*& lower,
                      const std::uint8_t*& upper) {
  lower = upper = nullptr;
  bool lowerFound = false, upperFound = false;
  for (int depth = static_cast<int>(path.size()) - 1; depth >= 0 && !(lowerFound && upperFound); --depth) {
    const PathStep& step = path[static_cast<std::size_t>(depth)];
    const std::uint8_t* node = PathNode(depth, step.Page);
    if (!lowerFound && step.Pos > 0) {
      lower = Key(node, step.Pos - 1);
      lowerFound = true;
    }
    if (!upperFound && step.Pos < Count(node)) {
      upper = Key(node, step.Pos);
      upperFound = true;
    }
  }
}

// The hint is used only if no change has happened since it was kept (stamp equal), the tree is not
// empty and the kept path is as deep as the tree. An empty bound is open on that side. An item
// equal to a bound is Present, one beyond a bound is Outside, and one strictly between them is
// Inside, with upper pointing into FHintUpper.
TTdbBTree::HintFit TTdbBTree::FitHint(const std::uint8_t* item, const std::uint8_t*& upper) const {
  upper = nullptr;
  if (FHintStamp != ChangeStamp() || FHeight == 0 || static_cast<int>(FHint.size()) != FHeight)
    return HintFit::Outside;
  if (!FHintLower.empty()) {
    const int r = FOrder->CompareItems(FHintLower.data(), FKeySize, item, FKeySize);
    if (r >= 0) return r == 0 ? HintFit::Present : HintFit::Outside;
  }
  if (!FHintUpper.empty()) {
    const int r = FOrder->CompareItems(item, FKeySize, FHintUpper.data(), FKeySize);
    if (r >= 0) return r == 0 ? HintFit::Present : HintFit::Outside;
    upper = FHintUpper.data();
  }
  return HintFit::Inside;
}

void TTdbBTree::KeepHint(const std::vector<PathStep>& path, const std::uint8_t* lower,
                         const std::uint8_t* upper) {
  FHint = path;
  // Copies a bound key into the hint's own buffer, or clears it for an open side; copying is
  // skipped when the source already is that buffer.
  const auto keep = [this](TTdbItemBytes& to, const std::uint8_t* from) {
    if (from == nullptr) to.clear();
    else if (from != to.data()) to.assign(from, from + FKeySize);
  };
  keep(FHintLower, lower);
  keep(FHintUpper, upper);
  // The stamp is taken last, so the kept hint matches the tree as it now stands.
  FHintStamp = ChangeStamp();
}

// Returns what Find does when the tree is empty, the item is not of key size or the item is
// already there. Otherwise it returns 0 with the item replaced by the next key above it, or 1 when
// no key lies above. A miss of the hint searches once and keeps the gap found, so a following
// insert there needs no search.
int TTdbBTree::FindForInsert(TTdbItemBytes& item) {
  if (FHeight == 0 || static_cast<int>(item.size()) != FKeySize) return Find(item);
  const std::uint8_t* upper = nullptr;
  const HintFit fit = FitHint(item.data(), upper);
  if (fit == HintFit::Present) return Find(item);
  if (fit == HintFit::Outside) {
    // Damage found during the search becomes an exception whose message starts with
    // kSearchStartNode; a failed path search falls back to Find.
    if (!WithDamageStage(kSearchStartNode, [&] { return FindInsertPath(item.data()); })) return Find(item);
    const std::uint8_t* lower = nullptr;
    WithDamageStage(kSearchStartNode, [&] { GapOf(FPath, lower, upper); });
    KeepHint(FPath, lower, upper);
    // Upper now points at the kept copy rather than into the tree node.
    upper = FHintUpper.empty() ? nullptr : FHintUpper.data();
  }
  if (upper == nullptr) return 1;
  item.assign(upper, upper + FKeySize);
  return 0;
}

}  // namespace tdb
