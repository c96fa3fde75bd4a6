#pragma once
// Cutting a script into statements at ";" the way the engine's tokenizer reads the
// text: a ";" inside a string ('…' with '' for a quote), a quoted name ("…" with ""),
// a bracketed name ([…]) or a comment (-- and // to the end of the line, /* … */)
// separates nothing. A hyphen continues a name (a-b is one name), so "--" directly
// after a name is not a comment. Pieces that hold only blanks and comments are left
// out; a piece starts at its first token (blanks and comments before it are dropped).
#include <string>
#include <vector>

namespace toto::tdbsql {

struct ScriptStatement {
  std::string Text;  // the piece as written from its first token, without its ";"
  // Where that token stands in the script (1-based, columns in characters).
  int Row = 1;
  int Column = 1;
};

std::vector<ScriptStatement> SplitStatements(const std::string& script);

// A position inside a statement (as the engine reports it) as a position in the
// script the statement was cut from.
struct ScriptPosition {
  int Row;
  int Column;
};
ScriptPosition ToScriptPosition(const ScriptStatement& statement, int row, int column);

}  // namespace toto::tdbsql
