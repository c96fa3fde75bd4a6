// Index files against SQLite, 1,000,000 random integer keys, in one process.
//
// Each benchmark runs the engine and SQLite on the same keys, one after the other,
// and reports both times and the ratio SQLite time / engine time (above 1: the
// engine is faster):
//   Insert  - the keys one by one into an empty index, then flushed; SQLite: rows into
//             a table with an index on the column, one transaction.
//   Lookup  - every key searched once, in random order; SQLite: a prepared
//             "SELECT rowid FROM t WHERE k = ?" per key.
//   Scan    - all items in order through the item operations (first, next, ...);
//             SQLite: "SELECT k FROM t ORDER BY k" (read from the index).
//   Bulk    - the index built over a table of the keys (sorted run, then the tree;
//             the result is checked whole afterwards, untimed); SQLite: CREATE
//             INDEX over the filled table, one transaction.
// The B-tree takes the keys as an Integer column; the B+ tree (the index file of
// String keys) takes them as 7-digit texts, and SQLite the same texts in a TEXT
// column. Page cache: the engine's default client cache, SQLite's default.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/index/index_builder.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/string_type.h"

namespace {

constexpr int kKeys = 1000000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of the process: the machine may be shared, so both are reported.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Wall and processor time of one side.
struct Timer {
  Clock::time_point Wall = Clock::now();
  double Cpu = CpuSeconds();
  double WallSeconds() const { return Seconds(Wall); }
  double CpuUsed() const { return CpuSeconds() - Cpu; }
};

std::string KeyText(std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07d", v);
  return buf;
}

// The keys: random values (repeats allowed, as in a real column), record number i + 1.
const std::vector<std::int32_t>& Keys() {
  static const std::vector<std::int32_t> keys = [] {
    std::mt19937 rnd(20261212);
    std::vector<std::int32_t> k(kKeys);
    for (auto& v : k) v = static_cast<std::int32_t>(rnd() % 10000000);
    return k;
  }();
  return keys;
}

// A random visiting order of the keys for the look-ups.
const std::vector<int>& LookupOrder() {
  static const std::vector<int> order = [] {
    std::vector<int> o(kKeys);
    for (int i = 0; i < kKeys; ++i) o[static_cast<std::size_t>(i)] = i;
    std::shuffle(o.begin(), o.end(), std::mt19937(99));
    return o;
  }();
  return order;
}

struct TempDir {
  std::string Path;
  TempDir() {
    Path = (std::filesystem::temp_directory_path() / ("bench_index_" + std::to_string(getpid())))
               .string();
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
};

// A table of one key column: records in memory, the record source of a bulk build.
struct KeyTable : tdb::TTdbRecordSource {
  bool Text;
  std::vector<std::unique_ptr<tdb::TTdbColumnDef>> Owned;
  std::vector<const tdb::TTdbColumnDef*> Columns;
  int Size = 0;
  std::vector<std::uint8_t> Records;  // all records, made once

  explicit KeyTable(bool text) : Text(text) {
    const tdb::TTdbDataType* type = text ? tdb::GetStringType(tdb::ctString, true, 6, "", 7)
                                         : tdb::GetDataType(tdb::ctInteger, true, 6);
    Owned.push_back(tdb::NewColumnDef(u"K", type));
    std::vector<tdb::TTdbColumnDef*> all{Owned[0].get()};
    Size = tdb::LayoutColumns(all);
    Columns.assign(all.begin(), all.end());
    Records.resize(static_cast<std::size_t>(Size) * kKeys);
    for (int i = 1; i <= kKeys; ++i) Fill(i, Record(i));
  }
  std::uint8_t* Record(std::int32_t recNo) {
    return Records.data() + static_cast<std::size_t>(recNo - 1) * static_cast<std::size_t>(Size);
  }
  void Fill(std::int32_t recNo, std::uint8_t* record) const {
    std::fill(record, record + Size, 0);
    const std::int32_t v = Keys()[static_cast<std::size_t>(recNo - 1)];
    if (Text) Columns[0]->DataType->SetAnsiString(record, KeyText(v));
    else Columns[0]->DataType->SetInteger(record, v);
  }
  std::int64_t RecordCount() override { return kKeys; }
  std::int32_t FirstRecordNo() override { return 1; }
  std::int32_t NextRecordNo(std::int32_t recNo) override { return recNo < kKeys ? recNo + 1 : 0; }
  void ReadRecord(std::int32_t recNo, std::uint8_t* record) override {
    std::copy(Record(recNo), Record(recNo) + Size, record);
  }
  int RecordSize() override { return Size; }
};

// The engine side: a page manager, a file system and one index file.
struct Engine {
  TempDir Dir;
  tdb::TdwOSFileSystem Fs{Dir.Path};
  tdb::TTdbPageManager Pm;
  KeyTable Table;
  std::unique_ptr<tdb::TTdbIndexFile> File;
  std::vector<tdb::TTdbItemBytes> Items;  // item of record i + 1

