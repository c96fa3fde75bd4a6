#pragma once
// TTdbCommand: one statement of a statement text, prepared against the catalog and
// executed. Queries produce a result set; write commands return the rows they wrote;
// data definition commands change the catalog.
#include <cstdint>
#include <memory>
#include <vector>

namespace tdb {

class TTdbCatalog;
class TTdbSqlCommand;
class TTdbSqlVariableList;
class TTdbResultSet;
class TTdbColumnSource;

enum TTdbCursorType : std::uint8_t { tctUnspecified, tctStatic, tctFirehouse, tctKeySet, tctLiveResult };

// What every command of a statement shares.
struct TTdbCommandEnv {
  TTdbCatalog* Catalog = nullptr;
  TTdbSqlVariableList* Parameters = nullptr;
  bool AutoCreateIndexes = true;
  TTdbCursorType CursorType = tctStatic;
  // The columns of the query a subquery stands in (its outer references), else null.
  const TTdbColumnSource* Outer = nullptr;
};

class TTdbCommand {
 public:
  explicit TTdbCommand(const TTdbCommandEnv& env) : FEnv(env) {}
  virtual ~TTdbCommand() = default;
  TTdbCommand(const TTdbCommand&) = delete;
  TTdbCommand& operator=(const TTdbCommand&) = delete;

  // Binds tables, columns and conditions; raises the engine error of what does not fit.
  virtual void Prepare() = 0;
  // Runs the command; returns the rows written (0 for queries and definitions).
  virtual std::int32_t Execute() = 0;
  // Frees what Prepare made (result sets, plans, virtual relations).
  virtual void Unprepare() {}
  // The catalog slots of the tables the command reads and writes (for Execute's locks).
  virtual void GetTouchedRelations(std::vector<int>& /*read*/, std::vector<int>& /*written*/) {}
  // The result of a query (null for other commands).
  virtual TTdbResultSet* Result() { return nullptr; }
  // The catalog slot of the result.
  virtual int ResultRltnIdx() const { return 0; }

 protected:
  TTdbCommandEnv FEnv;
};

// The command for a syntax tree (queries, writes, definitions).
std::unique_ptr<TTdbCommand> MakeCommand(const TTdbCommandEnv& env, TTdbSqlCommand& syntax);

}  // namespace tdb
