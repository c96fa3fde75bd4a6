#pragma once
// TTdbAdlModel: the links between the relations of a catalog that master/detail and
// link columns use.
//
// A static link is the text "%s[%s]=%s[%s]": left table and its key parts, right
// table and its key parts (index specifications; names may carry a leading "$"). The
// left side is the parent (master), the right side the child. Recalc computes, for
// every relation, its parent relation and the link type. Links made for one evaluation
// are temporary and removed afterwards.
//
// Column links come from the link and relation columns of the relations: a link column
// C of relation R names a table T and holds a T record's record id, so R[C] = T[id];
// a relation column pairs R and T records through a relation table of its own. From
// the primary relation, a relation reached through such a column gets the link type:
//   ltLink      its own link column refers to the parent (R[C] = parent's record id);
//   ltBackLink  the parent's link column refers to it (R's record id = parent[C]);
//   ltJoin      a relation column of either side pairs them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/access/schema/index_specification.h"
#include "engine/storage/datafile/table_defs.h"

namespace tdb {

enum TTdbAdlLinkType { ltNone, ltJoin, ltLink, ltBackLink };

struct TTdbStaticLink {
  std::u16string LeftTable;
  std::u16string LeftColumns;
  std::u16string RightTable;
  std::u16string RightColumns;
  bool Temporary = false;
};

// A link or relation column of Owner (1-based ColumnNo) naming the relation Target.
struct TTdbColumnLink {
  int Owner = 0;
  int ColumnNo = 0;
  int Target = 0;
  bool RelationColumn = false;
  bool Temporary = false;
};

// How Recalc reached a relation from its parent: through static link StaticLink or
// column link ColumnLink (indexes into Links() / ColumnLinks(); -1 for the other).
struct TTdbAdlPath {
  int Parent = 0;
  TTdbAdlLinkType Type = ltNone;
  int StaticLink = -1;
  int ColumnLink = -1;
};

// Splits a link text; engine error 151 when it is not of the form above.
TTdbStaticLink ParseLink(const std::u16string& text);
std::u16string ComposeLink(const TTdbStaticLink& link);

class TTdbAdlModel {
 public:
  static constexpr std::size_t kMaxStaticLinks = 254;

  // Resolves a table name to its relation index (0 when not open) and a column list
  // to its specification (raising 98 for unknown columns).
  using RelationOf = std::function<int(const std::u16string& table)>;
  using SpecOf = std::function<TTdbIndexSpec(int rltnIdx, const std::u16string& columns)>;
  // Whether the key part `part` of the left and right relations can be compared.
  using Comparable = std::function<bool(int leftIdx, const TTdbIndexPart& left, int rightIdx,
                                        const TTdbIndexPart& right)>;
  TTdbAdlModel(RelationOf relationOf, SpecOf specOf, Comparable comparable);

  // Adds a link: engine error 65 when a table is not open, 146 when the sides differ
  // in their part counts or a pair does not compare, 99 beyond 254 links.
  void AddLink(const std::u16string& text, bool temporary);
  // Adds the link and relation columns of a relation whose linked tables are open
  // (others are skipped). A column naming the relation itself is taken to name
  // selfAs instead when that is given (the alias of a table linked to itself).
  void AddColumnLinks(int rltnIdx, const TTdbTableDefs& defs, bool temporary, int selfAs = 0);
  const std::vector<TTdbColumnLink>& ColumnLinks() const { return FColumnLinks; }
  // Removes the temporary static and column links.
  void RemoveTemporaryLinks();
  // Drops every link of a relation (when it closes).
  void RemoveRelation(int rltnIdx);
  const std::vector<TTdbStaticLink>& Links() const { return FLinks; }

  void SetPrimaryRltnIdx(int rltnIdx) { FPrimaryRltnIdx = rltnIdx; }
  int PrimaryRltnIdx() const { return FPrimaryRltnIdx; }
  // Recomputes every relation's parent from the links, starting at the primary
  // relation: a link's right relation gets its left relation as parent (ltLink).
  void Recalc();
  int ParentOf(int rltnIdx) const;
  TTdbAdlLinkType LinkTypeOf(int rltnIdx) const;
  TTdbAdlPath PathOf(int rltnIdx) const;
  // Whether a relation takes part in any link (then it must stay open).
  bool Uses(int rltnIdx) const;

 private:
  struct Resolved {
    int Left = 0, Right = 0;
  };
  RelationOf FRelationOf;
  SpecOf FSpecOf;
  Comparable FComparable;
  std::vector<TTdbStaticLink> FLinks;
  std::vector<Resolved> FResolved;
  int FPrimaryRltnIdx = 0;
  std::vector<TTdbColumnLink> FColumnLinks;
  std::vector<TTdbAdlPath> FPaths;  // per relation slot
};

}  // namespace tdb
