// The B+ data file: the kind rule for new tables, records against an ordered model
// (positions in record-id order), reopening, wrong passwords and refused levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "engine/storage/datafile/bplus_data_file.h"
#include "engine/storage/datafile/data_file_factory.h"
#include "engine/storage/index/item_order.h"
#include "engine/storage/types/little_endian.h"
#include "tests/engine/storage/datafile/datafile_fixture.h"

namespace tdb::test {
namespace {

// Each TEST_P below runs once for every value of EachFileSystem(), with the case named by
// FileSystemName.
class BPlusDataFile : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, BPlusDataFile, toto::test::EachFileSystem(), toto::test::FileSystemName);


// A first column (RecordId "_XXX" unless told otherwise) and a String column sized so
// that the record has `recordSize` bytes.
TTdbTableDefs SizedTable(std::int32_t recordSize, int level = 6, const std::u16string& firstName = u"_XXX",
                         bool recordIdFirst = true) {
  // Builds the two-column definition for a given text length, with the record id first or second
  // as asked.
  auto make = [&](int maxLength) {
    TTdbTableDefs defs;
    auto id = NewColumnDef(firstName, GetDataType(ctRecordId, false, level));
    auto text = NewColumnDef(u"Text", GetStringType(ctString, true, level, "", maxLength));
    if (recordIdFirst) {
      defs.ColumnDefs.push_back(std::move(id));
      defs.ColumnDefs.push_back(std::move(text));
    } else {
      defs.ColumnDefs.push_back(std::move(text));
      defs.ColumnDefs.push_back(std::move(id));
    }
    defs.Capacity = 1000;
    return defs;
  };
  // The string's size grows with its maximum length (its length prefix too, at times).
  int maxLength = 100;
  // Layout size is not a straight function of maxLength, since the length prefix may grow, so each
  // round adds the gap to the target; if 100 laid out as, say, 106 bytes for a target of 100, the
  // next try is 94.
  for (int i = 0; i < 3; ++i) maxLength += recordSize - make(maxLength).LayoutRecord();
  TTdbTableDefs defs = make(maxLength);
  // Three rounds must have converged; otherwise the record size the tests rely on is wrong.
  EXPECT_EQ(defs.LayoutRecord(), recordSize);
  return defs;
}

// A record of SizedTable: the id, then bytes of the text column derived from a seed.
std::vector<std::uint8_t> MakeRecord(std::int32_t recordSize, std::int32_t id, std::uint32_t fill) {
  // The id goes into the first four bytes; the fill starts at byte 4 so it leaves them alone, and
  // different seeds give different payloads.
  std::vector<std::uint8_t> r(static_cast<std::size_t>(recordSize));
  SetItemRecordNo(r.data(), id);
  for (std::size_t i = 4; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(fill * 31 + i * 7);
  return r;
}

// Creates a level-6 B+ file; a failed NewFile is only an EXPECT, so the file is returned either
// way.
std::unique_ptr<TTdbBPlusDataFile> NewBPlus(DataFileFixture& fx, TdwCryptor& cryptor, TTdbTableDefs& defs,
                                            const std::string& name = "B.tdbt") {
  auto file = std::make_unique<TTdbBPlusDataFile>(fx.Client(name));
  EXPECT_EQ(file->NewFile(6, cryptor, defs), 0) << file->LastErrorMessage();
  return file;
}

// The rule as tabled: level 6, a RecordId named _XXX as first column and a record of at most 16384
// bytes give BPlus; any single departure gives Heap.
TEST_P(BPlusDataFile, NewTablesGetTheKindTheRuleSays) {
  struct Case {
    const char* what;
    int level;
    std::u16string firstName;
    bool recordIdFirst;
    std::int32_t recordSize;
    TTdbDataFileKind kind;
  };
  const Case cases[] = {
      {"level 6, _XXX first", 6, u"_XXX", true, 100, TTdbDataFileKind::BPlus},
      {"largest record", 6, u"_XXX", true, 16384, TTdbDataFileKind::BPlus},
      {"record too large", 6, u"_XXX", true, 16385, TTdbDataFileKind::Heap},
      {"level 5", 5, u"_XXX", true, 100, TTdbDataFileKind::Heap},
      {"other name", 6, u"ID", true, 100, TTdbDataFileKind::Heap},
      {"_XXX not first", 6, u"_XXX", false, 100, TTdbDataFileKind::Heap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SizedTable(c.recordSize, c.level, c.firstName, c.recordIdFirst);
    // The kind is checked three ways: NewDataFileKind, GetCanDelete (true only for BPlus) and the
    // magic in the flushed file's first four bytes.
    EXPECT_EQ(NewDataFileKind(c.level, defs), c.kind);
    auto made = NewDataFile(fx.Client("T.tdbt"), c.level, cryptor, defs);
    ASSERT_EQ(made.Result, 0) << made.ErrorMessage;
    EXPECT_EQ(made.File->GetCanDelete(), c.kind == TTdbDataFileKind::BPlus);
    ASSERT_EQ(made.File->Flush(), 0);
    // Releasing the file before reading its bytes and reopening it keeps the raw read and
    // OpenDataFile from working on an open file object.
    made.File.reset();
    auto bytes = fx.FileBytes("T.tdbt");
    ASSERT_GE(bytes.size(), 4u);
    const std::uint32_t magic = static_cast<std::uint32_t>(le::LoadUnsigned(bytes.data(), 4));
    EXPECT_EQ(DataFileKindOfMagic(magic), c.kind);
    TTdbTableDefs read;
    TdwCryptor opener;
    // Reopening with empty definitions and a default cryptor must report the kind and the exact
    // record size from the file alone.
    auto opened = OpenDataFile(fx.Client("T.tdbt"), false, false, read, opener);
    ASSERT_EQ(opened.Result, 0) << opened.ErrorMessage;
    EXPECT_EQ(opened.File->GetCanDelete(), c.kind == TTdbDataFileKind::BPlus);
    EXPECT_EQ(opened.File->GetRecordSize(), c.recordSize);
  }
}

TEST_P(BPlusDataFile, HeaderFields) {
  DataFileFixture fx;
  TdwCryptor cryptor;
  TTdbTableDefs defs = SizedTable(64);
  auto file = std::make_unique<TTdbBPlusDataFile>(fx.Client("B.tdbt"));
  // Set before NewFile, so the header written by NewFile holds 77 in bytes 6 to 9.
  file->SetNextRecordId(77);
  ASSERT_EQ(file->NewFile(6, cryptor, defs), 0) << file->LastErrorMessage();
  EXPECT_EQ(file->GetTreePosition() % 8192, 0);
  ASSERT_GT(file->InsertRecord(MakeRecord(64, 5, 1).data()), 0);
  ASSERT_EQ(file->Flush(), 0);
  const std::int64_t treeStart = file->GetTreePosition();
  file.reset();
  auto bytes = fx.FileBytes("B.tdbt");
  // The file must reach past the tree start, or no tree pages were written by the flush.
  ASSERT_GT(bytes.size(), static_cast<std::size_t>(treeStart));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{0xE2, 0x5B, 0x31, 0x01}));
  // Header layout as tested: four magic bytes, a two-byte level, a four-byte next record id, one
  // encryption byte, then from offset 11 the tree header with page size at +14 and record count at
  // +18.
  EXPECT_EQ(le::LoadUnsigned(bytes.data() + 4, 2), 6u);
  EXPECT_EQ(le::LoadUnsigned(bytes.data() + 6, 4), 77u);
  EXPECT_EQ(bytes[10], 1);                                   // no encryption
  EXPECT_EQ(le::LoadUnsigned(bytes.data() + 11 + 14, 4), 4096u);  // tree page size
  EXPECT_EQ(le::LoadUnsigned(bytes.data() + 11 + 18, 4), 1u);     // record count
}

// One run of the random model test: label, record size, number of random steps and encryption
// method.
struct ModelConfig {
  const char* what;
  std::int32_t recordSize;
  int steps;
  TdwEncryptionMethod method;
};

// Random inserts (random ids), deletes, rewrites and reads by position, each checked
// against an ordered model; at the end both walks and the tree check.
TEST_P(BPlusDataFile, RecordsAgreeWithOrderedModel) {
  const ModelConfig configs[] = {
      {"small records", 60, 3000, emNone},
      {"small records, encrypted", 60, 800, emBlowfish},
      {"records of 1500 bytes (three tree levels)", 1500, 5000, emNone},
      {"records of 16384 bytes", 16384, 120, emNone},
  };
  for (const ModelConfig& cfg : configs) {
    // A fixed seed makes any failing step repeatable; the trace prints it.
    const std::uint32_t seed = 20240611;
    SCOPED_TRACE(testing::Message() << cfg.what << ", seed " << seed);
    std::mt19937 rng(seed);
    DataFileFixture fx;
    TdwCryptor cryptor(cfg.method, cfg.method == emNone ? u"" : u"geheim");
    TTdbTableDefs defs = SizedTable(cfg.recordSize);
    auto file = NewBPlus(fx, cryptor, defs);
    ASSERT_NE(file, nullptr);
    // The map is ordered by id, so its n-th entry (counting from 1) matches record number n of the
    // file; nth walks recNo-1 entries to find it.
    std::map<std::int32_t, std::vector<std::uint8_t>> model;
    auto nth = [&](std::int32_t recNo) {
      auto it = model.begin();
      std::advance(it, recNo - 1);
      return it;
    };
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(cfg.recordSize));
    for (int step = 0; step < cfg.steps; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      // Values 0 to 4 insert, 5 and 6 delete, 7 rewrites and 8 and 9 read; an empty model always
      // inserts.
      const int op = static_cast<int>(rng() % 10);
      const auto count = static_cast<std::int32_t>(model.size());
      if (op < 5 || count == 0) {
        // Ids drawn from 1 to 100000 repeat now and then, which tests the -30 result; a refused
        // duplicate leaves the model unchanged.
        const auto id = static_cast<std::int32_t>(rng() % 100000) + 1;
        auto rec = MakeRecord(cfg.recordSize, id, rng());
        const std::int32_t rc = file->InsertRecord(rec.data());
        if (model.count(id) != 0) {
          ASSERT_EQ(rc, -30);
          continue;
        }
        model[id] = rec;
        // InsertRecord returns the new record's position in id order: with ids 3 and 9 present,
        // inserting 5 must return 2.
        ASSERT_EQ(rc, static_cast<std::int32_t>(std::distance(model.begin(), model.find(id))) + 1);
      } else {
        // Positions run from 1 to count.
        const auto recNo = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(count)) + 1;
        auto it = nth(recNo);
        if (op < 7) {
          ASSERT_EQ(file->DeleteRecord(recNo), 0) << file->LastErrorMessage();
          model.erase(it);
        } else if (op < 8) {
          // Now and then the record gets another id and moves to that id's place.
          const std::int32_t id =
              rng() % 4 == 0 ? static_cast<std::int32_t>(rng() % 100000) + 1 : it->first;
          auto rec = MakeRecord(cfg.recordSize, id, rng());
          const std::int16_t rc = file->WriteRecord(recNo, rec.data());
          // Keeping the same id is not a clash even though that id is in the model; only a new id
          // already used by another record gives -30.
          if (id != it->first && model.count(id) != 0) {
            ASSERT_EQ(rc, -30);
            continue;
          }
          ASSERT_EQ(rc, 0) << file->LastErrorMessage();
          // The rewritten record is removed and inserted under its id, so it moves when the id
          // changed, as the file is expected to do.
          model.erase(it);
          model[id] = rec;
        } else {
          ASSERT_EQ(file->ReadRecord(recNo, buffer.data()), 0) << file->LastErrorMessage();
          ASSERT_EQ(buffer, it->second) << "record " << recNo;
        }
      }
      // The count is checked after every step, so a wrong count shows at the step that caused it.
      ASSERT_EQ(file->GetRecordCount(), static_cast<std::int32_t>(model.size()));
    }
    // The forward walk must visit records in id order and end with kResultEndOfFile; the backward
    // walk from the last record does the same in reverse.
    std::int32_t recNo = file->GetFirstRecordNo();
    for (const auto& [id, rec] : model) {
      ASSERT_GT(recNo, 0);
      ASSERT_EQ(file->ReadRecord(recNo, buffer.data()), 0);
      ASSERT_EQ(buffer, rec) << "id " << id;
      recNo = file->GetNextRecordNo(recNo);
    }
    EXPECT_EQ(recNo, kResultEndOfFile);
    recNo = file->GetLastRecordNo();
    for (auto it = model.rbegin(); it != model.rend(); ++it) {
      ASSERT_EQ(file->ReadRecord(recNo, buffer.data()), 0);
      ASSERT_EQ(buffer, it->second) << "id " << it->first;
      recNo = file->GetPrevRecordNo(recNo);
    }
    EXPECT_EQ(recNo, kResultEndOfFile);
    std::int64_t found = 0, wrong = 0;
    // CheckTree counts records found and wrong entries; found must equal the model size.
    file->CheckTree(found, wrong);
    EXPECT_EQ(found, static_cast<std::int64_t>(model.size()));
    EXPECT_EQ(wrong, 0);
    if (cfg.method != emNone) {
      // The payload is stored encrypted; the id before it stays readable.
      ASSERT_EQ(file->Flush(), 0);
      auto bytes = fx.FileBytes("B.tdbt");
      // Searching the whole file for the first record's full bytes fails only when the part after
      // its id is stored changed.
      const auto& plain = model.begin()->second;
      EXPECT_EQ(std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end()), bytes.end());
    }
  }
}

