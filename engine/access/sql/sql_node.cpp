/*
 * Gives every syntax-tree node a pre-order walk (the node first, then its children through
 * VisitChildren) and an equality test by dynamic type plus text compared without case.
 */
#include "engine/access/sql/sql_node.h"

#include <typeinfo>

#include "engine/access/sql/sql_text.h"

namespace tdb {

void TTdbSqlNode::TraverseDepthFirst(const TTdbSqlNodeVisitor& visit) {
  visit(*this);
  VisitChildren(visit);
}

bool TTdbSqlNode::IsSyntacticallyEqual(const TTdbSqlNode& other) const {
  return typeid(*this) == typeid(other) && SameTextIgnoringCase(GetSqlText(), other.GetSqlText());
}

}  // namespace tdb
