// The redo log: on-disk layout, reading actions backwards, damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/redo_log.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tdb;

constexpr int kRecordSize = 12;

std::vector<std::uint8_t> Record(std::uint8_t first) {
  std::vector<std::uint8_t> r(kRecordSize);
  std::iota(r.begin(), r.end(), first);
  return r;
}

TEST(RedoLog, NamesFollowTheTableLevel) {
  TdwOSFileSystem fs;
  EXPECT_EQ(TTdbRedoLog(fs, "/d/Spiele.tdbt", 6, false, 1).FileName(), "/d/Spiele.tdbr");
  EXPECT_EQ(TTdbRedoLog(fs, "/d/Spiele.dat", 4, false, 1).FileName(), "/d/Spiele.tra");
  EXPECT_EQ(TTdbRedoLog(fs, "/d.x/Spiele!rel_A.rel", 2, true, 1).FileName(),
            "/d.x/Spiele!rel_A.rtr");
}

TEST(RedoLog, HeaderOnlyGivesNoAction) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
  ASSERT_EQ(log.NewFile(), 0);
  EXPECT_EQ(locktest::ReadBytes(dir.File("T.tdbr")),
            (std::vector<std::uint8_t>{0xB0, 0xC0, 0xD0, 0xE0, 0, 0, 0, 0}));
  EXPECT_FALSE(log.ReadPriorAction());
  log.Close();
  ASSERT_EQ(log.Open(), 0);
  EXPECT_EQ(log.Position(), 8);
  EXPECT_FALSE(log.ReadPriorAction());
}

TEST(RedoLog, ActionsComeBackNewestFirstWithTheirBlobs) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  {
    TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
    ASSERT_EQ(log.NewFile(), 0);
    ASSERT_EQ(log.LogInsert(4), 0);
    TTdbBlobDataList blobs(3);
    blobs[0].FieldNo = 2;
    blobs[0].AnsiData = std::string("ab\0c", 4);
    blobs[1].FieldNo = 0;  // carries nothing: not logged
    blobs[1].AnsiData = "ignored";
    blobs[2].FieldNo = 5;
    blobs[2].WideData = u"Gr\u00FC\u00DFe";
    ASSERT_EQ(log.LogUpdate(2, Record(10).data(), blobs), 0);
    TTdbBlobDataList emptyBlob(1);
    emptyBlob[0].FieldNo = 1;  // an empty blob is logged with no bytes
    ASSERT_EQ(log.LogDelete(3, Record(50).data(), emptyBlob), 0);
    log.Close();
  }
  const auto bytes = locktest::ReadBytes(dir.File("T.tdbr"));
  // The insert action right after the header: kind 0, record 4, back length 5.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 17),
            (std::vector<std::uint8_t>{0, 4, 0, 0, 0, 5, 0, 0, 0}));

  TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
  ASSERT_EQ(log.Open(), 0);
  ASSERT_TRUE(log.ReadPriorAction());
  EXPECT_EQ(log.LastActionKind(), takDelete);
  EXPECT_EQ(log.LastActionRecordNo(), 3);
  EXPECT_EQ(log.LastActionRecBuffer(), Record(50));
  ASSERT_EQ(log.LastActionBlobs().size(), 1u);
  EXPECT_EQ(log.LastActionBlobs()[0].FieldNo, 1);
  EXPECT_TRUE(log.LastActionBlobs()[0].AnsiData.empty());

  ASSERT_TRUE(log.ReadPriorAction());
  EXPECT_EQ(log.LastActionKind(), takUpdate);
  EXPECT_EQ(log.LastActionRecordNo(), 2);
  EXPECT_EQ(log.LastActionRecBuffer(), Record(10));
  const auto& blobs = log.LastActionBlobs();
  ASSERT_EQ(blobs.size(), 5u);
  EXPECT_EQ(blobs[0].FieldNo, 0) << "nothing left over from the delete";
  EXPECT_EQ(blobs[1].FieldNo, 2);
  EXPECT_EQ(blobs[1].AnsiData, std::string("ab\0c", 4));
  EXPECT_EQ(blobs[4].FieldNo, 5);
  EXPECT_EQ(blobs[4].WideData, u"Gr\u00FC\u00DFe");

  ASSERT_TRUE(log.ReadPriorAction());
  EXPECT_EQ(log.LastActionKind(), takInsert);
  EXPECT_EQ(log.LastActionRecordNo(), 4);
  EXPECT_FALSE(log.ReadPriorAction());
  log.Erase();
  EXPECT_FALSE(locktest::FileExists(dir.File("T.tdbr")));
}

TEST(RedoLog, WrongMagicMakesOpenReturnMinusOne) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  locktest::WriteBytes(dir.File("T.tdbr"), {0xB0, 0xC0, 0xD0, 0xE1, 0, 0, 0, 0});
  TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
  EXPECT_EQ(log.Open(), -1);
  TTdbRedoLog missing(fs, dir.File("U.tdbt"), 6, false, kRecordSize);
  EXPECT_EQ(missing.Open(), -1) << "cannot open: stream error 1";
}

