// Changes, flushing, undoing and invalidating, shared buffers and encryption.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/storage/pages/memory_file_system.h"
#include "tests/engine/storage/pages/pages_fixture.h"
#include "tests/engine/storage/pages/xor_encryption.h"

namespace tdb::test {
namespace {

class PageChanges : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageChanges, toto::test::EachFileSystem(), toto::test::FileSystemName);


// A file of `pages` pages of 4096 bytes whose page n holds n * 1000 at offset 0.
std::unique_ptr<TTdbClientStorage> NumberedFile(PagesFixture& f, const std::string& name, int pages) {
  auto file = f.NewFile(name, 4096);
  auto site = file->CreatePageSite();
  for (int n = 0; n < pages; ++n) {
    site->InitPage(n);
    site->WriteInt32(0, n * 1000);
  }
  site.reset();
  file->Flush();
  return file;
}

TEST_P(PageChanges, UndoBringsBackTheFlushedBytes) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 6);
  auto holder = file->CreatePageSite();  // keep page 3 pinned through the undo
  holder->LoadPage(3);
  auto second = holder->CreateSibling();
  second->LoadPage(2);  // page 2 lies in the same tile
  auto writer = file->CreatePageSite();
  writer->LoadPage(3);
  writer->WriteInt32(0, -7);
  writer->WriteInt32(100, 99);
  writer->UnloadPage();
  EXPECT_EQ(holder->ReadInt32(0), -7);  // the same buffer
  file->Undo();
  EXPECT_EQ(holder->ReadInt32(0), 3000);  // read again on the next access
  EXPECT_EQ(holder->ReadInt32(100), 0);
  EXPECT_EQ(second->ReadInt32(0), 2000);
  EXPECT_EQ(second->GetMemory() + 4096, holder->GetMemory());  // still one buffer
  writer->LoadPage(3);
  EXPECT_EQ(writer->ReadInt32(0), 3000);
  // Nothing is left to write, and the file is as flushed.
  file->Flush();
  EXPECT_EQ(f.FileBytes("t.tdbt")[3 * 4096], 3000 % 256);
}

TEST_P(PageChanges, UndoDropsPagesMadeSinceTheFlush) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 2);
  auto site = file->CreatePageSite();
  site->InitPage(9);
  site->WriteInt32(0, 9);
  EXPECT_EQ(file->GetPageCount(), 10);
  file->Undo();
  EXPECT_EQ(file->GetPageCount(), 2);
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { site->ReadInt32(0); }),
            "Loading page 9 of storage \"t.tdbt\": Page no is invalid");
}

TEST_P(PageChanges, LoadingPastThePageCountFails) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 3);  // two tiles: pages 0 to 3
  auto site = file->CreatePageSite();
  site->LoadPage(3);
  for (int bad : {4, 5, 100000, -1}) {
    EXPECT_EQ(MessageOf<ETdbPageManager>([&] { site->LoadPage(bad); }),
              "Loading page " + std::to_string(bad) + " of storage \"t.tdbt\": Page no is invalid");
    EXPECT_FALSE(site->IsLoaded());
  }
  // The error is logged at severity 3 before it is raised (blank tag).
  EXPECT_NE(f.LogText().find("    " ), std::string::npos);
  EXPECT_NE(f.LogText().find("Loading page 4 of storage \"t.tdbt\": Page no is invalid\r\n"),
            std::string::npos);
}

TEST_P(PageChanges, SetPageCountCutsAndFlushShortensTheFile) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 8);
  auto site = file->CreatePageSite();
  site->LoadPage(7);
  file->SetPageCount(3);  // tiles 0 and 1 stay: pages 0 to 3
  EXPECT_EQ(file->GetPageCount(), 4);
  EXPECT_THROW(site->ReadInt32(0), ETdbPageManager);  // page 7 is gone
  file->Flush();
  EXPECT_EQ(f.FileBytes("t.tdbt").size(), 2u * 8192);
  site->LoadPage(2);
  EXPECT_EQ(site->ReadInt32(0), 2000);
}

TEST_P(PageChanges, TwoClientStoragesShareBuffers) {
  PagesFixture f;
  NumberedFile(f, "t.tdbt", 4)->Close();
  auto a = f.Client("t.tdbt", 4096, nullptr, kSession);
  auto b = f.Client("t.tdbt", 0, nullptr, kOtherSession);
  a->Open(false, false);
  b->Open(true, false);
  EXPECT_EQ(f.Pm.OpenStorageCount(), 1);
  EXPECT_EQ(a->StorageHdl(), b->StorageHdl());
  auto sa = a->CreatePageSite();
  auto sb = b->CreatePageSite();
  sa->LoadPage(2);
  sa->WriteInt32(8, 4242);
  sb->LoadPage(2);
  EXPECT_EQ(sb->ReadInt32(8), 4242);  // unflushed, but the same buffer
  EXPECT_EQ(f.FileBytes("t.tdbt")[2 * 4096 + 8], 0);
  // The read-only client may not change pages.
  EXPECT_NE(MessageOf<ETdbPageManager>([&] { sb->LoadPage(0); sb->WriteInt8(0, 1); })
                .find("Storage is read only"),
            std::string::npos);
  b->Flush();  // a flush writes every session's changes
  EXPECT_EQ(f.FileBytes("t.tdbt")[2 * 4096 + 8], 4242 % 256);
  a->Close();
  EXPECT_EQ(f.Pm.OpenStorageCount(), 1);  // b still holds it
  EXPECT_FALSE(sa->IsLoaded());
  b->Close();
  EXPECT_EQ(f.Pm.OpenStorageCount(), 0);
}

