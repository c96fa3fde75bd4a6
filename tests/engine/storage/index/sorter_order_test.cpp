// The sorter's prefix sort: for random keys (accents, case mixes, "^", 127, strings
// that are prefixes of each other, NULLs, descending levels, integer levels in front)
// it gives exactly the order of sorting by CompareItems alone, and the sort prefix is
// consistent with the order for every pair compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/index/sort_def.h"
#include "engine/storage/index/sorter.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

// The cap is used twice: it is the string column's size in the table, and RandomText stops adding
// characters once a text reaches it. A cut earlier text is never longer than the cap, so no text
// exceeds 12 bytes.
constexpr int kMaxLength = 12;

// Characters that the engine collation maps in different ways.
std::string RandomText(std::mt19937& rnd, const std::vector<std::string>& earlier) {
  // The pool is built once, on the first call, by the static initializer. It holds letters of both
  // cases, digits, space, 127 and a set of high byte values. '^' appears twice, so it is drawn
  // twice as often as the other characters.
  static const std::string kPool = [] {
    std::string p = "aAbBeEzZ09 ^^~_";
    p += static_cast<char>(127);
    for (int c = 0xC0; c <= 0xFF; ++c) p += static_cast<char>(c);
    for (int c : {0x80, 0x8A, 0x9A, 0x9F, 0xA0, 0xBF}) p += static_cast<char>(c);
    return p;
  }();
  std::string s;
  // One time in three, once there are earlier texts, the new text starts from an earlier one cut
  // to a random length from 0 to its full size. For example, an earlier "abZ" cut to 2 gives "ab",
  // so texts that are prefixes of each other are common.
  if (!earlier.empty() && rnd() % 3 == 0) {
    // A prefix of an earlier text, or one with characters after it.
    s = earlier[rnd() % earlier.size()];
    s.resize(rnd() % (s.size() + 1));
  }
  // From 0 to 9 characters are added, stopping at kMaxLength. With an empty start and extra 0 the
  // text is empty.
  const std::size_t extra = rnd() % 10;
  for (std::size_t i = 0; i < extra && s.size() < kMaxLength; ++i) s += kPool[rnd() % kPool.size()];
  return s;
}

// Collation goes to GetStringType as it stands. ExpectPrefix is what HasSortPrefix must report for
// the definition built from the case.
struct Case {
  const char* Name;
  std::string Collation;
  bool IntFirst;  // an Integer level before the string level
  bool IntDescending;
  bool TextDescending;
  bool ExpectPrefix;
};

// Of the seven cases, only the last expects no sort prefix.
const Case kCases[] = {
    {"TextAscending", "", false, false, false, true},
    {"TextDescending", "", false, false, true, true},
    {"CaseSensitive", "Orvane_CS", false, false, false, true},
    {"AccentInsensitiveDescending", "Orvane_AI", false, false, true, true},
    {"IntegerThenText", "", true, false, true, true},
    {"DescendingIntegerThenText", "Orvane_CS_AI", true, true, false, true},
    {"NamedCollationFallsBack", "de_DE", false, false, false, false},
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class SorterOrder : public ::testing::TestWithParam<Case> {};

TEST_P(SorterOrder, PrefixSortGivesTheOrderOfCompareItems) {
  const Case& c = GetParam();
  const std::uint32_t seed = 20261213;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rnd(seed);

  TestTable table;
  table.Add(GetDataType(ctInteger, true, 6));
  table.Add(GetStringType(ctString, true, 6, c.Collation, kMaxLength));
  // Column numbers here are 1-based: 1 is the integer column, 2 the string. Without IntFirst, the
  // integer column follows the text as a descending level, so TextAscending gives {2, ascending},
  // {1, descending}.
  std::vector<TTdbSortSpec> specs;
  if (c.IntFirst) specs.push_back({1, c.IntDescending});
  specs.push_back({2, c.TextDescending});
  if (!c.IntFirst) specs.push_back({1, true});
  const auto def = TTdbSortDef::FromColumns("s", 6, table.Columns, specs);
  ASSERT_EQ(def.HasSortPrefix(), c.ExpectPrefix);
  ASSERT_FALSE(def.HasNormalizedKey());

  const int kItems = 4000;
  TTdbSorter sorter(def);
  std::vector<std::vector<std::uint8_t>> items;
  std::vector<std::string> texts;
  for (int rec = 1; rec <= kItems; ++rec) {
    auto r = table.NewRecord();
    const auto* ci = table.Columns[0];
    const auto* cs = table.Columns[1];
    // One in eight integers is NULL; the rest fall in -3..3, so equal integer levels are frequent
    // and the text level often decides.
    if (rnd() % 8 == 0) ci->DataType->SetNull(ci->Field(r.data()));
    else ci->DataType->SetInteger(ci->Field(r.data()), static_cast<int>(rnd() % 7) - 3);
    // One in ten texts is NULL. Only non-NULL texts are kept in texts, so later prefixes come from
    // real values.
    if (rnd() % 10 == 0) {
      cs->DataType->SetNull(cs->Field(r.data()));
    } else {
      texts.push_back(RandomText(rnd, texts));
      cs->DataType->SetAnsiString(cs->Field(r.data()), texts.back());
    }
    // Each item is built in full with record number rec and then compacted. The vector is shrunk
    // to the length CompactItem returns, and the sorter, the pair check and the reference sort all
    // use these compacted bytes.
    std::vector<std::uint8_t> full(static_cast<std::size_t>(def.FSize));
    def.BuildItem(rec, r.data(), full.data());
    std::vector<std::uint8_t> item(full.size());
    item.resize(static_cast<std::size_t>(def.CompactItem(full.data(), item.data())));
    sorter.Add(item.data(), static_cast<int>(item.size()));
    items.push_back(std::move(item));
  }

  auto compare = [&def](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return def.CompareItems(a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size()));
  };
  // The prefix is consistent with the order, pair by pair.
  if (def.HasSortPrefix()) {
    int decided = 0;
    for (int i = 0; i < 50000; ++i) {
      const auto& a = items[rnd() % items.size()];
      const auto& b = items[rnd() % items.size()];
      const auto pa = def.SortPrefix(a.data(), static_cast<int>(a.size()));
      const auto pb = def.SortPrefix(b.data(), static_cast<int>(b.size()));
      if (pa == pb) continue;
      ++decided;
      ASSERT_EQ(pa < pb, compare(a, b) < 0) << "pair " << i;
    }
    EXPECT_GT(decided, 25000);  // the prefix does most of the work
  }

  // The reference order comes from std::sort with CompareItems. Checking bytes position by
  // position depends on that order being total, and each item carries its own record number rec.
  std::vector<std::vector<std::uint8_t>> expected = items;
  std::sort(expected.begin(), expected.end(),
            [&compare](const auto& a, const auto& b) { return compare(a, b) < 0; });
  sorter.Sort();
  ASSERT_EQ(sorter.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::vector<std::uint8_t> got(sorter.Item(i), sorter.Item(i) + sorter.ItemSize(i));
    ASSERT_EQ(got, expected[i]) << "position " << i;
  }
}

