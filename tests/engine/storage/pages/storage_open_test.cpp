// Opening and sharing storages, and the file-system registry.
#include <gtest/gtest.h>

#include "tests/engine/storage/pages/memory_file_system.h"
#include "tests/engine/storage/pages/pages_fixture.h"
#include "tests/engine/storage/pages/xor_encryption.h"

namespace tdb::test {
namespace {

// Each TEST_P below runs once for each file system EachFileSystem yields, with the instance named
// by FileSystemName; the empty prefix on the next line adds nothing to the generated names.
class StorageOpen : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, StorageOpen, toto::test::EachFileSystem(), toto::test::FileSystemName);


// Three of the four pairs of exclusive flags; the pair of two shared opens is left out because
// that pair may share. Each case builds its own fixture, so no open storage carries over between
// cases.
TEST_P(StorageOpen, ExclusiveOpensMayNotShare) {
  struct Case {
    bool firstExclusive, secondExclusive;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.firstExclusive << ", second " << c.secondExclusive);
    PagesFixture f;
    // The file is created and closed first, so the opens below find an existing storage.
    f.NewFile("t.tdbt")->Close();
    auto first = f.Client("t.tdbt");
    first->Open(false, c.firstExclusive);
    // The second client uses kOtherSession, so two different sessions contend for the same
    // storage.
    auto second = f.Client("t.tdbt", 0, nullptr, kOtherSession);
    EXPECT_EQ(MessageOf<ETdbPMStorageAccessDenied>([&] { second->Open(false, c.secondExclusive); }),
              "Cannot open storage \"t.tdbt\": May not be opened twice if one is exclusive");
    // A refused Open leaves the client closed.
    EXPECT_FALSE(second->IsOpen());
    // Names are compared without regard to case.
    if (c.firstExclusive) {
      EXPECT_THROW(f.Client("T.TDBT")->Open(true, false), ETdbPMStorageAccessDenied);
    }
  }
}

// Matching goes through SameEncryption: TXorEncryption accepts any TXorEncryption with the same
// key, so a separate object with key 1 is let in while key 2 and no encryption are refused. The
// variable open holds the storage throughout, so each case meets an already open storage.
TEST_P(StorageOpen, EncryptionMustMatch) {
  PagesFixture f;
  auto enc = std::make_shared<TXorEncryption>(1);
  f.NewFile("a.tdbi", 0, enc)->Close();
  auto open = f.Client("a.tdbi", 0, enc);
  open->Open(false, false);
  struct Case {
    const char* what;
    std::shared_ptr<TTdbEncryption> enc;
    bool ok;
  } cases[] = {{"none", nullptr, false},
               {"other key", std::make_shared<TXorEncryption>(2), false},
               {"same key, other object", std::make_shared<TXorEncryption>(1), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto second = f.Client("a.tdbi", 0, c.enc);
    if (c.ok) {
      EXPECT_NO_THROW(second->Open(false, false));
    } else {
      EXPECT_EQ(MessageOf<ETdbPMStorageAccessDenied>([&] { second->Open(false, false); }),
                "Wrong encryption");
    }
  }
  // A storage without encryption does not match an encrypted opener either.
  f.NewFile("plain.tdbt")->Close();
  auto plain = f.Client("plain.tdbt");
  plain->Open(false, false);
  // plain holds the unencrypted storage open, so this opener with enc meets it open and is
  // refused.
  EXPECT_THROW(f.Client("plain.tdbt", 0, enc)->Open(false, false), ETdbPMStorageAccessDenied);
}

TEST_P(StorageOpen, FailuresNameTheFile) {
  PagesFixture f;
  // A name no file carries raises ETdbPMStorageNotFound with the name in quotes.
  EXPECT_EQ(MessageOf<ETdbPMStorageNotFound>([&] { f.Client("missing.tdbt")->Open(false, false); }),
            "Storage \"missing.tdbt\" not found");

  TMemoryFileSystem mem;
  mem.Bytes("locked.tdbt");
  // With FailOpens set on mem, both Open and NewStorage of locked.tdbt are expected to fail, as
  // checked below.
  mem.FailOpens = true;
  TTdbClientStorage locked(f.Pm, nullptr, kSession, mem);
  locked.SetName("locked.tdbt");
  std::string msg = MessageOf<ETdbPMStorageAccessDenied>([&] { locked.Open(false, false); });
  // rfind from position 0 can only match at index 0, so this is a starts-with check; the next line
  // requires some text after the colon without fixing its wording.
  EXPECT_EQ(msg.rfind("Cannot open storage \"locked.tdbt\": ", 0), 0u) << msg;
  EXPECT_GT(msg.size(), std::string("Cannot open storage \"locked.tdbt\": ").size());
  // NewStorage reports through ETdbPageManager, with the name unquoted and an error number after
  // it.
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { locked.NewStorage(); }),
            "Cannot create storage locked.tdbt: Error 5");
  mem.FailOpens = false;

  // A file that is open cannot be made anew (that would cut it under its users).
  auto open = f.NewFile("busy.tdbt");
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { f.Client("busy.tdbt")->NewStorage(); }),
            "Cannot create storage busy.tdbt: Storage is open");
  // Only busy.tdbt counts as open: neither the failed opens on mem nor the refused NewStorage left
  // a storage registered, and mem holds no handle.
  EXPECT_EQ(f.Pm.OpenStorageCount(), 1);
  EXPECT_EQ(mem.OpenHandles(), 0);
}

