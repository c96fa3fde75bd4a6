// Relations against SQLite: 1,000,000 appends of Reihen_Wo rows through a relation
// with its primary index and "Index_Anzahl", in a container; then 1,000,000 point
// look-ups by primary key. SQLite gets the same table and the same two indexes, the
// appends in one transaction. Both run in this program; the ratios are printed at
// the end (engine time / SQLite time; below 1 means the engine is faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/peer_timing.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/win1252.h"

namespace {

// TOTO_BENCH_ROWS may set a smaller count for profiling.
const int kRows = [] {
  // The variable is read once at start-up. A positive value replaces the default, so "5000" gives
  // 5000 rows, while an unset variable, "0" or text that atoi reads as 0 keeps 1,000,000.
  const char* env = std::getenv("TOTO_BENCH_ROWS");
  return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 1000000;
}();

std::string BenchDir() {
  // There is one directory per process, named after its id. Both benchmarks empty and re-create it
  // before each iteration, and main deletes it at the end.
  static const std::string dir =
      (std::filesystem::temp_directory_path() / ("bench_access_relation_" + std::to_string(getpid()))).string();
  return dir;
}

using toto::bench::ProcessCpuSeconds;

// Times one phase: wall seconds under `name`, processor seconds under name + " cpu".
template <typename F>
void Phase(const std::string& name, F&& body);

// Holds the lowest seconds for each phase name. Record fills it through Phase, and main reads it
// for the ratios.
std::map<std::string, double>& BestSeconds() {
  static std::map<std::string, double> best;
  return best;
}

void Record(const std::string& name, double seconds) {
  auto& best = BestSeconds();
  // Keeps the minimum, so a slower later run under the same name changes nothing.
  if (!best.count(name) || seconds < best[name]) best[name] = seconds;
}

// A Reihen_Wo row from its number: tip ranks and counts as the row expansion makes them.
struct WoRow {
  std::int32_t Reihe;
  std::int16_t Grund, Zweit, Tipps[14], Zusatz, Max;
  std::int32_t Richtige[8], Abdeckung;
};

template <typename F>
void Phase(const std::string& name, F&& body) {
  // Each phase is stored twice: its wall seconds under name, and the change of ProcessCpuSeconds
  // across body() under name plus " cpu". Main pairs the two up.
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  body();
  Record(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  Record(name + " cpu", ProcessCpuSeconds() - cpu);
}

WoRow MakeRow(std::int32_t reihe) {
  // The row is zero-initialised. The counts start at 0, and Richtige, Max and Abdeckung, which
  // MakeRow never sets, stay 0.
  WoRow r{};
  r.Reihe = reihe;
  // A fixed multiplier scrambles the row number in unsigned 32-bit arithmetic, where overflow
  // wraps. The same reihe always yields the same row, so the engine and SQLite store identical
  // data.
  std::uint32_t x = static_cast<std::uint32_t>(reihe) * 2654435761u;
  for (auto& t : r.Tipps) {
    // Each tip is 1, 2 or 3, taken from x modulo 3, and x is stepped by a multiply-and-add before
    // the next tip.
    t = static_cast<std::int16_t>(1 + x % 3);
    x = x * 1103515245u + 12345u;
    if (t == 1) ++r.Grund;
    if (t == 2) ++r.Zweit;
  }
  r.Zusatz = static_cast<std::int16_t>(x % 3);
  return r;
}

// ---- the engine ------------------------------------------------------------------

tdb::TTdbTableDefinition ReihenWo() {
  using namespace tdb;
  TTdbTableDefinition def;
  def.Name = u"Reihen_Wo";
  auto add = [&](const std::u16string& name, int code, bool required) {
    def.Defs.ColumnDefs.push_back(NewColumnDef(name, GetDataType(code, !required, 6)));
  };
  // Fill writes the columns by position in the order fixed here: 0 Reihe, 1 and 2 the counts, 3 to
  // 16 the tips, 17 Zusatzspiel, 18 to 25 Richtige_07 to Richtige_14, 26 Richtige_Max and 27
  // Tipp_Abdeckung.
  add(u"Reihe", ctInteger, true);
  add(u"Anzahl_Grundtipp", ctSmallInt, true);
  add(u"Anzahl_2_Tipp", ctSmallInt, true);
  // The names have two digits: i = 3 gives Tipp_Spiel_03 and i = 12 gives Tipp_Spiel_12, as in the
  // SQLite table.
  for (int i = 1; i <= 14; ++i) add(std::u16string(u"Tipp_Spiel_") + (i < 10 ? u"0" : u"") + Utf8ToWide(std::to_string(i)), ctSmallInt, false);
  add(u"Zusatzspiel", ctSmallInt, false);
  for (int i = 7; i <= 14; ++i) add(std::u16string(u"Richtige_") + (i < 10 ? u"0" : u"") + Utf8ToWide(std::to_string(i)), ctInteger, false);
  add(u"Richtige_Max", ctSmallInt, false);
  add(u"Tipp_Abdeckung", ctInteger, false);
  def.Defs.KeyDefs.push_back({true, u"", u"Reihe"});
  def.Indexes.push_back({u"Index_Anzahl", u"Anzahl_Grundtipp, Anzahl_2_Tipp", false});
  def.Defs.Capacity = kRows;
  return def;
}

void Fill(const tdb::TTdbTableDefs& defs, std::uint8_t* rec, const WoRow& r) {
  const auto& c = defs.ColumnDefs;
  // Each of the 28 columns is written as an integer through its own data type.
  auto set = [&](std::size_t i, std::int64_t v) { c[i]->DataType->SetInteger(c[i]->Field(rec), v); };
  set(0, r.Reihe);
  set(1, r.Grund);
  set(2, r.Zweit);
  for (std::size_t i = 0; i < 14; ++i) set(3 + i, r.Tipps[i]);
  set(17, r.Zusatz);
  for (std::size_t i = 0; i < 8; ++i) set(18 + i, r.Richtige[i]);
  set(26, r.Max);
  set(27, r.Abdeckung);
}

void BM_EngineAppendAndLookup(benchmark::State& state) {
  for (auto _ : state) {
    // Starting from an empty directory gives each iteration a fresh container, so the appends
    // never meet rows left by an earlier run.
    std::filesystem::remove_all(BenchDir());
    std::filesystem::create_directories(BenchDir());
    const std::string container = BenchDir() + "/Toto.tdbd";
    tdb::TTdbLocalSession::CreateDatabase(container, true);
    tdb::TTdbLocalSession session(1);
    session.OpenDatabase(container, 0, u"", 40960);
    tdb::TTdbTableDefinition def = ReihenWo();
    session.Catalog().CreateTable(def);
    tdb::TTdbBaseTable& t = *session.Catalog().GetRelation(session.Catalog().OpenTable(u"Reihen_Wo", {}));
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));

    Phase("engine append", [&] {
      for (std::int32_t i = 1; i <= kRows; ++i) {
        t.InitRecord(rec.data());
        Fill(t.GetDefs(), rec.data(), MakeRow(i));
        t.AppendRecord(rec.data());
      }
      // Flush is inside the phase, so the append time includes writing the rows out, just as
      // SQLite's COMMIT is inside its own phase.
      t.Flush();
    });

    // Both benchmarks seed with 42, so the engine and SQLite look up the same keys.
    std::mt19937 rnd(42);
    const int primary = t.GetPrimaryIndexNo();
    const auto& reihe = *t.GetDefs().ColumnDefs[0];
    std::int64_t sum = 0;
    Phase("engine lookup", [&] {
      for (int i = 0; i < kRows; ++i) {
        // Keys run from 1 to kRows, the range the appends wrote. The key is put into the Reihe
        // field of the buffer, and FindKey then searches the primary index with it.
        reihe.DataType->SetInteger(reihe.Field(rec.data()), 1 + static_cast<std::int32_t>(rnd() % kRows));
        const std::int32_t recNo = t.FindKey(primary, rec.data());
        t.ReadRecord(recNo, rec.data());
        // The summed record numbers reach DoNotOptimize, which keeps the look-up loop from being
        // optimised away.
        sum += recNo;
      }
    });
    benchmark::DoNotOptimize(sum);
    state.counters["records"] = t.GetRecordCount();
  }
}

