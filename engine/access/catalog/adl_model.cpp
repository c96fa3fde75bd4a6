/*
 * Parses and composes static link texts, and keeps the catalog's link model: static links with
 * their resolved relation indexes, column links taken from table definitions, and a table of paths
 * with one slot per relation index. Callbacks given at construction resolve table names, column
 * lists and the compatibility of key parts. AddLink and AddColumnLinks fill the lists,
 * RemoveTemporaryLinks and RemoveRelation prune them, and Recalc rebuilds the paths that ParentOf,
 * LinkTypeOf and PathOf read. The paths are written only in Recalc, so they reflect the lists as
 * of the last Recalc call.
 */
#include "engine/access/catalog/adl_model.h"

#include <algorithm>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr std::size_t kSlots = 256;

// Only spaces are removed; a string of nothing but spaces comes back empty.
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
  // The columns are the text between the first '[' and the final ']', left untrimmed; for example
  // " $Orders[Id] " gives table "Orders" and columns "Id".
  columns = s.substr(open + 1, s.size() - open - 2);
  // An empty table name fails here, but an empty column list is accepted.
  return !table.empty();
}

}  // namespace

TTdbStaticLink ParseLink(const std::u16string& text) {
  // The "=" between the sides lies outside brackets.
  int depth = 0;
  std::size_t eq = std::u16string::npos;
  // Depth tracking ignores an '=' inside brackets; for "A[x]=B[y]" eq becomes 4, and a second '='
  // at depth 0 throws 151.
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

// Spaces and a leading '$' are not restored, and Temporary is not written, so parsing " $A[x] =
// B[y]" and composing gives "A[x]=B[y]".
std::u16string ComposeLink(const TTdbStaticLink& link) {
  return link.LeftTable + u"[" + link.LeftColumns + u"]=" + link.RightTable + u"[" +
         link.RightColumns + u"]";
}

TTdbAdlModel::TTdbAdlModel(RelationOf relationOf, SpecOf specOf, Comparable comparable)
    : FRelationOf(std::move(relationOf)),
      FSpecOf(std::move(specOf)),
      FComparable(std::move(comparable)),
      FPaths(kSlots) {}

void TTdbAdlModel::AddLink(const std::u16string& text, bool temporary) {
  if (FLinks.size() >= kMaxStaticLinks) throw ETdbEngine(99);
  // Every check runs before anything is stored, so a throw leaves the model unchanged.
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
  // FLinks and FResolved grow together; entry i of one belongs to entry i of the other, and each
  // removal erases both at the same index.
  FLinks.push_back(std::move(link));
  FResolved.push_back(r);
}

void TTdbAdlModel::AddColumnLinks(int rltnIdx, const TTdbTableDefs& defs, bool temporary, int selfAs) {
  for (std::size_t i = 0; i < defs.ColumnDefs.size(); ++i) {
    const auto* column = dynamic_cast<const TTdbAdlColumnDef*>(defs.ColumnDefs[i].get());
    if (column == nullptr || column->LinkedTable.empty()) continue;
    int target = FRelationOf(column->LinkedTable);
    if (target <= 0) continue;
    // A column naming its own relation is redirected to the alias when selfAs is given.
    if (target == rltnIdx && selfAs > 0) target = selfAs;
    const bool relationColumn = column->GetColumnType() == ctRelation;
    const auto same = [&](const TTdbColumnLink& l) {
      return l.Owner == rltnIdx && l.ColumnNo == static_cast<int>(i + 1) && l.Target == target;
    };
    // A column link with the same owner, column number and target is skipped, so repeated calls do
    // not duplicate it and the existing entry keeps its Temporary flag.
    if (std::any_of(FColumnLinks.begin(), FColumnLinks.end(), same)) continue;
    // This limit counts static and column links together.
    if (FLinks.size() + FColumnLinks.size() >= kMaxStaticLinks) throw ETdbEngine(99);
    FColumnLinks.push_back({rltnIdx, static_cast<int>(i + 1), target, relationColumn, temporary});
  }
}

void TTdbAdlModel::RemoveTemporaryLinks() {
  // The loop walks backwards so that erasing an entry does not shift entries not yet visited.
  for (std::size_t i = FLinks.size(); i > 0; --i)
    if (FLinks[i - 1].Temporary) {
      FLinks.erase(FLinks.begin() + static_cast<std::ptrdiff_t>(i - 1));
      FResolved.erase(FResolved.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  FColumnLinks.erase(std::remove_if(FColumnLinks.begin(), FColumnLinks.end(),
                                    [](const TTdbColumnLink& l) { return l.Temporary; }),
                     FColumnLinks.end());
}

void TTdbAdlModel::RemoveRelation(int rltnIdx) {
  for (std::size_t i = FLinks.size(); i > 0; --i)
    if (FResolved[i - 1].Left == rltnIdx || FResolved[i - 1].Right == rltnIdx) {
      FLinks.erase(FLinks.begin() + static_cast<std::ptrdiff_t>(i - 1));
      FResolved.erase(FResolved.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  FColumnLinks.erase(std::remove_if(FColumnLinks.begin(), FColumnLinks.end(),
                                    [&](const TTdbColumnLink& l) { return l.Owner == rltnIdx || l.Target == rltnIdx; }),
                     FColumnLinks.end());
  // Paths that name this relation as parent stay until the next Recalc.
  if (FPrimaryRltnIdx == rltnIdx) FPrimaryRltnIdx = 0;
}

void TTdbAdlModel::Recalc() {
  std::fill(FPaths.begin(), FPaths.end(), TTdbAdlPath{});
  auto reach = [&](int child, TTdbAdlPath path, std::vector<int>& reached) {
    auto& slot = FPaths[static_cast<std::size_t>(child)];
    // The first path to reach a slot wins; breadth-first order therefore gives each relation a
    // path with the fewest hops, and at equal depth static links win over column links.
    if (child == FPrimaryRltnIdx || slot.Parent != 0) return;
    slot = path;
    reached.push_back(child);
  };
  // Breadth-first from the primary relation: static links first, then columns.
  std::vector<int> reached;
  if (FPrimaryRltnIdx > 0) reached.push_back(FPrimaryRltnIdx);
  for (std::size_t k = 0; k < reached.size(); ++k) {
    const int from = reached[k];
    for (std::size_t i = 0; i < FResolved.size(); ++i)
      if (FResolved[i].Left == from) reach(FResolved[i].Right, {from, ltLink, static_cast<int>(i), -1}, reached);
    for (std::size_t i = 0; i < FColumnLinks.size(); ++i) {
      const TTdbColumnLink& l = FColumnLinks[i];
      const int at = static_cast<int>(i);
      // A relation column pairs both directions as ltJoin; for a link column, reaching the owner
      // from its target gives ltLink, and reaching the target from the owner gives ltBackLink.
      if (l.RelationColumn) {
        if (l.Owner == from) reach(l.Target, {from, ltJoin, -1, at}, reached);
        if (l.Target == from) reach(l.Owner, {from, ltJoin, -1, at}, reached);
      } else {
        if (l.Target == from) reach(l.Owner, {from, ltLink, -1, at}, reached);
        if (l.Owner == from) reach(l.Target, {from, ltBackLink, -1, at}, reached);
      }
    }
  }
  // With no primary relation, each static link's right relation takes its left relation as parent,
  // the earlier link winning, and column links are ignored.
  if (FPrimaryRltnIdx == 0)
    for (std::size_t i = 0; i < FResolved.size(); ++i) {
      auto& slot = FPaths[static_cast<std::size_t>(FResolved[i].Right)];
      if (slot.Parent == 0) slot = {FResolved[i].Left, ltLink, static_cast<int>(i), -1};
    }
}

int TTdbAdlModel::ParentOf(int rltnIdx) const { return PathOf(rltnIdx).Parent; }

TTdbAdlLinkType TTdbAdlModel::LinkTypeOf(int rltnIdx) const { return PathOf(rltnIdx).Type; }

TTdbAdlPath TTdbAdlModel::PathOf(int rltnIdx) const {
  // Indexes outside 1..255 yield an empty path with Parent 0 and type ltNone.
  return rltnIdx > 0 && static_cast<std::size_t>(rltnIdx) < kSlots ? FPaths[static_cast<std::size_t>(rltnIdx)]
                                                                     : TTdbAdlPath{};
}

bool TTdbAdlModel::Uses(int rltnIdx) const {
  // Temporary links count too, so a relation stays in use until RemoveTemporaryLinks runs.
  return std::any_of(FResolved.begin(), FResolved.end(),
                     [&](const Resolved& r) { return r.Left == rltnIdx || r.Right == rltnIdx; }) ||
         std::any_of(FColumnLinks.begin(), FColumnLinks.end(),
                     [&](const TTdbColumnLink& l) { return l.Owner == rltnIdx || l.Target == rltnIdx; });
}

}  // namespace tdb
