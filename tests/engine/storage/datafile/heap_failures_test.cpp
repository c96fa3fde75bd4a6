// The data file's error contract and its checks of on-disk values: every failure of
// the file system below comes back as a result code with the engine error recorded,
// "locked" apart from I/O errors, and a record count the file cannot back is refused
// instead of trusted.
#include <gtest/gtest.h>

#include "tests/engine/storage/datafile/datafile_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace tdb::test {
namespace {

using toto::test::FaultyFileSystem;
using Fault = FaultyFileSystem::Fault;

class HeapFailures : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, HeapFailures, toto::test::EachFileSystem(), toto::test::FileSystemName);

// A heap file of three records, flushed, opened through a faulty file system.
struct FaultyHeap {
  DataFileFixture Fx;
  FaultyFileSystem Faulty{Fx.Fs};
  TdwCryptor Cryptor;
  TTdbTableDefs Defs = SmallTable();
  std::unique_ptr<TTdbHeapDataFile> File;

  FaultyHeap() {
    auto client = std::make_unique<TTdbClientStorage>(Fx.Pm, nullptr, kSession, Faulty);
    client->SetName("T.tdbt");
    File = std::make_unique<TTdbHeapDataFile>(std::move(client));
    EXPECT_EQ(File->NewFile(6, Cryptor, Defs), 0) << File->LastErrorMessage();
    SmallRecord rec(Defs, File->GetRecordSize());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(File->InsertRecord(rec.Set(i, "r", i).Bytes.data()), i);
    EXPECT_EQ(File->Flush(), 0);
  }
};

