// Accessors: access paths, filters, counts, editing and records moved by deletes.
#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

using Numbers = std::vector<std::int32_t>;

// Kunde 1…5 with names in another order than their numbers.
struct KundeFixture : CursorFixture {
  KundeFixture() { AddKunden(); }
};

TEST(Accessor, PathsOrderTheRecords) {
  KundeFixture fx;
  TTdbRelation& r = fx.Rel(fx.Kunde);
  TTdbAccessor a(r);
  EXPECT_EQ(WalkNumbers(a), (Numbers{1, 2, 3, 4, 5}));
  a.SetRecordNoAccess(true);
  EXPECT_EQ(WalkNumbers(a), (Numbers{5, 4, 3, 2, 1}));
  const int primary = r.GetPrimaryIndexNo();
  a.SetIndex(primary);
  EXPECT_EQ(WalkNumbers(a), (Numbers{2, 4, 1, 5, 3}));
  a.SetIndex(primary, true);
  EXPECT_EQ(WalkNumbers(a), (Numbers{3, 5, 1, 4, 2}));
  // KNr 20 … 40 as a range on the primary index, forwards and backwards.
  std::vector<std::uint8_t> lo(static_cast<std::size_t>(r.GetRecordSize())), hi = lo;
  CursorFixture::SetValues(r, lo.data(), {"20"});
  CursorFixture::SetValues(r, hi.data(), {"40"});
  for (bool reverse : {false, true}) {
    a.SetIndex(primary, reverse);
    a.SetRange(a.KeyBound(primary, lo.data(), 1, false), a.KeyBound(primary, hi.data(), 1, true));
    EXPECT_EQ(WalkNumbers(a), reverse ? (Numbers{5, 1, 4}) : (Numbers{4, 1, 5}));
    EXPECT_EQ(a.GetRecordCount(), 3);
  }
  a.SetBookmarks({3, 1, 4});
  EXPECT_EQ(WalkNumbers(a), (Numbers{3, 1, 4}));
  EXPECT_EQ(a.GetRecordCount(), 3);
}

TEST(Accessor, NavigationEndsSequenceNumbersAndJumps) {
  KundeFixture fx;
  TTdbAccessor a(fx.Rel(fx.Kunde));
  a.SetIndex(fx.Rel(fx.Kunde).GetPrimaryIndexNo());
  a.First();
  EXPECT_EQ(a.SequenceNo(), 1);
  a.MoveBy(2);
  EXPECT_EQ(a.RecordNo(), 1);
  EXPECT_EQ(a.SequenceNo(), 3);
  a.Prior();
  EXPECT_EQ(a.RecordNo(), 4);
  EXPECT_EQ(a.SequenceNo(), 2);
  a.GotoRecord(5);  // a jump forgets the sequence number; the index position follows
  EXPECT_EQ(a.SequenceNo(), -1);
  a.Next();
  EXPECT_EQ(a.RecordNo(), 3);
  EXPECT_EQ(ErrorCodeOf([&] { a.Next(); }), 19);
  EXPECT_TRUE(a.IsEoT());
  a.Prior();  // from after the end: the last record
  EXPECT_EQ(a.RecordNo(), 3);
  a.GotoSequenceNo(4);
  EXPECT_EQ(a.RecordNo(), 5);
  a.First();
  EXPECT_EQ(ErrorCodeOf([&] { a.Prior(); }), 19);
  EXPECT_TRUE(a.IsBoT());
  EXPECT_EQ(ErrorCodeOf([&] { a.GotoRecord(6); }), 19);
  EXPECT_EQ(ErrorCodeOf([&] { a.GotoRecord(-2); }), 19);
  a.GotoRecord(-1);
  EXPECT_TRUE(a.IsBoT());
}

TEST(Accessor, FilterTestsEveryRecordReached) {
  KundeFixture fx;
  TTdbAccessor a(fx.Rel(fx.Kunde));
  a.SetFilter(CompileCondition(u"KNr > 20 AND Name <> 'Dora'", {&a, nullptr}));
  EXPECT_EQ(WalkNumbers(a), (Numbers{1, 3}));
  EXPECT_EQ(a.GetRecordCount(), 2);
  a.GotoRecord(4);
  EXPECT_FALSE(a.IsValidRecord());
  // A filter that rejects every record: First fails with 19 and stands after the end.
  a.SetFilter(CompileCondition(u"KNr > 1000", {&a, nullptr}));
  EXPECT_EQ(ErrorCodeOf([&] { a.First(); }), 19);
  EXPECT_TRUE(a.IsEoT());
  EXPECT_EQ(a.RecordNo(), 0);
  EXPECT_EQ(a.GetRecordCount(), 0);
}

