#pragma once
// Shared set-up of the index tests: a temporary directory with an operating-system
// file system, a page manager of the test's own with one session, and small tables
// whose records give index items.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/index/sort_def.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/type_codes.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

constexpr int kSession = 1;

struct IndexFixture {
  toto::test::TempDir Dir;
  TdwOSFileSystem Fs{Dir.Path()};
  TTdbPageManager Pm;

  IndexFixture() { Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb); }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name,
                                            std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, std::move(enc), kSession, Fs);
    c->SetName(name);
    return c;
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
