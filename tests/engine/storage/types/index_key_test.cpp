// Index keys built from records: level order, descending levels, NULL first, ranges.
#include <gtest/gtest.h>

#include "engine/storage/types/data_value.h"
#include "engine/storage/types/index_key.h"
#include "engine/storage/types/type_codes.h"

namespace tdb {
namespace {

TEST(IndexKey, OrdersByLevelsWithDescendingAndNull) {
  const TTdbDataType* name = GetStringType(ctString, true, 6, "", 10);
  const TTdbDataType* num = GetDataType(ctInteger, true, 6);
  // Record: Name at 0 (12 bytes), Zahl at 12 (5 bytes).
  auto record = [&](const char* n, int z, bool zNull) {
    std::vector<std::uint8_t> r(17, 0);
    if (n) name->SetAnsiString(r.data(), n);
    if (!zNull) num->SetInteger(r.data() + 12, z);
    return r;
  };
  TTdbKeyLayout layout({{name, 0, false}, {num, 12, true}});
  EXPECT_EQ(layout.KeySize(), 17);
  auto key = [&](const std::vector<std::uint8_t>& r) {
    std::vector<std::uint8_t> k(17);
    layout.BuildKey(r.data(), k.data());
    return k;
  };
  const auto a = key(record("muller", 5, false));
  const auto b = key(record("MULLER", 7, false));
  const auto c = key(record("M\xFCller", 1, false));
  const auto d = key(record(nullptr, 1, false));
  const auto e = key(record("muller", 0, true));
  EXPECT_GT(layout.Compare(a.data(), b.data()), 0);  // equal names, 5 after 7 descending
  EXPECT_EQ(layout.Compare(a.data(), b.data(), 1), 0);
  EXPECT_LT(layout.Compare(b.data(), c.data()), 0);  // Müller after Muller
  EXPECT_LT(layout.Compare(d.data(), a.data()), 0);  // NULL name first
  EXPECT_GT(layout.Compare(e.data(), a.data()), 0);  // NULL last on a descending level
  // A range over the first level: [muller, muller] with open second level.
  std::vector<std::uint8_t> lo = a, hi = a;
  layout.FillMinimum(lo.data(), 1);
  layout.FillMaximum(hi.data(), 1);
  for (const auto* k : {&a, &b, &e}) {
    EXPECT_LE(layout.Compare(lo.data(), k->data()), 0);
    EXPECT_GE(layout.Compare(hi.data(), k->data()), 0);
  }
  EXPECT_GT(layout.Compare(lo.data(), d.data()), 0);
  EXPECT_LT(layout.Compare(hi.data(), c.data()), 0);
}

}  // namespace
}  // namespace tdb
