/*
 * Turns index specification text into key parts and back, and compares parsed specifications.
 * ParseIndexSpec splits the text at top-level commas, strips brackets and quotes that enclose a
 * whole item, and then peels off a leading "-", a trailing ":length" and a leading "$" before it
 * resolves the column. IndexSpecText writes the parts back, quoting names that would not read back
 * as one item. MatchIndexSpec works on parsed parts only.
 */
#include "engine/access/schema/index_specification.h"

#include "engine/access/schema/index_names.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr int kMaxPartsOld = 10;
constexpr int kMaxPartsNew = 256;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trim(const std::u16string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Quotes close with themselves, which SplitItems and Unwrap both handle specially.
char16_t ClosingOf(char16_t c) {
  switch (c) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'\'': return u'\'';
    case u'"': return u'"';
    default: return 0;
  }
}

[[noreturn]] void InvalidSpec(const std::u16string& text) {
  // Error 98 always carries the whole specification text, not just the item that failed.
  throw ETdbEngine(98, {Arg(WideToUtf8(text))});
}

// Splits at commas outside brackets and quotes.
std::vector<std::u16string> SplitItems(const std::u16string& text) {
  std::vector<std::u16string> items;
  std::u16string current;
  std::vector<char16_t> closers;
  for (char16_t c : text) {
    // The innermost closer is checked first, so the second quote of a pair closes it instead of
    // opening a new one. A closing bracket with no opener is kept as plain text.
    if (!closers.empty() && c == closers.back()) {
      closers.pop_back();
    } else if (char16_t close = ClosingOf(c);
               close != 0 && (closers.empty() || (closers.back() != u'\'' && closers.back() != u'"'))) {
      // Inside quotes, brackets do not open anything. In "'a(b', c" the "(" is plain text, so the
      // item boundary at the comma still holds.
      closers.push_back(close);
    } else if (c == u',' && closers.empty()) {
      items.push_back(current);
      current.clear();
      // The separating comma itself is not kept in either item.
      continue;
    }
    current += c;
  }
  if (!closers.empty()) InvalidSpec(text);
  // The last item is always pushed, so an empty text or a trailing comma yields an empty item,
  // which ParseIndexSpec rejects with 98.
  items.push_back(current);
  return items;
}

// Removes brackets or quotes that enclose the whole item.
std::u16string Unwrap(std::u16string item) {
  for (;;) {
    item = Trim(item);
    if (item.size() < 2) return item;
    char16_t close = ClosingOf(item.front());
    if (close == 0 || item.back() != close) return item;
    // Only when the opening character's partner is the last one.
    int depth = 0;
    bool enclosesAll = true;
    for (std::size_t i = 0; i < item.size(); ++i) {
      // For quotes the opener equals the closer, so the character counts as opening only at depth
      // 0 and as closing otherwise.
      if (item[i] == item.front() && (close != item.front() || depth == 0)) ++depth;
      else if (item[i] == close) --depth;
      // Depth reaching 0 before the end means the first pair closes early. "(a)(b)" and
      // "\"a\"\"b\"" stay as they are, while "((a))" loses both pairs over two rounds.
      if (depth == 0 && i + 1 < item.size()) { enclosesAll = false; break; }
    }
    if (!enclosesAll) return item;
    item = item.substr(1, item.size() - 2);
  }
}

bool AllDigits(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool SameName(const std::u16string& a, const std::u16string& b, bool caseSensitive) {
  return caseSensitive ? a == b : SameEngineName(a, b);
}

int ColumnOf(const std::u16string& name, const std::vector<std::u16string>& columns,
             bool caseSensitive) {
  // Up to four digits keeps stoi in range. A number within 1 to the column count wins; any other
  // number falls through to a name lookup, so a column named "12" in a five-column table is found
  // by its name.
  if (AllDigits(name) && name.size() <= 4) {
    int n = std::stoi(WideToUtf8(name));
    if (n >= 1 && n <= static_cast<int>(columns.size())) return n;
  }
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (SameName(columns[i], name, caseSensitive)) return static_cast<int>(i) + 1;
  // 0 means no column, and the caller turns it into error 98.
  return 0;
}

bool NeedsQuotes(const std::u16string& name) {
  // An all-digit name would read back as a position, a leading "-" would read as descending, and a
  // leading "$" would be dropped.
  if (name.empty() || AllDigits(name) || name.front() == u'-' || name.front() == u'$') return true;
  for (char16_t c : name)
    if (c == u',' || c == u':' || ClosingOf(c) != 0 || IsBlank(c)) return true;
  return false;
}

}  // namespace

int MaxIndexParts(int level) { return level >= 5 ? kMaxPartsNew : kMaxPartsOld; }

