// TTdbBTree: the places an insert remembers, so that the next insert or key search
// near them needs no search from the root (see the insert hint and the recent leaves
// in btree.h).
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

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
  const auto keep = [this](TTdbItemBytes& to, const std::uint8_t* from) {
    if (from == nullptr) to.clear();
    else if (from != to.data()) to.assign(from, from + FKeySize);
  };
  keep(FHintLower, lower);
  keep(FHintUpper, upper);
  FHintStamp = ChangeStamp();
}

int TTdbBTree::FindForInsert(TTdbItemBytes& item) {
  if (FHeight == 0 || static_cast<int>(item.size()) != FKeySize) return Find(item);
  const std::uint8_t* upper = nullptr;
  const HintFit fit = FitHint(item.data(), upper);
  if (fit == HintFit::Present) return Find(item);
  if (fit == HintFit::Outside) {
    if (!WithDamageStage(kSearchStartNode, [&] { return FindInsertPath(item.data()); })) return Find(item);
    const std::uint8_t* lower = nullptr;
    WithDamageStage(kSearchStartNode, [&] { GapOf(FPath, lower, upper); });
    KeepHint(FPath, lower, upper);
    upper = FHintUpper.empty() ? nullptr : FHintUpper.data();
  }
  if (upper == nullptr) return 1;
  item.assign(upper, upper + FKeySize);
  return 0;
}

bool TTdbBTree::FindInRecentLeaf(const std::uint8_t* item, bool& present) {
  present = false;
  for (std::size_t i = 0; i < FRecentLeaves.size(); ++i) {
    RecentLeaf& leaf = FRecentLeaves[i];
    if (static_cast<int>(leaf.Path.size()) != FHeight) return false;
    // Strictly inside the leaf's bounds: an item equal to a bound is in an inner node,
    // which the search from the root finds.
    if (!leaf.Low.empty() && FOrder->CompareItems(leaf.Low.data(), FKeySize, item, FKeySize) >= 0) continue;
    if (!leaf.High.empty() && FOrder->CompareItems(item, FKeySize, leaf.High.data(), FKeySize) >= 0) continue;
    const int depth = FHeight - 1;
    const std::uint8_t* node = PathNode(depth, leaf.Path.back().Page);
    bool equal = false;
    const int pos = LowerBound(node, Count(node), item, equal);
    std::rotate(FRecentLeaves.begin(), FRecentLeaves.begin() + static_cast<std::ptrdiff_t>(i),
                FRecentLeaves.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    FPath = FRecentLeaves.front().Path;
    FPath.back().Pos = pos;
    present = equal;
    return true;
  }
  return false;
}

void TTdbBTree::RememberLeaf(const std::vector<PathStep>& path) {
  const std::int32_t page = path.back().Page;
  auto same = std::find_if(FRecentLeaves.begin(), FRecentLeaves.end(),
                           [&](const RecentLeaf& l) { return l.Path.back().Page == page; });
  if (same == FRecentLeaves.end()) {
    if (FRecentLeaves.size() < kRecentLeaves) FRecentLeaves.emplace_back();
    same = FRecentLeaves.end() - 1;  // a new entry, or the least recent one again
  }
  std::rotate(FRecentLeaves.begin(), same, same + 1);
  RecentLeaf& leaf = FRecentLeaves.front();
  leaf.Path = path;
  // The leaf's bounds: the nearest separators left and right of the path above it.
  leaf.Low.clear();
  leaf.High.clear();
  for (int depth = static_cast<int>(path.size()) - 2; depth >= 0; --depth) {
    const PathStep& step = path[static_cast<std::size_t>(depth)];
    const std::uint8_t* node = PathNode(depth, step.Page);
    if (leaf.Low.empty() && step.Pos > 0) leaf.Low.assign(Key(node, step.Pos - 1), Key(node, step.Pos - 1) + FKeySize);
    if (leaf.High.empty() && step.Pos < Count(node))
      leaf.High.assign(Key(node, step.Pos), Key(node, step.Pos) + FKeySize);
  }
}

}  // namespace tdb
