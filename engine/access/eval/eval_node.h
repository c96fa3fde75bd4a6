#pragma once
// Internal: the bound nodes the evaluator runs per row.
//
// A value node owns a value buffer of its result type, made when it is bound; its
// Evaluate computes into that buffer (or returns a value it refers to) and the result
// stays valid until the node is evaluated again. A condition node gives a truth value.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/storage/types/data_value.h"

namespace tdb {

// What every node of one bound expression shares.
struct TEvalContext {
  const TTdbColumnSource* Columns = nullptr;
  TTdbParameterSource* Parameters = nullptr;
  TTdbSubQueryBinder* SubQueries = nullptr;
  std::mt19937 Random{0x5eed};  // RANDOM and NewGuid
};

enum class TEvalNodeKind : std::uint8_t { Other, Constant, Column, Parameter };

class TEvalNode {
 public:
  explicit TEvalNode(const TTdbDataType* type) : FType(type), FValue(type) {}
  virtual ~TEvalNode() = default;
  TEvalNode(const TEvalNode&) = delete;
  TEvalNode& operator=(const TEvalNode&) = delete;

  const TTdbDataType& Type() const { return *FType; }
  virtual TEvalNodeKind Kind() const { return TEvalNodeKind::Other; }
  virtual const TTdbDataValue& Evaluate() = 0;

 protected:
  const TTdbDataType* FType;
  TTdbDataValue FValue;
};

using TEvalNodePtr = std::unique_ptr<TEvalNode>;

class TCondNode {
 public:
  virtual ~TCondNode() = default;
  virtual TTdbTruth Test() = 0;
};

using TCondNodePtr = std::unique_ptr<TCondNode>;

// A value fixed at binding (literals, converted literals).
class TConstantNode final : public TEvalNode {
 public:
  explicit TConstantNode(const TTdbDataType* type) : TEvalNode(type) {}
  TTdbDataValue& Value() { return FValue; }
  TEvalNodeKind Kind() const override { return TEvalNodeKind::Constant; }
  const TTdbDataValue& Evaluate() override { return FValue; }
};

}  // namespace tdb
