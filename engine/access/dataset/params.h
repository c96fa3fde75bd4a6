#pragma once
// Parameters of an SQL statement: named values with a type, found in the statement text
// as a colon followed by the name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/dataset/dataset_types.h"

namespace tdb {

class TParam {
 public:
  explicit TParam(std::string name) : Name(std::move(name)) {}
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;  // for strings: declared size; 0 uses the value's length

  const TFieldValue& Value() const { return FValue; }
  // Setting a value also sets DataType when it is still unknown, and marks the
  // parameter bound.
  void SetValue(const TFieldValue& value);
  void SetAsInteger(std::int32_t value);
  void SetAsFloat(double value);
  void SetAsString(const std::string& value);
  void Clear();
  bool IsNull() const;
  bool Bound() const { return FBound; }

 private:
  TFieldValue FValue = Null;
  bool FBound = false;
};

class TParams {
 public:
  std::size_t Count() const { return FItems.size(); }
  TParam& operator[](std::size_t i) { return FItems[i]; }
  const TParam& operator[](std::size_t i) const { return FItems[i]; }
  TParam* FindParam(const std::string& name);
  TParam& ParamByName(const std::string& name);  // raises when there is none
  TParam& Add(const std::string& name);
  void Clear() { FItems.clear(); }

  // Rebuilds the list from a statement text: one parameter per distinct name after a
  // colon (outside quotes and comments; "::" is no parameter); values of parameters with
  // the same names survive.
  void ParseSql(const std::string& sql);

 private:
  std::vector<TParam> FItems;
};

// The names of the parameters in a statement text, in order of first appearance.
std::vector<std::string> ParamNamesOf(const std::string& sql);

}  // namespace tdb
