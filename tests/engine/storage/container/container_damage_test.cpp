// Damaged chains are damage, never data: a chain that visits a tile twice, runs
// through tile 0 or 1, or a free list that offers a tile in use. Reading or
// allocating fails with a clear error, nothing stored is overwritten, and
// PerformCheck reports the damage.
#include <gtest/gtest.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

constexpr std::size_t kTable = 1024;

class ContainerDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    test::PutFile(cf, "a", a);  // tiles 2, 3, 4
    test::PutFile(cf, "b", b);  // tile 5
    ASSERT_EQ(cf.GetFirstPageNo("a"), 2);
    ASSERT_EQ(cf.GetFirstPageNo("b"), 5);
    cf.Close();
    image = test::ReadBytes(name);
  }
  void Doctor(std::size_t offset, std::int32_t value) {
    auto d = image;
    test::PutLe32(d, offset, value);
    test::WriteBytes(name, d);
  }
  int Defects() {
    TdwCompoundFileIntf cf(name);
    return cf.PerformCheck(nullptr);
  }
  toto::test::TempDir dir;
  std::string name = dir.File("dmg.tdbd");
  std::string a = std::string(3 * 8192 - 10, 'a');
  std::string b = std::string(100, 'b');
  std::vector<std::uint8_t> image;
};

TEST_F(ContainerDamage, ChainsThatRevisitOrRunThroughReservedTilesAreNotRead) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::int32_t value;
  } cases[] = {
      {"a tile visited twice", kTable + 4 * 3, 2},  // a: 2 -> 3 -> 2
      {"through tile 0", kTable + 4 * 2, 0},        // a: 2 -> 0
      {"through tile 1", kTable + 4 * 3, 1},        // a: 2 -> 3 -> 1
  };
  for (const Case& c : cases) {
    Doctor(c.offset, c.value);
    EXPECT_GT(Defects(), 0) << c.what;
    TdwCompoundFileIntf cf(name);
    cf.Open();
    const int h = cf.OpenFile("a", 0x40);
    ASSERT_GE(h, 0) << c.what;
    std::string got(a.size(), '\0');
    try {
      cf.FileRead(h, got.data(), std::int64_t(got.size()), 0);
      ADD_FAILURE() << c.what << ": read as data";
    } catch (const EdwCompoundFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    cf.CloseFile(h);
    EXPECT_EQ(test::GetFile(cf, "b"), b) << c.what;
    cf.Close();
  }
}

TEST_F(ContainerDamage, AFreeListThatOffersATileInUseIsNotUsed) {
  Doctor(20, 5);  // the free list's head: b's tile
  EXPECT_GT(Defects(), 0);
  TdwCompoundFileIntf cf(name);
  cf.Open();
  try {
    test::PutFile(cf, "new", std::string(9000, 'n'));
    ADD_FAILURE() << "a tile in use was handed out";
  } catch (const EdwCompoundFileError& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  // Committing would take the damaged free list's tile off the end: refused too.
  EXPECT_THROW(cf.Close(), EdwCompoundFileError);
  EXPECT_FALSE(cf.IsOpen());
  TdwCompoundFileIntf again(name);
  again.SetReadOnly(true);
  again.Open();
  EXPECT_EQ(test::GetFile(again, "b"), b) << "after reopening";
  EXPECT_EQ(test::GetFile(again, "a"), a);
  again.Close();
}

}  // namespace
}  // namespace tdb
