/*
 * Keeps the named parameters of an SQL statement and finds their names in its text. ParamNamesOf
 * scans the text once, skipping quoted runs, comments and double colons, and returns each distinct
 * name that follows a colon, in order of first appearance. ParseSql rebuilds the TParams list from
 * those names and carries over any old TParam whose name matches under SameFieldName, so its
 * value, type and bound state survive a new statement. Every lookup compares names with
 * SameFieldName.
 */
#include "engine/access/dataset/params.h"

#include <algorithm>
#include <cctype>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/storage/errors/format.h"

namespace tdb {

// An unassigned value leaves the parameter untouched and not bound. DataType is inferred only
// while it is still ftUnknown, from an integer, double or string. Any other alternative, such as
// null, binds the value but leaves the type unknown.
void TParam::SetValue(const TFieldValue& value) {
  if (std::holds_alternative<TUnassigned>(value)) return;
  FValue = value;
  FBound = true;
  if (DataType != ftUnknown) return;
  if (std::holds_alternative<std::int64_t>(value)) DataType = ftInteger;
  else if (std::holds_alternative<double>(value)) DataType = ftFloat;
  else if (std::holds_alternative<std::string>(value)) DataType = ftString;
}

// The type is set before SetValue, so the inference there is skipped. A type already set, e.g.
// ftString, stays even when an integer is stored.
void TParam::SetAsInteger(std::int32_t value) {
  if (DataType == ftUnknown) DataType = ftInteger;
  SetValue(static_cast<std::int64_t>(value));
}
void TParam::SetAsFloat(double value) {
  if (DataType == ftUnknown) DataType = ftFloat;
  SetValue(value);
}
void TParam::SetAsString(const std::string& value) {
  if (DataType == ftUnknown) DataType = ftString;
  SetValue(value);
}
// A cleared parameter is null but counts as bound, unlike a fresh one, which is null and unbound.
void TParam::Clear() {
  FValue = Null;
  FBound = true;
}
bool TParam::IsNull() const { return std::holds_alternative<TNull>(FValue); }

// Linear scan; the first match wins.
TParam* TParams::FindParam(const std::string& name) {
  for (TParam& p : FItems)
    if (SameFieldName(p.Name, name)) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(FormatMessage(framework_message::kParamNotFound, {Arg(name)}));
  return *p;
}

// No duplicate check is made. The returned reference lasts only until the next Add or ParseSql,
// since the vector may reallocate.
TParam& TParams::Add(const std::string& name) {
  FItems.emplace_back(name);
  return FItems.back();
}

std::vector<std::string> ParamNamesOf(const std::string& sql) {
  std::vector<std::string> names;
  // Bytes at or above 0x80 count as name characters, so names holding non-ASCII letters stay
  // whole.
  auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  std::size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    // A quote that is never closed swallows the rest of the text, so no parameter is found after
    // it.
    if (c == '\'' || c == '"') {  // quoted text or name
      std::size_t end = sql.find(c, i + 1);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {  // line comment
      std::size_t end = sql.find('\n', i);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {  // block comment
      std::size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      i += 2;
    } else if (c == ':' && i + 1 < n && isNameChar(sql[i + 1])) {
      std::size_t start = ++i;
      while (i < n && isNameChar(sql[i])) ++i;
      std::string name = sql.substr(start, i - start);
      if (std::none_of(names.begin(), names.end(),
                       [&](const std::string& x) { return SameFieldName(x, name); }))
        names.push_back(name);
    } else {
      ++i;
    }
  }
  return names;
}

// The old list is moved aside and the new one is built in statement order. A matching old
// parameter is copied with its value and type and takes the spelling of the name from the text;
// parameters whose names no longer appear are dropped.
void TParams::ParseSql(const std::string& sql) {
  std::vector<TParam> old = std::move(FItems);
  FItems.clear();
  for (const std::string& name : ParamNamesOf(sql)) {
    auto same = std::find_if(old.begin(), old.end(),
                             [&](const TParam& p) { return SameFieldName(p.Name, name); });
    if (same != old.end()) {
      FItems.push_back(*same);
      FItems.back().Name = name;
    } else {
      FItems.emplace_back(name);
    }
  }
}

}  // namespace tdb
