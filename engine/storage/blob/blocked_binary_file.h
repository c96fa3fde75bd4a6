#pragma once
// TTdbBlockedBinaryFile: a file of equal-size blocks that holds values of unbounded
// length as chains of blocks; the common part of memo and blob files.
//
// On-disk layout (all integers little-endian):
//
//   block 0, the header (never encrypted):
//     offset 0   int32  first free block: head of the free list, or the next block to
//                       append when the free list is empty (then it is last block + 1)
//     offset 4   int32  last block: the highest block number in use
//     offset 8   int32  block size (0 is read as 4096)
//     offset 12  zero up to the end of the block
//   block n >= 1, at offset n * block size (encrypted as a whole when the table is):
//     offset 0   int32  next block of the same chain, -1 in the chain's last block
//     offset 4          the kind's payload (see TTdbMemoFile and TTdbBlobFile)
//
// Freed chains are put in front of the free list: the freed chain's last block points
// to the former head. The free list's last block points to last block + 1.
//
// Values are written and read with result codes: a write returns the value's new first
// block (0 for an empty value) or a negative engine error code; reads return 0 or a
// negative code. Codes: -2 read failure, -3 write failure, -112 broken chain while
// reading, -113 damaged file, -130 the file is locked by someone else now, -156 file
// full. Every failure of the page manager or the file system below becomes -2, -3 or
// -130 (storage_errors.h), never an exception; the code, message (with the file name)
// and cause of the last failure are kept (LastError). A file found damaged can still
// be read; writing to it is refused with -113.
//
// Every value read from the file is checked before it is trusted: the header's counts
// against the file's size, each next field against the last block, a chain's length
// against the file (a cycle ends as a broken chain), a blob's stored length against
// what the file's blocks can hold. NewFile and Open raise the page manager's
// exceptions only (ETdbPageManager and subclasses), for the table layer to report
// with the table's name.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/pages/storage_errors.h"

namespace tdb {

class TTdbEncryption;

// Result codes of the blocked files (negated engine error numbers).
constexpr int kBlobReadError = -2;
constexpr int kBlobWriteError = -3;
constexpr int kBlobChainBroken = -112;
constexpr int kBlobFileDamaged = -113;
constexpr int kBlobFileFull = -156;

// The largest block number that can still be given out.
constexpr std::int32_t kMaxBlockNo = 268435455;
// Stored block sizes above this mark a file damaged; a stored 0 means 4096.
constexpr int kMaxStoredBlockSize = 65768;
constexpr int kDefaultStoredBlockSize = 4096;
// The smallest block size a chain can be kept in (a header of 12 bytes, and room for
// the next field, the blob length and at least one byte of data).
constexpr int kMinBlockSize = 16;

// One block's chain information, for checks: its next field as stored.
struct TTdbBlockInfo {
  std::int32_t BlockNo = 0;
  std::int32_t NextBlock = 0;
};

class TTdbBlockedBinaryFile {
 public:
  // The file object owns the client storage; its name must be set.
  explicit TTdbBlockedBinaryFile(std::unique_ptr<TTdbClientStorage> storage);
  virtual ~TTdbBlockedBinaryFile();
  TTdbBlockedBinaryFile(const TTdbBlockedBinaryFile&) = delete;
  TTdbBlockedBinaryFile& operator=(const TTdbBlockedBinaryFile&) = delete;

  // ---- Lifecycle --------------------------------------------------------------------
  // Creates the file: block 0 alone, first free 1, last 0. Page-manager failures are
  // raised (ETdbPageManager); the storage is then closed again.
  void NewFile();
  // Opens the file and reads its header. A header that is out of bounds (block size,
  // counts) marks the file damaged but the open succeeds. Failures are raised; the
  // storage is then closed again.
  void Open(bool readOnly, bool exclusive);
  void Close();
  bool IsOpen() const;
  // Back to an empty file: header only, first free 1, last 0. Clears the damage mark.
  int Empty();
  // Writes the changed blocks (durable: also makes them durable); 0 or a negative code.
  int Flush(bool durable = false);
  // Drops unflushed changes and rereads the header; 0 or a negative code.
  int Undo();
  // Another process changed the file: drops the cached blocks and rereads the header.
  int Update();
  // Makes the flushed writes durable and updates the directory entry.
  int UpdateDir();

  // Block size of a file about to be made (blob files); memo files keep 256.
  void SetBlockSize(int blockSize);
  int GetBlockSize() const { return FBlockSize; }
  // The table's encryption; null for none. Data blocks are encrypted as a whole.
  void SetEncryption(std::shared_ptr<TTdbEncryption> encryption);
  void SetVersion(int level) { FVersion = level; }
  int GetVersion() const { return FVersion; }
  std::int64_t GetFileSize() const;
  bool IsDamaged() const { return FDamaged; }
  std::int32_t GetFirstFreeBlock() const { return FNextBlock; }
  std::int32_t GetLastBlock() const { return FLastBlock; }
  TTdbClientStorage& Storage() { return *FStorage; }
  const TTdbFileError& LastError() const { return FLastError; }

