// Making and opening heap data files: errors, passwords and what a failure leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/storage/datafile/data_file_factory.h"
#include "tests/engine/storage/datafile/datafile_fixture.h"

namespace tdb::test {
namespace {

// The Open and New suites each run once for every file system that EachFileSystem yields, and
// every case builds its own DataFileFixture, so nothing carries over from one case to the next.
class HeapDataFileOpen : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, HeapDataFileOpen, toto::test::EachFileSystem(), toto::test::FileSystemName);

class HeapDataFileNew : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, HeapDataFileNew, toto::test::EachFileSystem(), toto::test::FileSystemName);


// A level-6 table with one record "vertraulich", flushed and closed.
void MakeTable(DataFileFixture& fx, TdwCryptor& cryptor, const std::string& name = "T.tdbt") {
  // The table is made at level 6 with the small table's columns, and the insert must land as
  // record number 1. The file then holds exactly one record, whose name the password test looks
  // for in the raw bytes.
  TTdbTableDefs defs = SmallTable();
  auto file = fx.File(name);
  ASSERT_EQ(file->NewFile(6, cryptor, defs), 0) << file->LastErrorMessage();
  SmallRecord rec(defs, file->GetRecordSize());
  ASSERT_EQ(file->InsertRecord(rec.Set(file->ObtainNewRecordId(), "vertraulich", 7).Bytes.data()), 1);
  ASSERT_EQ(file->Flush(), 0);
}

// Searches for the text as one run of bytes anywhere in the file, so a name stored in plain form
// is found wherever its record lands.
bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_P(HeapDataFileOpen, PasswordsAndEncryption) {
  struct Case {
    TdwEncryptionMethod method;
    std::u16string password;
    std::u16string wrong;
    bool plainOnDisk;
  };
  // Only emProtection leaves the record readable on disk. Its wrong password differs only in case,
  // and it is still refused, so the comparison tells case apart. The emRijndael case tries an
  // empty password as the wrong one.
  const Case cases[] = {
      {emProtection, u"Geheim", u"geheim", true},
      {emFast, u"Geheim", u"Falsch", false},
      {emBlowfish, u"Geheim", u"Falsch", false},
      {emRijndael, u"Geheim", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method));
    DataFileFixture fx;
    TdwCryptor maker(c.method, c.password);
    MakeTable(fx, maker);
    const auto before = fx.FileBytes("T.tdbt");
    EXPECT_EQ(Contains(before, "vertraulich"), c.plainOnDisk);
    {
      TdwCryptor wrong(emNone, c.wrong);
      TTdbTableDefs defs;
      auto file = fx.File("T.tdbt");
      EXPECT_EQ(file->Open(false, false, defs, wrong), -38);
      EXPECT_EQ(file->LastErrorCode(), 38);
      EXPECT_FALSE(file->GetIsOpen());
    }
    // The snapshot taken before the refused open must match byte for byte, so a failed Open writes
    // nothing back.
    EXPECT_EQ(fx.FileBytes("T.tdbt"), before);  // nothing changed
    TdwCryptor right(emNone, c.password);
    TTdbTableDefs defs;
    auto file = fx.File("T.tdbt");
    ASSERT_EQ(file->Open(false, false, defs, right), 0);
    EXPECT_EQ(right.EncryptionMethod(), c.method);
    SmallRecord rec(defs, file->GetRecordSize());
    ASSERT_EQ(file->ReadRecord(1, rec.Bytes.data()), 0);
    EXPECT_EQ(rec.Name(), "vertraulich");
  }
}

