// Prepares and executes arbitrary statements against a small database of three tables
// (Spielpaarung, Estimations and t, built once per process). Every failure must be a
// known result code with the engine's error recorded (a syntax error with its place);
// a statement that raises something other than an engine error (result −102) is a
// fault. A statement that may have changed the database puts the pristine copy back
// before the next input.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/access/session/session_list.h"
#include "engine/storage/types/win1252.h"
#include "tools/totodb/provision/record_writer.h"
#include "tools/totodb/provision/scoped_session.h"
#include "tools/totodb/provision/table_schema.h"

namespace {

namespace fs = std::filesystem;
using namespace toto::provision;

constexpr tdb::TdbResult kSyntaxError = -59;
constexpr tdb::TdbResult kForeignException = -102;
constexpr tdb::TdbResult kNoRecord = -11;
// Results read per statement; a few hundred rows cover every path of reading.
constexpr int kMaxRows = 300;
// Each table has six rows, so a statement naming k tables may combine 6^k rows;
// statements naming more than this many are skipped as merely slow.
constexpr int kMaxTableMentions = 5;

// The last failure checked, for the message of a fault.
std::string FailureText;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_query: %s; %s\n", what, FailureText.c_str());
    std::abort();
  }
}

ColumnSchema Col(const char* name, ColumnKind kind, int width = 0, bool required = false) {
  return {name, kind, width, required};
}

void FillDatabase(tdb::TTdbCatalog& catalog) {
  using K = ColumnKind;
  const TableSchema tables[] = {
      {"Spielpaarung",
       {Col("ID_Spielpaarung", K::Int32, 0, true), Col("ID_Sportart", K::Int16), Col("ID_Wettbewerb", K::Int32),
        Col("Datum", K::Date), Col("Heim", K::Text, 20), Col("Gast", K::Text, 20)},
       "ID_Spielpaarung",
       {{"ixDatum", "Datum"}}},
      {"Estimations",
       {Col("ID_Estimation", K::AutoInc), Col("ID_Spielpaarung", K::Int32), Col("Estimations_Quote", K::Text, 1),
        Col("Wert", K::Float64), Col("Info", K::Memo)},
       "",
       {}},
      {"t",
       {Col("a", K::Int32), Col("b", K::Text, 10), Col("c", K::Float64), Col("d", K::Date), Col("e", K::Int16)},
       "",
       {{"ixB", "b"}}},
  };
  for (const TableSchema& t : tables) {
    tdb::TTdbTableDefinition def = MakeTableDefinition(t);
    catalog.CreateTable(def);
  }
  RecordWriter sp(OpenTable(catalog, "Spielpaarung", {}));
  RecordWriter es(OpenTable(catalog, "Estimations", {}));
  RecordWriter t(OpenTable(catalog, "t", {}));
  const char* const names[] = {"Köln", "Bremen", "Hamburg", "bayern", "Österreich", ""};
  for (int i = 0; i < 6; ++i) {
    sp.Int("ID_Spielpaarung", i + 1).Int("ID_Sportart", 1 + i % 2).Int("ID_Wettbewerb", 3 - i % 3);
    sp.Date("Datum", {2020, 3, 6 + i}).Text("Heim", names[i]).Text("Gast", names[(i + 1) % 6]);
    sp.Append();
    es.Int("ID_Spielpaarung", 6 - i).Text("Estimations_Quote", i % 3 == 0 ? "E" : "Q").Float("Wert", i * 0.25);
    es.Append();
    if (i != 4) t.Int("a", i % 3).Float("c", -1.5 * i).Date("d", {1999 + i, 12, 31}).Int("e", i - 2);
    if (i != 2) t.Text("b", names[5 - i]);
    t.Append();
  }
}

class FuzzDatabase {
 public:
  FuzzDatabase() {
    char dir[] = "/tmp/fuzz_query_XXXXXX";
    Check(mkdtemp(dir) != nullptr, "no temporary directory");
    FDir = dir;
    FPristine = FDir + "/pristine";
    FWork = FDir + "/work";
    tdb::TTdbLocalSession::CreateDatabase(FPristine, false);
    {
      ScopedSession session(FPristine, tdb::tdoExclusive);
      FillDatabase(session.Catalog());
      session.Session().CloseDatabase();
    }
    Restore();
  }

  void RemoveFiles() {
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
  }

  int Session() const { return FSession; }

  void Close() {
    if (FSession > 0) tdb::TdbSessionDelete(FSession);
    FSession = 0;
  }

  // Puts the pristine database back and opens it.
  void Restore() {
    Close();
    fs::remove_all(FWork);
    fs::copy(FPristine, FWork, fs::copy_options::recursive);
    Check(tdb::TdbSessionCreate(FSession) == 0, "no session");
    Check(tdb::TdbDatabaseOpen(FSession, FWork, 0, u"", 4096) == 0, "the fuzz database does not open");
  }

  // Forgets the last error so that a failure must record its own.
  void ClearLastError() { tdb::TTdbSessionList::Instance().Get(FSession)->Services().LastError.Clear(); }

 private:
  std::string FDir, FPristine, FWork;
  int FSession = 0;
};

FuzzDatabase* TheDatabase = nullptr;

bool RunStatement(const std::u16string& text);

