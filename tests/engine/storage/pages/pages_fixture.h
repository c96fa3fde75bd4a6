#pragma once
// Shared set-up of the page manager's tests: a file system (the operating system's or
// the container, see tests/support/file_systems.h) in a temporary directory, a page
// manager of the test's own with one registered session, and a log at severity 3 in
// the directory.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/log.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/pages/page_site.h"
#include "tests/support/file_systems.h"

namespace tdb::test {

constexpr int kSession = 1;
constexpr int kOtherSession = 2;

struct PagesFixture {
  toto::test::TestFileSystem Files;
  const toto::test::TempDir& Dir = Files.Dir();
  TdwFileSystem& Fs = Files.Fs();
  TTdbPageManager Pm;
  std::shared_ptr<TdwLog> Log = std::make_shared<TdwLog>();

  PagesFixture() {
    Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb);
    Log->SetFileName(Dir.File("logs/Log.txt"));
    Log->SetSeverity(3);
    Pm.SetLog(Log);
  }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name, int pageSize = 0,
                                            std::shared_ptr<TTdbEncryption> enc = nullptr,
                                            int session = kSession) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, std::move(enc), session, Fs);
    c->SetName(name);
    if (pageSize > 0) c->SetPageSize(pageSize);
    return c;
  }

  // A new file opened read-write.
  std::unique_ptr<TTdbClientStorage> NewFile(const std::string& name, int pageSize = 0,
                                             std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto c = Client(name, pageSize, std::move(enc));
    c->NewStorage();
    return c;
  }

  std::vector<std::uint8_t> FileBytes(const std::string& name) { return Files.Bytes(name); }

  std::string LogText() const {
    std::string path = Log->CurrentFileName();
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The message of the exception that fn raises, or "(no exception)".
template <typename E, typename F>
std::string MessageOf(F&& fn) {
  try {
    fn();
  } catch (const E& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace tdb::test
