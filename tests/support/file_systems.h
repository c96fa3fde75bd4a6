#pragma once
// The two file systems the storage layers run on, for tests that must hold on both:
// the operating system's directories and the single-file container.
//
// A test suite runs on both by deriving from OnEachFileSystem and instantiating itself
// with EachFileSystem():
//
//   class PageChanges : public toto::test::OnEachFileSystem {};
//   INSTANTIATE_TEST_SUITE_P(, PageChanges, toto::test::EachFileSystem(),
//                            toto::test::FileSystemName);
//   TEST_P(PageChanges, UndoBringsBackTheFlushedBytes) { PagesFixture f; ... }
//
// Fixtures built inside such a test take the suite's file system (CurrentFileSystem);
// outside one they take the operating system's. Each TestFileSystem works in a fresh
// temporary directory (the container is a file "test.tdb" in it) and reads and
// changes files through the file-system interface, so that a test says the same on
// both.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/fs/os_file_system.h"
#include "tests/support/temp_dir.h"

namespace toto::test {

enum class FileSystemKind { Os, Container };

inline FileSystemKind& CurrentFileSystem() {
  static FileSystemKind kind = FileSystemKind::Os;
  return kind;
}

class OnEachFileSystem : public testing::TestWithParam<FileSystemKind> {
 protected:
  void SetUp() override { CurrentFileSystem() = GetParam(); }
  void TearDown() override { CurrentFileSystem() = FileSystemKind::Os; }
};

inline auto EachFileSystem() {
  return testing::Values(FileSystemKind::Os, FileSystemKind::Container);
}

inline std::string FileSystemName(const testing::TestParamInfo<FileSystemKind>& info) {
  return info.param == FileSystemKind::Os ? "Os" : "Container";
}

class TestFileSystem {
 public:
  explicit TestFileSystem(FileSystemKind kind = CurrentFileSystem()) : FKind(kind) {
    if (kind == FileSystemKind::Os) {
      FFs = std::make_unique<tdb::TdwOSFileSystem>(FDir.Path());
    } else {
      auto container = std::make_unique<tdb::TdwCompoundFileIntf>(ContainerPath());
      container->NewFile();
      container->Open();
      FFs = std::move(container);
    }
  }
  TestFileSystem(const TestFileSystem&) = delete;
  TestFileSystem& operator=(const TestFileSystem&) = delete;

  FileSystemKind Kind() const { return FKind; }
  bool IsContainer() const { return FKind == FileSystemKind::Container; }
  tdb::TdwFileSystem& Fs() { return *FFs; }
  const TempDir& Dir() const { return FDir; }
  std::string ContainerPath() const { return FDir.File("test.tdb"); }

  // Another client of the same files, as another table or process would have: a
  // second file-system object on the same directory or container.
  std::unique_ptr<tdb::TdwFileSystem> SecondClient() const {
    if (FKind == FileSystemKind::Os) return std::make_unique<tdb::TdwOSFileSystem>(FDir.Path());
    auto container = std::make_unique<tdb::TdwCompoundFileIntf>(ContainerPath());
    container->Open();
    return container;
  }

  // The bytes of a file; empty when it cannot be opened.
  std::vector<std::uint8_t> Bytes(const std::string& name) {
    const int h = FFs->OpenFile(name, tdb::fmShareDenyNone);
    if (h < 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FFs->GetFileSize(h)));
    const std::int64_t got =
        FFs->FileRead(h, bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
    FFs->CloseFile(h);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }
  // Overwrites bytes of an existing file at pos.
  void Poke(const std::string& name, std::int64_t pos, const std::vector<std::uint8_t>& bytes) {
    const int h = FFs->OpenFile(name, tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
    if (h < 0) throw std::runtime_error("cannot open " + name);
    const std::int64_t n = static_cast<std::int64_t>(bytes.size());
    const bool ok = FFs->FileWrite(h, bytes.data(), n, pos) == n;
    FFs->CloseFile(h);
    if (!ok) throw std::runtime_error("cannot write " + name);
  }
  void PokeInt32(const std::string& name, std::int64_t pos, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    Poke(name, pos,
         {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
  }
  // Replaces a file's whole content.
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const int h = FFs->CreateFile(name);
    if (h < 0) throw std::runtime_error("cannot create " + name);
    const std::int64_t n = static_cast<std::int64_t>(bytes.size());
    const bool ok = n == 0 || FFs->FileWrite(h, bytes.data(), n, 0) == n;
    FFs->CloseFile(h);
    if (!ok) throw std::runtime_error("cannot write " + name);
  }
  bool Exists(const std::string& name) { return FFs->FileExists(name); }

 private:
  FileSystemKind FKind;
  TempDir FDir;
  std::unique_ptr<tdb::TdwFileSystem> FFs;
};

}  // namespace toto::test
