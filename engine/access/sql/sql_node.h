#pragma once
// Base of every syntax-tree node. A node owns its children and frees them with itself.
#include <functional>
#include <memory>
#include <string>

namespace tdb {

class TTdbSqlNode;
using TTdbSqlNodeVisitor = std::function<void(TTdbSqlNode&)>;

class TTdbSqlNode {
 public:
  virtual ~TTdbSqlNode() = default;

  // The node written back as dialect text.
  virtual std::u16string GetSqlText() const = 0;
  // Visits this node, then every node below it, depth first.
  void TraverseDepthFirst(const TTdbSqlNodeVisitor& visit);
  // Same kind of node and the same text, case ignored for names and literals.
  bool IsSyntacticallyEqual(const TTdbSqlNode& other) const;

 protected:
  virtual void VisitChildren(const TTdbSqlNodeVisitor& /*visit*/) {}
  template <typename N>
  static void Visit(const std::unique_ptr<N>& child, const TTdbSqlNodeVisitor& visit) {
    if (child) child->TraverseDepthFirst(visit);
  }
};

}  // namespace tdb
