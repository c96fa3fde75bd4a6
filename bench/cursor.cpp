// Cursors against SQLite: walk 1,000,000 records in index order reading three columns,
// and walk the detail set of each of 1,000 master records (1,000 details each). SQLite
// gets the same tables and indexes: an ordered SELECT stepped with sqlite3_step, and a
// parameterised SELECT per master. Both run in this program; the ratios are printed at
// the end (engine time / SQLite time; below 1 means the engine is faster).
#include "bench/peer_timing.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/access/catalog/catalog.h"
#include "engine/access/cursor/cursor.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/data_type.h"

namespace {

using namespace tdb;

// TOTO_BENCH_ROWS may set a smaller detail count for profiling (masters = rows / 1000).
const int kRows = [] {
  // Values below 1000 are ignored so that kMasters is at least 1. For example, "2500" gives 2500
  // details and 2 masters, while "500" or an unset variable gives 1,000,000 and 1,000.
  const char* env = std::getenv("TOTO_BENCH_ROWS");
  return env != nullptr && std::atoi(env) >= 1000 ? std::atoi(env) : 1000000;
}();
// This is integer division. With the default, each master gets exactly 1,000 details, since detail
// i goes to master i % kMasters + 1.
const int kMasters = kRows / 1000;

std::string BenchDir(const char* what) { return toto::bench::BenchDir("cursor", what); }
using toto::bench::Phase;
using toto::bench::Seconds;

// Detail i: M = i % masters + 1, A = a permutation of i, B = i * 7, C = "Text<i>".
std::int32_t Permuted(std::int32_t i) { return static_cast<std::int32_t>((static_cast<std::int64_t>(i) * 7919) % kRows); }

void BM_Engine(benchmark::State& state) {
  const std::string dir = BenchDir("engine");
  TdwOSFileSystem fs{dir};
  TTdbPageManager pm;
  TTdbRelationSettings settings;
  TTdbTableEnvironment env;
  // The engine is put together by hand, with one page-manager client for session 1, whose handle
  // the table environment carries.
  pm.RegisterClient(1, 64 * 1024);
  env.PageManager = &pm;
  env.DataFs = &fs;
  env.SessionHdl = 1;
  env.Settings = &settings;
  TTdbCatalog catalog{env, TTdbCatalogOptions{}};
  catalog.Open();
  const TTdbDataType* integer = GetDataType(ctInteger, true, 6);
  const TTdbDataType* text = GetStringType(ctString, true, 6, "", 20);
  TTdbTableDefinition master, detail;
  master.Name = u"Kopf";
  master.Defs.ColumnDefs.push_back(NewColumnDef(u"K", integer));
  master.Defs.KeyDefs.push_back({true, u"", u"K"});
  detail.Name = u"Pos";
  for (const char16_t* c : {u"M", u"A", u"B"}) detail.Defs.ColumnDefs.push_back(NewColumnDef(c, integer));
  detail.Defs.ColumnDefs.push_back(NewColumnDef(u"C", text));
  detail.Indexes.push_back({u"Index_A", u"A", false});
  detail.Indexes.push_back({u"Index_M", u"M", false});
  // Capacity is set a little above the detail count that the loop below appends.
  detail.Defs.Capacity = kRows + 10;
  catalog.CreateTable(master);
  catalog.CreateTable(detail);
  const int kopf = catalog.OpenTable(u"Kopf", {}), pos = catalog.OpenTable(u"Pos", {});
  TTdbRelation& k = *catalog.GetAnyRelation(kopf);
  TTdbRelation& p = *catalog.GetAnyRelation(pos);
  const auto& kc = k.GetDefs().ColumnDefs;
  const auto& pc = p.GetDefs().ColumnDefs;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(p.GetRecordSize()));
  for (int m = 1; m <= kMasters; ++m) {
    std::vector<std::uint8_t> mr(static_cast<std::size_t>(k.GetRecordSize()));
    k.InitRecord(mr.data());
    kc[0]->DataType->SetInteger(kc[0]->Field(mr.data()), m);  // the key column is NOT NULL
    k.AppendRecord(mr.data());
  }
  for (int i = 0; i < kRows; ++i) {
    p.InitRecord(rec.data());
    // The values follow the pattern shared with BM_Sqlite. For example, i = 3 with 1,000 masters
    // gives M 4, A 23757, B 21 and C "Text3".
    integer->SetInteger(pc[0]->Field(rec.data()), i % kMasters + 1);
    integer->SetInteger(pc[1]->Field(rec.data()), Permuted(i));
    integer->SetInteger(pc[2]->Field(rec.data()), i * 7);
    text->SetAnsiString(pc[3]->Field(rec.data()), "Text" + std::to_string(i));
    p.AppendRecord(rec.data());
  }
  // There are three cursors: walker over Pos sorted by A, masters over Kopf, and details over Pos,
  // tied to masters by the link from Pos's M to Kopf's K.
  TTdbCursor walker(catalog, pos), masters(catalog, kopf), details(catalog, pos);
  walker.SetSorting(u"A");
  details.SetLink(&masters, u"Pos[M]=Kopf[K]");
  std::int64_t sum = 0, count = 0;
  std::string c;
  // Reads A, B and C of every record of the accessor's path.
  auto walk = [&](TTdbAccessor& a) {
    try {
      // The loop has no end test and stops only when an ETdbEngine is thrown. An error with code
      // 19 ends the walk silently; any other code is printed and also ends it.
      for (a.First();; a.Next()) {
        const std::uint8_t* r = a.Record();
        // Summing A and B and copying C make each record's three columns be read, just as SQLite's
        // step reads A, B and C.
        sum += integer->GetInteger(pc[1]->Field(r)) + integer->GetInteger(pc[2]->Field(r));
        c = text->GetAnsiString(pc[3]->Field(r));
        ++count;
      }
    } catch (const ETdbEngine& e) {
      if (e.ErrorCode() != 19) std::fprintf(stderr, "walk: %s\n", e.what());
    }
  };
  for (auto _ : state) {
    Phase("engine walk", [&] { walk(walker.Accessor()); });
    Phase("engine details", [&] {
      for (int m = 1; m <= kMasters; ++m) {
        // For each master, the accessor goes to record m, and ApplyLink re-reads the linked
        // details before the walk.
        masters.Accessor().GotoRecord(m);
        details.ApplyLink();
        walk(details.Accessor());
      }
    });
  }
  benchmark::DoNotOptimize(sum);
  state.counters["records"] = static_cast<double>(count);
  std::filesystem::remove_all(dir);
}