// 16384-byte records, the largest kept in B+ form, encrypted with emFast.
TEST_P(BPlusDataFile, ReopenKeepsRecordsAndTheNextRecordId) {
  DataFileFixture fx;
  TdwCryptor cryptor(emFast, u"geheim");
  TTdbTableDefs defs = SizedTable(16384);
  {
    auto file = NewBPlus(fx, cryptor, defs);
    for (int i = 0; i < 5; ++i) {
      // New ids count up from 1, and each record lands at the position equal to its id.
      const std::int32_t id = file->ObtainNewRecordId();
      ASSERT_EQ(id, i + 1);
      ASSERT_EQ(file->InsertRecord(MakeRecord(16384, id, static_cast<std::uint32_t>(id)).data()), i + 1);
    }
    const std::int32_t cancelled = file->ObtainNewRecordId();
    ASSERT_EQ(file->RevokeRecordId(cancelled), 0);
    file->IndexNames() = {u"Erste", u"Zweite"};
    ASSERT_EQ(file->WriteIndexNames(), 0);
    // Deleting position 2 removes id 2, leaving ids 1, 3, 4 and 5 at positions 1 to 4.
    ASSERT_EQ(file->DeleteRecord(2), 0);
    ASSERT_EQ(file->Flush(), 0);
  }
  TTdbTableDefs read;
  // The opener is told emNone yet opens the emFast file with the key alone.
  TdwCryptor opener(emNone, u"geheim");
  auto opened = OpenDataFile(fx.Client("B.tdbt"), false, false, read, opener);
  ASSERT_EQ(opened.Result, 0) << opened.ErrorMessage;
  TTdbDataFile& file = *opened.File;
  EXPECT_TRUE(file.GetCanDelete());
  EXPECT_EQ(file.GetRecordCount(), 4);
  EXPECT_EQ(file.IndexNames(), (std::vector<std::u16string>{u"Erste", u"Zweite"}));
  ASSERT_EQ(read.ColumnDefs.size(), 2u);
  EXPECT_EQ(read.ColumnDefs[0]->Name, u"_XXX");
  std::vector<std::uint8_t> buffer(16384);
  std::int32_t recNo = 1;
  for (std::int32_t id : {1, 3, 4, 5}) {
    ASSERT_EQ(file.ReadRecord(recNo++, buffer.data()), 0) << file.LastErrorMessage();
    EXPECT_EQ(buffer, MakeRecord(16384, id, static_cast<std::uint32_t>(id)));
  }
  EXPECT_EQ(file.ObtainNewRecordId(), 6);
  // Undo drops the unflushed insert and the counter step.
  ASSERT_EQ(file.InsertRecord(MakeRecord(16384, 6, 6).data()), 5);
  // ReadNextRecordId still gives 6 afterwards, the value before ObtainNewRecordId returned 6.
  file.Undo();
  EXPECT_EQ(file.GetRecordCount(), 4);
  EXPECT_EQ(file.ReadNextRecordId(), 6);
  // Clear empties the file, so no first record remains.
  ASSERT_EQ(file.Clear(), 0);
  EXPECT_EQ(file.GetFirstRecordNo(), kResultEndOfFile);
}

