#pragma once
// TTdbAdlModel: the links between the relations of a catalog that master/detail and
// link columns use.
//
// A static link is the text "%s[%s]=%s[%s]": left table and its key parts, right
// table and its key parts (index specifications; names may carry a leading "$"). The
// left side is the parent (master), the right side the child. Recalc computes, for
// every relation, its parent relation and the link type. Links made for one evaluation
// are temporary and removed afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/access/schema/index_specification.h"

namespace tdb {

enum TTdbAdlLinkType { ltNone, ltJoin, ltLink, ltBackLink };

struct TTdbStaticLink {
  std::u16string LeftTable;
  std::u16string LeftColumns;
  std::u16string RightTable;
  std::u16string RightColumns;
  bool Temporary = false;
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
  std::vector<int> FParent;
  std::vector<TTdbAdlLinkType> FType;
};

}  // namespace tdb
