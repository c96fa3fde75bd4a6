// API code table, recording of engine errors, and the dataset layer's messages.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/api_messages.h"
#include "engine/access/errors/dataset_errors.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/errors/last_error.h"

namespace tdb {
namespace {

// Every code in the table is distinct. Codes absent from it, whether positive, negative or large,
// all give "Unknown error".
TEST(ApiMessages, TableAndUnknownCodes) {
  std::size_t count = 0;
  const TApiMessage* table = ApiMessageTable(&count);
  EXPECT_EQ(count, 67u);  // the entries as listed
  std::set<int> codes;
  for (std::size_t i = 0; i < count; ++i) codes.insert(table[i].Code);
  EXPECT_EQ(codes.size(), count);
  EXPECT_STREQ(ApiCodeMessage(1), "Unknown error");
  EXPECT_STREQ(ApiCodeMessage(-4), "Unknown error");
  EXPECT_STREQ(ApiCodeMessage(12345), "Unknown error");
  EXPECT_STREQ(ApiCodeMessage(0), "No error");
  EXPECT_STREQ(ApiCodeMessage(-25), "Could not write record to table");
  EXPECT_STREQ(ApiCodeMessage(-59), "The SQL command has an error at row %d, column %d");
  EXPECT_STREQ(ApiCodeMessage(-205), "Import failed");
}

// Installs an engine error log hook that collects each logged int, title and message, and removes
// the hook on destruction so later tests log nowhere.
struct LogCapture {
  std::vector<std::tuple<int, std::string, std::string>> lines;
  LogCapture() {
    SetEngineErrorLogHook([this](int s, const std::string& t, const std::string& m) {
      lines.emplace_back(s, t, m);
    });
  }
  ~LogCapture() { SetEngineErrorLogHook(nullptr); }
};

// Record formats the template for the code with its arguments, stores the code and message, logs
// them and returns the code negated.
TEST(LastError, RecordingFormatsLogsAndReturnsTheNegatedCode) {
  LogCapture log;
  TTdbLastError last;
  EXPECT_EQ(last.Record(30, {Arg("Index_Anzahl")}), -30);
  EXPECT_EQ(last.Code(), 30);
  EXPECT_EQ(last.Message(), "Records must be unique with respect to \"Index_Anzahl\"");
  ASSERT_EQ(log.lines.size(), 1u);
  // The log entry carries 2, the title "Error <code>" and the formatted message.
  EXPECT_EQ(log.lines[0], std::make_tuple(2, std::string("Error 30"), last.Message()));

  // A template that does not fit its arguments is still recorded.
  EXPECT_EQ(last.Record(81, {Arg("x")}), -81);
  // The template for code 81 takes four %s arguments. Given one, the stored message reports the
  // template as invalid instead of failing, and it is still logged.
  EXPECT_EQ(last.Message(),
            "Invalid error message: Value %s of type %s exceeds the allowed range from %s to %s");
  EXPECT_EQ(log.lines.size(), 2u);

  // "Record not found" is recorded but not logged.
  EXPECT_EQ(last.Record(19, FormatArgs{}), -19);
  EXPECT_EQ(last.Code(), 19);
  EXPECT_EQ(last.Message(), "Record not found");
  EXPECT_EQ(log.lines.size(), 2u);

  // 9999 leaves the previous error in place.
  EXPECT_EQ(last.Record(9999, FormatArgs{}), -9999);
  EXPECT_EQ(last.Code(), 19);
  EXPECT_EQ(log.lines.size(), 2u);

  // A plain string serves as the single argument.
  EXPECT_EQ(last.Record(88, std::string("Spiele")), -88);
  EXPECT_EQ(last.Message(), "Table \"Spiele\" not found");
}

// Parser errors carry the offending line, its line number and the character position into the
// record. A plain engine error resets them to an empty line and position 0.
TEST(LastError, CompilerAndExpressionErrorsKeepLineAndPosition) {
  TTdbLastError last;
  const ESqlParser parse(45, {Arg("#")}, "#", "WHERE a = #", 2, 11);
  EXPECT_EQ(last.Record(parse), -45);
  EXPECT_EQ(last.Message(), "The character \"#\" is not allowed here");
  EXPECT_EQ(last.ErrorLine(), "WHERE a = #");
  EXPECT_EQ(last.ErrorLineNo(), 2);
  EXPECT_EQ(last.ErrorPos(), 11);

  EXPECT_EQ(last.Record(ETdbEngine(99)), -99);
  EXPECT_EQ(last.ErrorLine(), "");
  EXPECT_EQ(last.ErrorPos(), 0);

  // Tabs in the expression become spaces in ErrorLine, so "a\t+\tb" reads "a + b", and position 3
  // is kept as given.
  EXPECT_EQ(last.RecordExpression(25, {Arg("a +")}, "a\t+\tb", 3), -25);
  EXPECT_EQ(last.ErrorLine(), "a + b");
  EXPECT_EQ(last.ErrorPos(), 3);
}

// RaiseDatasetErrorFmt joins the context formatted with its arguments, the message of the API code
// and the recorded engine message. The exception carries the API code as TdbError and the engine
// code as Reason.
TEST(DatasetErrors, CompositionByApiCodeAndLastError) {
  TTdbLastError last;
  // Unique-key violation while appending.
  last.Record(30, {Arg("Index_Anzahl")});
  try {
    RaiseDatasetErrorFmt(last, dataset_context::kAppendingRecord, {Arg("Table_Anzahl")}, -25);
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(e.Message(),
              "Appending record to dataset Table_Anzahl: Could not write record to table. "
              "Records must be unique with respect to \"Index_Anzahl\"");
    EXPECT_EQ(e.TdbError, -25);
    EXPECT_EQ(e.Reason, 30);
  }
  // -100: the engine's message replaces the API message.
  last.Record(88, std::string("Toto"));
  try {
    RaiseDatasetErrorFmt(last, dataset_context::kOpeningOrvaneTable, {Arg("Toto")}, -100);
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(e.Message(), "Opening Orvane table Toto: Table \"Toto\" not found");
    EXPECT_EQ(e.Reason, 88);
  }
  // Invalid handles and transport failures: EDatabaseError with the API message only.
  for (std::int16_t code : {-101, -102, -104, -105, -106, -107, -108, -203}) {
    try {
      RaiseDatasetError(last, "Fetching record", code);
      FAIL();
    } catch (const EOrvaneError&) {
      // Raising EOrvaneError for these codes counts as a failure. Only an EDatabaseError whose
      // message is the context plus the API message passes.
      ADD_FAILURE() << code;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), std::string("Fetching record: ") + ApiCodeMessage(code));
    }
  }
  // No engine error recorded, and an unknown API code.
  TTdbLastError none;
  try {
    // With no engine error recorded, Reason is 0 and only the API message follows the context.
    RaiseDatasetError(none, "Deleting record", -20);
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(e.Message(), "Deleting record: Cannot delete record");
    EXPECT_EQ(e.Reason, 0);
  }
  try {
    // -9 is not in the API table, so its part of the message reads "Unknown error".
    RaiseDatasetError(none, "Deleting record", -9);
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(e.Message(), "Deleting record: Unknown error");
  }
}

