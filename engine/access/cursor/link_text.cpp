/*
 * Parses link text of the form "detail[a,b] = master[c,d]" into two table names and two column
 * lists. Exactly one '=' splits the sides. Each side is a name, then a bracketed, comma-separated
 * column list whose names are trimmed of blanks and tabs and may start with '$'. Malformed text
 * raises engine error 151, and unequal column counts raise 146.
 */
#include "engine/access/cursor/link_text.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

std::u16string Trimmed(const std::u16string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return s.substr(b, e - b);
}

std::u16string Name(const std::u16string& raw) {
  std::u16string s = Trimmed(raw);
  // The '$' and any blanks after it are dropped, so "$ Name" yields "Name".
  if (!s.empty() && s[0] == u'$') s = Trimmed(s.substr(1));
  return s;
}

// "table[a,b]" → table and columns; false when malformed.
bool ParseSide(const std::u16string& side, std::u16string& table, std::vector<std::u16string>& columns) {
  const std::u16string s = Trimmed(side);
  const std::size_t open = s.find(u'[');
  if (open == std::u16string::npos || s.empty() || s.back() != u']') return false;
  table = Name(s.substr(0, open));
  if (table.empty()) return false;
  const std::u16string list = s.substr(open + 1, s.size() - open - 2);
  // Brackets or '=' inside the list make the side malformed.
  if (list.find_first_of(u"[]=") != std::u16string::npos) return false;
  columns.clear();
  // An empty or blank list gives no columns, which SetLink resolves through the link model.
  if (Trimmed(list).empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(u',', start);
    const std::u16string column = Name(list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
    // An empty piece, as in "a,,b" or a trailing comma, is malformed.
    if (column.empty()) return false;
    columns.push_back(column);
    if (comma == std::u16string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

TTdbLinkText ParseLinkText(const std::u16string& text) {
  TTdbLinkText link;
  const std::size_t eq = text.find(u'=');
  if (eq == std::u16string::npos || text.find(u'=', eq + 1) != std::u16string::npos ||
      !ParseSide(text.substr(0, eq), link.DetailTable, link.DetailColumns) ||
      !ParseSide(text.substr(eq + 1), link.MasterTable, link.MasterColumns))
    throw ETdbEngine(151);
  if (link.DetailColumns.size() != link.MasterColumns.size()) throw ETdbEngine(146, {Arg(WideToUtf8(text))});
  return link;
}

}  // namespace tdb
