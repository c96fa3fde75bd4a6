/*
 * Keeps a query's named variables and parameters, each with an optional declared type and a
 * current value, matched by SameEngineName. Values arrive as text through SetText or as bytes
 * through SetBytes; an untyped variable takes its type from its text: whole number, float or wide
 * string. FindParameter gives each parameter a slot equal to its list position and retypes it to
 * the column type it meets, converting any value it holds; ParameterType and ParameterValue read
 * by slot.
 */
#include "engine/access/query/sql_variables.h"

#include <cwctype>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/schema/index_names.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// A decimal number as the dialect writes it: sign, digits, optional "." and digits.
bool IsNumberText(const std::u16string& text, bool& whole) {
  // Accepts an optional sign, then digits with at most one "."; `whole` ends false once a dot is
  // seen. Example: "-12.5" has 3 digits, so it is a number with whole false; "." or "+" alone has
  // no digits and fails.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  std::size_t digits = 0;
  whole = true;
  for (; i < text.size(); ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      ++digits;
    } else if (text[i] == u'.' && whole) {
      whole = false;
    } else {
      return false;
    }
  }
  // More than 18 digits fails, so the text stays a string; any 18-digit whole number fits the
  // 64-bit stoll range.
  return digits > 0 && digits <= 18;
}

}  // namespace

const TTdbDataType* ParameterTypeFor(int typeCode, int size) {
  if (typeCode == ctString || typeCode == ctChar || typeCode == ctWideString) {
    const bool wide = typeCode == ctWideString;
    const int max = wide ? kMaxWideStringLength : kMaxAnsiStringLength;
    // A string longer than its kind's maximum becomes the matching memo type; size 0 or less gives
    // length 255.
    if (size > max) return GetStringType(wide ? ctWideMemo : ctMemo, true, 6, "", 1);
    return GetStringType(typeCode, true, 6, "", size <= 0 ? 255 : size);
  }
  if (typeCode == ctMemo || typeCode == ctWideMemo) return GetStringType(typeCode, true, 6, "", 1);
  return GetDataType(typeCode, true, 6);
}

TTdbSqlVariable& TTdbSqlVariableList::Add(const std::u16string& name, const TTdbDataType* type) {
  // A name already present (by engine comparison) is engine error 71.
  if (Find(name) != nullptr) throw ETdbEngine(71, {Arg(WideToUtf8(name))});
  TTdbSqlVariable& v = FItems.emplace_back();
  v.Name = name;
  v.Type = type;
  // An untyped variable holds a value of the null type until it is set.
  v.Value = TTdbDataValue(type != nullptr ? type : GetNullType());
  return v;
}

TTdbSqlVariable* TTdbSqlVariableList::Find(std::u16string_view name) {
  for (TTdbSqlVariable& v : FItems)
    if (SameEngineName(v.Name, std::u16string(name))) return &v;
  return nullptr;
}

TTdbSqlVariable& TTdbSqlVariableList::Require(const std::u16string& name) {
  TTdbSqlVariable* v = Find(name);
  if (v == nullptr) throw ETdbEngine(50, {Arg(WideToUtf8(name))});
  return *v;
}

