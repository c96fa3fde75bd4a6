// Damaged memo and blob files: broken chains are reported, never followed blindly, and
// a damaged file can be read but not written.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/storage/blob/blob_fixture.h"

namespace tdb::test {
namespace {

class BlobDamage : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, BlobDamage, toto::test::EachFileSystem(), toto::test::FileSystemName);


TEST_P(BlobDamage, BrokenChainsGive112AndRefuseWriting) {
  struct Case {
    const char* what;
    bool memo;
    std::int64_t pos;  // byte of the 32-bit field to doctor
    std::int32_t value;
  };
  // Values written: memo of 600 characters in blocks 1-3 (256 bytes each); blob of
  // 1200 bytes in blocks 1-3 (512 bytes each).
  const Case cases[] = {
      {"memo next beyond last block", true, 256, 99},
      {"memo next zero", true, 512, 0},
      {"memo chain ends early", true, 512, -1},
      {"memo block points to itself", true, 512, 2},
      {"memo loop back to the start", true, 512, 1},
      {"blob next beyond last block", false, 512, 40},
      {"blob negative length", false, 516, -5},
      {"blob length beyond the file", false, 516, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlobFixture fx;
    const std::string name = c.memo ? "t.tdbm" : "t.tdbb";
    {
      std::unique_ptr<TTdbBlockedBinaryFile> f;
      if (c.memo) f = fx.NewMemo(name); else f = fx.NewBlob(name);
      ASSERT_EQ(f->WriteString(0, std::string(c.memo ? 600 : 1200, 'd')), 1);
      ASSERT_EQ(f->Flush(), 0);
    }
    fx.PokeInt32(name, c.pos, c.value);
    std::unique_ptr<TTdbBlockedBinaryFile> f;
    if (c.memo) f = fx.OpenMemo(name); else f = fx.OpenBlob(name);
    EXPECT_FALSE(f->IsDamaged());
    std::string back;
    EXPECT_EQ(f->ReadString(1, back), kBlobChainBroken);
    EXPECT_TRUE(f->IsDamaged());
    EXPECT_EQ(f->WriteString(0, "new"), kBlobFileDamaged);
    EXPECT_EQ(f->WriteString(1, "new"), kBlobFileDamaged);
    EXPECT_EQ(f->FreeBlocks(1), kBlobFileDamaged);
  }
}

TEST_P(BlobDamage, DamagedFreeListGives113) {
  BlobFixture fx;
  {
    auto memo = fx.NewMemo("t.tdbm");
    std::int32_t a = memo->WriteString(0, std::string(600, 'a'));
    memo->WriteString(0, "keep");
    ASSERT_EQ(memo->FreeBlocks(a), 0);
    ASSERT_EQ(memo->Flush(), 0);
  }
  fx.PokeInt32("t.tdbm", 2 * 256, 77);  // the free list's second block leads nowhere
  auto memo = fx.OpenMemo("t.tdbm");
  EXPECT_EQ(memo->WriteString(0, std::string(600, 'n')), kBlobFileDamaged);
  EXPECT_TRUE(memo->IsDamaged());
  // The header was not changed by the failed write.
  EXPECT_EQ(memo->GetFirstFreeBlock(), 1);
  EXPECT_EQ(memo->GetLastBlock(), 4);
  std::string back;
  EXPECT_EQ(memo->ReadString(4, back), 0);  // still readable
  EXPECT_EQ(back, "keep");
}

TEST_P(BlobDamage, BadHeadersMarkTheFileDamagedAtOpen) {
  struct Case {
    const char* what;
    std::int64_t pos;
    std::int32_t value;
  };
  const Case cases[] = {
      {"last block beyond the file", 4, 1000},
      {"first free beyond the file", 0, 5000},
      {"negative block size", 8, -512},
      {"block size above the limit", 8, 65769},
      {"block size too small to hold a chain", 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlobFixture fx;
    {
      auto blob = fx.NewBlob("t.tdbb");
      blob->WriteString(0, "abc");
      ASSERT_EQ(blob->Flush(), 0);
    }
    fx.PokeInt32("t.tdbb", c.pos, c.value);
    auto blob = fx.OpenBlob("t.tdbb");
    EXPECT_TRUE(blob->IsDamaged());
    EXPECT_EQ(blob->WriteString(0, "x"), kBlobFileDamaged);
    // Reading is still allowed; it gives the value or an error, never a crash.
    std::string back;
    int rc = blob->ReadString(1, back);
    EXPECT_TRUE(rc < 0 || back == "abc") << rc;
  }
}

TEST_P(BlobDamage, MemoFileWithAnotherBlockSizeIsDamaged) {
  BlobFixture fx;
  {
    auto memo = fx.NewMemo("t.tdbm");
    ASSERT_EQ(memo->Flush(), 0);
  }
  fx.PokeInt32("t.tdbm", 8, 512);
  auto memo = fx.OpenMemo("t.tdbm");
  EXPECT_TRUE(memo->IsDamaged());
  EXPECT_EQ(memo->WriteString(0, "x"), kBlobFileDamaged);
}

}  // namespace
}  // namespace tdb::test
