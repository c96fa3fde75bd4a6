// TTdbTable decodes a fetched record's cells on first access: cells read late, copies of
// buffers, edits, inserts and reopening must all see the values of their own record.
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

struct TPosRow {
  std::int32_t KNr, Wert;
  std::string Text;
};
// The records Fill makes, in physical order.
const std::vector<TPosRow> kPosRows = {
    {1, 30, "W30"}, {1, 10, "W10"}, {1, 20, "W20"}, {3, 50, "W50"}, {3, 40, "W40"}};

TEST(TdbTableDeferredCells, CellsReadLateAndCopiesShowTheirOwnRecord) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  TField* knr = pos->FieldByName("KNr");
  TField* wert = pos->FieldByName("Wert");
  TField* text = pos->FieldByName("Text");
  // Each record: one field read before the copy, the others only later; the fetch
  // buffers are reused from record to record.
  std::vector<TRecordBuffer> copies;
  std::size_t row = 0;
  for (pos->First(); !pos->Eof(); pos->Next(), ++row) {
    ASSERT_LT(row, kPosRows.size());
    EXPECT_EQ(wert->AsInteger(), kPosRows[row].Wert) << "row " << row;
    copies.push_back(pos->ActiveBuffer());
    if (row % 2 == 0) {
      EXPECT_EQ(text->AsString(), kPosRows[row].Text) << "row " << row;
    }
  }
  ASSERT_EQ(copies.size(), kPosRows.size());
  pos->Close();  // the copies must not depend on the dataset's buffers any more
  pos->Open();
  knr = pos->FieldByName("KNr");  // the default fields were made anew
  text = pos->FieldByName("Text");
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(knr->CellOf(copies[i]), TCellValue{std::int64_t{kPosRows[i].KNr}}) << "row " << i;
    EXPECT_EQ(text->CellOf(copies[i]), TCellValue{kPosRows[i].Text}) << "row " << i;
  }
  // Filtering on a field nobody else reads.
  pos->SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("KNr")->AsInteger() == 3; });
  pos->SetFiltered(true);
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{50, 40}));
}

TEST(TdbTableDeferredCells, EditInsertAndCancelKeepTheCellsNotTouched) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  pos->First();
  pos->Next();  // (1,10): nothing read yet
  pos->Edit();
  pos->FieldByName("Wert")->SetAsInteger(11);
  pos->Post();
  auto reader = fx.Table("Pos");
  reader->Next();
  EXPECT_EQ(reader->FieldByName("KNr")->AsInteger(), 1);
  EXPECT_EQ(reader->FieldByName("Text")->AsString(), "W10");
  EXPECT_EQ(reader->FieldByName("Wert")->AsInteger(), 11);

  // Insert from a record none of whose cells was read; Cancel brings them back.
  pos->Next();  // (1,20)
  pos->Insert();
  pos->FieldByName("Text")->SetAsString("neu");
  pos->Cancel();
  EXPECT_EQ(pos->FieldByName("Text")->AsString(), "W20");
  EXPECT_EQ(pos->FieldByName("KNr")->AsInteger(), 1);
  // AppendRecord from a record half read; the record appended and the one after it.
  pos->Next();
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 50);
  pos->AppendRecord({Unassigned, std::int64_t{4}, std::int64_t{60}, std::string("W60")});
  EXPECT_EQ(pos->FieldByName("Text")->AsString(), "W60");
  EXPECT_EQ(pos->FieldByName("KNr")->AsInteger(), 4);
  pos->Prior();
  EXPECT_EQ(pos->FieldByName("Text")->AsString(), "W40");
}

TEST(TdbTableDeferredCells, ReopeningOnAnotherTableDecodesWithItsColumns) {
  TdbFixture fx;
  fx.Fill();
  auto t = fx.Table("Pos");
  t->Last();
  EXPECT_EQ(t->FieldByName("Wert")->AsInteger(), 40);
  t->Close();
  t->SetTableName("Kopf");
  t->Open();
  t->Last();
  EXPECT_EQ(t->FieldByName("Name")->AsString(), "Drei");
  t->Prior();
  EXPECT_EQ(t->FieldByName("KNr")->AsInteger(), 2);
  EXPECT_TRUE(t->FieldByName("Notiz")->IsNull());
}

}  // namespace
}  // namespace tdb::test
