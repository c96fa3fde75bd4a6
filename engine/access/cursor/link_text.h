#pragma once
// The static link text of a master/detail link: "$Detail[$a,$b]=$Master[$c,$d]".
// The left side names the detail table and its link columns, the right side the
// master and its columns, pair by pair; a leading "$" of a name is dropped. Empty
// brackets on both sides ("$Detail[]=$Master[]") leave the pairs to the link and
// relation columns of the two tables.
#include <string>
#include <vector>

namespace tdb {

struct TTdbLinkText {
  std::u16string DetailTable;
  std::vector<std::u16string> DetailColumns;
  std::u16string MasterTable;
  std::vector<std::u16string> MasterColumns;
};

// Engine error 151 for a text that is not "table[columns]=table[columns]", 146 when
// the sides have different numbers of columns.
TTdbLinkText ParseLinkText(const std::u16string& text);

}  // namespace tdb
