/*
 * Gives the blocked files their header and raw block I/O: every block lives at offset block number
 * times block size, read and written through the page site FPage, with blocks from 1 on passed
 * through the table's encryption and block 0 kept plain. NewFile or Open must run first, since
 * they create FPage; both set the storage's page size from the block size before the storage is
 * opened or made. ReadHeader loads first free block, last block and block size, clamps them to the
 * file and sets the damage mark that the chain code consults. The int-returning methods turn
 * page-manager exceptions into result codes through FailStorage.
 */
#include "engine/storage/blob/blocked_binary_file.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/crypto/encryption.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_geometry.h"

namespace tdb {
namespace {

// Assembles in unsigned arithmetic so no signed shift occurs; the bytes FF FF FF FF give -1, the
// chain's end mark.
std::int32_t LoadInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                   static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

void StoreInt32(std::uint8_t* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

// Three int32 fields: first free block, last block, block size.
constexpr int kHeaderSize = 12;

}  // namespace

TTdbBlockedBinaryFile::TTdbBlockedBinaryFile(std::unique_ptr<TTdbClientStorage> storage)
    : FStorage(std::move(storage)) {}

// Close drops the page site before closing the storage.
TTdbBlockedBinaryFile::~TTdbBlockedBinaryFile() { Close(); }

std::int32_t TTdbBlockedBinaryFile::NextOf(const std::uint8_t* block) { return LoadInt32(block); }

void TTdbBlockedBinaryFile::SetNext(std::uint8_t* block, std::int32_t next) {
  StoreInt32(block, next);
}

void TTdbBlockedBinaryFile::SetBlockSize(int blockSize) {
  // A fixed block size is never changed here.
  if (!FFixedBlockSize) FBlockSize = blockSize;
}

void TTdbBlockedBinaryFile::SetEncryption(std::shared_ptr<TTdbEncryption> encryption) {
  FEncryption = std::move(encryption);
}

bool TTdbBlockedBinaryFile::IsOpen() const { return FStorage->IsOpen(); }

void TTdbBlockedBinaryFile::AllocateBuffers() {
  // Both scratch blocks have at least the minimum size, so a header with a tiny stored size still
  // leaves usable buffers; chains are then refused by BlockSizeUsable.
  std::size_t size = static_cast<std::size_t>(std::max(FBlockSize, kMinBlockSize));
  FWorkBlock.assign(size, 0);
  FTempBlock.assign(size, 0);
}

// The storage works in pages of the block size when the page manager can map them
// onto its tiles; otherwise in whole tiles, and blocks may then span two pages.
void TTdbBlockedBinaryFile::AdoptBlockSize(int storedSize) {
  // A stored 0 reads as 4096.
  int size = storedSize == 0 ? kDefaultStoredBlockSize : storedSize;
  if (size < 0 || size > kMaxStoredBlockSize) {
    FDamaged = true;
    return;
  }
  // A file whose size is fixed keeps that size, and a different stored size only marks it damaged.
  if (FFixedBlockSize && size != FBlockSize) {
    FDamaged = true;
    return;
  }
  // Adopted before the minimum check, so a too-small size stays visible and BlockSizeUsable
  // refuses chains.
  FBlockSize = size;
  if (size < kMinBlockSize) {
    FDamaged = true;
    return;
  }
  int tile = FStorage->FileSystem().GetPageSize();
  // Without a valid geometry the storage keeps its tile-sized pages and blocks may span two pages.
  if (TdwPageGeometry::IsValidPageSize(size, tile) && FStorage->GetPageSize() != size)
    FStorage->SetPageSize(size);
}

void TTdbBlockedBinaryFile::NewFile() {
  if (FBlockSize < kMinBlockSize || FBlockSize > kMaxStoredBlockSize)
    throw ETdbPageManager("Cannot create storage " + FStorage->GetName() +
                          ": Invalid block size");
  int tile = FStorage->FileSystem().GetPageSize();
  // Pages are the block size when the geometry allows, otherwise one tile.
  FStorage->SetPageSize(TdwPageGeometry::IsValidPageSize(FBlockSize, tile) ? FBlockSize : tile);
  FStorage->NewStorage();
  try {
    FPage = FStorage->CreatePageSite();
    FDamaged = false;
    AllocateBuffers();
    FNextBlock = 1;
    FLastBlock = 0;
    WriteHeader();
  } catch (...) {
    Close();
    throw;
  }
}

void TTdbBlockedBinaryFile::OpenAndReadHeader(bool readOnly, bool exclusive) {
  FStorage->Open(readOnly, exclusive);
  try {
    FPage = FStorage->CreatePageSite();
    ReadHeader();
  } catch (...) {
    Close();
    throw;
  }
}

void TTdbBlockedBinaryFile::Open(bool readOnly, bool exclusive) {
  int tile = FStorage->FileSystem().GetPageSize();
  // Uses the block size known before the header is read; ReadHeader may switch the page size to
  // the stored size.
  if (TdwPageGeometry::IsValidPageSize(FBlockSize, tile)) FStorage->SetPageSize(FBlockSize);
  OpenAndReadHeader(readOnly, exclusive);
}

void TTdbBlockedBinaryFile::Close() {
  FPage.reset();
  if (FStorage && FStorage->IsOpen()) FStorage->Close();
}

// Reads block 0 and checks it against the file: the block size must be usable and
// the file must hold the blocks the header counts.
void TTdbBlockedBinaryFile::ReadHeader() {
  // The damage mark is recomputed on every read, so Undo and Update can clear it.
  FDamaged = false;
  std::uint8_t header[kHeaderSize] = {};
  // A file shorter than the header is treated as empty but damaged, so writes are refused.
  if (FStorage->GetSize() < kHeaderSize) {
    FDamaged = true;
    FNextBlock = 1;
    FLastBlock = 0;
    AllocateBuffers();
    return;
  }
  ReadBytes(0, header, kHeaderSize);
  FNextBlock = LoadInt32(header);
  FLastBlock = LoadInt32(header + 4);
  AdoptBlockSize(LoadInt32(header + 8));
  AllocateBuffers();
  // The max guards the division. A 2048-byte file of 512-byte blocks holds blocks 0 to 3: last
  // block must be at most 3 and first free at most 4.
  std::int64_t blocks = FStorage->GetSize() / std::max(FBlockSize, 1);
  if (FLastBlock < 0 || FLastBlock >= blocks || FNextBlock > blocks) FDamaged = true;
  // A damaged file is still read, but only as far as it holds blocks: a last block
  // beyond the file would let chains and lengths reach past it.
  if (FLastBlock < 0) FLastBlock = 0;
  // Clamps to the last whole block: with 4 blocks a stored last of 9 becomes 3.
  if (FLastBlock >= blocks) FLastBlock = static_cast<std::int32_t>(std::max<std::int64_t>(blocks - 1, 0));
}

void TTdbBlockedBinaryFile::WriteHeader() {
  std::uint8_t header[kHeaderSize];
  StoreInt32(header, FNextBlock);
  StoreInt32(header + 4, FLastBlock);
  StoreInt32(header + 8, FBlockSize);
  WriteBytes(0, header, kHeaderSize);
}

int TTdbBlockedBinaryFile::Fail(int code) {
  if (code >= 0) return code;
  const std::string name = FStorage->GetName();
  // The codes listed carry the file name as a message argument; the rest carry only their number.
  switch (-code) {
    case 112:
    case 113:
    case 156:
    case 2:
    case 3:
      return FLastError.Record(ETdbEngine(static_cast<std::int16_t>(-code), {Arg(name)}));
    default:
      return FLastError.Record(ETdbEngine(static_cast<std::int16_t>(-code)));
  }
}

int TTdbBlockedBinaryFile::Empty() {
  try {
    FNextBlock = 1;
    FLastBlock = 0;
    FDamaged = false;
    // A header-damaged size below the minimum falls back to 256 when the size is fixed, 512
    // otherwise.
    if (FBlockSize < kMinBlockSize) FBlockSize = FFixedBlockSize ? 256 : 512;
    AllocateBuffers();
    std::vector<std::uint8_t> zero(static_cast<std::size_t>(FBlockSize), 0);
    // Zeroes all of block 0 so the bytes past the 12-byte header stay zero, then the header is
    // written over its start.
    WriteBytes(0, zero.data(), FBlockSize);
    WriteHeader();
    int pageSize = FStorage->GetPageSize();
    // Cuts the storage down to the pages block 0 covers, rounding up: 512-byte blocks on 4096-byte
    // pages keep 1 page, 4096-byte blocks on 512-byte pages keep 8.
    FStorage->SetPageCount((FBlockSize + pageSize - 1) / pageSize);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

int TTdbBlockedBinaryFile::Flush(bool durable) {
  try {
    FStorage->Flush(durable);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

int TTdbBlockedBinaryFile::Undo() {
  try {
    FStorage->Undo();
    // The counts in memory may belong to the dropped writes, so they are reread from the restored
    // header.
    ReadHeader();
    return 0;
  } catch (const Exception& e) {
    // Reported as a read failure.
    return FailStorage(e, false);
  }
}

int TTdbBlockedBinaryFile::Update() {
  try {
    FStorage->Invalidate();
    ReadHeader();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

int TTdbBlockedBinaryFile::UpdateDir() {
  try {
    FStorage->UpdateDir();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int64_t TTdbBlockedBinaryFile::GetFileSize() const { return FStorage->GetSize(); }

// A block lies in one page when the page size is the block size, and may span pages
// otherwise.
void TTdbBlockedBinaryFile::ReadBytes(std::int64_t pos, std::uint8_t* dest, int count) {
  FPage->ReadAt(pos, dest, count);
}

void TTdbBlockedBinaryFile::WriteBytes(std::int64_t pos, const std::uint8_t* src, int count) {
  FPage->WriteAt(pos, src, count);
}

void TTdbBlockedBinaryFile::ReadBlock(std::int32_t blockNo, std::uint8_t* dest) {
  // The offset is computed in 64 bits: the largest block number times the largest block size
  // overflows 32 bits.
  ReadBytes(static_cast<std::int64_t>(blockNo) * FBlockSize, dest, FBlockSize);
  // Block 0, the header, is never decrypted.
  if (blockNo > 0 && FEncryption) FEncryption->DecryptBlock(dest, FBlockSize);
}

void TTdbBlockedBinaryFile::WriteBlock(std::int32_t blockNo, const std::uint8_t* src) {
  const std::uint8_t* out = src;
  std::vector<std::uint8_t> copy;
  if (blockNo > 0 && FEncryption) {
    // Encrypts a copy so the caller's buffer, often FTempBlock or FWorkBlock, keeps its plain
    // bytes.
    copy.assign(src, src + FBlockSize);
    FEncryption->EncryptBlock(copy.data(), FBlockSize);
    out = copy.data();
  }
  WriteBytes(static_cast<std::int64_t>(blockNo) * FBlockSize, out, FBlockSize);
}

}  // namespace tdb