// A wrong key gives -38 and no file object, and the file's bytes stay exactly as they were.
TEST_P(BPlusDataFile, WrongPasswordGives38AndChangesNothing) {
  DataFileFixture fx;
  TdwCryptor maker(emRijndael, u"richtig");
  TTdbTableDefs defs = SizedTable(100);
  {
    auto file = NewBPlus(fx, maker, defs);
    ASSERT_GT(file->InsertRecord(MakeRecord(100, 1, 1).data()), 0);
    ASSERT_EQ(file->Flush(), 0);
  }
  const auto before = fx.FileBytes("B.tdbt");
  TTdbTableDefs read;
  TdwCryptor wrong(emNone, u"falsch");
  auto opened = OpenDataFile(fx.Client("B.tdbt"), false, false, read, wrong);
  EXPECT_EQ(opened.Result, -38);
  EXPECT_EQ(opened.File, nullptr);
  EXPECT_EQ(fx.FileBytes("B.tdbt"), before);
}

TEST_P(BPlusDataFile, RefusedLevelsAndDefinitions) {
  {
    SCOPED_TRACE("level 7 in the header");
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SizedTable(100);
    // The level field at bytes 4 and 5 is then set to 7; the open must refuse it with -134.
    NewBPlus(fx, cryptor, defs)->Flush();
    fx.Poke("B.tdbt", 4, {7, 0});
    TTdbTableDefs read;
    EXPECT_EQ(OpenDataFile(fx.Client("B.tdbt"), false, false, read, cryptor).Result, -134);
  }
  struct Case {
    const char* what;
    int level;
    bool recordIdFirst;
    std::int32_t recordSize;
    std::int16_t result;
    const char* message;
  };
  // NewFile refuses each case and leaves no file behind; an empty expected message matches any
  // text, since find("") returns 0.
  for (const Case& c : {Case{"level 7", 7, true, 100, -134, ""},
                        Case{"record id not first", 6, false, 100, -117, "First column must be a record id"},
                        Case{"record too large", 6, true, 16385, -117, ""}}) {
    SCOPED_TRACE(c.what);
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SizedTable(c.recordSize, 6, u"_XXX", c.recordIdFirst);
    TTdbBPlusDataFile file(fx.Client("B.tdbt"));
    EXPECT_EQ(file.NewFile(c.level, cryptor, defs), c.result);
    EXPECT_NE(file.LastErrorMessage().find(c.message), std::string::npos) << file.LastErrorMessage();
    EXPECT_FALSE(fx.Exists("B.tdbt"));
  }
}

