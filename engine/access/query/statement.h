#pragma once
// TTdbStatement: one SQL text of a session's database — its commands, parameters and
// result — prepared, executed any number of times and unprepared.
//
//   TTdbStatement st(catalog);
//   st.SetText(u"SELECT * FROM System WHERE ID_Verband = :V");
//   st.Prepare(tctStatic);
//   st.Parameters().SetText(u"V", u"3", 1);
//   st.Execute();
//   TTdbResultSet* rows = st.Result();   // in catalog slot st.ResultRltnIdx()
//
// Execute takes the write locks of the tables the commands write, then the read locks
// of those they read (engine error 104 when they cannot be had; nothing is run), runs
// the commands in order and returns the rows the write commands wrote.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/sql_variables.h"

namespace tdb {

class TTdbCatalog;
class TTdbSqlCommand;
class TTdbResultSet;

class TTdbStatement {
 public:
  explicit TTdbStatement(TTdbCatalog& catalog);
  ~TTdbStatement();
  TTdbStatement(const TTdbStatement&) = delete;
  TTdbStatement& operator=(const TTdbStatement&) = delete;

  // Parses the text (parser errors as ESqlParser with row and column); unprepares
  // first. Earlier commands are discarded.
  void SetText(const std::u16string& text);
  const std::u16string& Text() const { return FText; }
  // Above 0 the parser reads positional parameters ("?").
  void SetCompatibilityLevel(std::uint16_t level) { FCompatibilityLevel = level; }
  // Declares a parameter (engine type code and size; a second one of a name: 71).
  void AddParameter(const std::u16string& name, int typeCode, int size);
  TTdbSqlVariableList& Parameters() { return FParameters; }

  void SetAutoCreateIndexes(bool on) { FAutoCreateIndexes = on; }
  // Prepares every command; on failure the statement is unprepared and the error
  // raised.
  void Prepare(TTdbCursorType cursorType);
  bool Prepared() const { return FPrepared; }
  void Unprepare();
  // Runs the commands (engine error 122 when not prepared).
  std::int32_t Execute();

  // The last query command's result (null when the statement has none).
  TTdbResultSet* Result();
  int ResultRltnIdx();
  std::size_t CommandCount() const { return FSyntax.size(); }
  TTdbCommand* Command(std::size_t i) { return i < FCommands.size() ? FCommands[i].get() : nullptr; }

 private:
  TTdbCatalog& FCatalog;
  std::u16string FText;
  std::uint16_t FCompatibilityLevel = 0;
  TTdbSqlVariableList FParameters;
  std::vector<std::unique_ptr<TTdbSqlCommand>> FSyntax;
  std::vector<std::unique_ptr<TTdbCommand>> FCommands;
  TTdbCursorType FCursorType = tctStatic;
  bool FAutoCreateIndexes = true;
  bool FPrepared = false;
};

}  // namespace tdb
