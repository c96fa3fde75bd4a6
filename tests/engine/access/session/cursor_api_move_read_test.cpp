// TdbCursorMoveAndGetRecord: one call that moves and reads, against the two calls
// MoveBy and GetRecord it stands for.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "tests/engine/access/session/cursor_api_fixture.h"

namespace tdb::test {
namespace {

using TRead = std::pair<std::int32_t, std::int64_t>;  // record number, Wert

// The records reached by repeated moves of `step` from the start (1) or end (-1).
std::vector<TRead> Walk(ApiFixture& fx, std::int32_t step, bool combined) {
  EXPECT_EQ(step > 0 ? TdbCursorFirst(fx.Detail) : TdbCursorLast(fx.Detail), 0);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(fx.Size));
  std::vector<TRead> out;
  for (;;) {
    std::int32_t recNo = 0;
    TdbResult rc = 0;
    if (combined) {
      rc = TdbCursorMoveAndGetRecord(fx.Detail, step, rec.data(), rec.size(), recNo);
    } else {
      rc = TdbCursorMoveBy(fx.Detail, step);
      if (rc == 0) {
        EXPECT_EQ(TdbCursorGetRecord(fx.Detail, rec.data(), rec.size(), recNo), 0);
      }
    }
    if (rc != 0) {
      EXPECT_EQ(rc, -11);
      return out;
    }
    out.emplace_back(recNo, IntType()->GetInteger(rec.data() + fx.Cols[2].Position));
  }
}

TEST(CursorApiMoveRead, ReachesTheRecordsMoveByAndGetRecordReach) {
  ApiFixture fx;
  for (int i = 0; i < 6; ++i) fx.Append(fx.Detail, 1, (i * 7) % 5);
  struct TCase {
    const char16_t* Order;
    const char16_t* Filter;
  };
  const TCase cases[] = {{u"", u""}, {u"-Wert", u""}, {u"Wert", u"$Wert > 1"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "order/filter case " << i);
    ASSERT_EQ(TdbCursorSetSortOrder(fx.Detail, c.Order), 0);
    ASSERT_EQ(TdbCursorSetFilter(fx.Detail, c.Filter, false), 0);
    for (std::int32_t step : {1, -1, 2}) {
      const std::vector<TRead> expected = Walk(fx, step, false);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(Walk(fx, step, true), expected) << "step " << step;
    }
  }
  // Step 0 reads the record the cursor stands on.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(fx.Size));
  std::int32_t recNo = 0, again = 0;
  ASSERT_EQ(TdbCursorFirst(fx.Detail), 0);
  ASSERT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 1, rec.data(), rec.size(), recNo), 0);
  EXPECT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 0, rec.data(), rec.size(), again), 0);
  EXPECT_EQ(again, recNo);
}

TEST(CursorApiMoveRead, RefusesWithoutMovingOrReading) {
  ApiFixture fx;
  const std::int32_t first = fx.Append(fx.Detail, 1, 5);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(fx.Size), 0xAB);
  std::int32_t recNo = 0;
  ASSERT_EQ(TdbCursorFirst(fx.Detail), 0);
  // Before the first record: nothing to read in place.
  EXPECT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 0, rec.data(), rec.size(), recNo), -11);
  // A buffer smaller than a record: refused before the move.
  EXPECT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 1, rec.data(), rec.size() - 1, recNo), -103);
  EXPECT_EQ(TdbCursorMoveAndGetRecord(0, 1, rec.data(), rec.size(), recNo), -101);
  EXPECT_EQ(recNo, 0);
  EXPECT_EQ(rec.front(), 0xAB);
  ASSERT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 1, rec.data(), rec.size(), recNo), 0);
  EXPECT_EQ(recNo, first);
  // Past the end: −11, and the buffer keeps the last record read.
  const std::vector<std::uint8_t> last = rec;
  EXPECT_EQ(TdbCursorMoveAndGetRecord(fx.Detail, 1, rec.data(), rec.size(), recNo), -11);
  EXPECT_EQ(rec, last);
}

}  // namespace
}  // namespace tdb::test
