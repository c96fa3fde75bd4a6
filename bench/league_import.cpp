// Opening the league import over a league database with 20 seasons (about 100,000
// matches with their estimates) against the same join in SQLite on the same data.
//
// The league database is the sample one (one season around today) with 100,000 further
// matches appended, 14 a day over the 20 years before it. SQLite gets a copy of every
// record of the three tables, with the same primary keys and the date index. Measured:
//   import   - TFixtura_Import::Oeffnen + Schliessen: connect, read the teams, run the
//              join of this week's window, fill Spiele_FX, pre-number, disconnect;
//   join     - the join statement alone through the query component, every row read;
//   sqlite   - the same join in SQLite (dates as ISO text), every row read, and the
//              team query the import runs too.
// The ratios (engine / SQLite; below 1 means the engine is faster) are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "app/data/data_module_toto.h"
#include "bench/peer_timing.h"
#include "engine/access/dataset/tdb_query.h"
#include "engine/access/dataset/tdb_table.h"
#include "league/fixtura_import.h"
#include "league/import_rules.h"
#include "tools/totodb/provision/provision.h"

namespace {

namespace fs = std::filesystem;
using namespace toto;

// 100,000 matches at 14 a day span 7,142 days, about 19.6 years, which gives the 20 seasons.
constexpr int kMatches = 100000;
constexpr int kPerDay = 14;

std::string BenchDir() {
  // The process id keeps runs apart, and the static makes every call return the same path. World's
  // destructor removes the directory.
  static const std::string dir = (fs::temp_directory_path() / ("bench_league_import_" + std::to_string(getpid()))).string();
  return dir;
}

std::string Ansi(const std::u16string& s) {
  std::string out;
  // Each UTF-16 unit is cut to its low byte, so the result is only exact for text whose units are
  // all below 256.
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

// 100,000 matches before the sample season, 14 a day, in the competitions of the
// sample leagues (their teams) and one without teams; every match played. Written
// through the table components (the data module's connection is not open yet).
void Append20Seasons(const std::string& leagueLocation, const tdb::TTdbDate& today) {
  // The database is registered under the name Bench_Liga, and the two tables below find it by that
  // name.
  tdb::TTdbDatabase db("Bench_Liga");
  db.SetDatabaseType(tdb::dbtSingleFile);
  db.SetLocation(leagueLocation);
  db.SetConnected(true);
  tdb::TTdbTable matches, estimates;
  for (auto [t, name] : {std::pair{&matches, "Spielpaarung"}, std::pair{&estimates, "Estimations"}}) {
    t->SetDatabaseName("Bench_Liga");
    t->SetTableName(name);
    t->Open();
  }
  // These are cycled by i % 7. Dividing by 1000 gives the association, so 3001 gives 3 and 20001
  // gives 20.
  const int competitions[] = {3001, 3002, 4001, 8001, 6001, 3003, 20001};
  // The last match falls on first + 99999 / 14 = first + 7142, which is 120 days before today.
  const std::int64_t first = provision::DayNumber(today) - kMatches / kPerDay - 120;
  // The key of the record just appended is read from this field and linked to its estimate.
  tdb::TField& id = *matches.FieldByName("ID_Spielpaarung");
  for (int i = 0; i < kMatches; ++i) {
    const std::int64_t competition = competitions[i % 7];
    // Fourteen consecutive matches share a day. For example, i = 20 falls on first + 1.
    const tdb::TTdbDate d = provision::DateOfDayNumber(first + i / kPerDay);
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", d.Day, d.Month, d.Year);
    using V = std::int64_t;
    // Values are given in the table's field order. The key is left Unassigned. The series runs
    // from 2000 to 2019, one per 5,000 matches, and the matchday cycles 1 to 34 by day. Home teams
    // are competition*100 + 1..10 and away teams competition*100 + 11..17, so a side never meets
    // itself. For i = 0 in competition 3001, that is 300101 against 300111.
    matches.AppendRecord({V{1}, V{competition / 1000}, V{competition}, V{2000 + i / 5000}, V{1}, V{1 + (i / kPerDay) % 34},
                          std::string(date), tdb::Unassigned, std::string("f"), std::string("f"),
                          V{competition * 100 + 1 + i % 10}, V{competition * 100 + 11 + i % 7}, V{i % 4}, V{i % 3},
                          tdb::Null, tdb::Null, tdb::Null, tdb::Null});
    // Home runs 30 to 69, the draw is 25 and away is 75 - h, so the three always sum to 100. For i
    // = 5 they are 35, 25 and 40.
    const double h = 30.0 + i % 40;
    estimates.AppendRecord({V{id.AsInteger()}, std::string("E"), h, 25.0, 75.0 - h});
  }
}

struct Sqlite {
  sqlite3* Db = nullptr;
  // sqlite3_close on a null handle does nothing, so a World that never opened the database still
  // destroys cleanly.
  ~Sqlite() { sqlite3_close(Db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    // Failures throw with SQLite's message followed by the statement text, so setup stops at the
    // first bad statement.
    if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(message + ": " + sql);
    }
  }
};

std::string IsoDate(const std::string& ddmmyyyy) {
  // Only a 10-character dd.mm.yyyy value is reordered, for example "07.03.2021" becomes
  // "2021-03-07"; anything else passes unchanged. ISO text compares like dates, which the range
  // query needs.
  return ddmmyyyy.size() == 10 ? ddmmyyyy.substr(6, 4) + "-" + ddmmyyyy.substr(3, 2) + "-" + ddmmyyyy.substr(0, 2)
                                : ddmmyyyy;
}

// Copies every record of the league tables into SQLite, dates as ISO text.
void CopyToSqlite(Sqlite& lite, const std::string& password) {
  // Inserts are positional, so each table's column order and count must match the engine table's
  // fields.
  lite.Exec(
      "CREATE TABLE Spielpaarung (ID_Sportart INT, ID_Verband INT, ID_Wettbewerb INT, ID_Spielserie INT, ID_Modus "
      "INT, ID_Spieltag INT, Datum TEXT, ID_Spielpaarung INTEGER PRIMARY KEY, Unzuverlaessig TEXT, Neutral TEXT, "
      "ID_Heimmannschaft INT, ID_Auswmannschaft INT, Heimtore INT, Auswtore INT, VE_Heimtore INT, VE_Auswtore INT, "
      "VE TEXT, Ergebnis TEXT);"
      "CREATE INDEX Index_Datum ON Spielpaarung (Datum, ID_Wettbewerb);"
      "CREATE TABLE Estimations (ID_Spielpaarung INT NOT NULL, Estimations_Quote TEXT NOT NULL, Heimsieg REAL, "
      "Unentschieden REAL, Auswaertssieg REAL, Heimsieg_Hc1 REAL, Unentschieden_Hc1 REAL, Auswaertssieg_Hc1 REAL, "
      "Tore_kl15 REAL, Tore_kl25 REAL, Tore_gr25 REAL, Tore_gr35 REAL, Tore_ggb11 REAL, "
      "PRIMARY KEY (ID_Spielpaarung, Estimations_Quote));"
      "CREATE TABLE Mannschaft (ID_Sportart INT, ID_Verband INT, ID_Mannschaft INTEGER PRIMARY KEY, Mannschaft TEXT, "
      "Mannschaft_2 TEXT, Parsen_1 TEXT, Parsen_2 TEXT, Mannschaft_OK TEXT, Information TEXT, Internet TEXT, "
      "Internet_Wiki_Deutsch TEXT, Internet_Wiki_Englisch TEXT, Datum_letzte_Aenderung TEXT);");
  // A single transaction around all inserts avoids a commit per row.
  lite.Exec("BEGIN");
  for (const char* name : {"Spielpaarung", "Estimations", "Mannschaft"}) {
    tdb::TTdbTable t;
    t.SetDatabaseName("TdbDatabase_FX");
    t.SetTableName(name);
    // Only the team table needs its password to open.
    if (std::string(name) == "Mannschaft") t.Password = password;
    t.Open();
    std::string sql = std::string("INSERT INTO ") + name + " VALUES (";
    // One placeholder is added per field, so three fields give "?,?,?".
    for (std::size_t i = 0; i < t.Fields().size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(lite.Db, sql.c_str(), -1, &insert, nullptr);
    for (t.First(); !t.Eof(); t.Next()) {
      int column = 1;
      for (const auto& f : t.Fields()) {
        // Null is checked first. Dates go through IsoDate, and every type not named here is bound
        // as a 64-bit integer.
        if (f->IsNull()) sqlite3_bind_null(insert, column);
        else if (f->DataType() == tdb::ftFloat) sqlite3_bind_double(insert, column, f->AsFloat());
        else if (f->DataType() == tdb::ftString || f->DataType() == tdb::ftMemo)
          sqlite3_bind_text(insert, column, f->AsString().c_str(), -1, SQLITE_TRANSIENT);
        else if (f->DataType() == tdb::ftDate)
          sqlite3_bind_text(insert, column, IsoDate(f->AsString()).c_str(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_int64(insert, column, f->AsInteger());
        ++column;
      }
      // Resetting lets the prepared statement be reused, and the next row's binds overwrite every
      // column.
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  lite.Exec("COMMIT");
}

// This is the fixture shared by all three benchmarks: the provisioned databases, the open data
// module and the SQLite copy.
struct World {
  std::unique_ptr<data::TDataModule_Toto> Dm;
  Sqlite Lite;
  std::string WindowFrom, WindowTo;  // ISO dates of this week's window
  int Rows = 0;

  World() {
    const tdb::TTdbDate today = provision::Today();
    fs::create_directories(BenchDir());
    const std::string leagueDir = BenchDir() + "/Fixtura/";
    // The toto database points at the league directory, and the league database is then created
    // there for today.
    provision::CreateTotoDatabase(BenchDir(), {leagueDir, today});
    provision::CreateLeagueDatabase(leagueDir, {today, 1});
    Append20Seasons(leagueDir + provision::kLeagueDatabaseName, today);

    Dm = std::make_unique<data::TDataModule_Toto>();
    Dm->Programmverzeichnis = BenchDir() + "/";
    Dm->Passwort_Wahl = Ansi(provision::WahlPassword());
    Dm->Passwort_Mannschaft = Ansi(provision::MannschaftPassword());
    // The data module opens only after the 20 seasons are appended, matching the note on
    // Append20Seasons.
    Dm->Datenbank_Open_7();
    Dm->Startauswahl();
    // The league database is connected only for the copy. It is disconnected again so that the
    // import benchmark starts unconnected.
    Dm->TdbDatabase_FX.SetLocation(leagueDir + "DB_Fixtura");
    Dm->TdbDatabase_FX.SetConnected(true);
    Dm->Table_Mannschaft.Password = Dm->Passwort_Mannschaft;
    Dm->Table_Mannschaft.Open();  // the copy reads the protected table through this connection
    // An in-memory database keeps SQLite's copy off the disk.
    sqlite3_open(":memory:", &Lite.Db);
    CopyToSqlite(Lite, Dm->Passwort_Mannschaft);
    Dm->Table_Mannschaft.Close();
    Dm->TdbDatabase_FX.SetConnected(false);

    // The window is computed from the currently selected year, week and draw. It is kept as ISO
    // text for the SQLite statement.
    const league::TDatumsfenster window =
        league::Datumsfenster(Dm->Feld("Table_WahlJahr_aktuell").AsInteger(),
                              Dm->Feld("Table_WahlWoche_aktuell").AsInteger(), Dm->Feld("Table_WahlID_Ziehung").AsInteger());
    WindowFrom = IsoDate(league::Datum_Literal(window.Von));
    WindowTo = IsoDate(league::Datum_Literal(window.Bis));
  }
  ~World() {
    // The data module is closed and released before its directory is removed.
    Dm->Datenbank_Close_7();
    Dm.reset();
    fs::remove_all(BenchDir());
  }
};

// Made at the first benchmark, removed by main before the engine's statics go.
std::unique_ptr<World>& WorldSlot() {
  static std::unique_ptr<World> world;
  return world;
}

World& TheWorld() {
  // The World is created lazily, so only benchmarks that actually run pay for setup.
  if (!WorldSlot()) WorldSlot() = std::make_unique<World>();
  return *WorldSlot();
}

using toto::bench::ProcessCpuSeconds;

// This holds the mean seconds per iteration keyed by phase name, with the processor time under
// "<name> cpu".
std::map<std::string, double>& MeanSeconds() {
  static std::map<std::string, double> mean;
  return mean;
}

template <typename F>
void Measure(benchmark::State& state, const char* name, F&& body) {
  // The World is built before the clocks start, so setup is not timed.
  TheWorld();
  std::int64_t rows = 0;
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  // Only the last iteration's row count is kept.
  for (auto _ : state) rows = body();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double n = static_cast<double>(state.iterations());
  // For example, 0.5 s over 10 iterations gives 0.05 s.
  MeanSeconds()[name] = seconds / n;
  // Processor time covers the whole process, so any other threads count too.
  MeanSeconds()[std::string(name) + " cpu"] = (ProcessCpuSeconds() - cpu) / n;
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_EngineImportOpen(benchmark::State& state) {
  Measure(state, "import", [] {
    data::TDataModule_Toto& dm = *TheWorld().Dm;
    league::TFixtura_Import import(dm);
    // Anything but Geladen aborts the benchmark, because an empty week would measure nothing.
    if (import.Oeffnen() != league::TLadeergebnis::Geladen) throw std::runtime_error("no matches this week");
    dm.Table_Spiele_FX.Last();
    // The last pre-number minus 1000 is taken as the row count, so a last number of 1042 gives 42.
    const std::int64_t n = dm.Table_Spiele_FX.FieldByName("Spielnummer_sortiert")->AsInteger() - 1000;
    import.Schliessen();
    return n;
  });
}

void BM_EngineJoin(benchmark::State& state) {
  data::TDataModule_Toto& dm = *TheWorld().Dm;
  // The connection is made once, outside the timed body, at the folder stored in the selection.
  dm.TdbDatabase_FX.SetLocation(dm.Feld("Table_WahlVerzeichnis_FX").AsString() + "DB_Fixtura");
  dm.TdbDatabase_FX.SetAutoCreateIndexes(false);  // as the import connects it
  dm.TdbDatabase_FX.SetConnected(true);
  const std::string sql = league::Spielpaarungen_Abfrage(
      league::Datumsfenster(dm.Feld("Table_WahlJahr_aktuell").AsInteger(), dm.Feld("Table_WahlWoche_aktuell").AsInteger(),
                            dm.Feld("Table_WahlID_Ziehung").AsInteger()));
  Measure(state, "join", [&] {
    tdb::TTdbQuery& q = dm.Query_Spiele_Estimations_FX;
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.Open();
    std::int64_t n = 0;
    // The key is read on every row to force the row to be fetched; only non-zero keys are counted.
    for (q.First(); !q.Eof(); q.Next()) n += q.FieldByName("ID_Spielpaarung")->AsInteger() != 0;
    q.Close();
    return n;
  });
  // Disconnecting leaves the connection as the World left it, so a later import benchmark connects
  // itself.
  dm.TdbDatabase_FX.SetConnected(false);
}

void BM_SqliteJoin(benchmark::State& state) {
  World& w = TheWorld();
  // The window dates are inlined as text, so the statement is prepared again on each iteration.
  const std::string sql =
      "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung WHERE "
      "Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '" + w.WindowFrom + "' AND Datum <= '" + w.WindowTo +
      "' ORDER BY ID_Wettbewerb, Datum";
  Measure(state, "sqlite", [&] {
    std::int64_t n = 0;
    // The team query is timed as the import reads teams too, but its rows are not counted.
    const std::string texts[] = {sql, "SELECT * FROM Mannschaft WHERE ID_Sportart = 1"};
    for (int i = 0; i < 2; ++i) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(w.Lite.Db, texts[i].c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(w.Lite.Db));
      while (sqlite3_step(s) == SQLITE_ROW)
        if (i == 0) n += sqlite3_column_int(s, 7) != 0;  // the match key
      sqlite3_finalize(s);
    }
    return n;
  });
}

// All three report in milliseconds. The ratios come from MeanSeconds, not from these reports.
BENCHMARK(BM_EngineImportOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteJoin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Destroying the World here closes the data module and deletes the files while the engine's
  // statics still exist.
  WorldSlot().reset();
  auto& mean = MeanSeconds();
  std::printf("\nLeague database with %d further matches (20 seasons):\n", kMatches);
  // Each line is printed only when both its engine phase and SQLite ran. For example, 12 ms
  // against 8 ms prints a ratio of 1.50.
  for (const char* engine : {"import", "join"})
    if (mean.count(engine) && mean.count("sqlite"))
      std::printf("%s: engine %.3f ms, SQLite join and teams %.3f ms, ratio engine/SQLite %.2f; processor time "
                  "engine %.3f ms, SQLite %.3f ms, ratio %.2f\n",
                  engine, mean[engine] * 1e3, mean["sqlite"] * 1e3, mean[engine] / mean["sqlite"],
                  mean[std::string(engine) + " cpu"] * 1e3, mean["sqlite cpu"] * 1e3,
                  mean[std::string(engine) + " cpu"] / mean["sqlite cpu"]);
  return 0;
}