  explicit Engine(bool text) : Table(text) {
    Pm.RegisterClient(1, tdb::kDefaultClientCacheSizeKb);
    File = NewFile();
    File->SetIndexDefinition(tdb::TTdbSortDef::FromColumns("bench", 6, Table.Columns, {{1, false}}));
    Items.resize(kKeys);
    for (int i = 1; i <= kKeys; ++i) {
      auto& item = Items[static_cast<std::size_t>(i - 1)];
      item.resize(static_cast<std::size_t>(File->GetIndexDefinition().FSize));
      File->GetIndexDefinition().BuildItem(i, Table.Record(i), item.data());
    }
  }
  std::unique_ptr<tdb::TTdbIndexFile> NewFile() {
    auto storage = std::make_unique<tdb::TTdbClientStorage>(Pm, nullptr, 1, Fs);
    storage->SetName("bench.tdbi");
    return std::make_unique<tdb::TTdbIndexFile>(nullptr, std::move(storage), 6);
  }
  void InsertAll() {
    File->NewStorage(6, tdb::kDefaultIndexPageSize);
    for (auto& item : Items)
      if (File->Add_Index(item, File->GetIndSize()) < 0) throw std::runtime_error("insert failed");
    File->Flush();
  }
  std::int64_t FileBytes() { return File->Storage().GetSize(); }
};

// The SQLite side: a database file in its own directory.
struct Sqlite {
  TempDir Dir;
  sqlite3* Db = nullptr;
  bool Text;

  explicit Sqlite(bool text) : Text(text) {
    sqlite3_open((Dir.Path + "/bench.db").c_str(), &Db);
    Exec(text ? "CREATE TABLE t(k TEXT)" : "CREATE TABLE t(k INTEGER)");
  }
  ~Sqlite() { sqlite3_close(Db); }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(msg);
    }
  }
  void Bind(sqlite3_stmt* st, std::int32_t v) {
    if (Text) {
      const std::string s = KeyText(v);
      sqlite3_bind_text(st, 1, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int(st, 1, v);
    }
  }
  void InsertAll() {
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t(k) VALUES (?)", -1, &st, nullptr);
    for (std::int32_t v : Keys()) {
      Bind(st, v);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec("COMMIT");
  }
  std::int64_t FileBytes() {
    return static_cast<std::int64_t>(std::filesystem::file_size(Dir.Path + "/bench.db"));
  }
};

// Times of both sides and the ratios SQLite / engine (wall clock, processor time).
struct Result {
  double EngineWall = 0, EngineCpu = 0, SqliteWall = 0, SqliteCpu = 0;
};

void Report(benchmark::State& state, const Result& r) {
  state.counters["engine_s"] = r.EngineWall;
  state.counters["sqlite_s"] = r.SqliteWall;
  state.counters["ratio"] = r.SqliteWall / r.EngineWall;
  state.counters["cpu_ratio"] = r.SqliteCpu / r.EngineCpu;
}

// Both sides with all keys in their index.
struct Filled {
  Engine E;
  Sqlite S;
  explicit Filled(bool text) : E(text), S(text) {
    S.Exec("CREATE INDEX i ON t(k)");
    E.InsertAll();
    S.InsertAll();
  }
};

void BM_Insert(benchmark::State& state, bool text) {
  for (auto _ : state) {
    Engine e(text);
    Sqlite s(text);
    s.Exec("CREATE INDEX i ON t(k)");
    Result res;
    Timer t0;
    e.InsertAll();
    res.EngineWall = t0.WallSeconds();
    res.EngineCpu = t0.CpuUsed();
    t0 = Timer();
    s.InsertAll();
    res.SqliteWall = t0.WallSeconds();
    res.SqliteCpu = t0.CpuUsed();
    Report(state, res);
    state.counters["engine_MB"] = static_cast<double>(e.FileBytes()) / 1e6;
  }
}

void BM_Lookup(benchmark::State& state, bool text) {
  Filled f(text);
  Engine& e = f.E;
  Sqlite& s = f.S;
  for (auto _ : state) {
    tdb::TTdbItemBytes key;
    std::int64_t found = 0;
    Result res;
    Timer t0;
    for (int i : LookupOrder()) {
      key = e.Items[static_cast<std::size_t>(i)];
      found += e.File->Suche_Index(key) == 0;
    }
    res.EngineWall = t0.WallSeconds();
    res.EngineCpu = t0.CpuUsed();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.Db, "SELECT rowid FROM t WHERE k = ?", -1, &st, nullptr);
    std::int64_t rows = 0;
    t0 = Timer();
    for (int i : LookupOrder()) {
      s.Bind(st, Keys()[static_cast<std::size_t>(i)]);
      while (sqlite3_step(st) == SQLITE_ROW) ++rows;
      sqlite3_reset(st);
    }
    res.SqliteWall = t0.WallSeconds();
    res.SqliteCpu = t0.CpuUsed();
    sqlite3_finalize(st);
    if (found != kKeys || rows < kKeys) state.SkipWithError("look-ups missed keys");
    Report(state, res);
  }
}

void BM_Scan(benchmark::State& state, bool text) {
  Filled f(text);
  Engine& e = f.E;
  Sqlite& s = f.S;
  for (auto _ : state) {
    tdb::TTdbItemBytes item = e.File->CreateLongIndexInfo();
    std::int64_t n = 0;
    Result res;
    Timer t0;
    for (int r = e.File->Erster_Index(item); r == 0; r = e.File->Naechster_Index(item)) ++n;
    res.EngineWall = t0.WallSeconds();
    res.EngineCpu = t0.CpuUsed();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.Db, "SELECT k FROM t ORDER BY k", -1, &st, nullptr);
    std::int64_t rows = 0, sum = 0;
    t0 = Timer();
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_bytes(st, 0);
      ++rows;
    }
    res.SqliteWall = t0.WallSeconds();
    res.SqliteCpu = t0.CpuUsed();
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    if (n != kKeys || rows != kKeys) state.SkipWithError("scan lost items");
    Report(state, res);
  }
}