// ---- SQLite ----------------------------------------------------------------------

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  // A failing statement prints the SQL and SQLite's message, then aborts the run.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    sqlite3_free(error);
    std::abort();
  }
}

void BM_SqliteAppendAndLookup(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::remove_all(BenchDir());
    std::filesystem::create_directories(BenchDir());
    sqlite3* db = nullptr;
    sqlite3_open((BenchDir() + "/Toto.sqlite").c_str(), &db);
    // The statement is built to match ReihenWo: the same 28 columns in the same order, Reihe as
    // the primary key, and Index_Anzahl created below.
    std::string create = "CREATE TABLE Reihen_Wo (Reihe INTEGER NOT NULL PRIMARY KEY, "
                         "Anzahl_Grundtipp SMALLINT NOT NULL, Anzahl_2_Tipp SMALLINT NOT NULL";
    std::string insert = "INSERT INTO Reihen_Wo VALUES (?, ?, ?";
    for (int i = 1; i <= 14; ++i) {
      create += ", Tipp_Spiel_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " SMALLINT";
      insert += ", ?";
    }
    create += ", Zusatzspiel SMALLINT";
    insert += ", ?";
    for (int i = 7; i <= 14; ++i) {
      create += ", Richtige_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " INTEGER";
      insert += ", ?";
    }
    create += ", Richtige_Max SMALLINT, Tipp_Abdeckung INTEGER)";
    insert += ", ?, ?)";
    Exec(db, create.c_str());
    Exec(db, "CREATE INDEX Index_Anzahl ON Reihen_Wo (Anzahl_Grundtipp, Anzahl_2_Tipp)");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &ins, nullptr);

    Phase("sqlite append", [&] {
    // BEGIN and COMMIT are inside the timed phase, so the whole transaction is measured.
    Exec(db, "BEGIN");
    for (std::int32_t i = 1; i <= kRows; ++i) {
      const WoRow r = MakeRow(i);
      // Parameters are numbered from 1 and bound in column order, so the last one, Tipp_Abdeckung,
      // is 28.
      int p = 1;
      sqlite3_bind_int(ins, p++, r.Reihe);
      sqlite3_bind_int(ins, p++, r.Grund);
      sqlite3_bind_int(ins, p++, r.Zweit);
      for (auto t : r.Tipps) sqlite3_bind_int(ins, p++, t);
      sqlite3_bind_int(ins, p++, r.Zusatz);
      for (auto v : r.Richtige) sqlite3_bind_int(ins, p++, v);
      sqlite3_bind_int(ins, p++, r.Max);
      sqlite3_bind_int(ins, p++, r.Abdeckung);
      if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
      sqlite3_reset(ins);
    }
    Exec(db, "COMMIT");
    });
    sqlite3_finalize(ins);

    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Reihen_Wo WHERE Reihe = ?", -1, &sel, nullptr);
    std::mt19937 rnd(42);
    std::int64_t sum = 0;
    Phase("sqlite lookup", [&] {
      for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(sel, 1, 1 + static_cast<int>(rnd() % kRows));
        if (sqlite3_step(sel) == SQLITE_ROW)
          for (int c = 0; c < 28; ++c) sum += sqlite3_column_int(sel, c);
        sqlite3_reset(sel);
      }
    });
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(sel);
    sqlite3_close(db);
  }
}

// Each benchmark runs one iteration, so Record sees each phase once.
BENCHMARK(BM_EngineAppendAndLookup)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SqliteAppendAndLookup)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& best = BestSeconds();
  // A line is printed only when both phases were recorded, so a filtered run skips the pair. For
  // example, engine 3.00 s against SQLite 2.00 s gives 1.50, meaning the engine is slower.
  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    if (best.count(a) && best.count(b))
      std::printf("%s: engine %.2f s, SQLite %.2f s, ratio engine/SQLite %.2f; processor time "
                  "engine %.2f s, SQLite %.2f s, ratio %.2f\n",
                  what, best[a], best[b], best[a] / best[b], best[a + " cpu"], best[b + " cpu"],
                  best[a + " cpu"] / best[b + " cpu"]);
  };
  std::printf("\nReihen_Wo, %d rows, primary index and Index_Anzahl:\n", kRows);
  ratio("append (engine in a container, SQLite in one transaction)", "engine append", "sqlite append");
  ratio("point look-up by primary key", "engine lookup", "sqlite lookup");
  std::filesystem::remove_all(BenchDir());
  return 0;
}
