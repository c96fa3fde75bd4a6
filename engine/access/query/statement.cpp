/*
 * Parses a SQL text into syntax trees, builds one command per tree and runs the commands in order
 * under table locks. The commands are made from the trees, so SetText unprepares before it
 * replaces them, and Execute needs a successful Prepare since the last SetText or Unprepare.
 */
#include "engine/access/query/statement.h"

#include <algorithm>

#include "engine/access/catalog/catalog.h"
#include "engine/access/sql/sql_parser.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

// Takes the locks of a set of relations; gives back those it took when one fails.
class TStatementLocks {
 public:
  // A constructor that throws never has its destructor run, so the catch gives back what was taken
  // before the error goes on; e.g. written {2} and read {5}: when the read lock on 5 fails, the
  // write lock on 2 is released.
  TStatementLocks(TTdbCatalog& catalog, const std::vector<int>& written, const std::vector<int>& read) {
    try {
      for (int idx : written) Take(catalog, idx, true);
      for (int idx : read) Take(catalog, idx, false);
    } catch (...) {
      Release();
      throw;
    }
  }
  ~TStatementLocks() { Release(); }
  TStatementLocks(const TStatementLocks&) = delete;
  TStatementLocks& operator=(const TStatementLocks&) = delete;

 private:
  void Take(TTdbCatalog& catalog, int idx, bool write) {
    TTdbRelation* r = catalog.GetAnyRelation(idx);
    if (r == nullptr) return;
    if (write)
      r->BeginWrite(true);
    else
      r->BeginRead(true);
    FTaken.emplace_back(r, write);
  }
  void Release() {
    while (!FTaken.empty()) {
      auto [r, write] = FTaken.back();
      FTaken.pop_back();
      if (write)
        r->EndWrite();
      else
        r->EndRead();
    }
  }
  std::vector<std::pair<TTdbRelation*, bool>> FTaken;
};

// Sorts and drops duplicates, so a relation listed twice in one list is locked only once.
void Unique(std::vector<int>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

TTdbStatement::TTdbStatement(TTdbCatalog& catalog) : FCatalog(catalog) {}

TTdbStatement::~TTdbStatement() { Unprepare(); }

void TTdbStatement::SetText(const std::u16string& text) {
  Unprepare();
  // The trees are emptied before parsing, so a parser error leaves the new text with no commands.
  FSyntax.clear();
  FText = text;
  TSqlParser parser(text);
  parser.SetOdbcCompatible(FCompatibilityLevel > 0);
  FSyntax = parser.ParseAllStatements(&FCatalog);
}

void TTdbStatement::AddParameter(const std::u16string& name, int typeCode, int size) {
  FParameters.Add(name, ParameterTypeFor(typeCode, size));
}

void TTdbStatement::Prepare(TTdbCursorType cursorType) {
  Unprepare();
  FCursorType = cursorType;
  TTdbCommandEnv env;
  env.Catalog = &FCatalog;
  env.Parameters = &FParameters;
  env.AutoCreateIndexes = FAutoCreateIndexes;
  env.CursorType = cursorType;
  try {
    for (auto& syntax : FSyntax) {
      // Each command is stored before its Prepare runs, so one whose Prepare fails is still undone
      // by the Unprepare in the catch.
      FCommands.push_back(MakeCommand(env, *syntax));
      FCommands.back()->Prepare();
    }
  } catch (...) {
    Unprepare();
    throw;
  }
  FPrepared = true;
}

void TTdbStatement::Unprepare() {
  // The last command first: a later command may use what an earlier one opened.
  while (!FCommands.empty()) {
    FCommands.back()->Unprepare();
    FCommands.pop_back();
  }
  FPrepared = false;
}

std::int32_t TTdbStatement::Execute() {
  if (!FPrepared) throw ETdbEngine(122);
  std::int32_t rows = 0;
  for (auto& command : FCommands) {
    std::vector<int> read, written;
    command->GetTouchedRelations(read, written);
    Unique(read);
    Unique(written);
    // The locks live for one loop pass: they are given back when this command finishes or throws,
    // before the next command takes its own.
    TStatementLocks locks(FCatalog, written, read);
    rows += command->Execute();
  }
  return rows;
}

TTdbResultSet* TTdbStatement::Result() {
  for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it)
    if (TTdbResultSet* r = (*it)->Result()) return r;
  return nullptr;
}

int TTdbStatement::ResultRltnIdx() {
  for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it)
    if ((*it)->Result() != nullptr) return (*it)->ResultRltnIdx();
  return 0;
}

}  // namespace tdb
