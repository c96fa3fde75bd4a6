/*
 * Checks the heap data file's layout and record handling on each file system. The tests cover
 * where the records start after the padded definition area, how deleting moves the last record
 * into the hole, and how record ids are issued and given back. They also cover how index names are
 * stored within their limits, and how Undo and Clear keep the record count in step with the file's
 * size. Each test makes its own fixture and table, and where it matters it closes and reopens the
 * file. That shows what reached disk matches what the open object reported.
 */
#include <gtest/gtest.h>

#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/datafile/record_move.h"
#include "tests/engine/storage/datafile/datafile_fixture.h"

namespace tdb::test {
namespace {

class HeapDataFile : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, HeapDataFile, toto::test::EachFileSystem(), toto::test::FileSystemName);


TEST_P(HeapDataFile, DefinitionPadding) {
  struct Case {
    std::int32_t definitions;
    std::int64_t recordsStart;
  };
  // Records start at 16384 up to 3662 definitions, at 24576 up to 11854 and at 32768 from 11855.
  // Since 11855 − 3663 = 8192, each further 8192 units of definitions move the start by one
  // 8192-byte tile.
  for (Case c : {Case{1, 16384}, Case{3662, 16384}, Case{3663, 24576}, Case{11854, 24576},
                 Case{11855, 32768}}) {
    SCOPED_TRACE(testing::Message() << "definitions " << c.definitions);
    EXPECT_EQ(kHeapDefinitionAreaPosition + PaddedDefinitionLength(kHeapDefinitionAreaPosition, c.definitions),
              c.recordsStart);
  }
}

TEST_P(HeapDataFile, RecordsStartAfterThePaddedDefinitions) {
  struct Case {
    std::size_t checkLength;  // characters of a check condition that lengthens the area
    std::int64_t recordsStart;
  };
  for (Case c : {Case{0, 16384}, Case{2000, 24576}}) {
    SCOPED_TRACE(testing::Message() << "check length " << c.checkLength);
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SmallTable();
    // A 2000-character check condition makes the definition area longer than the first tile
    // allows, so the records begin at 24576 instead of 16384.
    if (c.checkLength > 0) defs.CheckDefs.push_back({u"Lang", std::u16string(c.checkLength, u'x')});
    auto file = fx.File("T.tdbt");
    ASSERT_EQ(file->NewFile(6, cryptor, defs), 0) << file->LastErrorMessage();
    EXPECT_EQ(file->GetRecordsPosition(), c.recordsStart);
    SmallRecord rec(defs, file->GetRecordSize());
    ASSERT_EQ(file->InsertRecord(rec.Set(1, "eins", 1).Bytes.data()), 1);
    ASSERT_EQ(file->Flush(), 0);
    file->Close();
    auto bytes = fx.FileBytes("T.tdbt");
    // Even with a single record, the file's size is a whole number of 8192-byte tiles.
    EXPECT_EQ(bytes.size() % 8192, 0u);
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(c.recordsStart) + 4);
    // The byte at the records position is the first record's id, 1, which shows that records are
    // stored from exactly that position with the id at offset 0.
    EXPECT_EQ(bytes[static_cast<std::size_t>(c.recordsStart)], 1);  // the record id, low byte
  }
}

TEST_P(HeapDataFile, DeleteMovesTheLastRecordIntoTheHole) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  TTdbTableDefs defs = SmallTable();
  auto file = fx.File("T.tdbt");
  ASSERT_EQ(file->NewFile(6, cryptor, defs), 0);
  SmallRecord rec(defs, file->GetRecordSize());
  for (const char* name : {"eins", "zwei", "drei"}) {
    std::int32_t id = file->ObtainNewRecordId();
    ASSERT_GT(id, 0);
    // A new file hands out ids 1, 2 and 3 in turn, so "drei" gets id 3 and value 30.
    ASSERT_GT(file->InsertRecord(rec.Set(id, name, id * 10).Bytes.data()), 0);
  }
  ASSERT_EQ(file->GetRecordCount(), 3);

  // DeleteRecordWithMove returns the number of the record it moved into the hole. Deleting slot 1
  // of 3 copies slot 3 into it and returns 3, and slot 2 stays untouched.
  EXPECT_EQ(DeleteRecordWithMove(*file, 1), 3);
  EXPECT_EQ(file->GetRecordCount(), 2);
  ASSERT_EQ(file->ReadRecord(1, rec.Bytes.data()), 0);
  EXPECT_EQ(rec.Id(), 3);
  EXPECT_EQ(rec.Name(), "drei");
  ASSERT_EQ(file->ReadRecord(2, rec.Bytes.data()), 0);
  EXPECT_EQ(rec.Id(), 2);
  EXPECT_EQ(file->ReadRecord(3, rec.Bytes.data()), kResultEndOfFile);

  // Deleting the last row moves nothing and only lowers the count.
  EXPECT_EQ(DeleteRecordWithMove(*file, 2), 0);
  EXPECT_EQ(file->GetRecordCount(), 1);
  ASSERT_EQ(file->ReadRecord(1, rec.Bytes.data()), 0);
  EXPECT_EQ(rec.Id(), 3);
  // A slot beyond the current count of 1 returns kResultEndOfFile instead of a record number.
  EXPECT_EQ(DeleteRecordWithMove(*file, 5), kResultEndOfFile);

  ASSERT_EQ(file->Flush(), 0);
  file->Close();
  auto reopened = fx.File("T.tdbt");
  TTdbTableDefs readDefs;
  ASSERT_EQ(reopened->Open(false, false, readDefs, cryptor), 0);
  EXPECT_EQ(reopened->GetRecordCount(), 1);
  // After reopening, the count read from the header is 1. First and last are both record 1, and
  // there is no record before or after it.
  EXPECT_EQ(reopened->GetRecordIdPosition(), 0);
  EXPECT_EQ(reopened->GetFirstRecordNo(), 1);
  EXPECT_EQ(reopened->GetNextRecordNo(1), kResultEndOfFile);
  EXPECT_EQ(reopened->GetPrevRecordNo(1), kResultEndOfFile);
  EXPECT_EQ(reopened->GetLastRecordNo(), 1);
  // Slots outside the count are refused.
  EXPECT_EQ(reopened->WriteRecord(0, rec.Bytes.data()), kResultWriteError);
  // WriteRecord only overwrites existing slots. Slot 0 and slot 2, one past the count of 1, return
  // kResultWriteError, while appending goes through InsertRecord.
  EXPECT_EQ(reopened->WriteRecord(2, rec.Bytes.data()), kResultWriteError);
}

