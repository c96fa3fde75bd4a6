// Records, counts and index names of the heap data file.
#include "engine/storage/datafile/heap_data_file.h"

#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// Widening before the multiply keeps a count near INT32_MAX from overflowing. Example: records at
// 16384 and 10 records of 100 bytes give 16384 + 1000 = 17384.
std::int64_t TTdbHeapDataFile::GetStorageSize() const {
  return FRecordsPosition + static_cast<std::int64_t>(FRecordCount) * FRecordSize;
}

void TTdbHeapDataFile::FitPageCount() {
  const std::int64_t pageSize = kDataFilePageSize;
  // Ceiling division: with 4096-byte pages, 17384 bytes give (17384 + 4095) / 4096 = 5 pages. A
  // lowered count gives fewer pages, so pages are dropped too.
  const std::int64_t pages = (GetStorageSize() + pageSize - 1) / pageSize;
  // Appending changes the page count only once per page; the storage need not hear of
  // the others.
  if (pages == FPageCountSet) return;
  FStorage->SetPageCount(static_cast<int>(pages));
  FPageCountSet = pages;
}

void TTdbHeapDataFile::StoreRecordCount(std::int32_t count) {
  // The header is written first, so if that throws, FRecordCount and the pages keep their old
  // values.
  WriteHeaderInt32(kHeapRecordCountPosition, count);
  FRecordCount = count;
  FitPageCount();
}

std::int32_t TTdbHeapDataFile::RecordsInFile() const {
  if (FRecordSize <= 0) return 0;
  const std::int64_t room = FStorage->GetSize() - FRecordsPosition;
  // A file no longer than the header holds no records.
  if (room <= 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(room / FRecordSize, INT32_MAX));
}

std::int16_t TTdbHeapDataFile::ReadHeaderCounts() {
  // Undo or Invalidate may have changed the storage, so the next FitPageCount must set the page
  // count again.
  FPageCountSet = -1;
  const std::int32_t count = ReadHeaderInt32(kHeapRecordCountPosition);
  FNextRecordId = ReadHeaderInt32(kHeapNextRecordIdPosition);
  const std::int32_t inFile = RecordsInFile();
  if (count < 0 || count > inFile) {
    // Another writer (or damage) left a count the file cannot back: read what the
    // file holds, change nothing.
    FDamaged = true;
    // A negative count reads as empty, and an excess one reads as the records the file holds. The
    // header is not rewritten, since changes are refused while FDamaged.
    FRecordCount = count < 0 ? 0 : inFile;
    return Fail(134);
  }
  FDamaged = false;
  FRecordCount = count;
  return 0;
}

std::int16_t TTdbHeapDataFile::Undo() {
  std::int16_t rc = TTdbDataFile::Undo();
  if (rc < 0) return rc;
  try {
    // Undo may bring back an older header, so the cached count and next record id are read again.
    return ReadHeaderCounts();
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbHeapDataFile::Invalidate() {
  std::int16_t rc = TTdbDataFile::Invalidate();
  if (rc < 0) return rc;
  try {
    return ReadHeaderCounts();
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbHeapDataFile::Clear() {
  if (FDamaged) return Fail(134);
  try {
    StoreRecordCount(0);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int16_t TTdbHeapDataFile::Truncate() {
  if (FDamaged) return Fail(134);
  try {
    // Forgetting the last page count forces SetPageCount even when the page count looks unchanged,
    // which cuts the storage back to the counted records.
    FPageCountSet = -1;
    FitPageCount();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbHeapDataFile::GetFirstRecordNo() {
  return FRecordCount > 0 ? 1 : kResultEndOfFile;
}

std::int32_t TTdbHeapDataFile::GetNextRecordNo(std::int32_t recNo) {
  // Numbers run from 1 to FRecordCount. 0 is accepted so that a walk can start before the first
  // record. With 3 records, next(0) is 1 and next(3) is end of file.
  return recNo >= 0 && recNo < FRecordCount ? recNo + 1 : kResultEndOfFile;
}

std::int32_t TTdbHeapDataFile::GetPrevRecordNo(std::int32_t recNo) {
  return recNo > 1 && recNo - 1 <= FRecordCount ? recNo - 1 : kResultEndOfFile;
}

std::int32_t TTdbHeapDataFile::GetLastRecordNo() {
  return FRecordCount > 0 ? FRecordCount : kResultEndOfFile;
}

std::int16_t TTdbHeapDataFile::ReadRecord(std::int32_t recNo, std::uint8_t* buffer) {
  if (recNo < 1 || recNo > FRecordCount) return kResultEndOfFile;
  try {
    ReadBytes(RecordPosition(recNo), buffer, FRecordSize);
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
  if (FCryptor != nullptr && FCryptor->EncryptsData())
    FCryptor->Encryption().DecryptBlock(buffer, FRecordSize);
  return 0;
}

std::int16_t TTdbHeapDataFile::ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) {
  if (count <= 0) return 0;
  // Written as first > count - n + 1 so that no sum can overflow. With 10 records, first 8 and n 3
  // read records 8 to 10, while first 9 and n 3 are refused.
  if (first < 1 || count > FRecordCount || first > FRecordCount - count + 1) return kResultEndOfFile;
  try {
    ReadBytes(RecordPosition(first), buffer, count * FRecordSize);
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
  if (FCryptor != nullptr && FCryptor->EncryptsData())
    for (std::int32_t i = 0; i < count; ++i)
      FCryptor->Encryption().DecryptBlock(buffer + static_cast<std::size_t>(i) * FRecordSize, FRecordSize);
  return 0;
}

const std::uint8_t* TTdbHeapDataFile::StoredForm(const std::uint8_t* buffer) {
  if (FCryptor == nullptr || !FCryptor->EncryptsData()) return buffer;
  // Encrypts a copy, so the caller's buffer stays plain. The returned pointer is good only until
  // the next StoredForm.
  FWriteBuffer.assign(buffer, buffer + FRecordSize);
  FCryptor->Encryption().EncryptBlock(FWriteBuffer.data(), FRecordSize);
  return FWriteBuffer.data();
}

// Slots past the count are refused as well: a record written there would be lost.
std::int16_t TTdbHeapDataFile::WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) {
  if (FDamaged) return Fail(134);
  if (recNo < 1 || recNo > FRecordCount) return Fail(3, {Arg(GetFileName())});
  try {
    WriteBytes(RecordPosition(recNo), StoredForm(buffer), FRecordSize);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbHeapDataFile::InsertRecord(const std::uint8_t* buffer) {
  if (FDamaged) return Fail(134);
  if (!CanAppend()) return Fail(156, {Arg(GetFileName())});
  std::int32_t recNo = FRecordCount + 1;
  try {
    // The record is written past the count first and counted afterwards. If the write throws, the
    // count is unchanged and the bytes stay uncounted.
    WriteBytes(RecordPosition(recNo), StoredForm(buffer), FRecordSize);
    StoreRecordCount(recNo);
    return recNo;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int16_t TTdbHeapDataFile::DeleteRecord(std::int32_t recNo) {
  if (FDamaged) return Fail(134);
  if (recNo < 1 || recNo > FRecordCount) return kResultEndOfFile;
  try {
    // Lowering the count drops the last slot whatever recNo names, so the caller must already have
    // moved the last record into recNo.
    StoreRecordCount(FRecordCount - 1);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

}  // namespace tdb