// An integer key sorts by its normalized number; equal keys (and NULLs) by record
// number, whatever order the items came in.
TEST(SorterOrder, NormalizedKeySortGivesTheOrderOfCompareItems) {
  const std::uint32_t seed = 90210;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rnd(seed);
  TestTable table;
  table.Add(GetDataType(ctInteger, true, 6));
  // These are values at both ends of the 32-bit range and around 0, 256 and 65536. -2147483647 is
  // used, not the lowest int32.
  const std::int32_t kEdges[] = {-2147483647, -65536, -256, -1, 0, 1, 255, 65536, 2147483647};
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    // A new definition is built for each direction over the same one-column table. A lone integer
    // level must give a normalized key.
    const auto def = TTdbSortDef::FromColumns("n", 6, table.Columns, {{1, descending}});
    ASSERT_TRUE(def.HasNormalizedKey());
    // Record numbers 1..5000 are shuffled, so the order in which items are added says nothing
    // about their record order.
    std::vector<std::int32_t> recNos(5000);
    for (std::size_t i = 0; i < recNos.size(); ++i) recNos[i] = static_cast<std::int32_t>(i + 1);
    std::shuffle(recNos.begin(), recNos.end(), rnd);
    TTdbSorter sorter(def);
    std::vector<std::vector<std::uint8_t>> items;
    for (const std::int32_t rec : recNos) {
      auto r = table.NewRecord();
      const auto* c = table.Columns[0];
      // Pick 0, a quarter of the items, is NULL; pick 1 takes an edge value; picks 2 and 3 take a
      // full 32-bit value from rnd(), which covers negative numbers as well.
      const auto pick = rnd() % 4;
      if (pick == 0) c->DataType->SetNull(c->Field(r.data()));
      else if (pick == 1) c->DataType->SetInteger(c->Field(r.data()), kEdges[rnd() % 9]);
      else c->DataType->SetInteger(c->Field(r.data()), static_cast<std::int32_t>(rnd()));
      std::vector<std::uint8_t> item(static_cast<std::size_t>(def.FSize));
      def.BuildItem(rec, r.data(), item.data());
      sorter.Add(item.data(), static_cast<int>(item.size()));
      items.push_back(std::move(item));
    }
    // Here the items stay at full FSize, not compacted, and are sorted in place to become the
    // expected order.
    std::sort(items.begin(), items.end(), [&def](const auto& a, const auto& b) {
      return def.CompareItems(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size())) < 0;
    });
    sorter.Sort();
    ASSERT_EQ(sorter.Count(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      ASSERT_EQ(std::vector<std::uint8_t>(sorter.Item(i), sorter.Item(i) + sorter.ItemSize(i)),
                items[i])
          << "position " << i;
  }
}

// Each instance is named by its Case name.
INSTANTIATE_TEST_SUITE_P(Keys, SorterOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tdb::test