TEST_P(StorageOpen, HandlesAreReusedAndTheLogCountsStorages) {
  PagesFixture f;
  auto a = f.NewFile("a.tdbt");
  auto b = f.NewFile("b.tdbt");
  // Handles start at 1 in order of opening; after a is closed, c receives the freed handle 1
  // rather than 3.
  EXPECT_EQ(a->StorageHdl(), 1);
  EXPECT_EQ(b->StorageHdl(), 2);
  a->Close();
  auto c = f.NewFile("c.tdbt");
  EXPECT_EQ(c->StorageHdl(), 1);  // the freed position
  std::string log = f.LogText();
  EXPECT_NE(log.find("Storage \"a.tdbt\" opened."), std::string::npos);
  // The log saw two storages open at once, a and b, but never three, because a was closed before c
  // was opened.
  EXPECT_NE(log.find("There are 2 open storages"), std::string::npos);
  EXPECT_EQ(log.find("There are 3 open storages"), std::string::npos);
}

// Values written before and after UpdateDir, each followed by Flush, must both survive Invalidate
// and read back through the same site.
TEST_P(StorageOpen, UpdateDirKeepsTheStorageWorking) {
  PagesFixture f;
  auto file = f.NewFile("t.tdbt", 4096);
  auto site = file->CreatePageSite();
  site->InitPage(4);
  site->WriteInt32(0, 44);
  file->Flush();
  file->UpdateDir();
  site->WriteInt32(4, 45);
  file->Flush();
  file->Invalidate();
  EXPECT_EQ(site->ReadInt32(0), 44);
  EXPECT_EQ(site->ReadInt32(4), 45);
}

TEST_P(StorageOpen, SiblingSharesTheStorageAndSitesDieWithTheirClient) {
  PagesFixture f;
  auto file = f.NewFile("t.tdbt", 4096);
  file->NewPage(0).WriteInt32(0, 3);
  auto sibling = file->CreateSibling();
  // The sibling reaches the page written through file, and its ReadCount counts only its own
  // single read.
  EXPECT_EQ(sibling->ReadPage(0).ReadInt32(0), 3);
  EXPECT_EQ(sibling->ReadCount(), 1);
  auto orphan = file->CreatePageSite();
  orphan->LoadPage(0);
  // Destroying file makes its page site unusable, yet the storage stays open, counted once, while
  // the sibling uses it; closing the sibling brings the count to 0.
  file.reset();
  EXPECT_THROW(orphan->LoadPage(0), ETdbPageManager);
  EXPECT_EQ(f.Pm.OpenStorageCount(), 1);
  sibling->Close();
  EXPECT_EQ(f.Pm.OpenStorageCount(), 0);
}

// AddFileSystem returns 1 and empties the unique_ptr when it takes ownership, and returns 0 and
// leaves the pointer with the caller for a name that differs only in case from a registered one.
// Each successful GetFileSystem adds a reference, so the registration and the lookup need one
// ReleaseFileSystem each before the name disappears.
TEST(FileSystemRegistry, SharesByNameAndCountsReferences) {
  TTdbPageManager pm;
  std::unique_ptr<TdwFileSystem> fs = std::make_unique<TMemoryFileSystem>();
  TdwFileSystem* raw = fs.get();
  EXPECT_EQ(pm.AddFileSystem("C:/Daten/Toto.tdbd", fs), 1);
  EXPECT_EQ(fs, nullptr);  // taken over
  std::unique_ptr<TdwFileSystem> dup = std::make_unique<TMemoryFileSystem>();
  EXPECT_EQ(pm.AddFileSystem("c:/daten/toto.TDBD", dup), 0);
  EXPECT_NE(dup, nullptr);  // refused: it stays with the caller
  EXPECT_EQ(pm.GetFileSystem("C:/DATEN/toto.tdbd"), raw);
  EXPECT_EQ(pm.GetFileSystem("other"), nullptr);
  pm.ReleaseFileSystem(raw);  // the lookup
  pm.ReleaseFileSystem(raw);  // the registration: freed
  EXPECT_EQ(pm.GetFileSystem("C:/Daten/Toto.tdbd"), nullptr);
  TMemoryFileSystem stranger;
  // Releasing a file system that was never registered raises ETdbPageManager with that file
  // system's name in the message.
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { pm.ReleaseFileSystem(&stranger); }),
            "Releasing file system: File system \"mem:/\" not fond");
}

}  // namespace
}  // namespace tdb::test