void BM_Sqlite(benchmark::State& state) {
  const std::string dir = BenchDir("sqlite");
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/bench.db").c_str(), &db);
  // The same 64 MiB of cache the engine's client gets.
  sqlite3_exec(db, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
  // The tables, the indexes and BEGIN run in one exec, so all the inserts below share one
  // transaction, which COMMIT ends.
  sqlite3_exec(db,
               "CREATE TABLE Kopf(K INTEGER PRIMARY KEY); CREATE TABLE Pos(M INTEGER, A INTEGER, "
               "B INTEGER, C VARCHAR(20)); CREATE INDEX Index_A ON Pos(A); CREATE INDEX Index_M ON Pos(M);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Kopf VALUES(?)", -1, &ins, nullptr);
  for (int m = 1; m <= kMasters; ++m) {
    sqlite3_bind_int(ins, 1, m);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO Pos VALUES(?,?,?,?)", -1, &ins, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const std::string c = "Text" + std::to_string(i);
    sqlite3_bind_int(ins, 1, i % kMasters + 1);
    sqlite3_bind_int(ins, 2, Permuted(i));
    sqlite3_bind_int(ins, 3, i * 7);
    // SQLITE_TRANSIENT makes SQLite copy the text. This is needed because c is destroyed at the
    // end of each loop pass.
    sqlite3_bind_text(ins, 4, c.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_stmt* walk = nullptr;
  sqlite3_stmt* per = nullptr;
  // The two statements mirror the engine's two walks: the whole table in order of A, and the
  // details of one master by M.
  sqlite3_prepare_v2(db, "SELECT A, B, C FROM Pos ORDER BY A", -1, &walk, nullptr);
  sqlite3_prepare_v2(db, "SELECT A, B, C FROM Pos WHERE M = ?", -1, &per, nullptr);
  std::int64_t sum = 0, count = 0;
  std::string c;
  // Steps a statement to its end reading A, B and C.
  auto step = [&](sqlite3_stmt* s) {
    // The statement is stepped until no row is left, then reset so it can run again with the next
    // binding.
    while (sqlite3_step(s) == SQLITE_ROW) {
      sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
      c = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      ++count;
    }
    sqlite3_reset(s);
  };
  // Phase and its timing come from peer_timing. With Iterations(3), each phase runs three times
  // per benchmark.
  for (auto _ : state) {
    Phase("sqlite walk", [&] { step(walk); });
    Phase("sqlite details", [&] {
      for (int m = 1; m <= kMasters; ++m) {
        sqlite3_bind_int(per, 1, m);
        step(per);
      }
    });
  }
  benchmark::DoNotOptimize(sum);
  // count is never reset, so records is the total over all three iterations and both walks.
  state.counters["records"] = static_cast<double>(count);
  sqlite3_finalize(walk);
  sqlite3_finalize(per);
  sqlite3_close(db);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_Engine)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Sqlite)->Unit(benchmark::kSecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // PrintRatio runs after the benchmarks and before Shutdown. It pairs the engine and SQLite phase
  // names recorded through Phase.
  toto::bench::PrintRatio("walk in index order, three columns", "engine walk", "sqlite walk");
  toto::bench::PrintRatio("detail sets of the masters", "engine details", "sqlite details");
  benchmark::Shutdown();
  return 0;
}
