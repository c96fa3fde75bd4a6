// Marks, filter modes, user ranges and duplicates through the handle interface.
#include "tests/engine/access/session/cursor_api_fixture.h"

namespace tdb::test {
namespace {

using Values = std::vector<std::int64_t>;
using Marks = std::vector<std::int32_t>;

TEST(CursorApiMarks, MarksByModesSortedShownAndDeleted) {
  ApiFixture fx;
  const int c = fx.Master;
  // Records 1 to 5 hold Wert 30, 10, 50, 20 and 40.
  for (int v : {30, 10, 50, 20, 40}) fx.Append(c, v, v);  // records 1 … 5
  Marks marks;
  // Each step applies to the marks the previous step left. With no marks, mode 3 gives the matches
  // {1, 3, 5}. Mode 6 then keeps only marked rows that match, dropping record 3 (50). Mode 7
  // appends the unmarked match, record 2 (10), at the end.
  struct Step {
    int Mode;
    std::u16string Condition;
    Marks Expected;
  } steps[] = {
      {3, u"Wert >= 30", {1, 3, 5}},
      {6, u"Wert <= 40", {1, 5}},
      {7, u"Wert = 10", {1, 5, 2}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(TdbCursorSetUserFilter(c, s.Condition, s.Mode), 0);
    EXPECT_EQ(TdbCursorGetMarks(c, marks), 0);
    EXPECT_EQ(marks, s.Expected) << s.Mode;
  }
  // Both refusals leave the marks at {1, 5, 2}; the sorted list below confirms it.
  EXPECT_EQ(TdbCursorSetUserFilter(c, u"Wert = 1", 4), -19);
  EXPECT_EQ(TdbCursorSetUserFilter(c, u"Fehlt = 1", 3), -100);
  // There is no record 6, so adding it fails.
  EXPECT_EQ(TdbCursorAddMark(c, 6), -11);
  EXPECT_EQ(TdbCursorAddMark(c, 4), 0);
  EXPECT_EQ(TdbCursorRemoveMark(c, 1), 0);
  EXPECT_EQ(TdbCursorFirst(c), 0);
  EXPECT_EQ(TdbCursorToggleMark(c), -11);  // before the first record
  EXPECT_EQ(TdbCursorMoveBy(c, 1), 0);     // record 1
  // Record 1 was just unmarked, so the toggle marks it again and it goes to the end: {5, 2, 4, 1}.
  EXPECT_EQ(TdbCursorToggleMark(c), 0);
  bool marked = false;
  EXPECT_EQ(TdbCursorIsMarked(c, marked), 0);
  EXPECT_TRUE(marked);
  EXPECT_EQ(TdbCursorSetSortOrder(c, u"-Wert"), 0);
  // Orders the marks by the current sort order, -Wert: 5 (40), 1 (30), 4 (20), 2 (10).
  EXPECT_EQ(TdbCursorSortMarks(c), 0);
  EXPECT_EQ(TdbCursorGetMarks(c, marks), 0);
  EXPECT_EQ(marks, (Marks{5, 1, 4, 2}));
  // The argument is a position in the mark list, not a record number. Record 4 is marked, yet 4
  // fails because the list has four entries; position 1, counting from 0, is record 1.
  EXPECT_EQ(TdbCursorGotoMark(c, 4), -11);
  EXPECT_EQ(TdbCursorGotoMark(c, 1), 0);
  std::int32_t recNo = 0, seqNo = 0;
  EXPECT_EQ(TdbCursorGetRecordNo(c, recNo, seqNo), 0);
  EXPECT_EQ(recNo, 1);
  EXPECT_EQ(TdbCursorSetMarksFilter(c, true), 0);
  // With the marks filter on, only marked rows show, in -Wert order.
  EXPECT_EQ(fx.Values(c), (Values{40, 30, 20, 10}));
  std::int32_t deleted = 0;
  EXPECT_EQ(TdbCursorDeleteMarkedRecords(c, deleted), 0);
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(fx.Values(c), Values{});
  EXPECT_EQ(TdbCursorSetMarksFilter(c, false), 0);
  // Record 3 (Wert 50) is the only unmarked record, so it is all that survives the delete.
  EXPECT_EQ(fx.Values(c), (Values{50}));
}

TEST(CursorApiMarks, UserRangesAndDuplicates) {
  ApiFixture fx;
  const int c = fx.Master;
  // The cursor has no current record yet.
  EXPECT_EQ(TdbCursorAppendDuplicate(c), -11);
  for (int v : {30, 10, 50, 20, 40}) fx.Append(c, v, v);
  std::vector<std::uint8_t> low(static_cast<std::size_t>(fx.Size)), high(low.size());
  IntType()->SetInteger(low.data() + fx.Cols[2].Position, 20);
  IntType()->SetInteger(high.data() + fx.Cols[2].Position, 40);
  EXPECT_EQ(TdbCursorSetUserRange(c, low.data(), low.size(), 1, high.data(), high.size(), 1), -19);  // no order
  EXPECT_EQ(TdbCursorSetSortOrder(c, u"Wert"), 0);
  // A bound of 3 bytes is shorter than a record and is refused.
  EXPECT_EQ(TdbCursorSetUserRange(c, low.data(), 3, 1, high.data(), high.size(), 1), -103);
  EXPECT_EQ(TdbCursorSetUserRange(c, low.data(), low.size(), 2, high.data(), high.size(), 1), -19);
  // A null upper bound of length 0 leaves the range open above 20.
  EXPECT_EQ(TdbCursorSetUserRange(c, low.data(), low.size(), 1, nullptr, 0, 0), 0);
  EXPECT_EQ(fx.Values(c), (Values{20, 30, 40, 50}));
  // Both bounds are inclusive: 20 and 40 stay in.
  EXPECT_EQ(TdbCursorSetUserRange(c, low.data(), low.size(), 1, high.data(), high.size(), 1), 0);
  EXPECT_EQ(fx.Values(c), (Values{20, 30, 40}));
  // A duplicate of the current record lands at its place in the range.
  EXPECT_EQ(TdbCursorFirst(c), 0);
  // Sorted by Wert, the range begins 20, 30, so two moves from before the first row land on 30.
  EXPECT_EQ(TdbCursorMoveBy(c, 2), 0);  // 30
  EXPECT_EQ(TdbCursorAppendDuplicate(c), 0);
  std::int32_t recNo = 0;
  EXPECT_EQ(TdbCursorPost(c, recNo), 0);
  // Five records existed, so the duplicate becomes record 6.
  EXPECT_EQ(recNo, 6);
  EXPECT_EQ(fx.Values(c), (Values{20, 30, 30, 40}));
  EXPECT_EQ(TdbCursorClearUserRange(c), 0);
  EXPECT_EQ(fx.Values(c), (Values{10, 20, 30, 30, 40, 50}));
}

}  // namespace
}  // namespace tdb::test