TTdbIndexSpec ParseIndexSpec(const std::u16string& text,
                             const std::vector<std::u16string>& columnNames,
                             bool caseSensitive, int level) {
  TTdbIndexSpec indexSpec;
  for (const std::u16string& raw : SplitItems(text)) {
    std::u16string item = Unwrap(raw);
    TTdbIndexPart part;
    // The "-" is looked for after the first Unwrap, so "(-a)" works, and Unwrap runs again
    // afterwards, so "-(a b)" works too.
    if (!item.empty() && item.front() == u'-') {
      part.Descending = true;
      item = Unwrap(item.substr(1));
    }
    // The length: digits after the last ":" that follows a quoted or bracketed name.
    std::size_t searchFrom = 0;
    // For a quoted or bracketed name, the colon search starts at its first closing partner. In
    // "\"a:b\":5" the closing quote is at 4 and the colon at 5, so the length is 5 and the column
    // is a:b.
    if (char16_t close = ClosingOf(item.empty() ? 0 : item.front()); close != 0) {
      std::size_t end = item.find(close, 1);
      if (end == std::u16string::npos) InvalidSpec(text);
      searchFrom = end;
    }
    std::size_t colon = item.rfind(u':');
    if (colon != std::u16string::npos && colon >= searchFrom) {
      std::u16string len = Trim(item.substr(colon + 1));
      // At most five digits keeps stoi in range. An empty length, as in "a:", fails AllDigits.
      if (!AllDigits(len) || len.size() > 5) InvalidSpec(text);
      part.Length = std::stoi(WideToUtf8(len));
      if (part.Length < 1) InvalidSpec(text);
      item = Trim(item.substr(0, colon));
    }
    item = Unwrap(item);
    if (!item.empty() && item.front() == u'$') item = Unwrap(item.substr(1));
    if (item.empty()) InvalidSpec(text);
    part.ColumnNo = ColumnOf(item, columnNames, caseSensitive);
    if (part.ColumnNo == 0) InvalidSpec(text);
    indexSpec.Parts.push_back(part);
  }
  // The part count is checked only after every item has parsed, so a bad item reports 98 even when
  // there are also too many parts. At level 4, eleven valid parts give 61.
  if (static_cast<int>(indexSpec.Parts.size()) > MaxIndexParts(level)) throw ETdbEngine(61);
  return indexSpec;
}

std::u16string IndexSpecText(const TTdbIndexSpec& indexSpec,
                             const std::vector<std::u16string>& columnNames) {
  std::u16string out;
  for (const TTdbIndexPart& p : indexSpec.Parts) {
    if (!out.empty()) out += u", ";
    if (p.Descending) out += u'-';
    std::u16string name;
    if (p.ColumnNo >= 1 && p.ColumnNo <= static_cast<int>(columnNames.size()))
      name = columnNames[static_cast<std::size_t>(p.ColumnNo - 1)];
    // An empty name, or one containing a double quote, cannot be written quoted. It is written as
    // its position number instead, which reads back because a number within the column count wins
    // over any name.
    if (name.empty() || name.find(u'"') != std::u16string::npos) {
      out += Utf8ToWide(std::to_string(p.ColumnNo));
    } else if (NeedsQuotes(name)) {
      out += u'"';
      out += name;
      out += u'"';
    } else {
      out += name;
    }
    if (p.Length > 0) {
      out += u':';
      out += Utf8ToWide(std::to_string(p.Length));
    }
  }
  return out;
}

TTdbIndexMatch MatchIndexSpec(const TTdbIndexSpec& index, const TTdbIndexSpec& wanted,
                              bool exact, bool allowReverse) {
  // An empty wanted list, or one longer than the index, never matches.
  if (wanted.Parts.empty() || wanted.Parts.size() > index.Parts.size()) return TTdbIndexMatch::None;
  if (exact && wanted.Parts.size() != index.Parts.size()) return TTdbIndexMatch::None;
  bool forward = true, reverse = allowReverse;
  for (std::size_t i = 0; i < wanted.Parts.size(); ++i) {
    const TTdbIndexPart& a = index.Parts[i];
    const TTdbIndexPart& w = wanted.Parts[i];
    if (a.ColumnNo != w.ColumnNo || a.Length != w.Length) return TTdbIndexMatch::None;
    // forward survives only if every direction agrees, and reverse only if every direction
    // differs. For index (a, -b), wanted (-a, b) gives Reverse when allowed, and wanted (a, b)
    // gives None.
    if (a.Descending != w.Descending) forward = false;
    else reverse = false;
  }
  if (forward) return TTdbIndexMatch::Forward;
  return reverse ? TTdbIndexMatch::Reverse : TTdbIndexMatch::None;
}

}  // namespace tdb