TEST_P(PageChanges, WriterJoiningAReadOnlyStorageCanSave) {
  PagesFixture f;
  NumberedFile(f, "t.tdbt", 2)->Close();
  auto reader = f.Client("t.tdbt", 4096, nullptr, kOtherSession);
  reader->Open(true, false);
  auto writer = f.Client("t.tdbt", 4096);
  writer->Open(false, false);
  writer->ReadPage(1).WriteInt32(0, 1234);
  writer->Flush();
  EXPECT_EQ(f.FileBytes("t.tdbt")[4096], 1234 % 256);
  EXPECT_EQ(reader->ReadPage(1).ReadInt32(0), 1234);
}

TEST_P(PageChanges, InvalidateRereadsWhatAnotherWriterChanged) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 4);
  auto site = file->CreatePageSite();
  site->LoadPage(1);
  EXPECT_EQ(site->ReadInt32(0), 1000);
  // Another process's write, past this storage.
  {
    auto other = f.Files.SecondClient();
    int h = other->OpenFile("t.tdbt", 0x42);
    ASSERT_GE(h, 0);
    std::int32_t v = 77;
    other->FileWrite(h, &v, 4, 4096);
    other->CloseFile(h);
  }
  EXPECT_EQ(site->ReadInt32(0), 1000);  // cached
  file->Invalidate();
  EXPECT_EQ(site->ReadInt32(0), 77);
}

TEST_P(PageChanges, WriteDirectMakesCachedCopiesStale) {
  PagesFixture f;
  auto file = NumberedFile(f, "t.tdbt", 4);
  auto site = file->CreatePageSite();
  site->LoadPage(3);
  std::int32_t v = 5;
  EXPECT_EQ(file->WriteDirect(3 * 4096, &v, 4), 4);
  EXPECT_EQ(site->ReadInt32(0), 5);
  std::int32_t back = 0;
  EXPECT_EQ(file->ReadDirect(3 * 4096, &back, 4), 4);
  EXPECT_EQ(back, 5);
}

TEST_P(PageChanges, EncryptedStorageKeepsPlainBytesInMemoryOnly) {
  PagesFixture f;
  auto enc = std::make_shared<TXorEncryption>(0x5A);
  auto file = f.NewFile("t!idx.tdbi", 4096, enc);
  auto site = file->CreatePageSite();
  const std::string text = "Vozudedev";
  site->InitPage(0);
  site->WriteWPAnsiString(10, text);
  site->InitPage(3);  // second tile
  site->WriteInt32(0, 123456);
  file->Flush();
  EXPECT_EQ(enc->Units, 2);  // one unit per tile written
  // In memory the page stays plain after the flush.
  EXPECT_EQ(site->ReadInt32(0), 123456);
  // On disk every tile is encrypted on its own.
  std::vector<std::uint8_t> disk = f.FileBytes("t!idx.tdbi");
  ASSERT_EQ(disk.size(), 2u * 8192);
  EXPECT_NE(std::memcmp(disk.data() + 12, text.data(), text.size()), 0);
  std::vector<std::uint8_t> tile1(disk.begin() + 8192, disk.end());
  TXorEncryption(0x5A).DecryptBlock(tile1.data(), 8192);
  EXPECT_EQ(tile1[4096], 123456 & 0xFF);
  // Read back through a fresh storage: plain again.
  site.reset();
  file->Close();
  auto again = f.Client("t!idx.tdbi", 4096, std::make_shared<TXorEncryption>(0x5A));
  again->Open(true, false);
  auto reader = again->CreatePageSite();
  reader->LoadPage(0);
  EXPECT_EQ(reader->ReadWPAnsiString(10), text);
  reader->LoadPage(3);
  EXPECT_EQ(reader->ReadInt32(0), 123456);
}

TEST_P(PageChanges, ReadAndWriteFailuresAreReportedAndLogged) {
  PagesFixture f;
  TMemoryFileSystem mem;
  auto file = std::make_unique<TTdbClientStorage>(f.Pm, nullptr, kSession, mem);
  file->SetName("m.tdbt");
  file->NewStorage();
  auto site = file->CreatePageSite();
  site->InitPage(0);
  site->WriteInt32(0, 1);
  mem.FailWrites = true;
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { file->Flush(); }),
            "Saving tile: Cannot write tile to storage");
  mem.FailWrites = false;
  file->Flush();  // the change was kept and is written now
  EXPECT_EQ(mem.Bytes("m.tdbt").size(), 8192u);
  EXPECT_EQ(mem.Bytes("m.tdbt")[0], 1);
  site->UnloadPage();
  file->Invalidate();
  mem.FailReads = true;
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { site->LoadPage(0); }),
            "Loading tile: Cannot read tile from storage");
  mem.FailReads = false;
  site->LoadPage(0);
  EXPECT_EQ(site->ReadInt32(0), 1);
  std::string log = f.LogText();
  EXPECT_NE(log.find("Saving tile: Cannot write tile to storage"), std::string::npos);
  EXPECT_NE(log.find("Loading tile: Cannot read tile from storage"), std::string::npos);
}

}  // namespace
}  // namespace tdb::test
