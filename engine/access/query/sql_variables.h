#pragma once
// TTdbSqlVariableList: the parameters of a statement — name, engine type (none until
// declared or bound) and current value. It is the parameter source the statement's
// conditions and bound expressions read.
//
// Values arrive as text (SetText): length -1 is NULL; a parameter without a type
// reads the text as a number when it is one, else as a wide string; otherwise the
// text is converted to the parameter's type with the engine's own formats (dates
// day.month.year; engine error 137 for an invalid date) and any other failure is
// engine error 44 ""text"->Type".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/eval/eval_sources.h"
#include "engine/storage/types/data_value.h"

namespace tdb {

struct TTdbSqlVariable {
  std::u16string Name;
  const TTdbDataType* Type = nullptr;  // null: no type yet
  TTdbDataValue Value;                 // NULL until set
};

class TTdbSqlVariableList final : public TTdbParameterSource {
 public:
  // Declares a parameter; engine error 71 when one of that name exists.
  TTdbSqlVariable& Add(const std::u16string& name, const TTdbDataType* type);
  TTdbSqlVariable* Find(std::u16string_view name);
  const std::vector<TTdbSqlVariable>& Items() const { return FItems; }
  std::vector<TTdbSqlVariable>& Items() { return FItems; }
  // Sets a value from text (rules above).
  void SetText(const std::u16string& name, const std::u16string& text, int length);
  void SetBytes(const std::u16string& name, const std::string& bytes);
  void ClearValues();
  // Copies the values of another list into the parameters of the same name here.
  void CopyValuesFrom(const TTdbSqlVariableList& other);

  int FindParameter(std::u16string_view name, const TTdbDataType* typeHint) override;
  const TTdbDataType* ParameterType(int slot) const override;
  const TTdbDataValue& ParameterValue(int slot) const override;

 private:
  TTdbSqlVariable& Require(const std::u16string& name);
  std::vector<TTdbSqlVariable> FItems;
};

// The engine type a declared parameter gets for a type code and size: strings of the
// given length (at most 32764 8-bit or 16382 wide characters, 255 when 0 or less;
// longer ones become memos).
const TTdbDataType* ParameterTypeFor(int typeCode, int size);

}  // namespace tdb
