// Records, counts and index names of the heap data file.
#include "engine/storage/datafile/heap_data_file.h"

#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

std::int64_t TTdbHeapDataFile::GetStorageSize() const {
  return FRecordsPosition + static_cast<std::int64_t>(FRecordCount) * FRecordSize;
}

void TTdbHeapDataFile::FitPageCount() {
  const std::int64_t pageSize = FStorage->GetPageSize();
  FStorage->SetPageCount(static_cast<int>((GetStorageSize() + pageSize - 1) / pageSize));
}

void TTdbHeapDataFile::StoreRecordCount(std::int32_t count) {
  WriteInt32At(kHeapRecordCountPosition, count);
  FRecordCount = count;
  FitPageCount();
}

void TTdbHeapDataFile::ReadHeaderCounts() {
  std::int32_t count = ReadInt32At(kHeapRecordCountPosition);
  FRecordCount = count < 0 ? 0 : count;
  FNextRecordId = ReadInt32At(kHeapNextRecordIdPosition);
}

void TTdbHeapDataFile::Undo() {
  TTdbDataFile::Undo();
  try {
    ReadHeaderCounts();
  } catch (const ETdbPageManager&) {
    Fail(2, {Arg(GetFileName())});
  }
}

void TTdbHeapDataFile::Invalidate() {
  TTdbDataFile::Invalidate();
  try {
    ReadHeaderCounts();
  } catch (const ETdbPageManager&) {
    Fail(2, {Arg(GetFileName())});
  }
}

std::int16_t TTdbHeapDataFile::Clear() {
  try {
    StoreRecordCount(0);
    return 0;
  } catch (const ETdbPageManager&) {
    return Fail(3, {Arg(GetFileName())});
  }
}

std::int16_t TTdbHeapDataFile::Truncate() {
  try {
    FitPageCount();
    return 0;
  } catch (const ETdbPageManager&) {
    return Fail(3, {Arg(GetFileName())});
  }
}

std::int32_t TTdbHeapDataFile::GetFirstRecordNo() {
  return FRecordCount > 0 ? 1 : kResultEndOfFile;
}

std::int32_t TTdbHeapDataFile::GetNextRecordNo(std::int32_t recNo) {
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
  } catch (const ETdbPageManager&) {
    return Fail(2, {Arg(GetFileName())});
  }
  if (FCryptor != nullptr && FCryptor->EncryptsData())
    FCryptor->Encryption().DecryptBlock(buffer, FRecordSize);
  return 0;
}

// Slots past the count are refused as well: a record written there would be lost.
std::int16_t TTdbHeapDataFile::WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) {
  if (recNo < 1 || recNo > FRecordCount) return Fail(3, {Arg(GetFileName())});
  std::vector<std::uint8_t> copy(buffer, buffer + FRecordSize);
  if (FCryptor != nullptr && FCryptor->EncryptsData())
    FCryptor->Encryption().EncryptBlock(copy.data(), FRecordSize);
  try {
    WriteBytes(RecordPosition(recNo), copy.data(), FRecordSize);
    return 0;
  } catch (const ETdbPageManager&) {
    return Fail(3, {Arg(GetFileName())});
  }
}

std::int32_t TTdbHeapDataFile::InsertRecord(const std::uint8_t* buffer) {
  if (!CanAppend()) return Fail(156, {Arg(GetFileName())});
  std::int32_t recNo = FRecordCount + 1;
  std::vector<std::uint8_t> copy(buffer, buffer + FRecordSize);
  if (FCryptor != nullptr && FCryptor->EncryptsData())
    FCryptor->Encryption().EncryptBlock(copy.data(), FRecordSize);
  try {
    WriteBytes(RecordPosition(recNo), copy.data(), FRecordSize);
    StoreRecordCount(recNo);
    return recNo;
  } catch (const ETdbPageManager&) {
    return Fail(3, {Arg(GetFileName())});
  }
}

std::int16_t TTdbHeapDataFile::DeleteRecord(std::int32_t recNo) {
  if (recNo < 1 || recNo > FRecordCount) return kResultEndOfFile;
  try {
    StoreRecordCount(FRecordCount - 1);
    return 0;
  } catch (const ETdbPageManager&) {
    return Fail(3, {Arg(GetFileName())});
  }
}

}  // namespace tdb
