// Collation compare and record encoding: the per-row costs of index maintenance.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/type_codes.h"

namespace {

// The two strings share the prefix "Borussia M" and differ in the next byte, so each compare must
// get past that common prefix before it decides; DoNotOptimize keeps the discarded result from
// being optimised away.
void BM_EngineCollationCompare(benchmark::State& state) {
  const tdb::TTdbCollation& c = tdb::EngineCollation();
  const std::string a = "Borussia M\xF6nchengladbach", b = "Borussia Monchengladbach";
  for (auto _ : state) benchmark::DoNotOptimize(c.Compare(a.data(), a.size(), b.data(), b.size()));
}
BENCHMARK(BM_EngineCollationCompare);

// The same pair goes through the collation that GetCollation returns for "de_DE", so the two
// figures compare the two collations on identical input.
void BM_IcuCollationCompare(benchmark::State& state) {
  const tdb::TTdbCollation& c = tdb::GetCollation("de_DE");
  const std::string a = "Borussia M\xF6nchengladbach", b = "Borussia Monchengladbach";
  for (auto _ : state) benchmark::DoNotOptimize(c.Compare(a.data(), a.size(), b.data(), b.size()));
}
BENCHMARK(BM_IcuCollationCompare);

// The buffer is laid out by hand as 4 + 42 + 3 + 9 + 4 = 62 bytes, with the five fields at offsets
// 0, 4, 46, 49 and 58; the sizes of the types set up above must match these offsets.
void BM_EncodeRecord(benchmark::State& state) {
  const tdb::TTdbDataType* id = tdb::GetDataType(tdb::ctRecordId, false, 6);
  const tdb::TTdbDataType* name = tdb::GetStringType(tdb::ctString, true, 6, "", 40);
  const tdb::TTdbDataType* num = tdb::GetDataType(tdb::ctSmallInt, true, 6);
  const tdb::TTdbDataType* flt = tdb::GetFloatType(true, 6, 2);
  const tdb::TTdbDataType* date = tdb::GetDataType(tdb::ctDate, true, 6);
  std::vector<std::uint8_t> rec(4 + 42 + 3 + 9 + 4);
  std::int64_t n = 0;
  for (auto _ : state) {
    // The masks keep the counter within 0..2147483647 and 0..32767, so every iteration writes new
    // values that still lie in those ranges.
    id->SetInteger(rec.data(), ++n & 0x7FFFFFFF);
    name->SetAnsiString(rec.data() + 4, "Heimmannschaft");
    num->SetInteger(rec.data() + 46, n & 0x7FFF);
    // This cycles through 0, 0.25, ..., 255.75, and each of those values is exactly representable
    // as a double.
    flt->SetDouble(rec.data() + 49, 0.25 * static_cast<double>(n & 1023));
    date->SetDate(rec.data() + 58, {2020, 12, 24});
    benchmark::DoNotOptimize(rec.data());
  }
}
BENCHMARK(BM_EncodeRecord);

}  // namespace

BENCHMARK_MAIN();