TEST_P(HeapFailures, FileSystemFailuresBecomeResultCodesWithTheEngineError) {
  struct Case {
    const char* name;
    bool reading;  // the failure hits a read of a record (else the flush of a change)
    Fault fault;
    int osError;
    std::int16_t code;
    const char* message;
  };
  const Case cases[] = {
      {"disk full", false, Fault::ReturnError, 112, -3, "Error while writing to file \"T.tdbt\""},
      {"write raises EInOutError", false, Fault::ThrowInOutError, 29, -3,
       "Error while writing to file \"T.tdbt\""},
      {"write raises the container's error", false, Fault::ThrowCompoundFile, 0, -3,
       "Error while writing to file \"T.tdbt\""},
      {"write hits a sharing violation", false, Fault::ReturnError, 32, -130,
       "The file is in use by another user"},
      {"read fails", true, Fault::ReturnError, 30, -2, "Error while reading from file \"T.tdbt\""},
      {"read raises the container's error", true, Fault::ThrowCompoundFile, 0, -2,
       "Error while reading from file \"T.tdbt\""},
      {"read hits a lock violation", true, Fault::ReturnError, 33, -130,
       "The file is in use by another user"},
      {"read raises a sharing violation", true, Fault::ThrowInOutError, 32, -130,
       "The file is in use by another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyHeap h;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(h.File->GetRecordSize()));
    std::int16_t rc = 0;
    if (c.reading) {
      ASSERT_EQ(h.File->Invalidate(), 0);  // the records must come from the file again
      h.Faulty.ReadFault = c.fault;
      h.Faulty.ReadError = c.osError;
      rc = h.File->ReadRecord(2, buffer.data());
    } else {
      SmallRecord rec(h.Defs, h.File->GetRecordSize());
      ASSERT_EQ(h.File->WriteRecord(2, rec.Set(2, "neu", 22).Bytes.data()), 0);
      h.Faulty.WriteFault = c.fault;
      h.Faulty.WriteError = c.osError;
      rc = h.File->Flush();
    }
    EXPECT_EQ(rc, c.code);
    EXPECT_EQ(h.File->LastErrorCode(), -c.code);
    EXPECT_EQ(h.File->LastErrorMessage(), c.message);
    EXPECT_FALSE(h.File->LastError().Cause().empty());
    // Once the file system works again, so does the file: nothing was lost.
    h.Faulty.ReadFault = h.Faulty.WriteFault = Fault::None;
    if (c.reading) {
      EXPECT_EQ(h.File->ReadRecord(2, buffer.data()), 0);
    } else {
      EXPECT_EQ(h.File->Flush(), 0);
      ASSERT_EQ(h.File->Invalidate(), 0);
      ASSERT_EQ(h.File->ReadRecord(2, buffer.data()), 0);
      SmallRecord back(h.Defs, h.File->GetRecordSize());
      back.Bytes = buffer;
      EXPECT_EQ(back.Name(), "neu");
    }
  }
}

TEST_P(HeapFailures, DiskFullWhileAppendingLeavesTheFlushedRecords) {
  FaultyHeap h;
  SmallRecord rec(h.Defs, h.File->GetRecordSize());
  for (int i = 4; i <= 2000; ++i) ASSERT_EQ(h.File->InsertRecord(rec.Set(i, "x", i).Bytes.data()), i);
  h.Faulty.WriteBudget = 3 * 8192 + 100;  // the disk fills in the middle of a tile
  EXPECT_EQ(h.File->Flush(), -3);
  EXPECT_NE(h.File->LastError().Cause().find("error 112"), std::string::npos)
      << h.File->LastError().Cause();
  // Reopened, the file holds the three records flushed before: the header with the
  // new count was written first and cut short, or the count still says 3; either way
  // the count never promises more than the file holds.
  h.File->Close();
  auto reopened = h.Fx.File("T.tdbt");
  TdwCryptor cryptor;
  TTdbTableDefs defs;
  std::int16_t rc = reopened->Open(false, false, defs, cryptor);
  if (rc == 0) {
    EXPECT_LE(static_cast<std::int64_t>(reopened->GetRecordCount()) * reopened->GetRecordSize() +
                  reopened->GetRecordsPosition(),
              reopened->Storage().GetSize());
  } else {
    EXPECT_EQ(rc, -134);
  }
}

TEST_P(HeapFailures, RecordCountBeyondTheFileIsRefusedAfterInvalidate) {
  // -1 marks "one more than the file can hold" (the file is rounded up to whole
  // tiles, so a few more records than written fit).
  for (std::int32_t badCount : {-2, -1, 1000000, 2147483647}) {
    SCOPED_TRACE(testing::Message() << "count " << badCount);
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SmallTable();
    auto file = fx.File("T.tdbt");
    ASSERT_EQ(file->NewFile(6, cryptor, defs), 0);
    SmallRecord rec(defs, file->GetRecordSize());
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(file->InsertRecord(rec.Set(i, "r", i).Bytes.data()), i);
    ASSERT_EQ(file->Flush(), 0);
    const std::int64_t size = file->Storage().GetSize();
    if (badCount == -1)
      badCount = static_cast<std::int32_t>((size - file->GetRecordsPosition()) / file->GetRecordSize() + 1);
    // Another writer (or damage) leaves a count the file does not back.
    fx.Files.PokeInt32("T.tdbt", kHeapRecordCountPosition, badCount);
    EXPECT_EQ(file->Invalidate(), -134);
    EXPECT_TRUE(file->IsDamaged());
    EXPECT_LE(static_cast<std::int64_t>(file->GetRecordCount()) * file->GetRecordSize(),
              size - file->GetRecordsPosition());
    // Changes are refused and the file does not grow.
    EXPECT_EQ(file->InsertRecord(rec.Set(9, "x", 9).Bytes.data()), -134);
    EXPECT_EQ(file->WriteRecord(1, rec.Bytes.data()), -134);
    EXPECT_EQ(file->Flush(), 0);
    EXPECT_EQ(file->Storage().GetSize(), size);
    EXPECT_EQ(static_cast<std::int64_t>(fx.FileBytes("T.tdbt").size()), size);
    // The same through Undo.
    EXPECT_EQ(file->Undo(), -134);
    // A sound count heals the file.
    fx.Files.PokeInt32("T.tdbt", kHeapRecordCountPosition, 3);
    EXPECT_EQ(file->Invalidate(), 0);
    EXPECT_FALSE(file->IsDamaged());
    EXPECT_EQ(file->InsertRecord(rec.Set(4, "vier", 4).Bytes.data()), 4);
  }
}

TEST_P(HeapFailures, SecureFlushMakesTheWritesDurable) {
  FaultyHeap h;
  const int before = h.Faulty.Syncs;
  EXPECT_EQ(h.File->Flush(true), 0);
  EXPECT_EQ(h.File->UpdateDir(), 0);
  EXPECT_GE(h.Faulty.Syncs, before + 2);
  h.Faulty.FailSync = true;
  EXPECT_EQ(h.File->Flush(true), -3);
  EXPECT_EQ(h.File->UpdateDir(), -3);
}

}  // namespace
}  // namespace tdb::test
