// The dialect's edge cases, each with the exact outcome: the statements written back,
// or the error's code, message, row and column.
#include <gtest/gtest.h>

#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/sql/parse_helpers.h"

namespace tdb {
namespace {

struct Case {
  const char* sql;
  int code;              // 0: parses
  const char* expected;  // the statements written back, or the error message
  int row = 0;
  int col = 0;
};

const Case kCases[] = {
    // Keywords in any case; ";" ends a statement; two statements in one text.
    {"select * from System", 0, "SELECT * FROM System"},
    {"SeLeCt * FrOm System;", 0, "SELECT * FROM System"},
    {"SELECT * FROM System; SELECT * FROM Wahl", 0, "SELECT * FROM System | SELECT * FROM Wahl"},
    // x is the alias, so y is one word too many.
    {"SELECT * FROM System x y", 56, "\";\" expected but \"y\" found", 1, 24},
    {"SELECT * FROM System x", 0, "SELECT * FROM System x"},
    // Parameter names without the colon.
    {"SELECT * FROM System WHERE ID_Verband = :ID_Verband", 0,
     "SELECT * FROM System WHERE ID_Verband = :ID_Verband"},
    // Doubled quotes inside strings and quoted names.
    {"SELECT * FROM t WHERE n = 'O''Neil'", 0, "SELECT * FROM t WHERE n = 'O''Neil'"},
    {"SELECT \"a\"\"b\" FROM t", 0, "SELECT \"a\"\"b\" FROM t"},
    {"SELECT [a b], $c FROM t", 0, "SELECT \"a b\", c FROM t"},
    // The hyphen continues a name; a subtraction needs blanks.
    {"SELECT Heimtore-Auswtore FROM t", 0, "SELECT Heimtore-Auswtore FROM t"},
    {"SELECT Heimtore - Auswtore FROM t", 0, "SELECT Heimtore - Auswtore FROM t"},
    {"SELECT a - b - c, a - b + c FROM t", 0, "SELECT a - b - c, a - b + c FROM t"},
    // Numbers.
    {"SELECT 1.5E3, 2e-3, 42 FROM t", 0, "SELECT 1.5E3, 2e-3, 42 FROM t"},
    {"SELECT * FROM t WHERE a = 12:30", 46, "\"12:30\" is not a valid number", 1, 27},
    {"SELECT * FROM t WHERE a = 1_0", 46, "\"1_0\" is not a valid number", 1, 27},
    {"SELECT * FROM t WHERE a = 12abc", 45, "The character \"a\" is not allowed here", 1, 29},
    // Comments.
    {"SELECT * -- all\nFROM t // the table\n/* a\n span */ WHERE a = 1", 0,
     "SELECT * FROM t WHERE a = 1"},
    {"SELECT * FROM t /* open to the end", 0, "SELECT * FROM t"},
    {"SELECT a-b-- a comment\nFROM t WHERE c = 1-- another", 0, "SELECT a-b FROM t WHERE c = 1"},
    {"SELECT \"a--b\", $c--d\nFROM t WHERE e = :f-- g", 0, "SELECT \"a--b\", c FROM t WHERE e = :f"},
    {"SELECT * FROM t WHERE c = 1-2", 45, "The character \"-\" is not allowed here", 1, 28},
    // Unterminated strings and names fail at their start.
    {"SELECT * FROM t WHERE a = 'abc", 56,
     "\"'\" expected but \"<end of statement>\" found", 1, 27},
    {"SELECT * FROM \"abc", 56, "\"\"\" expected but \"<end of statement>\" found", 1, 15},
    {"SELECT * FROM [abc", 56, "\"]\" expected but \"<end of statement>\" found", 1, 15},
    // TOP and ON.
    {"SELECT TOP x * FROM t", 25, "Syntax error in expression \"x\"", 1, 12},
    {"SELECT TOP 1.5 * FROM t", 25, "Syntax error in expression \"1.5\"", 1, 12},
    {"SELECT TOP 10 * FROM t", 0, "SELECT TOP 10 * FROM t"},
    {"SELECT * FROM a JOIN b WHERE x = 1", 56, "\"ON\" expected but \"WHERE\" found", 1, 24},
    // Parameters in the wrong mode, stray characters.
    {"SELECT * FROM t WHERE a = ?", 45, "The character \"?\" is not allowed here", 1, 27},
    {"SELECT * FROM t WHERE a = :1", 45, "The character \":\" is not allowed here", 1, 27},
    {"SELECT * FROM t WHERE a = $", 45, "The character \"$\" is not allowed here", 1, 27},
    {"SELECT * FROM t WHERE a = #", 45, "The character \"#\" is not allowed here", 1, 27},
    // Errors on a later line report that line and the column within it.
    {"SELECT *\nFROM t\nWHERE a = = 1", 56, "\"<identifier>\" expected but \"=\" found", 3, 11},
    {"SELECT *\r\n  FROM t WHERE", 56,
     "\"<identifier>\" expected but \"<end of statement>\" found", 2, 15},
    // Predicates, functions and their argument counts.
    {"SELECT * FROM t WHERE a", 56, "\"=\" expected but \"<end of statement>\" found", 1, 24},
    {"SELECT ROUND(a) FROM t", 56, "\",\" expected but \")\" found", 1, 15},
    {"SELECT ABS(a, b) FROM t", 56, "\")\" expected but \",\" found", 1, 13},
    {"SELECT EXTRACT(fortnight FROM d) FROM t", 50, "Unknown identifier \"fortnight\"", 1, 16},
    {"SELECT * FROM t WHERE a LIKE 'x%' ESCAPE 'ab'", 25,
     "Syntax error in expression \"ab\"", 1, 42},
    {"SELECT CURRENTRECORDID(1) FROM t", 135,
     "Argument to CurrentRecordId must be a table name literal", 1, 24},
    {"FROB t", 56, "\"SELECT\" expected but \"FROB\" found", 1, 1},
    {"", 56, "\"SELECT\" expected but \"<end of statement>\" found", 1, 1},
    // Table options and constraints.
    {"CREATE TABLE t ENCRYPTION Foo (a INTEGER)", 50, "Unknown identifier \"Foo\"", 1, 27},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES u ON DELETE RESTRICT)", 56,
     "\"CASCADE\" expected but \"RESTRICT\" found", 1, 67},
    {"CREATE TABLE t (a NUMBERS)", 56, "\"<data type>\" expected but \"NUMBERS\" found", 1, 19},
};

