#pragma once
// Set-up of the blob and memo tests: a file system (the operating system's or the
// container, see tests/support/file_systems.h), a page manager of the test's own with
// one session, and helpers that make, open and doctor memo and blob files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/blob/blob_file.h"
#include "engine/storage/blob/memo_file.h"
#include "engine/storage/crypto/encryption.h"
#include "engine/storage/pages/page_manager.h"
#include "tests/support/file_systems.h"

namespace tdb::test {

constexpr int kSession = 1;

struct BlobFixture {
  toto::test::TestFileSystem Files;
  TdwFileSystem& Fs = Files.Fs();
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

  std::vector<std::uint8_t> FileBytes(const std::string& name) { return Files.Bytes(name); }
  // Overwrites a 32-bit little-endian number in a closed file.
  void PokeInt32(const std::string& name, std::int64_t pos, std::int32_t value) {
    Files.PokeInt32(name, pos, value);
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