// After 200 inserts one header field is overwritten, little-endian, with a bad value (the
// page-size case stores 256 where 4096 was); opening must end with -134.
TEST_P(BPlusDataFile, DamagedTreeHeaderGivesAnErrorNotACrash) {
  struct Case {
    const char* what;
    std::int64_t pos;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c : {Case{"page size", 11 + 14, {0x00, 0x01, 0x00, 0x00}},
                        Case{"root page", 11 + 6, {0x01, 0, 0, 0}},
                        Case{"page count", 11, {0xFF, 0xFF, 0xFF, 0x7F}},
                        Case{"definition length", 4535, {0xFF, 0xFF, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    DataFileFixture fx;
    TdwCryptor cryptor;
    TTdbTableDefs defs = SizedTable(100);
    {
      auto file = NewBPlus(fx, cryptor, defs);
      for (std::int32_t id = 1; id <= 200; ++id)
        ASSERT_EQ(file->InsertRecord(MakeRecord(100, id, 0).data()), id);
      ASSERT_EQ(file->Flush(), 0);
    }
    fx.Poke("B.tdbt", c.pos, c.bytes);
    TTdbTableDefs read;
    auto opened = OpenDataFile(fx.Client("B.tdbt"), false, false, read, cryptor);
    EXPECT_EQ(opened.Result, -134) << opened.ErrorMessage;
  }
}

}  // namespace
}  // namespace tdb::test