TEST(SqlEdgeCases, EachCaseHasItsExactOutcome) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sql);
    if (c.code == 0) {
      EXPECT_EQ(test::Reprint(c.sql), c.expected);
      continue;
    }
    try {
      test::Reprint(c.sql);
      ADD_FAILURE() << "parsed";
    } catch (const ESqlParser& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.expected);
      EXPECT_EQ(e.ErrorLineNo, c.row);
      EXPECT_EQ(e.ErrorCharNo, c.col);
      EXPECT_EQ(e.ErrorUnitName, "SQL command");
      if (c.code == 56) {
        EXPECT_NE(dynamic_cast<const ETdbSqlUnexpectedToken*>(&e), nullptr);
      }
    }
  }
}

TEST(SqlEdgeCases, UnexpectedTokenCarriesBothTokensAndTheLine) {
  try {
    test::Reprint("SELECT *\nFROM a JOIN b WHERE x = 1\nORDER BY x");
    FAIL();
  } catch (const ETdbSqlUnexpectedToken& e) {
    EXPECT_EQ(e.TokenExpected, "ON");
    EXPECT_EQ(e.TokenFound, "WHERE");
    EXPECT_EQ(e.ErrorLine, "FROM a JOIN b WHERE x = 1");
    EXPECT_EQ(e.ErrorLineNo, 2);
    EXPECT_EQ(e.ErrorCharNo, 15);
  }
}

TEST(SqlEdgeCases, PositionalParametersAreNumberedInOrder) {
  auto commands = test::ParseAll("SELECT * FROM t WHERE (? + 1) = a AND b = ?", true);
  std::vector<std::u16string> names;
  commands[0]->TraverseDepthFirst([&](TTdbSqlNode& n) {
    if (auto f = dynamic_cast<TTdbSimpleFactor*>(&n);
        f && f->FKind == TTdbSimpleFactorKind::sfkParameter)
      names.push_back(f->FParameterName);
  });
  // The bracket is first tried as a condition; the retry must not count "?" twice.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Param1", u"Param2"}));
  EXPECT_EQ(test::Text(*commands[0]), "SELECT * FROM t WHERE (? + 1) = a AND b = ?");
  try {
    test::ParseAll("SELECT * FROM t WHERE a = :x", true);
    FAIL();
  } catch (const ESqlParser& e) {
    EXPECT_EQ(e.ErrorCode(), 45);
    EXPECT_EQ(e.Message(), "The character \":\" is not allowed here");
  }
}

TEST(SqlEdgeCases, DeepNestingFailsWithAClearError) {
  for (const std::string open : {"(", "-(", "NOT ("}) {
    std::string sql = "SELECT * FROM t WHERE ";
    for (int i = 0; i < 5000; ++i) sql += open;
    sql += "a";
    try {
      test::Reprint(sql);
      FAIL() << open;
    } catch (const ESqlParser& e) {
      EXPECT_EQ(e.ErrorCode(), 60) << open;
      EXPECT_EQ(e.Message(), "The expression is too long or contains too many nested levels");
    }
  }
  // Long flat chains are fine up to the limit.
  std::string sum = "SELECT 1";
  for (int i = 0; i < 500; ++i) sum += " + 1";
  EXPECT_EQ(test::Reprint(sum + " FROM t"), sum + " FROM t");
}

}  // namespace
}  // namespace tdb
