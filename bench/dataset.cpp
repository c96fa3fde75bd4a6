// The engine's dataset components against SQLite on the table Reihen_Wo of the Toto
// database: First … Next until Eof over 1,000,000 records reading three fields per
// record through TTdbTable, against an sqlite3_step loop reading the same columns; and
// AppendRecord of 100,000 records through TTdbTable, against SQLite inserts with bound
// parameters in one transaction. Both run in this program; the ratios are printed at
// the end (engine time / SQLite time; below 1 means the engine is faster): of the best
// wall-clock time, and of the best CPU time of the measuring thread, which other
// programs on a busy machine disturb far less.
#include "bench/peer_timing.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/access/dataset/tdb_database.h"
#include "engine/access/dataset/tdb_table.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/data_type.h"

namespace {

using namespace tdb;

// TOTO_BENCH_ROWS may set a smaller record count for profiling.
const int kRows = [] {
  const char* env = std::getenv("TOTO_BENCH_ROWS");
  return env != nullptr && std::atoi(env) >= 1000 ? std::atoi(env) : 1000000;
}();
constexpr int kAppends = 100000;

std::string BenchDir(const char* what) { return toto::bench::BenchDir("dataset", what); }

using toto::bench::PrintCpuRatio;
// A phase timed by wall clock and by thread processor time.
template <typename F>
void Phase(const std::string& name, F&& body) {
  toto::bench::CpuPhase(name, std::forward<F>(body));
}

// Reihen_Wo as the Toto database defines it: Reihe (primary key), the two counts, 14
// tips, the extra game, hits 7 to 14, maximum hits and coverage; index Index_Anzahl.
struct TColumn {
  std::string Name;
  bool Wide;  // 32-bit
  bool Required;
};
std::vector<TColumn> ReihenWoColumns() {
  std::vector<TColumn> c{{"Reihe", true, true}, {"Anzahl_Grundtipp", false, true}, {"Anzahl_2_Tipp", false, true}};
  auto two = [](int n) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", n);
    return std::string(text);
  };
  for (int i = 1; i <= 14; ++i) c.push_back({"Tipp_Spiel_" + two(i), false, true});
  c.push_back({"Zusatzspiel", false, false});
  for (int i = 7; i <= 14; ++i) c.push_back({"Richtige_" + two(i), true, true});
  c.push_back({"Richtige_Max", false, false});
  c.push_back({"Tipp_Abdeckung", true, false});
  return c;
}

// Values of record i (0-based) in column order.
std::int64_t Value(int i, std::size_t column) {
  if (column == 0) return i + 1;
  if (column == 1) return i % 15;
  if (column == 2) return (i / 15) % 9;
  return static_cast<std::int64_t>((i * 31 + column * 7) % 3);
}

// A directory database with an empty Reihen_Wo, connected as "Bench".
struct TEngineDatabase {
  explicit TEngineDatabase(const std::string& dir) {
    Db.SetLocation(dir);
    Db.Open();
    TTdbTableDefinition def;
    def.Name = u"Reihen_Wo";
    for (const TColumn& c : ReihenWoColumns())
      def.Defs.ColumnDefs.push_back(NewColumnDef(std::u16string(c.Name.begin(), c.Name.end()),
                                                 GetDataType(c.Wide ? ctInteger : ctSmallInt, !c.Required, 6)));
    def.Defs.KeyDefs.push_back({true, u"", u"Reihe"});
    def.Indexes.push_back({u"Index_Anzahl", u"-Anzahl_Grundtipp, -Anzahl_2_Tipp, Reihe", false});
    def.Defs.Capacity = kRows + 10;
    if (TdbTableCreate(Db.SessionHandle(), def) < 0) std::fprintf(stderr, "cannot create Reihen_Wo\n");
  }
  // Fills the table through the relation handle (set-up, not measured).
  void Fill(int rows) {
    int rel = 0;
    TdbRelationOpen(Db.SessionHandle(), u"Reihen_Wo", u"", kTdbAllRights, rel);
    std::vector<TdbColumnInfo> columns;
    TdbRelationGetColumns(rel, columns);
    std::int32_t size = 0, count = 0;
    TdbRelationGetInfo(rel, size, count);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
    std::vector<const TTdbDataType*> types;
    for (const TdbColumnInfo& c : columns) types.push_back(GetDataType(c.TypeCode, c.Nullable, 6));
    for (int i = 0; i < rows; ++i) {
      TdbRelationInitRecord(rel, record.data(), record.size());
      for (std::size_t c = 0; c < columns.size(); ++c) types[c]->SetInteger(record.data() + columns[c].Position, Value(i, c));
      std::int32_t recNo = 0;
      TdbRelationAppend(rel, record.data(), record.size(), recNo);
    }
    // Closing gives the table's write lock back, so its pages are written out before
    // the scan, as they are for a table the program reads.
    TdbRelationClose(rel);
  }
  TTdbDatabase Db{"Bench"};
};

