// The cursor operations of the handle interface: codes, editing, links, closing.
#include <gtest/gtest.h>

#include "tests/engine/access/session/cursor_api_fixture.h"

namespace tdb::test {
namespace {

TEST(CursorApi, NavigatesEditsAndLinks) {
  ApiFixture fx;
  fx.Append(fx.Master, 1, 0);
  fx.Append(fx.Master, 2, 0);
  // Detail records 1 to 4 get keys 1, 2, 1, 2 and Wert 0, 10, 20, 30.
  for (int i = 0; i < 4; ++i) fx.Append(fx.Detail, 1 + i % 2, 10 * i);
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{0, 10, 20, 30}));
  EXPECT_EQ(TdbCursorMoveBy(fx.Detail, 1), -11);  // past the end
  std::int32_t recNo = 0, seqNo = 0;
  // No append or edit is pending, so there is nothing to post and the call returns -57.
  EXPECT_EQ(TdbCursorPost(fx.Detail, recNo), -57);
  EXPECT_EQ(TdbCursorSetSortOrder(fx.Detail, u"-Wert"), 0);
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{30, 20, 10, 0}));
  // An unknown index gives -16; an unknown sort column gives -18.
  EXPECT_EQ(TdbCursorSetIndex(fx.Detail, u"Index_Fehlt", false), -16);
  EXPECT_EQ(TdbCursorSetSortOrder(fx.Detail, u"Fehlt"), -18);

  EXPECT_EQ(TdbCursorFirst(fx.Master), 0);
  EXPECT_EQ(TdbCursorMoveBy(fx.Master, 1), 0);  // Kopf 1
  // The column Fehlt does not exist in Kopf, so the link is refused with -50.
  EXPECT_EQ(TdbCursorSetLink(fx.Detail, fx.Master, u"Pos[KopfNr]=Kopf[Fehlt]"), -50);
  EXPECT_EQ(TdbCursorSetLink(fx.Detail, fx.Master, u"$Pos[$KopfNr]=$Kopf[$KNr]"), 0);
  // Kopf 1 owns records 1 and 3 (Wert 0 and 20), shown in -Wert order.
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{20, 0}));
  // Key 0 leaves KopfNr as the work record has it, which the link filled with Kopf 1. The new row
  // (Wert 5) therefore shows under Kopf 1.
  fx.Append(fx.Detail, 0, 5);  // link column from the master
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{20, 5, 0}));
  std::int32_t count = 0;
  EXPECT_EQ(TdbCursorGetRowCount(fx.Detail, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(TdbCursorMoveBy(fx.Master, 1), 0);  // Kopf 2
  // Moving the master does not refilter the detail here; ApplyLink does, giving records 2 and 4.
  EXPECT_EQ(TdbCursorApplyLink(fx.Detail), 0);
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{30, 10}));
  EXPECT_EQ(TdbCursorSetRecordNo(fx.Detail, 1), -11);  // Kopf 1's record: not visible

  bool found = false;
  // Locate moves the cursor to the match, which GetRecordNo then reports as record 2.
  EXPECT_EQ(TdbCursorLocate(fx.Detail, u"Wert = 10", found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(TdbCursorGetRecordNo(fx.Detail, recNo, seqNo), 0);
  EXPECT_EQ(recNo, 2);
  std::vector<std::pair<std::int32_t, std::int32_t>> moved;
  EXPECT_EQ(TdbCursorSetChangeCallback(
                fx.Detail,
                [](int, std::int32_t d, std::int32_t m, void* data) {
                  static_cast<std::vector<std::pair<std::int32_t, std::int32_t>>*>(data)->emplace_back(d, m);
                },
                &moved),
            0);
  EXPECT_EQ(TdbCursorDelete(fx.Detail), 0);
  // Deleting record 2 calls the callback exactly once, with the pair (2, 5).
  EXPECT_EQ(moved, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5}}));
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{30}));

  EXPECT_EQ(TdbCursorClose(fx.Master), 0);  // the detail keeps its set until rebuilt
  bool rebuilt = false;
  EXPECT_EQ(TdbCursorRefresh(fx.Detail, true, rebuilt), 0);
  EXPECT_TRUE(rebuilt);
  // Without the master, the rebuild shows every remaining Pos row; record 2 (Wert 10) was deleted.
  EXPECT_EQ(fx.Values(fx.Detail), (std::vector<std::int64_t>{30, 20, 5, 0}));
  // The handle was released by the first close.
  EXPECT_EQ(TdbCursorClose(fx.Master), -101);
  EXPECT_EQ(TdbCursorMoveBy(0, 1), -101);
  EXPECT_EQ(TdbDatabaseClose(fx.Session), 0);
  EXPECT_EQ(TdbCursorMoveBy(fx.Detail, 1), -101);  // closed with the database
}

}  // namespace
}  // namespace tdb::test
