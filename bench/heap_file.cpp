// Heap data file in a container against SQLite: appending and reading back records of
// the Reihen_Wo layout (31 integer columns), one transaction, the commit's syncs
// included on both sides.
//
// Per size the benchmark runs both peers once in the same process and reports, as
// counters: seconds of each phase (append, commit, read back) per peer, nanoseconds
// per appended record, and ratios = SQLite time / engine time (above 1: the engine is
// faster). SQLite runs as shipped: a rowid table without index, rollback journal,
// synchronous FULL, default page cache; the engine with the default cache limit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/platform/os_file.h"
#include "engine/storage/types/data_type.h"

namespace {

using namespace tdb;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Each instance makes a new directory under the system temp path, named with a random_device
// number so that separate runs do not share files. The destructor removes it through an
// error_code, so a failed removal is ignored rather than thrown from a destructor.
class BenchDir {
 public:
  BenchDir() {
    std::random_device rd;
    FPath = (std::filesystem::temp_directory_path() / ("toto-bench-heap-" + std::to_string(rd())))
                .string();
    std::filesystem::create_directories(FPath);
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  // Joins the directory and a file name with a slash, for example
  // ".../toto-bench-heap-N/engine.tdb".
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// The columns of Reihen_Wo: (name, 32-bit?) in order.
struct Column {
  std::u16string Name;
  // Picks ctInteger or ctSmallInt on the engine side, and INTEGER or SMALLINT in SQLite.
  bool Int32;
};

// prefix followed by n in two digits.
std::u16string Numbered(std::u16string prefix, int n) {
  // Two digits hold for n from 0 to 99; n = 7 appends '0' and '7', giving "Tipp_Spiel_07".
  prefix += static_cast<char16_t>(u'0' + n / 10);
  prefix += static_cast<char16_t>(u'0' + n % 10);
  return prefix;
}

// Both peers bind and read columns by position, so this order is the record layout for each of
// them: 3 + 14 + 1 + 8 + 1 + 1 = 28 entries.
std::vector<Column> ReihenWoColumns() {
  std::vector<Column> columns = {{u"Reihe", true}, {u"Anzahl_Grundtipp", false}, {u"Anzahl_2_Tipp", false}};
  for (int g = 1; g <= 14; ++g) columns.push_back({Numbered(u"Tipp_Spiel_", g), false});
  columns.push_back({u"Zusatzspiel", false});
  for (int r = 7; r <= 14; ++r) columns.push_back({Numbered(u"Richtige_", r), true});
  columns.push_back({u"Richtige_Max", false});
  columns.push_back({u"Tipp_Abdeckung", true});
  return columns;
}

// The value of column c of row r: tip ranks 1 to 3, counts, the row number.
std::int32_t ValueOf(std::int32_t row, std::size_t c) {
  // Column 0 is the row number. Every other column is (row * 31 + c * 7) % 3 + 1, so it lies in 1
  // to 3; for row 1 and c 1 that is 38 % 3 + 1 = 3. At 1,000,000 rows, row * 31 still fits in 32
  // bits.
  if (c == 0) return row;
  return static_cast<std::int32_t>((row * 31 + static_cast<std::int32_t>(c) * 7) % 3 + 1);
}

// Checksum adds up every value read back; the benchmark compares it between the peers.
struct PhaseTimes {
  double Append = 0, Commit = 0, Read = 0;
  std::int64_t Checksum = 0;
};

// The table Reihen_Wo in a container of its own: made new, or opened again.
struct EngineTable {
  // Members are built in declaration order. Container and Pm therefore exist before File's
  // initializer passes them to OpenClient, and moving File above them would hand over unbuilt
  // objects.
  TdwCompoundFileIntf Container;
  TTdbPageManager Pm;
  TTdbHeapDataFile File;
  TdwCryptor Cryptor;

  // With create, the container is first made new and then opened. Client 1 is registered with the
  // default cache size before the client storage for client 1 is built over the container, and the
  // heap data file takes ownership of the returned storage.
  static std::unique_ptr<TTdbClientStorage> OpenClient(TdwCompoundFileIntf& container, bool create,
                                                       TTdbPageManager& pm) {
    if (create) container.NewFile();
    container.Open();
    pm.RegisterClient(1, kDefaultClientCacheSizeKb);
    auto client = std::make_unique<TTdbClientStorage>(pm, nullptr, 1, container);
    client->SetName("Reihen_Wo.tdbt");
    return client;
  }
  EngineTable(const std::string& path, bool create)
      : Container(path), File(OpenClient(Container, create, Pm)) {}
};

// The first scope creates, appends, commits and closes the table. The second reopens it from disk
// and reads the column definitions back from the file into read rather than reusing defs, so the
// read phase covers opening as well as the scan.
PhaseTimes RunEngine(const BenchDir& dir, std::int32_t rows) {
  PhaseTimes t;
  const std::string path = dir.File("engine.tdb");
  TTdbTableDefs defs;
  for (const Column& c : ReihenWoColumns())
    defs.ColumnDefs.push_back(NewColumnDef(c.Name, GetDataType(c.Int32 ? ctInteger : ctSmallInt, true, 6)));
  defs.Capacity = 1000000;
  {
    EngineTable table(path, true);
    TTdbHeapDataFile& file = table.File;
    if (file.NewFile(6, table.Cryptor, defs) != 0) throw std::runtime_error(file.LastErrorMessage());
    std::vector<std::uint8_t> record(static_cast<std::size_t>(file.GetRecordSize()));
    auto start = Clock::now();
    // InsertRecord must return r, so record numbers must start at 1 in the empty file and follow
    // one another; any other result counts as a failure.
    for (std::int32_t r = 1; r <= rows; ++r) {
      for (std::size_t c = 0; c < defs.ColumnDefs.size(); ++c)
        defs.ColumnDefs[c]->DataType->SetInteger(defs.ColumnDefs[c]->Field(record.data()), ValueOf(r, c));
      if (file.InsertRecord(record.data()) != r) throw std::runtime_error(file.LastErrorMessage());
    }
    t.Append = Seconds(start);
    // The commit time covers the flush with writing and syncing, both closes, and a separate sync
    // of the container file.
    start = Clock::now();
    // The commit: every page written and synced, the container's own commit on close,
    // and the container file synced.
    if (file.Flush(true) != 0) throw std::runtime_error(file.LastErrorMessage());
    file.Close();
    table.Container.Close();
    platform::OsFile os = platform::OsFile::Open(path, 0x42);
    os.Sync();
    t.Commit = Seconds(start);
  }
  {
    auto start = Clock::now();
    EngineTable table(path, false);
    TTdbHeapDataFile& file = table.File;
    TTdbTableDefs read;
    if (file.Open(true, false, read, table.Cryptor) != 0) throw std::runtime_error(file.LastErrorMessage());
    std::vector<std::uint8_t> record(static_cast<std::size_t>(file.GetRecordSize()));
    // The walk ends when a record number is 0 or below.
    for (std::int32_t r = file.GetFirstRecordNo(); r > 0; r = file.GetNextRecordNo(r)) {
      if (file.ReadRecord(r, record.data()) != 0) throw std::runtime_error(file.LastErrorMessage());
      for (const auto& col : read.ColumnDefs) t.Checksum += col->DataType->GetInteger(col->Field(record.data()));
    }
    t.Read = Seconds(start);
  }
  return t;
}

// Throws with SQLite's error message when rc differs from expected; sqlite3_step calls pass
// SQLITE_DONE as expected.
void Check(int rc, sqlite3* db, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

PhaseTimes RunSqlite(const BenchDir& dir, std::int32_t rows) {
  PhaseTimes t;
  const std::string path = dir.File("peer.sqlite");
  const auto columns = ReihenWoColumns();
  {
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    std::string create = "CREATE TABLE Reihen_Wo (";
    std::string insert = "INSERT INTO Reihen_Wo VALUES (";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::string name(columns[c].Name.begin(), columns[c].Name.end());
      create += (c ? ", " : "") + name + (columns[c].Int32 ? " INTEGER" : " SMALLINT");
      insert += c ? ", ?" : "?";
    }
    Check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr), db);
    auto start = Clock::now();
    // BEGIN is timed with the appends and COMMIT with the commit, which matches the engine's split
    // between the two phases.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (std::int32_t r = 1; r <= rows; ++r) {
      for (std::size_t c = 0; c < columns.size(); ++c)
        sqlite3_bind_int(stmt, static_cast<int>(c) + 1, ValueOf(r, c));
      Check(sqlite3_step(stmt), db, SQLITE_DONE);
      // The reset lets the statement run again; the next row's binds overwrite every parameter.
      sqlite3_reset(stmt);
    }
    t.Append = Seconds(start);
    start = Clock::now();
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Like the engine side, the commit time includes finalizing and closing.
    t.Commit = Seconds(start);
  }
  {
    // The read phase includes opening the database, as the engine's read phase includes reopening
    // its file.
    auto start = Clock::now();
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT * FROM Reihen_Wo", -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < static_cast<int>(columns.size()); ++c) t.Checksum += sqlite3_column_int(stmt, c);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    t.Read = Seconds(start);
  }
  return t;
}

