#include "engine/access/catalog/adl_model.h"

#include <algorithm>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr std::size_t kSlots = 256;

std::u16string Trimmed(const std::u16string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.substr(b, e - b);
}

// "Table[columns]" -> table and columns.
bool SplitSide(const std::u16string& side, std::u16string& table, std::u16string& columns) {
  std::u16string s = Trimmed(side);
  std::size_t open = s.find(u'[');
  if (open == std::u16string::npos || s.empty() || s.back() != u']') return false;
  table = Trimmed(s.substr(0, open));
  if (!table.empty() && table.front() == u'$') table = table.substr(1);
  columns = s.substr(open + 1, s.size() - open - 2);
  return !table.empty();
}

}  // namespace

TTdbStaticLink ParseLink(const std::u16string& text) {
  // The "=" between the sides lies outside brackets.
  int depth = 0;
  std::size_t eq = std::u16string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'[') ++depth;
    else if (text[i] == u']') --depth;
    else if (text[i] == u'=' && depth == 0) {
      if (eq != std::u16string::npos) throw ETdbEngine(151);
      eq = i;
    }
  }
  TTdbStaticLink link;
  if (eq == std::u16string::npos || !SplitSide(text.substr(0, eq), link.LeftTable, link.LeftColumns) ||
      !SplitSide(text.substr(eq + 1), link.RightTable, link.RightColumns))
    throw ETdbEngine(151);
  return link;
}

std::u16string ComposeLink(const TTdbStaticLink& link) {
  return link.LeftTable + u"[" + link.LeftColumns + u"]=" + link.RightTable + u"[" +
         link.RightColumns + u"]";
}

TTdbAdlModel::TTdbAdlModel(RelationOf relationOf, SpecOf specOf, Comparable comparable)
    : FRelationOf(std::move(relationOf)),
      FSpecOf(std::move(specOf)),
      FComparable(std::move(comparable)),
      FParent(kSlots, 0),
      FType(kSlots, ltNone) {}

void TTdbAdlModel::AddLink(const std::u16string& text, bool temporary) {
  if (FLinks.size() >= kMaxStaticLinks) throw ETdbEngine(99);
  TTdbStaticLink link = ParseLink(text);
  link.Temporary = temporary;
  Resolved r{FRelationOf(link.LeftTable), FRelationOf(link.RightTable)};
  if (r.Left <= 0 || r.Right <= 0) throw ETdbEngine(65);
  const TTdbIndexSpec left = FSpecOf(r.Left, link.LeftColumns);
  const TTdbIndexSpec right = FSpecOf(r.Right, link.RightColumns);
  if (left.Parts.size() != right.Parts.size()) throw ETdbEngine(146, {Arg(WideToUtf8(text))});
  for (std::size_t i = 0; i < left.Parts.size(); ++i)
    if (!FComparable(r.Left, left.Parts[i], r.Right, right.Parts[i]))
      throw ETdbEngine(146, {Arg(WideToUtf8(text))});
  FLinks.push_back(std::move(link));
  FResolved.push_back(r);
}

void TTdbAdlModel::RemoveTemporaryLinks() {
  for (std::size_t i = FLinks.size(); i > 0; --i)
    if (FLinks[i - 1].Temporary) {
      FLinks.erase(FLinks.begin() + static_cast<std::ptrdiff_t>(i - 1));
      FResolved.erase(FResolved.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
}

void TTdbAdlModel::RemoveRelation(int rltnIdx) {
  for (std::size_t i = FLinks.size(); i > 0; --i)
    if (FResolved[i - 1].Left == rltnIdx || FResolved[i - 1].Right == rltnIdx) {
      FLinks.erase(FLinks.begin() + static_cast<std::ptrdiff_t>(i - 1));
      FResolved.erase(FResolved.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  if (FPrimaryRltnIdx == rltnIdx) FPrimaryRltnIdx = 0;
}

void TTdbAdlModel::Recalc() {
  std::fill(FParent.begin(), FParent.end(), 0);
  std::fill(FType.begin(), FType.end(), ltNone);
  // Breadth-first from the primary relation; without one, every link counts.
  std::vector<int> reached;
  if (FPrimaryRltnIdx > 0) reached.push_back(FPrimaryRltnIdx);
  for (std::size_t k = 0; k < reached.size(); ++k) {
    for (const Resolved& r : FResolved) {
      if (r.Left != reached[k] || r.Right == FPrimaryRltnIdx) continue;
      auto child = static_cast<std::size_t>(r.Right);
      if (FParent[child] != 0) continue;
      FParent[child] = r.Left;
      FType[child] = ltLink;
      reached.push_back(r.Right);
    }
  }
  if (FPrimaryRltnIdx == 0)
    for (const Resolved& r : FResolved)
      if (FParent[static_cast<std::size_t>(r.Right)] == 0) {
        FParent[static_cast<std::size_t>(r.Right)] = r.Left;
        FType[static_cast<std::size_t>(r.Right)] = ltLink;
      }
}

int TTdbAdlModel::ParentOf(int rltnIdx) const {
  return rltnIdx > 0 && static_cast<std::size_t>(rltnIdx) < kSlots ? FParent[static_cast<std::size_t>(rltnIdx)] : 0;
}

TTdbAdlLinkType TTdbAdlModel::LinkTypeOf(int rltnIdx) const {
  return rltnIdx > 0 && static_cast<std::size_t>(rltnIdx) < kSlots ? FType[static_cast<std::size_t>(rltnIdx)] : ltNone;
}

bool TTdbAdlModel::Uses(int rltnIdx) const {
  return std::any_of(FResolved.begin(), FResolved.end(),
                     [&](const Resolved& r) { return r.Left == rltnIdx || r.Right == rltnIdx; });
}

}  // namespace tdb
