// Statements against SQLite, the same data and indexes in both:
//   join:  the league import's query — Spielpaarung (100,000 matches) joined with
//          Estimations (100,000 estimates) on ID_Spielpaarung, restricted by the quote,
//          the sport and a date range of 30 days, ordered by ID_Wettbewerb, Datum; every
//          result row read (four columns);
//   point: the system rows of one group key, "SELECT * FROM System WHERE ID_Verband = :V
//          AND Jahr = :J AND Woche = :W AND ID_Ziehung = :Z AND ID_Tendenz = :T" over
//          10,000 rows, run 10,000 times with other parameter values.
// Both peers run in every iteration, one after the other. Ratios are printed at the end
// (engine time / SQLite time; below 1: the engine is faster), of the best wall-clock time
// and of the best processor time of the measuring thread.
#include "bench/peer_timing.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/access/catalog/catalog.h"
#include "engine/access/query/result_set.h"
#include "engine/access/query/statement.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/data_type.h"

namespace {

using namespace tdb;

constexpr int kMatches = 100000;
constexpr int kSystemRows = 10000;
constexpr int kPointQueries = 10000;
// The join is short: it runs this often per iteration, and its best time counts, so
// that a busy machine disturbs the ratio less.
constexpr int kJoinRepeats = 20;
const char* const kJoinSql =
    "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung "
    "WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '01.03.2020' AND Datum <= '30.03.2020' "
    "ORDER BY ID_Wettbewerb, Datum";
const char* const kJoinSqlite =
    "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung "
    "WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '2020-03-01' AND Datum <= '2020-03-30' "
    "ORDER BY ID_Wettbewerb, Datum";
const char* const kPointSql =
    "SELECT * FROM System WHERE ID_Verband = :V AND Jahr = :J AND Woche = :W AND ID_Ziehung = :Z AND ID_Tendenz = :T";

// Match i (0-based): sport 2 for every fifth, competition i % 40, a date among 365 days
// from 1 Jan 2020; its estimation: quote "E" but for every fourth ("X").
int Sport(int i) { return i % 5 == 0 ? 2 : 1; }
int DayOf(int i) { return static_cast<int>((static_cast<long long>(i) * 7919) % 365); }
// System row r: Verband r % 2 + 1, Jahr 2020, Woche r / 20 % 50 + 1, Ziehung 1, Tendenz r % 10 / 2 + 1.
int Woche(int r) { return r / 20 % 50 + 1; }

std::string BenchDir(const char* what) { return toto::bench::BenchDir("query", what); }
// Each phase is timed by wall clock and by the processor time of the measuring thread.
template <typename F>
void Phase(const std::string& name, F&& body) {
  toto::bench::CpuPhase(name, std::forward<F>(body));
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// 1 Jan 2020 plus `days`.
TTdbDate DateOf(int days) {
  TTdbDate d;
  DateOfDayCount(DayCount(PackDate(TTdbDate{2020, 1, 1})) + days, d);
  return d;
}

// The peers' phases alternate within each iteration, so that a slow stretch of a
// shared machine falls on both alike; the best time of each counts.
void BM_Join_And_Point(benchmark::State& state) {
  const std::string dir = BenchDir("engine");
  TdwOSFileSystem fs{dir};
  TTdbPageManager pm;
  TTdbRelationSettings settings;
  TTdbTableEnvironment env;
  pm.RegisterClient(1, 64 * 1024);
  env.PageManager = &pm;
  env.DataFs = &fs;
  env.SessionHdl = 1;
  env.Settings = &settings;
  TTdbCatalog catalog{env, TTdbCatalogOptions{}};
  catalog.Open();
  const TTdbDataType* small = GetDataType(ctSmallInt, true, 6);
  const TTdbDataType* integer = GetDataType(ctInteger, true, 6);
  const TTdbDataType* date = GetDataType(ctDate, true, 6);
  const TTdbDataType* quote = GetStringType(ctString, true, 6, "", 1);
  const TTdbDataType* real = GetDataType(ctFloat, true, 6);
  TTdbTableDefinition sp, est, sys;
  sp.Name = u"Spielpaarung";
  sp.Defs.ColumnDefs.push_back(NewColumnDef(u"ID_Sportart", small));
  sp.Defs.ColumnDefs.push_back(NewColumnDef(u"ID_Wettbewerb", integer));
  sp.Defs.ColumnDefs.push_back(NewColumnDef(u"Datum", date));
  sp.Defs.ColumnDefs.push_back(NewColumnDef(u"ID_Spielpaarung", GetDataType(ctRecordId, false, 6)));
  sp.Defs.ColumnDefs.push_back(NewColumnDef(u"Heimtore", small));
  sp.Indexes.push_back({u"Index_Datum", u"Datum", false});
  sp.Defs.Capacity = kMatches + 10;
  est.Name = u"Estimations";
  est.Defs.ColumnDefs.push_back(NewColumnDef(u"ID_Spielpaarung", integer));
  est.Defs.ColumnDefs.push_back(NewColumnDef(u"Estimations_Quote", quote));
  est.Defs.ColumnDefs.push_back(NewColumnDef(u"Heimsieg", real));
  est.Indexes.push_back({u"Index_Spielpaarung", u"ID_Spielpaarung", false});
  est.Defs.Capacity = kMatches + 10;
  sys.Name = u"System";
  for (const char16_t* c : {u"ID_Verband", u"Jahr", u"Woche", u"ID_Ziehung", u"ID_Tendenz", u"ID_Gruppe"})
    sys.Defs.ColumnDefs.push_back(NewColumnDef(c, small));
  sys.Indexes.push_back({u"Index_Auswahl", u"ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz", false});
  sys.Defs.Capacity = kSystemRows + 10;
  catalog.CreateTable(sp);
  catalog.CreateTable(est);
  catalog.CreateTable(sys);
  TTdbRelation& s = *catalog.GetAnyRelation(catalog.OpenTable(u"Spielpaarung", {}));
  TTdbRelation& e = *catalog.GetAnyRelation(catalog.OpenTable(u"Estimations", {}));
  TTdbRelation& y = *catalog.GetAnyRelation(catalog.OpenTable(u"System", {}));
  {
    const auto& c = s.GetDefs().ColumnDefs;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(s.GetRecordSize()));
    for (int i = 0; i < kMatches; ++i) {
      s.InitRecord(rec.data());
      small->SetInteger(c[0]->Field(rec.data()), Sport(i));
      integer->SetInteger(c[1]->Field(rec.data()), i % 40);
      date->SetDate(c[2]->Field(rec.data()), DateOf(DayOf(i)));
      small->SetInteger(c[4]->Field(rec.data()), i % 6);
      s.AppendRecord(rec.data());
    }
  }
  {
    const auto& c = e.GetDefs().ColumnDefs;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(e.GetRecordSize()));
    for (int i = 0; i < kMatches; ++i) {
      e.InitRecord(rec.data());
      integer->SetInteger(c[0]->Field(rec.data()), (static_cast<long long>(i) * 31337) % kMatches + 1);
      quote->SetAnsiString(c[1]->Field(rec.data()), i % 4 == 0 ? "X" : "E");
      real->SetDouble(c[2]->Field(rec.data()), i % 100 / 100.0);
      e.AppendRecord(rec.data());
    }
  }
  {
    const auto& c = y.GetDefs().ColumnDefs;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(y.GetRecordSize()));
    for (int r = 0; r < kSystemRows; ++r) {
      y.InitRecord(rec.data());
      const int v[] = {r % 2 + 1, 2020, Woche(r), 1, r % 10 / 2 + 1, r};
      for (int k = 0; k < 6; ++k) small->SetInteger(c[static_cast<std::size_t>(k)]->Field(rec.data()), v[k]);
      y.AppendRecord(rec.data());
    }
  }
  TTdbStatement join(catalog), point(catalog);
  join.SetText(Wide(kJoinSql));
  join.Prepare(tctStatic);
  point.SetText(Wide(kPointSql));
  point.Prepare(tctStatic);
  std::int64_t sum = 0, rows = 0;
  // Reads four columns of every row of a result.
  auto read = [&](TTdbResultSet& r) {
    const auto& c = r.GetDefs().ColumnDefs;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
    const std::int32_t n = r.GetRecordCount();
    for (std::int32_t i = 1; i <= n; ++i) {
      r.ReadRecord(i, rec.data());
      sum += c[1]->DataType->GetInteger(c[1]->Field(rec.data())) + c[3]->DataType->GetInteger(c[3]->Field(rec.data()));
      sum += static_cast<std::int64_t>(c[4]->DataType->IsNull(c[4]->Field(rec.data())));
      sum += static_cast<std::int64_t>(c[5]->DataType->GetInteger(c[5]->Field(rec.data())));
      ++rows;
    }
  };
  const std::string liteDir = BenchDir("sqlite");
  sqlite3* db = nullptr;
  sqlite3_open((liteDir + "/bench.db").c_str(), &db);
  sqlite3_exec(db, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE Spielpaarung(ID_Sportart INTEGER, ID_Wettbewerb INTEGER, Datum TEXT, "
               "ID_Spielpaarung INTEGER PRIMARY KEY, Heimtore INTEGER);"
               "CREATE INDEX Index_Datum ON Spielpaarung(Datum);"
               "CREATE TABLE Estimations(ID_Spielpaarung INTEGER, Estimations_Quote TEXT, Heimsieg REAL);"
               "CREATE INDEX Index_Spielpaarung ON Estimations(ID_Spielpaarung);"
               "CREATE TABLE System(ID_Verband INTEGER, Jahr INTEGER, Woche INTEGER, ID_Ziehung INTEGER, "
               "ID_Tendenz INTEGER, ID_Gruppe INTEGER);"
               "CREATE INDEX Index_Auswahl ON System(ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Spielpaarung VALUES(?,?,?,?,?)", -1, &ins, nullptr);
  for (int i = 0; i < kMatches; ++i) {
    const TTdbDate d = DateOf(DayOf(i));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    sqlite3_bind_int(ins, 1, Sport(i));
    sqlite3_bind_int(ins, 2, i % 40);
    sqlite3_bind_text(ins, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 4, i + 1);
    sqlite3_bind_int(ins, 5, i % 6);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO Estimations VALUES(?,?,?)", -1, &ins, nullptr);
  for (int i = 0; i < kMatches; ++i) {
    sqlite3_bind_int(ins, 1, static_cast<int>((static_cast<long long>(i) * 31337) % kMatches + 1));
    sqlite3_bind_text(ins, 2, i % 4 == 0 ? "X" : "E", -1, SQLITE_STATIC);
    sqlite3_bind_double(ins, 3, i % 100 / 100.0);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO System VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
  for (int r = 0; r < kSystemRows; ++r) {
    const int v[] = {r % 2 + 1, 2020, Woche(r), 1, r % 10 / 2 + 1, r};
    for (int k = 0; k < 6; ++k) sqlite3_bind_int(ins, k + 1, v[k]);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT; ANALYZE;", nullptr, nullptr, nullptr);
  sqlite3_stmt* liteJoin = nullptr;
  sqlite3_stmt* litePoint = nullptr;
  sqlite3_prepare_v2(db, kJoinSqlite, -1, &liteJoin, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT * FROM System WHERE ID_Verband = ? AND Jahr = ? AND Woche = ? AND ID_Ziehung = ? "
                     "AND ID_Tendenz = ?",
                     -1, &litePoint, nullptr);
  std::int64_t liteSum = 0, liteRows = 0;
  auto step = [&](sqlite3_stmt* st) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      liteSum += sqlite3_column_int(st, 1) + sqlite3_column_int(st, 3);
      liteSum += sqlite3_column_type(st, 4) == SQLITE_NULL;
      liteSum += sqlite3_column_int(st, 5);
      ++liteRows;
    }
    sqlite3_reset(st);
  };
  for (auto _ : state) {
    // Each peer runs its joins back to back, so both find their caches as warm.
    for (int k = 0; k < kJoinRepeats; ++k)
      Phase("engine join", [&] {
        join.Execute();
        read(*join.Result());
      });
    for (int k = 0; k < kJoinRepeats; ++k) Phase("sqlite join", [&] { step(liteJoin); });
    Phase("engine point", [&] {
      for (int q = 0; q < kPointQueries; ++q) {
        const int r = q * 7 % kSystemRows;
        auto& p = point.Parameters();
        p.SetText(u"V", Wide(std::to_string(r % 2 + 1)), 1);
        p.SetText(u"J", u"2020", 4);
        p.SetText(u"W", Wide(std::to_string(Woche(r))), 2);
        p.SetText(u"Z", u"1", 1);
        p.SetText(u"T", Wide(std::to_string(r % 10 / 2 + 1)), 1);
        point.Execute();
        read(*point.Result());
      }
    });
    Phase("sqlite point", [&] {
      for (int q = 0; q < kPointQueries; ++q) {
        const int r = q * 7 % kSystemRows;
        sqlite3_bind_int(litePoint, 1, r % 2 + 1);
        sqlite3_bind_int(litePoint, 2, 2020);
        sqlite3_bind_int(litePoint, 3, Woche(r));
        sqlite3_bind_int(litePoint, 4, 1);
        sqlite3_bind_int(litePoint, 5, r % 10 / 2 + 1);
        step(litePoint);
      }
    });
  }
  benchmark::DoNotOptimize(sum);
  state.counters["rows"] = static_cast<double>(rows);
  join.Unprepare();
  point.Unprepare();
  catalog.Close();
  std::filesystem::remove_all(dir);
  benchmark::DoNotOptimize(liteSum);
  if (rows != liteRows) state.SkipWithError("the peers read different row counts");
  sqlite3_finalize(liteJoin);
  sqlite3_finalize(litePoint);
  sqlite3_close(db);
  std::filesystem::remove_all(liteDir);
}

}  // namespace

BENCHMARK(BM_Join_And_Point)->Unit(benchmark::kSecond)->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  toto::bench::PrintRatio("league join (100,000 x 100,000, date range, ORDER BY)", "engine join", "sqlite join");
  toto::bench::PrintRatio("point query on System, 10,000 executions", "engine point", "sqlite point");
  toto::bench::PrintCpuRatio("league join (100,000 x 100,000, date range, ORDER BY)", "engine join", "sqlite join");
  toto::bench::PrintCpuRatio("point query on System, 10,000 executions", "engine point", "sqlite point");
  benchmark::Shutdown();
  return 0;
}
