// TTdbTable against a real database: reading, editing, deleting, order, errors.
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

#include "engine/access/errors/access_exceptions.h"

namespace tdb::test {
namespace {

TEST(TdbTable, ReadsEditsAndDeletesThroughTheEngine) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  EXPECT_EQ(pos->RecordCount(), 5);
  // Without an index the records come in physical order, the order Fill wrote them.
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{30, 10, 20, 50, 40}));
  pos->First();
  EXPECT_EQ(pos->FieldByName("Text")->AsString(), "W30");
  // Nr is numbered by the engine, and the first record gets 1.
  EXPECT_EQ(pos->FieldByName("Nr")->AsInteger(), 1);
  pos->Edit();
  pos->FieldByName("Wert")->SetAsInteger(31);
  pos->Post();
  pos->Next();
  pos->Delete();  // (1,10): the last record (3,40) moves into its slot and follows
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 40);
  EXPECT_EQ(pos->RecordCount(), 4);

  auto other = fx.Table("Pos");  // a second dataset on the same table
  // A second dataset reads what the first posted: 31 in slot 1 and 40 moved into slot 2.
  EXPECT_EQ(Column(*other, "Wert"), (Ints{31, 40, 20, 50}));
  // Closing one dataset leaves the other readable and the database connected.
  other->Close();
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{31, 40, 20, 50}));
  EXPECT_TRUE(fx.Db->Connected());
}

TEST(TdbTable, TheActiveRecordFollowsWhenAnotherDatasetsDeleteMovesIt) {
  TdbFixture fx;
  fx.Fill();
  auto a = fx.Table("Pos");
  auto b = fx.Table("Pos");
  a->Last();  // record 5, (3,40)
  ASSERT_TRUE(b->Locate("Wert", std::int64_t{10}, 0));
  b->Delete();  // record 5 moves into slot 2
  // The bookmark is the record slot, so a follows its record from slot 5 to slot 2 and can still
  // edit it there.
  EXPECT_EQ(a->Bookmark(), 2);
  a->Edit();
  a->FieldByName("Wert")->SetAsInteger(41);
  a->Post();
  EXPECT_EQ(a->FieldByName("Wert")->AsInteger(), 41);
  EXPECT_EQ(Column(*b, "Wert"), (Ints{30, 41, 20, 50}));
}

TEST(TdbTable, AScanShowsWhatAnotherDatasetPostedOnTheRecordsAhead) {
  TdbFixture fx;
  fx.Fill();
  auto scan = fx.Table("Pos");
  auto other = fx.Table("Pos");
  scan->First();  // (1,30); the records ahead are read with it
  ASSERT_TRUE(other->Locate("Wert", std::int64_t{20}, 0));
  other->Edit();
  other->FieldByName("Wert")->SetAsInteger(21);
  other->Post();
  ASSERT_TRUE(other->Locate("Wert", std::int64_t{10}, 0));
  other->Delete();  // record 2: the last record (3,40) moves into its slot
  Ints seen;
  // After the other dataset's changes, slots 2 to 4 hold 40, 21 and 50. The scan must show these
  // values even though it read ahead before the changes.
  for (scan->Next(); !scan->Eof(); scan->Next()) seen.push_back(scan->FieldByName("Wert")->AsInteger());
  EXPECT_EQ(seen, (Ints{40, 21, 50}));
}

TEST(TdbTable, MemoTextsAreReadAndWrittenWithTheirRecords) {
  TdbFixture fx;
  auto kopf = fx.Table("Kopf");
  const std::string text(3000, 'x');
  // The first memo holds a line break and a byte above 127, the second holds 3000 characters, and
  // the third record gets none.
  kopf->AppendRecord({Unassigned, std::int64_t{1}, std::string("Eins"), std::string("Zeile 1\r\nZeile \xE4")});
  kopf->AppendRecord({Unassigned, std::int64_t{2}, std::string("Zwei"), text});
  kopf->AppendRecord({Unassigned, std::int64_t{3}, std::string("Drei")});
  auto reader = fx.Table("Kopf");
  EXPECT_EQ(reader->FieldByName("Notiz")->AsString(), "Zeile 1\r\nZeile \xE4");
  reader->Next();
  EXPECT_EQ(reader->FieldByName("Notiz")->AsString(), text);
  reader->Edit();
  // Clear stores null. On the next record, a memo set where there was none is written as well.
  reader->FieldByName("Notiz")->Clear();
  reader->Post();
  reader->Next();
  EXPECT_TRUE(reader->FieldByName("Notiz")->IsNull());
  reader->Edit();
  reader->FieldByName("Notiz")->SetAsString("neu");
  reader->Post();
  // The first dataset, opened before the edits, sees both changes, and the order by KNr is
  // untouched.
  EXPECT_EQ(Column(*kopf, "KNr"), (Ints{1, 2, 3}));
  kopf->Last();
  EXPECT_EQ(kopf->FieldByName("Notiz")->AsString(), "neu");
  kopf->Prior();
  EXPECT_TRUE(kopf->FieldByName("Notiz")->IsNull());
}