void TTdbSqlVariableList::SetText(const std::u16string& name, const std::u16string& text, int length) {
  TTdbSqlVariable& v = Require(name);
  // Length -1 means NULL; an untyped variable first gets a null-type value.
  if (length == -1) {
    if (v.Type == nullptr) v.Value = TTdbDataValue(GetNullType());
    v.Value.SetNull();
    return;
  }
  if (v.Type == nullptr) {
    bool whole = true;
    if (IsNumberText(text, whole)) {
      // Untyped text picks the type: "42" becomes BigInt 42, "4.2" a Float, "abc" a wide string of
      // its length, capped at the maximum and at least 1.
      v.Value = TTdbDataValue(GetDataType(whole ? ctBigInt : ctFloat, true, 6));
      if (whole)
        v.Value.SetInteger(std::stoll(WideToUtf8(text)));
      else
        v.Value.SetDouble(std::stod(WideToUtf8(text)));
    } else {
      v.Value = TTdbDataValue(GetStringType(ctWideString, true, 6, "",
                                            std::max<int>(1, std::min<int>(static_cast<int>(text.size()),
                                                                           kMaxWideStringLength))));
      v.Value.SetWideString(text);
    }
    return;
  }
  const TTdbDataType& t = *v.Type;
  // Binary types take the text as bytes through WideToAnsi.
  if (t.GetSuperType() == TTdbSuperType::Binary) return SetBytes(name, WideToAnsi(text));
  TTdbDataValue converted(v.Type);
  try {
    ConvertText(text, converted);
  } catch (const ETdbEngine& e) {
    // Errors 137, 140 and 158 pass through unchanged; any other conversion error becomes error 44
    // naming the text and the target type. The old value stays, since it is replaced only after
    // success.
    if (e.ErrorCode() == 137 || e.ErrorCode() == 140 || e.ErrorCode() == 158) throw;
    throw ETdbEngine(44, {Arg("\"" + WideToUtf8(text) + "\"->" + t.GetSqlName())});
  }
  v.Value = converted;
}

void TTdbSqlVariableList::SetBytes(const std::u16string& name, const std::string& bytes) {
  TTdbSqlVariable& v = Require(name);
  const TTdbDataType* type = v.Type != nullptr ? v.Type : GetDataType(ctBlob, true, 6);
  v.Value = TTdbDataValue(type);
  // Empty bytes store NULL.
  if (bytes.empty()) return v.Value.SetNull();
  v.Value.SetBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void TTdbSqlVariableList::ClearValues() {
  // Names and types stay; each value becomes empty of its type, or of the null type when untyped.
  for (TTdbSqlVariable& v : FItems) v.Value = TTdbDataValue(v.Type != nullptr ? v.Type : GetNullType());
}

void TTdbSqlVariableList::CopyValuesFrom(const TTdbSqlVariableList& other) {
  // Values are copied by name; names absent here are ignored and types are not copied.
  for (const TTdbSqlVariable& o : other.FItems)
    if (TTdbSqlVariable* v = Find(o.Name)) v->Value = o.Value;
}

int TTdbSqlVariableList::FindParameter(std::u16string_view name, const TTdbDataType* typeHint) {
  TTdbSqlVariable* v = Find(name);
  if (v == nullptr) {
    // A new parameter is appended, so its slot is the last index.
    Add(std::u16string(name), typeHint != nullptr ? ExpressionType(typeHint) : nullptr);
    return static_cast<int>(FItems.size()) - 1;
  }
  // A parameter compared with a column takes the column's type; a value it has keeps
  // its meaning through the conversion.
  if (typeHint != nullptr && (v->Type == nullptr || v->Type->GetColumnType() != typeHint->GetColumnType())) {
    v->Type = ExpressionType(typeHint);
    if (!v->Value.IsNull()) {
      TTdbDataValue converted(v->Type);
      ConvertValue(v->Value, converted);
      v->Value = converted;
    } else {
      v->Value = TTdbDataValue(v->Type);
    }
  }
  // The slot is an index into FItems, so it stays valid when a later Add reallocates the vector.
  return static_cast<int>(v - FItems.data());
}

const TTdbDataType* TTdbSqlVariableList::ParameterType(int slot) const {
  // A slot out of range throws std::out_of_range from at().
  const TTdbSqlVariable& v = FItems.at(static_cast<std::size_t>(slot));
  return v.Type != nullptr ? v.Type : GetNullType();
}

const TTdbDataValue& TTdbSqlVariableList::ParameterValue(int slot) const {
  return FItems.at(static_cast<std::size_t>(slot)).Value;
}

}  // namespace tdb
