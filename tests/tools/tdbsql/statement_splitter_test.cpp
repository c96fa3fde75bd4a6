// Cutting a script into statements: where ";" separates and where it does not, and the
// place of each statement in the script.
#include "tools/tdbsql/shell/statement_splitter.h"

#include <gtest/gtest.h>

namespace toto::tdbsql {
namespace {

struct SplitCase {
  const char* Script;
  std::vector<std::string> Texts;
};

TEST(StatementSplitter, SemicolonsSeparateOnlyOutsideStringsNamesAndComments) {
  const SplitCase cases[] = {
      {"SELECT 1", {"SELECT 1"}},
      {"SELECT 1;", {"SELECT 1"}},
      {"SELECT 1; SELECT 2;;", {"SELECT 1", "SELECT 2"}},
      {"  ;  \n ; ", {}},
      {"SELECT ';' FROM t; X", {"SELECT ';' FROM t", "X"}},
      {"SELECT 'O'';Neil'; X", {"SELECT 'O'';Neil'", "X"}},
      {"SELECT \"a;\"\"b\" FROM t; X", {"SELECT \"a;\"\"b\" FROM t", "X"}},
      {"SELECT [a;b] FROM t; X", {"SELECT [a;b] FROM t", "X"}},
      {"SELECT 1 -- no; split\n; X", {"SELECT 1 -- no; split\n", "X"}},
      {"SELECT 1 // no; split\n; X", {"SELECT 1 // no; split\n", "X"}},
      {"SELECT /* a; b */ 1; X", {"SELECT /* a; b */ 1", "X"}},
      // A hyphen continues a name, so "--" after a name is no comment.
      {"SELECT a--b; X", {"SELECT a--b", "X"}},
      // After a number it is one.
      {"SELECT 1--b; X\n; Y", {"SELECT 1--b; X\n", "Y"}},
      {"SELECT 1.5e-3; X", {"SELECT 1.5e-3", "X"}},
      // Blanks and comments before a statement are not part of it.
      {"SELECT 1;\n  -- next; one\n  /* ; */ SELECT 2", {"SELECT 1", "SELECT 2"}},
      // Only comments: no statement.
      {"-- nothing; here\n/* nor; here */;", {}},
      // An unterminated string runs to the end; the engine reports it.
      {"SELECT 'abc; X", {"SELECT 'abc; X"}},
      {"SELECT 'Müller;' FROM t;X", {"SELECT 'Müller;' FROM t", "X"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> texts;
    for (const ScriptStatement& s : SplitStatements(c.Script)) texts.push_back(s.Text);
    EXPECT_EQ(texts, c.Texts) << "script: " << c.Script;
  }
}

TEST(StatementSplitter, PositionsCountRowsAndCharacters) {
  const auto parts = SplitStatements("SELECT 1;\n  SELECT 'ä';SELECT\n3");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].Row, 1);
  EXPECT_EQ(parts[0].Column, 1);
  // The second statement starts at its first token, not right after the first ";".
  EXPECT_EQ(parts[1].Text, "SELECT 'ä'");
  EXPECT_EQ(parts[1].Row, 2);
  EXPECT_EQ(parts[1].Column, 3);
  // "ä" is one character although two bytes.
  EXPECT_EQ(parts[2].Row, 2);
  EXPECT_EQ(parts[2].Column, 14);

  // A position the engine reports inside the third statement, in the script.
  const ScriptPosition onFirstRow = ToScriptPosition(parts[2], 1, 3);
  EXPECT_EQ(onFirstRow.Row, 2);
  EXPECT_EQ(onFirstRow.Column, 16);
  const ScriptPosition onSecondRow = ToScriptPosition(parts[2], 2, 1);
  EXPECT_EQ(onSecondRow.Row, 3);
  EXPECT_EQ(onSecondRow.Column, 1);
}

}  // namespace
}  // namespace toto::tdbsql
