/*
 * Creates a unique directory under the system temporary path with mkdtemp, which fills in the
 * XXXXXX in place, and removes it recursively, without throwing, on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace toto::test {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/toto-test-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace toto::test
