#pragma once
// TTdbHeapDataFile: a data file whose records lie one after the other in a plain
// array. Levels 5 and 6 are read and written; older levels are refused (engine error
// 117), newer ones too (134).
//
// Layout at levels 5 and 6 (all integers little-endian):
//
//   offset  size  field
//   0       4     magic, bytes 64 AA 57 FF
//   4       2     table level (5 or 6)
//   6       1     encryption method code: 1 none, 2 protection, 3 classic, 4 fast,
//                 5 Blowfish, 6 Rijndael
//   7       4     record count
//   11      4     0, reserved
//   15      4     next record id: the RecordId value of the next inserted row
//   19      4     0, reserved
//   23      4502  index names: int16 count, then 50 entries of 90 bytes, each an int16
//                 length and up to 44 UTF-16 characters
//   4525    4     L, the length of the definition area
//   4529    L     definition area (definition_area.h), zero-padded so that the records
//                 start at a multiple of 8192 with more than 8192 and at most 16384
//                 bytes of room after the definitions; encrypted as one unit
//   4529+L        records, record size bytes each, each encrypted as one unit
//
// Record n (from 1) lies at 4529 + L + (n - 1) * record size. After every change the
// file's pages cover exactly the records of the count (rounded up to 4096 bytes).
//
// The record count is checked against the file whenever it is read (open, Undo,
// Invalidate): a negative count, or one that promises more records than the file
// holds, gives -134 and marks the file damaged; a damaged file still reads the
// records the file holds, but refuses every change with -134 until a later
// Invalidate or Undo finds a sound count. So a bad count never makes the file grow.
//
// Deleting (DeleteRecord) only lowers the count: the table moves the last record into
// the slot being deleted first (MoveLastRecordInto in record_move.h).
#include "engine/storage/datafile/data_file.h"

namespace tdb {

constexpr std::uint32_t kHeapDataFileMagic = 0xFF57AA64u;
constexpr int kHeapLevelPosition = 4;
constexpr int kHeapMethodPosition = 6;
constexpr int kHeapRecordCountPosition = 7;
constexpr int kHeapNextRecordIdPosition = 15;
constexpr int kHeapIndexNamesPosition = 23;
constexpr int kHeapDefinitionLengthPosition = 4525;
constexpr int kHeapDefinitionAreaPosition = 4529;

class TTdbHeapDataFile : public TTdbDataFile {
 public:
  using TTdbDataFile::TTdbDataFile;

  bool GetCanDelete() const override { return false; }
  std::int64_t GetStorageSize() const override;
  std::int32_t GetRecordCount() const override { return FRecordCount; }
  int GetIndexNamesPosition() const override { return kHeapIndexNamesPosition; }
  int GetIndexNamesAreaSize() const override { return kIndexNamesAreaSize; }
  int GetRecordCountPosition() const override { return kHeapRecordCountPosition; }
  int GetNextRecordIdPosition() const override { return kHeapNextRecordIdPosition; }

  std::int16_t NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) override;
  std::int16_t Clear() override;
  std::int16_t Truncate() override;
  std::int16_t Undo() override;
  std::int16_t Invalidate() override;
  bool CanAppend() const override { return FRecordCount < INT32_MAX; }
  std::int32_t GetFirstRecordNo() override;
  std::int32_t GetNextRecordNo(std::int32_t recNo) override;
  std::int32_t GetPrevRecordNo(std::int32_t recNo) override;
  std::int32_t GetLastRecordNo() override;
  std::int16_t ReadRecord(std::int32_t recNo, std::uint8_t* buffer) override;
  // The records lie side by side: read with one pass over their pages.
  std::int16_t ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) override;
  std::int16_t WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) override;
  std::int32_t InsertRecord(const std::uint8_t* buffer) override;
  std::int16_t DeleteRecord(std::int32_t recNo) override;

  // Where the records begin (4529 + L).
  std::int64_t GetRecordsPosition() const { return FRecordsPosition; }
  // The header's record count did not fit the file (see above).
  bool IsDamaged() const { return FDamaged; }

 private:
  std::int64_t RecordPosition(std::int32_t recNo) const {
    return FRecordsPosition + static_cast<std::int64_t>(recNo - 1) * FRecordSize;
  }
  // Writes the count into the header and fits the file's pages to it.
  void StoreRecordCount(std::int32_t count);
  void FitPageCount();
  // Rereads the record count and next record id after Undo or Invalidate and checks
  // the count against the file (-134 and damaged when it does not fit).
  std::int16_t ReadHeaderCounts();
  // The records the file holds at its present size.
  std::int32_t RecordsInFile() const;
  // The record's bytes as they go to the file: the caller's buffer itself, or an
  // encrypted copy in FWriteBuffer.
  const std::uint8_t* StoredForm(const std::uint8_t* buffer);
  std::int16_t OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) override;

  std::int32_t FRecordCount = 0;
  std::int64_t FRecordsPosition = 0;
  bool FDamaged = false;
  std::int64_t FPageCountSet = -1;  // the page count last set, -1 when unknown
  std::vector<std::uint8_t> FWriteBuffer;
};

}  // namespace tdb