  // ---- Values -----------------------------------------------------------------------
  // Reads the value whose chain starts at blockIdx (0: empty) into s. Returns 0 or a
  // negative code.
  virtual int ReadString(std::int32_t blockIdx, std::string& s) = 0;
  // Replaces the value held at blockIdx (0: none) with s; returns the new first block
  // or a negative code.
  virtual std::int32_t WriteString(std::int32_t blockIdx, const std::string& s) = 0;
  // Frees the chain starting at blockIdx (nothing for 0). Returns 0 or a negative code.
  virtual int FreeBlocks(std::int32_t blockIdx);
  // Copies the value at blockIdx of another file of the same kind into this one and
  // returns its new first block here (0 for an empty value) or a negative code.
  std::int32_t CopyFrom(TTdbBlockedBinaryFile& source, std::int32_t blockIdx);

  // ---- Checks -----------------------------------------------------------------------
  // The next field of block blockNo (1 to last block); negative code on failure.
  int ReadBlockInfo(std::int32_t blockNo, TTdbBlockInfo& info);
  // The chain information of every block 1 to last block, in block order.
  int CreateBlockList(std::vector<TTdbBlockInfo>& list);

 protected:
  // The value's stored bytes in the kind's own form, for copying between files.
  virtual int ReadStored(std::int32_t blockIdx, std::vector<std::uint8_t>& stored) = 0;
  virtual std::int32_t WriteStored(std::int32_t blockIdx,
                                   std::span<const std::uint8_t> stored) = 0;

  // Writes `data` as a new chain after freeing the chain at oldFirst. The first block
  // carries `firstHeader` bytes after its next field (the blob's total length); every
  // block then holds payload up to its end. Returns the first block (0 when data is
  // empty) or a negative code.
  std::int32_t WriteChain(std::int32_t oldFirst, std::span<const std::uint8_t> firstHeader,
                          std::span<const std::uint8_t> data);
  // Walks the chain from first, handing each block's plain bytes to visit, until visit
  // returns false (it has all it needs). A next field outside 1 to last block while
  // visit still wants data (the chain's end mark -1 included), or a chain longer than
  // the file, gives -112 and marks the file damaged.
  template <typename Visit>
  int WalkChain(std::int32_t first, Visit&& visit);

  // Block I/O: the plain bytes of block n (decrypted for n >= 1) and back.
  void ReadBlock(std::int32_t blockNo, std::uint8_t* dest);
  void WriteBlock(std::int32_t blockNo, const std::uint8_t* src);
  static std::int32_t NextOf(const std::uint8_t* block);
  static void SetNext(std::uint8_t* block, std::int32_t next);
  bool ValidLink(std::int32_t next) const { return next >= 1 && next <= FLastBlock; }
  // Whether the header allows chains to be read at all.
  bool BlockSizeUsable() const { return FBlockSize >= kMinBlockSize; }

  std::unique_ptr<TTdbClientStorage> FStorage;
  std::unique_ptr<TTdbStoragePageSite> FPage;
  std::shared_ptr<TTdbEncryption> FEncryption;
  int FBlockSize = 512;
  bool FFixedBlockSize = false;
  std::int32_t FNextBlock = 1;
  std::int32_t FLastBlock = 0;
  int FVersion = 6;
  bool FDamaged = false;
  std::vector<std::uint8_t> FWorkBlock;
  std::vector<std::uint8_t> FTempBlock;

  // Records a result code (with the file name where the message has one) and returns
  // it; codes 0 and above pass unchanged.
  int Fail(int code);
  // Records a failure of the page manager or file system; returns -2, -3 or -130.
  int FailStorage(const std::exception& cause, bool writing) {
    return FLastError.RecordStorageFailure(cause, FStorage->GetName(), writing);
  }

 private:
  TTdbFileError FLastError;
  void OpenAndReadHeader(bool readOnly, bool exclusive);
  void ReadHeader();
  void WriteHeader();
  void AdoptBlockSize(int storedSize);
  void AllocateBuffers();
  void ReadBytes(std::int64_t pos, std::uint8_t* dest, int count);
  void WriteBytes(std::int64_t pos, const std::uint8_t* src, int count);
  // Frees a chain without catching page-manager failures.
  int FreeChain(std::int32_t first);
  // Takes the block for the next piece; -113 / -156 on failure.
  std::int32_t TakeBlock(bool lastPiece, std::int32_t& next);
};

template <typename Visit>
int TTdbBlockedBinaryFile::WalkChain(std::int32_t first, Visit&& visit) {
  if (!BlockSizeUsable()) return Fail(kBlobFileDamaged);
  try {
    std::int32_t block = first;
    std::int64_t visited = 0;
    while (true) {
      if (!ValidLink(block) || ++visited > FLastBlock) {
        FDamaged = true;
        return Fail(kBlobChainBroken);
      }
      ReadBlock(block, FTempBlock.data());
      if (!visit(FTempBlock.data())) return 0;
      block = NextOf(FTempBlock.data());
    }
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

}  // namespace tdb
