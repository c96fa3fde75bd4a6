#pragma once
// Shared set-up of the index tests: a temporary directory with a file system (the
// operating system's, or a single-file container in it: every fixture runs on both),
// a page manager of the test's own with one session, and small tables whose records
// give index items.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/index/sort_def.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/type_codes.h"
#include "tests/engine/storage/types/test_util.h"  // EngineCode
#include "tests/support/temp_dir.h"

namespace tdb::test {

constexpr int kSession = 1;

enum class FsKind { Os, Container };

inline std::string FsName(FsKind kind) { return kind == FsKind::Os ? "Os" : "Container"; }

// Both file systems, for INSTANTIATE_TEST_SUITE_P.
inline auto AllFileSystems() { return ::testing::Values(FsKind::Os, FsKind::Container); }

// The file system of a fixture; a container is closed when the holder goes, after
// the page manager (declared later) has let go of its files.
struct FileSystemHolder {
  std::unique_ptr<TdwFileSystem> Fs;
  TdwCompoundFileIntf* Container = nullptr;

  FileSystemHolder(FsKind kind, const toto::test::TempDir& dir) {
    if (kind == FsKind::Os) {
      Fs = std::make_unique<TdwOSFileSystem>(dir.Path());
      return;
    }
    auto cf = std::make_unique<TdwCompoundFileIntf>(dir.File("db.tdbd"));
    cf->NewFile();
    cf->Open();
    Container = cf.get();
    Fs = std::move(cf);
  }
  ~FileSystemHolder() {
    if (Container != nullptr && Container->IsOpen()) Container->Close();
  }
};

struct IndexFixture {
  toto::test::TempDir Dir;
  FsKind Kind;
  FileSystemHolder Holder;
  TdwFileSystem& Fs;
  TTdbPageManager Pm;

  explicit IndexFixture(FsKind kind = FsKind::Os)
      : Kind(kind), Holder(kind, Dir), Fs(*Holder.Fs) {
    Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb);
  }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name,
                                            std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, std::move(enc), kSession, Fs);
    c->SetName(name);
    return c;
  }

  // The bytes of a file as the file system holds them (flushed files only).
  std::vector<std::uint8_t> FileBytes(const std::string& name) {
    const int h = Fs.OpenFile(name, 0x40);  // read, share deny none
    if (h < 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Fs.GetFileSize(h)));
    Fs.FileRead(h, bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
    Fs.CloseFile(h);
    return bytes;
  }
};

// A table of columns at one level, records built from values.
struct TestTable {
  std::vector<std::unique_ptr<TTdbColumnDef>> Owned;
  std::vector<const TTdbColumnDef*> Columns;
  int RecordSize = 0;

  void Add(const TTdbDataType* type) {
    Owned.push_back(NewColumnDef(u"C" + std::u16string(1, char16_t(u'0' + Owned.size())), type));
    std::vector<TTdbColumnDef*> all;
    for (auto& c : Owned) all.push_back(c.get());
    RecordSize = LayoutColumns(all);
    Columns.assign(all.begin(), all.end());
  }
  std::vector<std::uint8_t> NewRecord() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(RecordSize), 0);
  }
  std::uint8_t* Field(std::vector<std::uint8_t>& r, int col) const {
    return r.data() + Columns[static_cast<std::size_t>(col)]->Position;
  }
};

}  // namespace tdb::test