void BM_Bulk(benchmark::State& state, bool text) {
  for (auto _ : state) {
    Engine e(text);
    Sqlite s(text);
    s.InsertAll();
    Result res;
    Timer t0;
    if (tdb::BuildIndex(*e.File, e.Table, kKeys, false, nullptr) != 0)
      state.SkipWithError("bulk build failed");
    res.EngineWall = t0.WallSeconds();
    res.EngineCpu = t0.CpuUsed();
    t0 = Timer();
    s.Exec("BEGIN");
    s.Exec("CREATE INDEX i ON t(k)");
    s.Exec("COMMIT");
    res.SqliteWall = t0.WallSeconds();
    res.SqliteCpu = t0.CpuUsed();
    Report(state, res);
    state.counters["engine_MB"] =
        static_cast<double>(std::filesystem::file_size(e.Dir.Path + "/bench.tdbi")) / 1e6;
    // The built index, read back and checked whole (not timed).
    auto built = e.NewFile();
    built->Open(false, false, &e.Table.Columns);
    std::int64_t items = 0, wrong = 0;
    built->Check(items, wrong);
    if (items != kKeys || wrong != 0) state.SkipWithError("bulk build gave a damaged index");
  }
}

void BM_BTreeInsert(benchmark::State& s) { BM_Insert(s, false); }
void BM_BPlusTreeInsert(benchmark::State& s) { BM_Insert(s, true); }
void BM_BTreeLookup(benchmark::State& s) { BM_Lookup(s, false); }
void BM_BPlusTreeLookup(benchmark::State& s) { BM_Lookup(s, true); }
void BM_BTreeScan(benchmark::State& s) { BM_Scan(s, false); }
void BM_BPlusTreeScan(benchmark::State& s) { BM_Scan(s, true); }
void BM_BTreeBulk(benchmark::State& s) { BM_Bulk(s, false); }
void BM_BPlusTreeBulk(benchmark::State& s) { BM_Bulk(s, true); }

#define INDEX_BENCH(f) BENCHMARK(f)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()
INDEX_BENCH(BM_BTreeInsert);
INDEX_BENCH(BM_BPlusTreeInsert);
INDEX_BENCH(BM_BTreeLookup);
INDEX_BENCH(BM_BPlusTreeLookup);
INDEX_BENCH(BM_BTreeScan);
INDEX_BENCH(BM_BPlusTreeScan);
INDEX_BENCH(BM_BTreeBulk);
INDEX_BENCH(BM_BPlusTreeBulk);

}  // namespace

BENCHMARK_MAIN();