TEST(RedoLog, DamagedActionsGiveEngineError2) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> tail;  // bytes after the header
  };
  const std::vector<Case> cases = {
      {"back length beyond the start", {0, 1, 0, 0, 0, 50, 0, 0, 0}},
      {"unknown kind", {9, 1, 0, 0, 0, 5, 0, 0, 0}},
      // As long as a whole update action (5 + 12 + 4 bytes), so that it cannot be a
      // torn one: its back length announces an image of 2 bytes.
      {"record image of the wrong size",
       {1, 1, 0, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 + 2, 0, 0, 0}},
      {"blob without record action", {3, 1, 0, 0, 0, 5, 0, 0, 0}},
      {"column number 0", {3, 0, 0, 0, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toto::test::TempDir dir;
    TdwOSFileSystem fs;
    std::vector<std::uint8_t> bytes(8 + c.tail.size(), 0);
    const std::uint8_t magic[4] = {0xB0, 0xC0, 0xD0, 0xE0};
    std::copy_n(magic, 4, bytes.begin());
    std::copy(c.tail.begin(), c.tail.end(), bytes.begin() + 8);
    locktest::WriteBytes(dir.File("T.tdbr"), bytes);
    TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
    ASSERT_EQ(log.Open(), 0);
    try {
      log.ReadPriorAction();
      ADD_FAILURE() << "no error";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 2);
    }
  }
}

// A crash while an action is appended leaves it torn. Recovery reads the whole
// actions before it and ignores it, wherever the cut fell; a log damaged before its
// last action still fails.
TEST(RedoLog, TornLastActionIsIgnoredAndTheWholeOnesAreUndone) {
  struct Case {
    const char* name;
    bool lastIsDelete;  // the torn action is a delete (else the update's blob action)
  };
  for (const Case& c : {Case{"torn delete", true}, Case{"torn blob action", false}}) {
    SCOPED_TRACE(c.name);
    toto::test::TempDir dir;
    TdwOSFileSystem fs;
    std::int64_t wholeEnd = 0;
    {
      TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
      ASSERT_EQ(log.NewFile(), 0);
      ASSERT_EQ(log.LogInsert(7), 0);
      TTdbBlobDataList blobs(2);
      blobs[1].FieldNo = 2;
      blobs[1].AnsiData = "before";
      if (c.lastIsDelete) {
        ASSERT_EQ(log.LogUpdate(2, Record(10).data(), blobs), 0);
        wholeEnd = log.Position();
        ASSERT_EQ(log.LogDelete(3, Record(50).data(), {}), 0);
      } else {
        ASSERT_EQ(log.LogUpdate(2, Record(10).data(), {}), 0);
        wholeEnd = log.Position();
        // The update's blob action, appended on its own so that it can be torn.
        TTdbBlobDataList only(2);
        only[1] = blobs[1];
        TTdbRedoLog more(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
        log.Close();
        ASSERT_EQ(more.Open(), 0);
        ASSERT_EQ(more.LogUpdate(9, Record(90).data(), only), 0);
        more.Close();
        // Keep the update and its blob action, drop the second update's image: the
        // blob action then follows the first update.
        auto bytes = locktest::ReadBytes(dir.File("T.tdbr"));
        const std::size_t updateSize = 5 + kRecordSize + 4;
        bytes.erase(bytes.begin() + wholeEnd, bytes.begin() + wholeEnd + updateSize);
        locktest::WriteBytes(dir.File("T.tdbr"), bytes);
      }
    }
    const auto full = locktest::ReadBytes(dir.File("T.tdbr"));
    // Every cut inside the last action: at least one of its bytes is missing.
    for (std::size_t cut = static_cast<std::size_t>(wholeEnd); cut < full.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << full.size());
      locktest::WriteBytes(dir.File("T.tdbr"),
                           std::vector<std::uint8_t>(full.begin(), full.begin() + cut));
      TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
      ASSERT_EQ(log.Open(), 0);
      EXPECT_EQ(log.TornBytes(), static_cast<std::int64_t>(cut) - wholeEnd);
      ASSERT_TRUE(log.ReadPriorAction());
      EXPECT_EQ(log.LastActionKind(), takUpdate);
      EXPECT_EQ(log.LastActionRecordNo(), 2);
      EXPECT_EQ(log.LastActionRecBuffer(), Record(10));
      ASSERT_TRUE(log.ReadPriorAction());
      EXPECT_EQ(log.LastActionKind(), takInsert);
      EXPECT_EQ(log.LastActionRecordNo(), 7);
      EXPECT_FALSE(log.ReadPriorAction());
    }
    // The whole log reads completely; one damaged in the middle still fails.
    locktest::WriteBytes(dir.File("T.tdbr"), full);
    {
      TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
      ASSERT_EQ(log.Open(), 0);
      EXPECT_EQ(log.TornBytes(), 0);
    }
    auto damaged = full;
    damaged[8 + 5] = 99;  // the insert's back length
    locktest::WriteBytes(dir.File("T.tdbr"), damaged);
    TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
    ASSERT_EQ(log.Open(), 0);
    EXPECT_THROW(
        {
          while (log.ReadPriorAction()) {
          }
        },
        ETdbEngine);
  }
}

TEST(RedoLog, HeaderTornByACrashHoldsNoAction) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  locktest::WriteBytes(dir.File("T.tdbr"), {0xB0, 0xC0, 0xD0, 0xE0, 0, 0});
  TTdbRedoLog log(fs, dir.File("T.tdbt"), 6, false, kRecordSize);
  ASSERT_EQ(log.Open(), 0);
  EXPECT_FALSE(log.ReadPriorAction());
}

}  // namespace