TEST_P(HeapDataFileOpen, HeaderErrors) {
  struct Case {
    const char* what;
    std::int64_t pos;
    std::vector<std::uint8_t> bytes;
    std::int16_t result;
  };
  // Each case overwrites a few bytes of a freshly made table and expects this Open result.
  // Multi-byte values go low byte first, as the level cases show, so {0,0,0,1} at the count gives
  // 16777216 records. A broken marker gives -38, the same code as a wrong password.
  const Case cases[] = {
      {"level 7", 4, {7, 0}, -134},
      {"level 0", 4, {0, 0}, -134},
      {"level 4 (old layout)", 4, {4, 0}, -117},
      {"wrong magic", 0, {1, 2, 3, 4}, -124},
      {"record count beyond the file", 7, {0, 0, 0, 1}, -134},
      {"negative record count", 7, {0xFF, 0xFF, 0xFF, 0xFF}, -134},
      {"index name count above 50", 23, {51, 0}, -134},
      {"definition length beyond the file", 4525, {0, 0, 0, 1}, -134},
      {"capacity 0", 4529 + 82 + 82 + 2, {0, 0, 0, 0}, -134},
      {"record size differs from the columns", 4529 + 82 + 82 + 2 + 8, {1, 0}, -134},
      {"marker broken", 4529 + 2 + 14, {'x', 0}, -38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture fx;
    TdwCryptor cryptor;
    MakeTable(fx, cryptor);
    fx.Poke("T.tdbt", c.pos, c.bytes);
    TTdbTableDefs defs;
    auto file = fx.File("T.tdbt");
    EXPECT_EQ(file->Open(false, false, defs, cryptor), c.result) << file->LastErrorMessage();
    // Whatever the code, a header that fails its checks leaves the file closed.
    EXPECT_FALSE(file->GetIsOpen());
  }
}

TEST_P(HeapDataFileOpen, FactoryChoosesTheKindByMagic) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  MakeTable(fx, cryptor);
  TTdbTableDefs defs;
  // OpenDataFile reads the magic and picks the kind of data file from it. On success it returns
  // the opened file with Result 0.
  auto opened = OpenDataFile(fx.Client("T.tdbt"), false, false, defs, cryptor);
  ASSERT_EQ(opened.Result, 0) << opened.ErrorMessage;
  ASSERT_NE(opened.File, nullptr);
  EXPECT_EQ(opened.File->GetRecordCount(), 1);
  // The opened file is released before its bytes are changed underneath it.
  opened.File.reset();

  // The B+ magic on a heap file's bytes: opened as a B+ file, whose header then
  // does not hold together.
  fx.Poke("T.tdbt", 0, {0xE2, 0x5B, 0x31, 0x01});
  auto bplus = OpenDataFile(fx.Client("T.tdbt"), false, false, defs, cryptor);
  // When the factory's open fails, it hands back only the result code and no file object.
  EXPECT_EQ(bplus.Result, -134);
  EXPECT_EQ(bplus.File, nullptr);

  fx.Poke("T.tdbt", 0, {0, 0, 0, 0});
  // An all-zero magic matches no kind, so the result is -124, the same as the wrong magic in
  // HeaderErrors.
  EXPECT_EQ(OpenDataFile(fx.Client("T.tdbt"), false, false, defs, cryptor).Result, -124);
}

TEST_P(HeapDataFileNew, FailuresLeaveNoFile) {
  struct Case {
    const char* what;
    int level;
    TdwEncryptionMethod method;
    std::u16string password;
    bool noColumns;
    int indexNames;
    std::int16_t result;
  };
  // Every case is refused by NewFile: an unknown level gives -134, the old level or a classic
  // method at level 6 gives -117, a method with no password gives -186, no columns gives -134, and
  // 51 index names gives -67.
  const Case cases[] = {
      {"level 7", 7, emNone, u"", false, 0, -134},
      {"level 4", 4, emNone, u"", false, 0, -117},
      {"classic at level 6", 6, emClassic1, u"pw;123", false, 0, -117},
      {"method without password", 6, emBlowfish, u"", false, 0, -186},
      {"no columns", 6, emNone, u"", true, 0, -134},
      {"too many index names", 6, emNone, u"", false, 51, -67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture fx;
    TdwCryptor cryptor(c.method, c.password);
    TTdbTableDefs defs = SmallTable();
    if (c.noColumns) defs.ColumnDefs.clear();
    auto file = fx.File("T.tdbt");
    // The index names are set before NewFile, so the new file checks them against the limit of 50
    // while it is being made.
    file->IndexNames().assign(static_cast<std::size_t>(c.indexNames), u"I");
    EXPECT_EQ(file->NewFile(c.level, cryptor, defs), c.result) << file->LastErrorMessage();
    EXPECT_FALSE(file->GetIsOpen());
    // A refused NewFile leaves no file behind, not even an empty one.
    EXPECT_FALSE(fx.Exists("T.tdbt"));
  }
}

TEST_P(HeapDataFileNew, ExistingFileGives72AndStaysAsItWas) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  MakeTable(fx, cryptor);
  const auto before = fx.FileBytes("T.tdbt");
  TTdbTableDefs defs = SmallTable();
  auto file = fx.File("T.tdbt");
  // NewFile on a name that already exists returns -72, and its message names that file. The
  // existing bytes stay exactly as they were.
  EXPECT_EQ(file->NewFile(6, cryptor, defs), -72);
  EXPECT_NE(file->LastErrorMessage().find("T.tdbt"), std::string::npos);
  EXPECT_EQ(fx.FileBytes("T.tdbt"), before);
}

}  // namespace
}  // namespace tdb::test
