// PerformCheck on consistent and on doctored containers.
#include <gtest/gtest.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using Defects = std::vector<std::pair<std::string, std::string>>;

// Runs PerformCheck on a closed container and collects each (file, message) pair it reports, in
// order. The EXPECT ties the returned count to the number of reports, so a test comparing the list
// also checks the count.
Defects Check(TdwCompoundFileIntf& cf) {
  Defects d;
  const int n = cf.PerformCheck(
      [&](const std::string& f, const std::string& m) { d.emplace_back(f, m); });
  EXPECT_EQ(n, int(d.size()));
  return d;
}

// A container with "\a" (tile 2), "\d" (tile 3: its first entry takes it),
// "\d\b" (tiles 4, 5), a free tile 6 and "\last" (tile 7).
class ContainerCheck : public ::testing::Test {
 protected:
  // Builds the container and closes it, so each test reads it from disk. "gone" is written before
  // "last" and deleted afterwards, which leaves a free tile between "\d\b" and "\last".
  void SetUp() override {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    test::PutFile(cf, "a", "aaa");
    ASSERT_TRUE(cf.CreateDir("d"));
    test::PutFile(cf, "d\\b", std::string(9000, 'b'));
    test::PutFile(cf, "gone", "g");
    test::PutFile(cf, "last", "l");
    ASSERT_TRUE(cf.DeleteFile("gone"));
    // Start tiles of "a", "d" and "d\b", kept so that ConsistentContainerHasNoDefects can confirm
    // the layout the doctored offsets rely on.
    first = {cf.GetFirstPageNo("a"), cf.GetFirstPageNo("d"), cf.GetFirstPageNo("d\\b")};
    cf.Close();
  }
  // Offset in the file of the root entry that names `file`.
  std::size_t RootEntry(const std::vector<std::uint8_t>& b, const std::string& file) {
    // Entries are taken to start at tile 1 (offset 8192) and lie 109 bytes apart, each beginning
    // with its NUL-terminated name. The loop has no bound, so `file` must have a root entry.
    for (std::size_t off = 8192;; off += 109)
      if (std::string(reinterpret_cast<const char*>(&b[off])) == file) return off;
  }
  toto::test::TempDir dir;
  std::string name = dir.File("chk.tdbd");
  std::vector<std::int32_t> first;
};

TEST_F(ContainerCheck, ConsistentContainerHasNoDefects) {
  // The layout described above the fixture: a in tile 2, d in tile 3, d\b from tile 4.
  ASSERT_EQ(first, (std::vector<std::int32_t>{2, 3, 4}));
  TdwCompoundFileIntf cf(name);
  EXPECT_EQ(Check(cf), Defects{});
  cf.Open();
  // PerformCheck throws EInOutError on an open container, before the callback is used, so a null
  // callback is enough here.
  EXPECT_THROW(cf.PerformCheck(nullptr), EInOutError) << "refused while open";
}

// Each case patches one little-endian 32-bit value into a copy of the image. It then expects
// exactly the listed defects, in order. Offset 81 of an entry holds the size and offset 105 the
// start tile. 1024 + 4 × tile is that tile's successor in the table. Pointing tile 2 at 5 gives a
// two tiles (16384) and takes tile 5 from b's count, leaving 8192.
TEST_F(ContainerCheck, DoctoredContainersReportTheirDefects) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> doctor;
    Defects expected;
  } cases[] = {
      {"size against chain",
       [&](auto& b) { test::PutLe32(b, RootEntry(b, "a") + 81, 20000); },
       {{"\\a", "File size is different for directory (20000) and FAT (8192)."}}},
      {"two entries, one start",
       [&](auto& b) { test::PutLe32(b, RootEntry(b, "last") + 105, 2); },
       {{"\\last", "Two directory entries use the same start page."},
        {"<UnassignedFile1>", "Tile chain starting at tile no 7 has no corresponding directory entry."}}},
      {"a chain runs into another file",
       [&](auto& b) { test::PutLe32(b, 1024 + 4 * 2, 5); },  // a: 2 -> 5, the tail of b
       {{"\\a", "File size is different for directory (3) and FAT (16384)."},
        {"\\d\\b", "File shares tile 5 with file \\a."},
        {"\\d\\b", "File size is different for directory (9000) and FAT (8192)."}}},
      {"entry outside the file",
       [&](auto& b) { test::PutLe32(b, RootEntry(b, "last") + 105, 99); },
       {{"\\last", "Reference to tile 99 outside the compound file."},
        {"<UnassignedFile1>", "Tile chain starting at tile no 7 has no corresponding directory entry."}}},
  };
  // Every case starts from the same untouched bytes, so the patches never add up.
  const auto original = test::ReadBytes(name);
  for (const Case& c : cases) {
    auto b = original;
    c.doctor(b);
    test::WriteBytes(name, b);
    // A fresh, closed object, because PerformCheck refuses an open container.
    TdwCompoundFileIntf cf(name);
    EXPECT_EQ(Check(cf), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tdb