TEST_P(HeapDataFile, RecordIdsSurviveReopeningAndRevokeOnlyTheLast) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  TTdbTableDefs defs = SmallTable();
  {
    auto file = fx.File("T.tdbt");
    // Set before NewFile, this value becomes the first id the new file hands out.
    file->SetNextRecordId(100);
    ASSERT_EQ(file->NewFile(6, cryptor, defs), 0);
    EXPECT_EQ(file->ObtainNewRecordId(), 100);
    EXPECT_EQ(file->ObtainNewRecordId(), 101);
    // An id is given back only while it is the last one issued. After 100 and 101, revoking 101
    // makes 101 the next id again.
    ASSERT_EQ(file->RevokeRecordId(101), 0);  // the last one: given back
    EXPECT_EQ(file->ObtainNewRecordId(), 101);
    EXPECT_EQ(file->ObtainNewRecordId(), 102);
    // After 101 and 102 have been issued, revoking 101 still returns 0 but changes nothing, so the
    // next id stays 103.
    ASSERT_EQ(file->RevokeRecordId(101), 0);  // a later one was issued: kept
    // ReadNextRecordId only reports the next id and does not use it up, because the reopened file
    // still issues 103.
    EXPECT_EQ(file->ReadNextRecordId(), 103);
    ASSERT_EQ(file->Flush(), 0);
  }
  auto file = fx.File("T.tdbt");
  TTdbTableDefs readDefs;
  ASSERT_EQ(file->Open(false, false, readDefs, cryptor), 0);
  // The next id is stored in the file, so it survives the flush and the reopening.
  EXPECT_EQ(file->ObtainNewRecordId(), 103);
}

TEST_P(HeapDataFile, IndexNamesRoundTripAndLimits) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  TTdbTableDefs defs = SmallTable();
  {
    auto file = fx.File("T.tdbt");
    ASSERT_EQ(file->NewFile(6, cryptor, defs), 0);
    // A name of 44 characters is accepted, while the 45-character name below is refused with -58.
    file->IndexNames() = {u"Primaer", std::u16string(44, u'i'), u"Name_Index"};
    ASSERT_EQ(file->WriteIndexNames(), 0);
    // Deleting index 0 removes "Primaer", so the reopened list starts with the 44-character name.
    ASSERT_EQ(file->DeleteIndexName(0), 0);
    file->IndexNames().push_back(std::u16string(45, u'z'));
    EXPECT_EQ(file->WriteIndexNames(), -58);
    // The refused name is removed again, so the flush writes the last list that was accepted.
    file->IndexNames().pop_back();
    ASSERT_EQ(file->Flush(), 0);
  }
  auto file = fx.File("T.tdbt");
  TTdbTableDefs readDefs;
  ASSERT_EQ(file->Open(false, false, readDefs, cryptor), 0);
  EXPECT_EQ(file->IndexNames(), (std::vector<std::u16string>{std::u16string(44, u'i'), u"Name_Index"}));
  // Fifty-one names exceed the limit of 50 and are refused with -67, whatever their length.
  file->IndexNames().assign(51, u"x");
  EXPECT_EQ(file->WriteIndexNames(), -67);
}

}  // namespace
}  // namespace tdb::test

namespace tdb::test {
namespace {

TEST_P(HeapDataFile, UndoAndClearKeepTheCountInStepWithTheFile) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  TTdbTableDefs defs = SmallTable();
  auto file = fx.File("T.tdbt");
  ASSERT_EQ(file->NewFile(6, cryptor, defs), 0);
  SmallRecord rec(defs, file->GetRecordSize());
  ASSERT_EQ(file->InsertRecord(rec.Set(1, "eins", 1).Bytes.data()), 1);
  ASSERT_EQ(file->Flush(), 0);
  ASSERT_EQ(file->InsertRecord(rec.Set(2, "zwei", 2).Bytes.data()), 2);
  file->Undo();  // the second insert was never flushed
  // The unflushed second insert is dropped. The count falls back to 1 and the storage size to the
  // records position plus one record.
  EXPECT_EQ(file->GetRecordCount(), 1);
  EXPECT_EQ(file->GetStorageSize(), file->GetRecordsPosition() + file->GetRecordSize());
  // Clear sets the count to 0 and there is no first record any more. After flush and close, the
  // file shrinks to the 16384 bytes of header and definitions.
  ASSERT_EQ(file->Clear(), 0);
  EXPECT_EQ(file->GetRecordCount(), 0);
  EXPECT_EQ(file->GetFirstRecordNo(), kResultEndOfFile);
  ASSERT_EQ(file->Flush(), 0);
  file->Close();
  EXPECT_EQ(fx.FileBytes("T.tdbt").size(), 16384u);  // header and definitions only
}

}  // namespace
}  // namespace tdb::test
