// Reading ahead along the record-number path: a cursor keeps the records it read in one
// block and must never show a kept record after it changed — whether another cursor of
// the same session or another process changed it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/access/cursor/cursor_fixture.h"
#include "tests/support/helper_process.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;
constexpr int kRecords = 600;  // more than one block of Auftrag records

// Column 2 (Betrag) of the records from the accessor's position to the end of its path.
Texts RestOfWalk(TTdbAccessor& a) {
  Texts out;
  while (a.TryNext()) out.push_back(CursorFixture::Value(a.Relation(), a.Record(), 2));
  return out;
}

// Column 2 of records `numbers`, each read from the relation itself.
Texts ReadDirectly(TTdbRelation& r, const std::vector<std::int32_t>& numbers) {
  Texts out;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
  for (const std::int32_t n : numbers) {
    r.ReadRecord(n, rec.data());
    out.push_back(CursorFixture::Value(r, rec.data(), 2));
  }
  return out;
}

void EditBetrag(TTdbAccessor& a, std::int32_t recNo, int betrag) {
  a.GotoRecord(recNo);
  a.Edit();
  CursorFixture::SetValues(a.Relation(), a.WorkBuffer(), {"1", std::to_string(betrag)});
  a.Post();
}

TEST(ReadAhead, ChangesThroughAnotherCursorOfTheSessionShowOnTheNextMove) {
  // `near` is a record a few steps ahead of the reading cursor, inside its block.
  struct Case {
    const char* Name;
    std::function<void(TTdbAccessor& other, std::int32_t near)> Change;
  };
  const std::vector<Case> cases{
      {"edit ahead", [](TTdbAccessor& o, std::int32_t near) { EditBetrag(o, near, -1); }},
      {"delete ahead, the last record moves in",
       [](TTdbAccessor& o, std::int32_t near) {
         o.GotoRecord(near);
         o.DeleteRecord();
       }},
      {"append, then edit ahead",
       [](TTdbAccessor& o, std::int32_t near) {
         o.Append();
         CursorFixture::SetValues(o.Relation(), o.WorkBuffer(), {"1", "-7"});
         o.Post();
         EditBetrag(o, near, -2);
       }},
  };
  for (const bool reverse : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (reverse ? ", backwards" : ", forwards"));
      CursorFixture fx;
      for (int i = 1; i <= kRecords; ++i) fx.Add(fx.Auftrag, {"1", std::to_string(i), "t"});
      TTdbCursor reader(fx.Catalog, fx.Auftrag), other(fx.Catalog, fx.Auftrag);
      TTdbAccessor& a = reader.Accessor();
      a.SetRecordNoAccess(reverse);
      for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(a.TryNext());
        a.Record();
      }
      const std::int32_t at = a.RecordNo();
      c.Change(other.Accessor(), reverse ? at - 3 : at + 3);
      // What the reader must see: each following record as it is stored now.
      std::vector<std::int32_t> following;
      const std::int32_t count = fx.Rel(fx.Auftrag).GetRecordCount();
      for (std::int32_t n = reverse ? at - 1 : at + 1; n >= 1 && n <= count; n += reverse ? -1 : 1)
        following.push_back(n);
      EXPECT_EQ(RestOfWalk(a), ReadDirectly(fx.Rel(fx.Auftrag), following));
    }
  }
}

// args: directory, record number, new name. Renames one Kunde record.
TOTO_TEST_HELPER(read_ahead_renamer) {
  return ChangeSharedKunde(args[0], [&](TTdbRelation& r) {
    const std::int32_t recNo = std::stoi(args[1]);
    CursorFixture::Replace(r, recNo, {std::to_string(recNo), args[2]});
  });
}

TEST(ReadAhead, AnotherProcessesChangeShowsOnceItIsWritten) {
  std::vector<std::pair<int, std::string>> records;
  for (int i = 1; i <= 50; ++i) records.emplace_back(i, "N" + std::to_string(i));
  SharedKunde kunde(records, false);
  TTdbRelation& r = kunde.Rel();
  TTdbCursor reader(kunde.Catalog(), kunde.Idx);
  TTdbAccessor& a = reader.Accessor();
  a.First();
  EXPECT_EQ(CursorFixture::Value(r, a.Record(), 2), "N1");  // records 1 … 50 are kept now
  // The other process writes once this one has given its idle lock back.
  auto helper = toto::test::SpawnHelper("read_ahead_renamer", {kunde.Dir.Path(), "3", "Neu"});
  ASSERT_EQ(helper.Wait(), 0);
  Texts seen;
  for (int i = 0; i < 3; ++i) {
    a.Next();
    seen.push_back(CursorFixture::Value(r, a.Record(), 2));
  }
  EXPECT_EQ(seen, (Texts{"N2", "Neu", "N4"}));
}

}  // namespace
}  // namespace tdb::test