// RaiseSqlSyntaxError fills row and column into the template for -59. It then adds the text of row
// 2 before column 3, which is two spaces, and finally the recorded parser message, with CRLF
// between the parts.
TEST(DatasetErrors, SqlSyntaxExpressionAndNoResult) {
  TTdbLastError last;
  last.Record(ESqlParser(56, {Arg("FROM"), Arg("WHERE")}, "WHERE", "  WHERE x", 2, 3));
  try {
    RaiseSqlSyntaxError(last, "SELECT *\r\n  WHERE x", 2, 3);
    FAIL();
  } catch (const EQuilletError& e) {
    EXPECT_EQ(e.Message(),
              "The SQL command has an error at row 2, column 3: \r\n  \r\n\"FROM\" expected but "
              "\"WHERE\" found.");
    EXPECT_EQ(e.ErrorRow, 2);
    EXPECT_EQ(e.ErrorCol, 3);
  }
  last.RecordExpression(50, {Arg("Tore")}, "Heim + Tore", 8);
  try {
    // The message stacks "Invalid expression", the expression, a further line, the text before
    // position 8 ("Heim + ") and the reason, separated by CRLF. The API code and the engine code
    // travel as TdbError and Reason.
    RaiseExpressionError(last, -7, "Heim + Tore");
    FAIL();
  } catch (const EOrvaneExpressionError& e) {
    EXPECT_EQ(e.Message(),
              "Invalid expression\r\nHeim + Tore\r\nHinter\r\nHeim + \r\nUnknown identifier "
              "\"Tore\"");
    EXPECT_EQ(e.Expression, "Heim + Tore");
    EXPECT_EQ(e.ErrorLine, "Heim + ");
    EXPECT_EQ(e.ErrorReason, "Unknown identifier \"Tore\"");
    EXPECT_EQ(e.TdbError, -7);
    EXPECT_EQ(e.Reason, 50);
  }
  EXPECT_THROW(RaiseNoResultSet("DELETE FROM t"), ENoResultSet);
}

// Columns count characters, not bytes. Column 10 of "WHERE Größe" keeps the nine characters "WHERE
// Grö". A column past the end gives the whole row without its CR, and a row that does not exist
// gives "". TextBeforeCharacter(…, 4) keeps the first three characters.
TEST(DatasetErrors, RowPrefixCountsCharactersNotBytes) {
  EXPECT_EQ(TextOfRowBeforeColumn("SELECT\nWHERE Größe = x", 2, 10), "WHERE Grö");
  EXPECT_EQ(TextOfRowBeforeColumn("a\r\nbc", 1, 99), "a");
  EXPECT_EQ(TextOfRowBeforeColumn("a", 5, 1), "");
  EXPECT_EQ(TextBeforeCharacter("ab€cd", 4), "ab€");
  EXPECT_EQ(TextBeforeCharacter("ab", 0), "");
}

// One unexpected-token error is at once an ESqlParser, an ETdbCompilerError and an ETdbEngine with
// code 56. Its message is built from the expected and the found token. EOrvaneExpressionError
// passes its message to what() through EDatabaseError.
TEST(AccessExceptions, HierarchyAndCarriedValues) {
  const ETdbSqlUnexpectedToken e(";", "y", "SELECT * FROM System x y", 1, 24);
  const ESqlParser& parser = e;
  const ETdbCompilerError& compiler = e;
  const ETdbEngine& engine = e;
  EXPECT_EQ(engine.ErrorCode(), 56);
  EXPECT_EQ(engine.Message(), "\";\" expected but \"y\" found");
  EXPECT_EQ(parser.TokenText, "y");
  EXPECT_EQ(compiler.ErrorUnitName, "SQL command");
  EXPECT_EQ(compiler.ErrorCharNo, 24);
  const EOrvaneExpressionError x("m", -7, 25, "e", "l", "r");
  const EDatabaseError& db = x;
  EXPECT_STREQ(db.what(), "m");
  EXPECT_EQ(ESqlCommand(44, {Arg("a -> b")}).Message(), "Type mismatch: a -> b");
}

}  // namespace
}  // namespace tdb