void BM_ReihenWoAppendCommitRead(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  PhaseTimes engine, sqlite;
  for (auto _ : state) {
    // A fresh directory per iteration gives both peers new files. The engine runs first and SQLite
    // second, in the same process.
    BenchDir dir;
    engine = RunEngine(dir, rows);
    sqlite = RunSqlite(dir, rows);
  }
  // Only the last iteration's results remain; with Iterations(1) that is the only one.
  if (engine.Checksum != sqlite.Checksum) state.SkipWithError("the peers read different values");
  state.counters["engine_append_s"] = engine.Append;
  state.counters["engine_commit_s"] = engine.Commit;
  state.counters["engine_read_s"] = engine.Read;
  state.counters["sqlite_append_s"] = sqlite.Append;
  state.counters["sqlite_commit_s"] = sqlite.Commit;
  state.counters["sqlite_read_s"] = sqlite.Read;
  // For example, 0.05 s for 100,000 rows gives 500 ns per record.
  state.counters["engine_ns_per_append"] = engine.Append * 1e9 / rows;
  // SQLite time divided by engine time: 2.0 s against 1.0 s gives 2, which means the engine is
  // twice as fast.
  state.counters["ratio_append"] = sqlite.Append / engine.Append;
  state.counters["ratio_commit"] = sqlite.Commit / engine.Commit;
  state.counters["ratio_append_commit"] = (sqlite.Append + sqlite.Commit) / (engine.Append + engine.Commit);
  state.counters["ratio_read"] = sqlite.Read / engine.Read;
}
// Each size runs once, so every counter comes from a single measurement.
BENCHMARK(BM_ReihenWoAppendCommitRead)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
