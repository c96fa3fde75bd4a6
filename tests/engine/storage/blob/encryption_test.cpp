// Data blocks are encrypted on disk and read back plain; the header block never is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/storage/crypto/cryptor.h"
#include "tests/engine/storage/blob/blob_fixture.h"

namespace tdb::test {
namespace {

class BlobEncryption : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, BlobEncryption, toto::test::EachFileSystem(), toto::test::FileSystemName);


std::shared_ptr<TTdbEncryption> Encryption(TdwEncryptionMethod method, const std::u16string& key) {
  TdwCryptor cryptor(method, key);
  cryptor.InitForNewTable();
  return cryptor.SharedEncryption();
}

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_P(BlobEncryption, BlocksDifferOnDiskAndReadBackPlain) {
  const std::string text = "Geheimer Text ueber mehrere Bloecke " + std::string(300, 'g');
  for (TdwEncryptionMethod method : {emFast, emBlowfish, emRijndael}) {
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method));
    BlobFixture fx;
    auto enc = Encryption(method, u"Passwort");
    std::int32_t memoFirst, blobFirst;
    {
      auto memo = fx.NewMemo("t.tdbm", enc);
      auto blob = fx.NewBlob("t.tdbb", 512, enc);
      memoFirst = memo->WriteString(0, text);
      blobFirst = blob->WriteString(0, text);
      ASSERT_EQ(memo->Flush(), 0);
      ASSERT_EQ(blob->Flush(), 0);
    }
    for (const char* name : {"t.tdbm", "t.tdbb"}) {
      auto bytes = fx.FileBytes(name);
      EXPECT_FALSE(Contains(bytes, "Geheimer")) << name;
      // The header is plain: 337 bytes of memo take 2 blocks of 256, the blob 1 of 512.
      std::int32_t last = std::string(name) == "t.tdbm" ? 2 : 1;
      EXPECT_EQ(Int32At(bytes, 0), last + 1) << name;
      EXPECT_EQ(Int32At(bytes, 4), last) << name;
    }
    auto memo = fx.OpenMemo("t.tdbm", enc);
    auto blob = fx.OpenBlob("t.tdbb", enc);
    std::string back;
    ASSERT_EQ(memo->ReadString(memoFirst, back), 0);
    EXPECT_EQ(back, text);
    ASSERT_EQ(blob->ReadString(blobFirst, back), 0);
    EXPECT_EQ(back, text);
    // Freeing and reusing blocks works on the encrypted next fields too.
    std::int32_t again = memo->WriteString(memoFirst, text + "!");
    EXPECT_EQ(again, memoFirst);
    ASSERT_EQ(memo->ReadString(again, back), 0);
    EXPECT_EQ(back, text + "!");
  }
}

TEST_P(BlobEncryption, WithoutTheKeyTheTextIsNotReadable) {
  BlobFixture fx;
  {
    auto memo = fx.NewMemo("t.tdbm", Encryption(emBlowfish, u"richtig"));
    ASSERT_EQ(memo->WriteString(0, "vertraulich"), 1);
    ASSERT_EQ(memo->Flush(), 0);
  }
  auto memo = fx.OpenMemo("t.tdbm", Encryption(emBlowfish, u"falsch"));
  std::string back;
  int rc = memo->ReadString(1, back);
  EXPECT_NE(back, "vertraulich");
  (void)rc;  // a wrong key gives garbage or a broken chain, never a crash
}

}  // namespace
}  // namespace tdb::test
