// Feeds arbitrary text to the SQL parser, in both parameter modes and as a lone
// condition. Every failure must be a parser error with a position; every statement
// that parses must write back text that parses to an equal tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/sql/sql_date_literal.h"
#include "engine/access/sql/sql_parser.h"
#include "engine/access/sql/sql_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void ParseStatements(const std::u16string& text, bool odbc) {
  try {
    tdb::TSqlParser parser(text);
    parser.SetOdbcCompatible(odbc);
    auto commands = parser.ParseAllStatements(nullptr);
    for (const auto& c : commands) {
      const std::u16string printed = c->GetSqlText();
      tdb::TSqlParser again(printed);
      again.SetOdbcCompatible(odbc);
      auto reparsed = again.ParseAllStatements(nullptr);
      Check(reparsed.size() == 1 && c->IsSyntacticallyEqual(*reparsed[0]));
    }
  } catch (const tdb::ESqlParser& e) {
    Check(e.ErrorLineNo >= 1 && e.ErrorCharNo >= 1 && !e.Message().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = tdb::Utf8ToWide(bytes);
  ParseStatements(text, false);
  ParseStatements(text, true);
  try {
    tdb::TSqlParser parser(text);
    parser.SetAllowLocalFormats(true);
    parser.InitParsing(nullptr);
    parser.ParseCondition();
    parser.ParseEnd();
  } catch (const tdb::ESqlParser& e) {
    Check(e.ErrorLineNo >= 1 && e.ErrorCharNo >= 1);
  }
  try {
    tdb::ReadSqlDate(text);
  } catch (const tdb::ETdbEngine& e) {
    Check(e.ErrorCode() == 137);
  }
  return 0;
}