// The database is made by the first input, with a warm-up of the paths inputs take (a
// query read through a cursor, a write, the restore): the engine keeps its lists
// (sessions, statements, cursors, page manager, open files) in statics made on first
// use and destroyed at exit in reverse order, so an exit handler registered after the
// warm-up runs while they all exist. It closes the session on a thread of its own, as
// exit destroys the main thread's thread-locals before exit handlers run, and every
// input's engine work runs on a worker thread for the same reason.
FuzzDatabase& Database() {
  if (TheDatabase == nullptr) {
    TheDatabase = new FuzzDatabase;
    RunStatement(u"SELECT * FROM t WHERE b > 'a' ORDER BY 1");
    RunStatement(u"UPDATE t SET e = 1 WHERE a = 0");
    TheDatabase->Restore();
  }
  return *TheDatabase;
}

void CloseAtExit() {
  std::thread closer([] {
    TheDatabase->Close();
    TheDatabase->RemoveFiles();
    delete TheDatabase;
    TheDatabase = nullptr;
  });
  closer.join();
}

// A failed call: a code of the table, and the engine's error recorded when the code
// says there is one.
void CheckFailure(tdb::TdbResult rc, int statement) {
  Check(rc != kForeignException, "a statement raised something other than an engine error");
  Check(std::strcmp(tdb::TdbApiMessage(rc), "Unknown error") != 0, "a result code outside the table");
  std::int16_t code = 0;
  std::string message;
  tdb::TdbGetLastError(Database().Session(), code, message);
  // Shown with a fault only.
  FailureText = "result " + std::to_string(rc) + " (" + tdb::TdbApiMessage(rc) + "), engine error " +
                std::to_string(code) + " \"" + message + "\"";
  if (rc == kSyntaxError) {
    int row = 0, column = 0;
    tdb::TdbStatementGetErrorPosition(statement, row, column);
    Check(row >= 1 && column >= 1, "a syntax error without its place");
  }
  if (rc == kSyntaxError || rc == -64 || rc == -60 || rc == -100)
    Check(code != 0 && !message.empty(), "a failure without the engine's error");
}

int CountTableMentions(const std::string& text) {
  int count = 0;
  std::string word;
  auto flush = [&] {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "spielpaarung" || word == "estimations" || word == "t") ++count;
    word.clear();
  };
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') word += c;
    else flush();
  }
  flush();
  return count;
}

void ReadResult(int statement) {
  int cursor = 0;
  tdb::TdbResult rc = tdb::TdbStatementOpenResult(statement, cursor);
  if (rc < 0) return CheckFailure(rc, statement);
  std::int32_t size = 0;
  std::vector<tdb::TdbColumnInfo> columns;
  Check(tdb::TdbCursorGetColumns(cursor, size, columns) == 0, "a result without columns");
  std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
  std::int32_t count = 0;
  tdb::TdbCursorGetRowCount(cursor, count);
  tdb::TdbCursorFirst(cursor);
  for (int i = 0; i < kMaxRows; ++i) {
    rc = tdb::TdbCursorMoveBy(cursor, 1);
    if (rc == kNoRecord) break;
    if (rc < 0) {
      CheckFailure(rc, statement);
      break;
    }
    std::int32_t recNo = 0;
    if ((rc = tdb::TdbCursorGetRecord(cursor, record.data(), record.size(), recNo)) < 0) CheckFailure(rc, statement);
  }
  tdb::TdbCursorClose(cursor);
}

// Runs the text as one statement handle; true when the database may have changed.
bool RunStatement(const std::u16string& text) {
  FuzzDatabase& db = Database();
  int statement = 0;
  Check(tdb::TdbStatementCreate(db.Session(), statement) == 0, "no statement handle");
  bool changed = false;
  db.ClearLastError();
  tdb::TdbResult rc = tdb::TdbStatementSetText(statement, text);
  if (rc < 0) {
    CheckFailure(rc, statement);
  } else {
    db.ClearLastError();
    rc = tdb::TdbStatementPrepare(statement, tdb::kTdbCursorStatic);
    if (rc < 0) {
      CheckFailure(rc, statement);
    } else {
      std::vector<tdb::TdbParameterInfo> parameters;
      tdb::TdbStatementGetParameters(statement, parameters);
      for (std::size_t i = 0; i < parameters.size(); ++i) {
        db.ClearLastError();
        rc = tdb::TdbStatementSetParamValue(statement, parameters[i].Name, i % 2 == 0 ? u"1" : u"07.03.2020");
        if (rc < 0) CheckFailure(rc, statement);
      }
      // Twice: each execution computes the result anew.
      for (int run = 0; run < 2; ++run) {
        db.ClearLastError();
        std::int32_t rows = 0;
        rc = tdb::TdbStatementExecute(statement, rows);
        // The error is checked before the next call, which starts a new one.
        if (rc < 0) {
          CheckFailure(rc, statement);
          changed = true;
          break;
        }
        bool hasResult = false;
        tdb::TdbStatementHasResult(statement, hasResult);
        if (!hasResult) changed = true;
        if (hasResult) ReadResult(statement);
      }
    }
  }
  Check(tdb::TdbStatementClose(statement) == 0, "the statement does not close");
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (CountTableMentions(bytes) > kMaxTableMentions) return 0;
  std::thread worker([&bytes] {
    if (RunStatement(tdb::Utf8ToWide(bytes))) Database().Restore();
  });
  worker.join();
  static const bool closesAtExit = std::atexit(CloseAtExit) == 0;
  Check(closesAtExit, "atexit refused");
  return 0;
}