TEST(TdbTable, IndexSwitchingKeepsTheActiveRecord) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  ASSERT_TRUE(pos->Locate("Wert", std::int64_t{20}, 0));
  pos->SetIndexName("Index_Wert");
  // Switching to Index_Wert keeps the record, and Next follows the new order: after 20 comes 30.
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 20);
  pos->Next();
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 30);
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{10, 20, 30, 40, 50}));
  pos->Locate("Wert", std::int64_t{40}, 0);
  // sys_primary brings back the physical order while keeping Wert 40 active.
  pos->SetIndexName("sys_primary");
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 40);
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{30, 10, 20, 50, 40}));
  // Ordering by field names clears IndexName. The Text values W10 to W50 sort as Wert 10 to 50.
  pos->SetIndexFieldNames("Text");
  EXPECT_EQ(pos->IndexName(), "");
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{10, 20, 30, 40, 50}));
  try {
    pos->SetIndexName("Index_Fehlt");
    FAIL() << "unknown index accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "The index Index_Fehlt does not exist");
  }
}

TEST(TdbTable, EmptyTableRestartsTheAutoIncrementAtOne) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos", false);
  pos->EmptyTable();  // opens and closes again
  EXPECT_FALSE(pos->Active());
  pos->Open();
  EXPECT_TRUE(pos->Eof());
  // After emptying, the engine numbers Nr from 1 again.
  pos->AppendRecord({Unassigned, std::int64_t{1}, std::int64_t{5}});
  EXPECT_EQ(pos->FieldByName("Nr")->AsInteger(), 1);
  EXPECT_EQ(pos->RecordCount(), 1);

  auto readOnly = fx.Table("Pos", false);
  readOnly->ReadOnly = true;
  try {
    // A read-only table refuses to be emptied. The message puts the operation and table name
    // first, the dataset stays closed, and the other dataset's record is kept.
    readOnly->EmptyTable();
    FAIL() << "a read-only table was emptied";
  } catch (const EOrvaneError& e) {
    EXPECT_STREQ(e.what(), "Emptying table Pos: The database table is read-only");
  }
  EXPECT_FALSE(readOnly->Active());
  EXPECT_EQ(pos->RecordCount(), 1);
}

TEST(TdbTable, CancelAfterInsertReturnsToThePreviousRecord) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  pos->Locate("Wert", std::int64_t{20}, 0);
  // Cancel after Insert returns to the record Insert started from, and nothing is added.
  pos->Insert();
  EXPECT_EQ(pos->State(), dsInsert);
  pos->FieldByName("Wert")->SetAsInteger(99);
  pos->Cancel();
  EXPECT_EQ(pos->State(), dsBrowse);
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 20);
  EXPECT_EQ(pos->RecordCount(), 5);
  pos->Append();
  pos->Cancel();  // after Append: on the last record
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 40);
}

TEST(TdbTable, RecordCountUnderOnFilterRecordDoesNotMove) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  // A Wert of at least 30 keeps 30, 50 and 40, in physical order.
  pos->SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Wert")->AsInteger() >= 30; });
  pos->SetFiltered(true);
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 30);
  pos->Next();
  const TBookmark at = pos->Bookmark();
  // RecordCount walks the filtered records but puts the cursor back, so the bookmark and the
  // following Next are unchanged.
  EXPECT_EQ(pos->RecordCount(), 3);
  EXPECT_EQ(pos->Bookmark(), at);
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 50);
  pos->Next();
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 40);  // the cursor was put back
  EXPECT_FALSE(pos->Locate("Wert", std::int64_t{10}, 0));  // rejected by the filter
  // The appended 70 passes the filter and is counted. Unfiltered, the count is the five records of
  // Fill plus this one.
  pos->AppendRecord({Unassigned, std::int64_t{2}, std::int64_t{70}});
  EXPECT_EQ(pos->RecordCount(), 4);  // the count follows the post
  pos->SetFiltered(false);
  EXPECT_EQ(pos->RecordCount(), 6);
}

TEST(TdbTable, EngineFailuresComposeContextApiAndEngineMessages) {
  TdbFixture fx;
  fx.Fill();
  auto kopf = fx.Table("Kopf");
  try {
    // KNr 2 already exists in Kopf, so the engine refuses the record. The error keeps the engine's
    // code and reason as numbers and puts the operation and dataset name before the engine's
    // message.
    kopf->AppendRecord({Unassigned, std::int64_t{2}, std::string("Doppelt")});
    FAIL() << "duplicate key accepted";
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(e.TdbError, -25);
    EXPECT_EQ(e.Reason, 30);
    EXPECT_EQ(std::string(e.what()).rfind("Appending record to dataset Table_Kopf: Could not write record to "
                                          "table. Records must be unique with respect to ",
                                          0),
              0u)
        << e.what();
  }
  // After the refused append the dataset is back in browse, and no record was added.
  EXPECT_EQ(kopf->State(), dsBrowse);
  EXPECT_EQ(kopf->RecordCount(), 3);
  auto missing = fx.Table("Fehlt", false);
  try {
    missing->Open();
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Opening table \"Fehlt\": Cannot open table. File not found", 0), 0u)
        << e.what();
  }
  // A table without a TableName fails on Open with a message naming the dataset.
  TTdbTable unnamed;
  unnamed.Name = "Table_Ohne";
  unnamed.SetDatabaseName("Toto");
  try {
    unnamed.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "No table name defined for \"Table_Ohne\".");
  }
}

}  // namespace
}  // namespace tdb::test