sqlite3* OpenSqlite(const std::string& dir) {
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/bench.db").c_str(), &db);
  std::string create = "CREATE TABLE Reihen_Wo (";
  const auto columns = ReihenWoColumns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    create += (c ? ", " : "") + columns[c].Name + " INTEGER" + (c == 0 ? " PRIMARY KEY" : "") +
              (columns[c].Required && c != 0 ? " NOT NULL" : "");
  create += "); CREATE INDEX Index_Anzahl ON Reihen_Wo (Anzahl_Grundtipp DESC, Anzahl_2_Tipp DESC, Reihe);";
  sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  return db;
}

// Inserts records [0, rows) with bound parameters in one transaction.
void SqliteInsert(sqlite3* db, int rows) {
  const std::size_t columns = ReihenWoColumns().size();
  std::string sql = "INSERT INTO Reihen_Wo VALUES (";
  for (std::size_t c = 0; c < columns; ++c) sql += c ? ", ?" : "?";
  sql += ")";
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < rows; ++i) {
    for (std::size_t c = 0; c < columns; ++c) sqlite3_bind_int64(insert, static_cast<int>(c) + 1, Value(i, c));
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
}

// The peers' phases alternate within each iteration, so that a slow stretch of a
// shared machine falls on both alike; the best time of each counts.
void BM_Scan(benchmark::State& state) {
  const std::string dir = BenchDir("scan");
  const std::string sqliteDir = BenchDir("sqlite_scan");
  {
    TEngineDatabase db(dir);
    db.Fill(kRows);
    TTdbTable table;
    table.SetDatabaseName("Bench");
    table.SetTableName("Reihen_Wo");
    table.Open();
    TField* reihe = table.FieldByName("Reihe");
    TField* grund = table.FieldByName("Anzahl_Grundtipp");
    TField* zwei = table.FieldByName("Anzahl_2_Tipp");
    sqlite3* lite = OpenSqlite(sqliteDir);
    SqliteInsert(lite, kRows);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(lite, "SELECT Reihe, Anzahl_Grundtipp, Anzahl_2_Tipp FROM Reihen_Wo", -1, &select, nullptr);
    std::int64_t sum = 0, count = 0, liteCount = 0;
    for (auto _ : state) {
      Phase("engine scan", [&] {
        for (table.First(); !table.Eof(); table.Next()) {
          sum += reihe->AsInteger() + grund->AsInteger() + zwei->AsInteger();
          ++count;
        }
      });
      Phase("sqlite scan", [&] {
        while (sqlite3_step(select) == SQLITE_ROW) {
          sum += sqlite3_column_int(select, 0) + sqlite3_column_int(select, 1) + sqlite3_column_int(select, 2);
          ++liteCount;
        }
        sqlite3_reset(select);
      });
    }
    benchmark::DoNotOptimize(sum);
    if (count != liteCount) state.SkipWithError("the peers read different record counts");
    state.counters["records"] = static_cast<double>(count / state.iterations());
    sqlite3_finalize(select);
    sqlite3_close(lite);
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(sqliteDir);
}

void BM_Append(benchmark::State& state) {
  const std::string dir = BenchDir("append");
  const std::string sqliteDir = BenchDir("sqlite_insert");
  {
    TEngineDatabase db(dir);
    TTdbTable table;
    table.SetDatabaseName("Bench");
    table.SetTableName("Reihen_Wo");
    table.Open();
    const std::size_t columns = table.Fields().size();
    std::vector<TFieldValue> values(columns);
    sqlite3* lite = OpenSqlite(sqliteDir);
    for (auto _ : state) {
      state.PauseTiming();
      table.EmptyTable();
      sqlite3_exec(lite, "DELETE FROM Reihen_Wo", nullptr, nullptr, nullptr);
      state.ResumeTiming();
      Phase("engine append", [&] {
        for (int i = 0; i < kAppends; ++i) {
          for (std::size_t c = 0; c < columns; ++c) values[c] = Value(i, c);
          table.AppendRecord(values);
        }
      });
      Phase("sqlite insert", [&] { SqliteInsert(lite, kAppends); });
    }
    state.counters["records"] = table.RecordCount();
    sqlite3_close(lite);
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(sqliteDir);
}

}  // namespace

BENCHMARK(BM_Scan)->Unit(benchmark::kSecond)->Iterations(5);
BENCHMARK(BM_Append)->Unit(benchmark::kSecond)->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  toto::bench::PrintRatio("First ... Next until Eof, three fields", "engine scan", "sqlite scan");
  toto::bench::PrintRatio("AppendRecord of 100,000 records", "engine append", "sqlite insert");
  PrintCpuRatio("First ... Next until Eof, three fields", "engine scan", "sqlite scan");
  PrintCpuRatio("AppendRecord of 100,000 records", "engine append", "sqlite insert");
  benchmark::Shutdown();
  return 0;
}
