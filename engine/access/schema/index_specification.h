#pragma once
// Index specifications: the text that names the key parts of an index, and the parsed
// form the catalog and the relations work with.
//
// Text form: a comma-separated list of key parts. An item may be enclosed in round,
// square or curly brackets or in single or double quotes to protect commas inside it.
// Each item: an optional leading "-" (descending), the column by name or by its
// position number (a number from 1 to the column count wins over a column of that
// name; a leading "$" is ignored), then an optional ":" and a length (the first that
// many characters of a string column).
//
//   "-Name:10, 2"   descending by the first 10 characters of Name, then ascending by
//                   the second column
#include <cstdint>
#include <string>
#include <vector>

namespace tdb {

// One key part. Length 0 uses the whole column.
struct TTdbIndexPart {
  int ColumnNo = 0;  // 1-based
  int Length = 0;
  bool Descending = false;
  bool operator==(const TTdbIndexPart&) const = default;
};

struct TTdbIndexSpec {
  std::vector<TTdbIndexPart> Parts;
  bool operator==(const TTdbIndexSpec&) const = default;
};

// The most key parts an index of a table level may have.
int MaxIndexParts(int level);

// Parses a specification against the table's column names. Errors: engine error 98
// ("Invalid index specification", the whole text) for an item that names no column,
// an empty item or a bad length; 61 for more parts than the level allows.
TTdbIndexSpec ParseIndexSpec(const std::u16string& text,
                             const std::vector<std::u16string>& columnNames,
                             bool caseSensitive, int level);

// The text form with column names ("-Name:10, Wert"); names that would not read back
// as one item are written in double quotes.
std::u16string IndexSpecText(const TTdbIndexSpec& indexSpec,
                             const std::vector<std::u16string>& columnNames);

// How an existing index serves a wanted order.
enum class TTdbIndexMatch { None, Forward, Reverse };

// Forward when the wanted parts equal the index's first parts (column, length and
// direction; all of them when exact); Reverse when they match with every direction
// opposite and reverse is allowed.
TTdbIndexMatch MatchIndexSpec(const TTdbIndexSpec& index, const TTdbIndexSpec& wanted,
                              bool exact, bool allowReverse);

}  // namespace tdb