TEST(Accessor, CountOfAFilteredPathOverTenThousandRecordsIsUnknown) {
  CursorFixture fx;
  TTdbRelation& r = fx.Rel(fx.Auftrag);
  for (int i = 0; i < kMaxWalkCountRecords - 1; ++i) fx.Add(fx.Auftrag, {"1", std::to_string(i % 7)});
  TTdbAccessor a(r);
  a.SetFilter(CompileCondition(u"Betrag = 3", {&a, nullptr}));
  EXPECT_EQ(a.GetRecordCount(), 1428);  // 9,999 records: still walked
  fx.Add(fx.Auftrag, {"1", "3"});
  EXPECT_EQ(a.GetRecordCount(), -1);
  a.SetFilter(nullptr);
  EXPECT_EQ(a.GetRecordCount(), kMaxWalkCountRecords);  // unfiltered: the relation's count
}

TEST(Accessor, DeletedRecordsMoveInEveryList) {
  KundeFixture fx;
  TTdbRelation& r = fx.Rel(fx.Kunde);
  TTdbAccessor deleter(r), other(r);
  std::vector<std::pair<std::int32_t, std::int32_t>> told;
  other.OnRecordDeleted = [&](std::int32_t d, std::int32_t m) { told.emplace_back(d, m); };
  deleter.SetBookmarks({4, 2, 5, 1});
  other.SetBookmarks({5, 3, 2});
  other.GotoRecord(5);
  deleter.GotoRecord(2);
  deleter.DeleteRecord();  // record 5 (Dora) moves into slot 2
  EXPECT_EQ(told, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5}}));
  EXPECT_EQ(deleter.RecordNo(), 2);  // the following record of its list, under its new number
  EXPECT_EQ(deleter.Bookmarks(), (Numbers{4, 2, 1}));
  EXPECT_EQ(other.Bookmarks(), (Numbers{2, 3}));
  EXPECT_EQ(other.RecordNo(), 2);
  EXPECT_EQ(CursorFixture::Value(r, other.Record(), 2), "Dora");
  // Deleting the last record of a list leaves the accessor after the end.
  deleter.GotoRecord(1);
  deleter.DeleteRecord();
  EXPECT_TRUE(deleter.IsEoT());
}

TEST(Accessor, EditStatesAndLocks) {
  KundeFixture fx;
  TTdbRelation& r = fx.Rel(fx.Kunde);
  TTdbAccessor a(r), b(r);
  a.SetIndex(r.GetPrimaryIndexNo());
  a.First();
  a.Edit();
  EXPECT_EQ(a.EditState(), esEdit);
  CursorFixture::SetValues(r, a.WorkBuffer(), {"15", "Anne"});
  b.GotoRecord(2);
  fx.Settings.LockTimeoutMs = 50;
  EXPECT_EQ(ErrorCodeOf([&] { b.Edit(); }), 105);
  EXPECT_EQ(a.Post(), 2);
  EXPECT_EQ(a.EditState(), esBrowse);
  b.Edit();  // released by the post
  b.Cancel();
  EXPECT_EQ(ErrorCodeOf([&] { a.Post(); }), 181);
  // Append: a unique-key violation leaves the table and the accessor as they were.
  a.GotoRecord(3);
  a.Append();
  CursorFixture::SetValues(r, a.WorkBuffer(), {"15", "Doppelt"});
  EXPECT_EQ(ErrorCodeOf([&] { a.Post(); }), 30);
  EXPECT_EQ(r.GetRecordCount(), 5);
  CursorFixture::SetValues(r, a.WorkBuffer(), {"25", "Neu"});
  EXPECT_EQ(a.Post(), 6);
  EXPECT_EQ(WalkNumbers(a), (Numbers{2, 4, 6, 1, 5, 3}));
  a.GotoRecord(1);
  a.Append();
  a.Cancel();
  EXPECT_EQ(a.RecordNo(), 1);
  // A record in edit cannot be deleted by another accessor.
  a.Edit();
  b.GotoRecord(1);
  EXPECT_EQ(ErrorCodeOf([&] { b.DeleteRecord(); }), 105);
  EXPECT_EQ(r.GetRecordCount(), 6);
  a.Cancel();
  b.DeleteRecord();
  EXPECT_EQ(r.GetRecordCount(), 5);
}

}  // namespace
}  // namespace tdb::test
