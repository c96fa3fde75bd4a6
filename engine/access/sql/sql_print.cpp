/*
 * Writes names and string literals back as dialect text that the parser reads as the same name or
 * string. A name stays bare only when IsPlainIdentifier accepts it. Every other name, and every
 * string, goes through Quote, which doubles the quote character inside.
 */
#include "engine/access/sql/sql_print.h"

#include "engine/access/sql/sql_char_classes.h"
#include "engine/access/sql/sql_functions.h"
#include "engine/access/sql/sql_keywords.h"
#include "engine/access/sql/sql_text.h"

namespace tdb {
namespace {

bool IsPlainIdentifier(const std::u16string& name) {
  if (name.empty() || !IsSqlNameStart(name[0])) return false;
  for (char16_t c : name)
    if (!IsSqlNameChar(c)) return false;
  if (name.find(u"--") != std::u16string::npos) return false;  // would start a comment
  const std::u16string upper = SqlUpperCase(name);
  // A keyword, a function name or a typed-literal word would be read as that word, so such a name
  // is quoted.
  if (FindSqlKeyword(upper)) return false;
  if (FindFunction(upper) || FindDataFunction(upper)) return false;
  return upper != u"DATE" && upper != u"TIME" && upper != u"TIMESTAMP";
}

// Doubles each quote character inside the text: O'Brien in single quotes becomes 'O''Brien'.
std::u16string Quote(const std::u16string& text, char16_t quote) {
  std::u16string out(1, quote);
  for (char16_t c : text) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

}  // namespace

std::u16string QuoteSqlName(const std::u16string& name) {
  return IsPlainIdentifier(name) ? name : Quote(name, u'"');
}

std::u16string QuoteSqlString(const std::u16string& text) { return Quote(text, u'\''); }

std::u16string JoinSqlNames(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += u", ";
    out += QuoteSqlName(names[i]);
  }
  return out;
}

}  // namespace tdb
