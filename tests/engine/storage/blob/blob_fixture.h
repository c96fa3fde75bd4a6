#pragma once
// Set-up of the blob and memo tests: a temporary directory with an operating-system
// file system, a page manager of the test's own with one session, and helpers that
// make, open and doctor memo and blob files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/blob/blob_file.h"
#include "engine/storage/blob/memo_file.h"
#include "engine/storage/crypto/encryption.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

constexpr int kSession = 1;

struct BlobFixture {
  toto::test::TempDir Dir;
  TdwOSFileSystem Fs{Dir.Path()};
  TTdbPageManager Pm;

  BlobFixture() { Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb); }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, nullptr, kSession, Fs);
    c->SetName(name);
    return c;
  }

  std::unique_ptr<TTdbMemoFile> NewMemo(const std::string& name,
                                        std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbMemoFile>(Client(name));
    f->SetEncryption(std::move(enc));
    f->NewFile();
    return f;
  }
  std::unique_ptr<TTdbMemoFile> OpenMemo(const std::string& name,
                                         std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbMemoFile>(Client(name));
    f->SetEncryption(std::move(enc));
    f->Open(false, false);
    return f;
  }
  std::unique_ptr<TTdbBlobFile> NewBlob(const std::string& name, int blockSize = 512,
                                        std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbBlobFile>(Client(name));
    f->SetBlockSize(blockSize);
    f->SetEncryption(std::move(enc));
    f->NewFile();
    return f;
  }
  std::unique_ptr<TTdbBlobFile> OpenBlob(const std::string& name,
                                         std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbBlobFile>(Client(name));
    f->SetEncryption(std::move(enc));
    f->Open(false, false);
    return f;
  }

  std::vector<std::uint8_t> FileBytes(const std::string& name) const {
    std::ifstream in(Dir.File(name), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  }
  // Overwrites a 32-bit little-endian number in a closed file.
  void PokeInt32(const std::string& name, std::int64_t pos, std::int32_t value) const {
    std::fstream f(Dir.File(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(pos);
    auto u = static_cast<std::uint32_t>(value);
    char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                 static_cast<char>(u >> 24)};
    f.write(b, 4);
  }
};

inline std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
  return static_cast<std::int32_t>(bytes[pos] | bytes[pos + 1] << 8 | bytes[pos + 2] << 16 |
                                   static_cast<std::uint32_t>(bytes[pos + 3]) << 24);
}

// The blocks of the chain that starts at first, following the stored next fields.
inline std::vector<std::int32_t> ChainOf(TTdbBlockedBinaryFile& file, std::int32_t first) {
  std::vector<std::int32_t> chain;
  for (std::int32_t b = first; b > 0 && b <= file.GetLastBlock() && chain.size() < 1000;) {
    chain.push_back(b);
    TTdbBlockInfo info;
    if (file.ReadBlockInfo(b, info) < 0) break;
    b = info.NextBlock;
  }
  return chain;
}

}  // namespace tdb::test
