#pragma once
// TTdbBPlusDataFile: a data file whose records are the items of a B+ tree ordered by
// the record id in each record's first 4 bytes (the first column must be a RecordId
// column). Levels 5 and 6 are read and written; newer ones are refused (134).
//
// Layout (all integers little-endian):
//
//   offset  size  field
//   0       4     magic, bytes E2 5B 31 01 (the number 20012002)
//   4       2     table level
//   6       4     next record id: the RecordId value of the next inserted row
//   10      1     encryption method code (as in the heap data file)
//   11      22    B+ tree header (bplus_tree.h); its item count is the record count
//   33      4502  index names: int16 count, then 50 entries of 90 bytes, each an int16
//                 length and up to 44 UTF-16 characters
//   4535    4     L, the length of the definition area
//   4539    L     definition area (definition_area.h), zero-padded so that the tree
//                 starts at a multiple of 8192 with more than 8192 and at most 16384
//                 bytes of room after the definitions; encrypted as one unit
//   4539+L        tree pages (the first at the first page boundary past the definitions)
//
// The tree's page size is 4096, doubled for records too large for a 4096-byte leaf
// (up to 32768 for the largest records of 16384 bytes); the file's pages then have
// that size. Separators in inner pages hold only the record id.
//
// Each record is encrypted on its own, except its first 4 bytes: the record id orders
// the tree and so stays readable.
//
// Record numbers are positions in record-id order, counted from 1: inserting or
// deleting a record renumbers the records with greater ids. The lasting identity of a
// record is its record id. Neighbouring positions are reached through a cursor (the
// last position used and its record id); others are counted along the leaf chain.
#include <memory>

#include "engine/storage/datafile/data_file.h"

namespace tdb {

class TTdbBPlusTree;
class TTdbRecordIdOrder;

constexpr std::uint32_t kBPlusDataFileMagic = 20012002u;
constexpr int kBPlusLevelPosition = 4;
constexpr int kBPlusNextRecordIdPosition = 6;
constexpr int kBPlusMethodPosition = 10;
constexpr int kBPlusTreeHeaderPosition = 11;
constexpr int kBPlusRecordCountPosition = kBPlusTreeHeaderPosition + 18;
constexpr int kBPlusIndexNamesPosition = 33;
constexpr int kBPlusDefinitionLengthPosition = 4535;
constexpr int kBPlusDefinitionAreaPosition = 4539;
constexpr std::int32_t kBPlusMaxRecordSize = 16384;
constexpr const char* kFirstColumnNotRecordId = "First column must be a record id";

class TTdbBPlusDataFile : public TTdbDataFile {
 public:
  explicit TTdbBPlusDataFile(std::unique_ptr<TTdbClientStorage> storage);
  ~TTdbBPlusDataFile() override;

  // The tree page size for records of recordSize bytes: 4096, doubled until a leaf
  // holds a record.
  static int TreePageSizeFor(std::int32_t recordSize);

  bool GetCanDelete() const override { return true; }
  std::int64_t GetStorageSize() const override;
  std::int32_t GetRecordCount() const override;
  int GetIndexNamesPosition() const override { return kBPlusIndexNamesPosition; }
  int GetIndexNamesAreaSize() const override;
  int GetRecordCountPosition() const override { return kBPlusRecordCountPosition; }
  int GetNextRecordIdPosition() const override { return kBPlusNextRecordIdPosition; }

  std::int16_t NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) override;
  void Close() override;
  std::int16_t Clear() override;
  std::int16_t Truncate() override;
  std::int16_t Undo() override;
  std::int16_t Invalidate() override;
  bool CanAppend() const override { return GetRecordCount() < INT32_MAX; }
  std::int32_t GetFirstRecordNo() override;
  std::int32_t GetNextRecordNo(std::int32_t recNo) override;
  std::int32_t GetPrevRecordNo(std::int32_t recNo) override;
  std::int32_t GetLastRecordNo() override;
  std::int16_t ReadRecord(std::int32_t recNo, std::uint8_t* buffer) override;
  // The record at recNo is replaced; when the buffer holds another record id, the
  // record moves to that id's position (an id already taken gives -30).
  std::int16_t WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) override;
  // Returns the new record's position; a record id already present gives -30.
  std::int32_t InsertRecord(const std::uint8_t* buffer) override;
  std::int16_t DeleteRecord(std::int32_t recNo) override;

  // The byte offset where the tree's pages begin.
  std::int64_t GetTreePosition() const;
  // Walks the tree: records found and pairs out of order (engine error 5 on damage).
  void CheckTree(std::int64_t& recordCount, std::int64_t& wrongOrder);

 private:
  // The item at a position (the cursor moves there); false when there is none.
  bool Locate(std::int32_t recNo, std::vector<std::uint8_t>& item);
  void ForgetCursor() { FCursorNo = 0; }
  void EncryptPayload(std::uint8_t* record) const;
  void DecryptPayload(std::uint8_t* record) const;
  std::int16_t OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) override;
  void MakeTree(std::int32_t recordSize, std::int64_t reservedBytes);
  void ReadNextIdFromHeader();

  std::unique_ptr<TTdbRecordIdOrder> FOrder;
  std::unique_ptr<TTdbBPlusTree> FTree;
  std::int64_t FTreePosition = 0;
  std::u16string FRecordIdName;
  // Cursor: the last position used (0: none) and its record's id.
  std::int32_t FCursorNo = 0;
  std::int32_t FCursorId = 0;
};

}  // namespace tdb
