// Records, positions, counts and index names of the B+ data file.
#include "engine/storage/datafile/bplus_data_file.h"

#include <cstdlib>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/index/record_id_order.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

TTdbBPlusDataFile::TTdbBPlusDataFile(std::unique_ptr<TTdbClientStorage> storage)
    : TTdbDataFile(std::move(storage)) {}

TTdbBPlusDataFile::~TTdbBPlusDataFile() { TTdbBPlusDataFile::Close(); }

// Doubles from 4096 until the page reaches the tree's minimum for this record order; if that
// minimum were 5000 bytes, 4096 would become 8192 and stop there.
int TTdbBPlusDataFile::TreePageSizeFor(std::int32_t recordSize) {
  const TTdbRecordIdOrder order(recordSize);
  int pageSize = kDataFilePageSize;
  while (pageSize < TTdbBPlusTree::MinPageSize(order)) pageSize *= 2;
  return pageSize;
}

// The tree is reset before the order because MakeTree hands the tree a reference to *FOrder. Both
// go before the base Close shuts the storage the tree also refers to.
void TTdbBPlusDataFile::Close() {
  ForgetCursor();
  FTree.reset();
  FOrder.reset();
  TTdbDataFile::Close();
}

int TTdbBPlusDataFile::GetIndexNamesAreaSize() const { return kIndexNamesAreaSize; }

std::int32_t TTdbBPlusDataFile::GetRecordCount() const {
  // With no tree (before NewFile or Open, or after Close) the count is 0, so every position query
  // below reports end of file.
  return FTree ? static_cast<std::int32_t>(FTree->GetItemCount()) : 0;
}

std::int64_t TTdbBPlusDataFile::GetStorageSize() const {
  // Pages times the tree's page size: 10 pages of 8192 bytes give 81920.
  return FTree ? static_cast<std::int64_t>(FTree->GetPageCount()) * FTree->GetPageSize() : 0;
}

std::int64_t TTdbBPlusDataFile::GetTreePosition() const {
  return FTree ? static_cast<std::int64_t>(FTree->FirstTreePage()) * FTree->GetPageSize() : 0;
}

void TTdbBPlusDataFile::CheckTree(std::int64_t& recordCount, std::int64_t& wrongOrder) {
  // Both outputs are zeroed first, so a file without a tree reports 0 records and 0 pairs out of
  // order.
  recordCount = wrongOrder = 0;
  if (FTree) FTree->Check(recordCount, wrongOrder);
}

void TTdbBPlusDataFile::ReadNextIdFromHeader() {
  // Read through the record page site, so the in-memory counter matches the header after the tree
  // or storage has dropped its cached pages.
  FNextRecordId = ReadInt32At(kBPlusNextRecordIdPosition);
}

std::int16_t TTdbBPlusDataFile::Undo() {
  // The dropped changes may have moved records, so a remembered position cannot be trusted
  // afterwards.
  ForgetCursor();
  try {
    if (FTree) {
      FTree->Undo();
    } else {
      std::int16_t rc = TTdbDataFile::Undo();
      if (rc < 0) return rc;
    }
    ReadNextIdFromHeader();
    return 0;
  } catch (const ETdbEngine&) {
    return Fail(2, {Arg(GetFileName())});
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbBPlusDataFile::Invalidate() {
  ForgetCursor();
  try {
    if (FTree) {
      FTree->Update();
    } else {
      std::int16_t rc = TTdbDataFile::Invalidate();
      if (rc < 0) return rc;
    }
    ReadNextIdFromHeader();
    return 0;
  } catch (const ETdbEngine&) {
    return Fail(2, {Arg(GetFileName())});
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbBPlusDataFile::Clear() {
  // No records remain, so the cursor is dropped; storage failures here count as writing.
  ForgetCursor();
  try {
    FTree->Clear();
    return 0;
  } catch (const ETdbEngine& e) {
    return Fail(e);
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

// The tree gives pages back as it shrinks; there is nothing past its last page.
std::int16_t TTdbBPlusDataFile::Truncate() {
  try {
    // The storage is cut to exactly the tree's page count; a failure counts as writing.
    FStorage->SetPageCount(FTree->GetPageCount());
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbBPlusDataFile::GetFirstRecordNo() {
  return GetRecordCount() > 0 ? 1 : kResultEndOfFile;
}

std::int32_t TTdbBPlusDataFile::GetNextRecordNo(std::int32_t recNo) {
  // Positions run from 1 to the count, and 0 counts as "before the first". With 3 records, 0 gives
  // 1, 2 gives 3, and 3 gives -19.
  return recNo >= 0 && recNo < GetRecordCount() ? recNo + 1 : kResultEndOfFile;
}

std::int32_t TTdbBPlusDataFile::GetPrevRecordNo(std::int32_t recNo) {
  // With 3 records, 4 gives 3 and 2 gives 1, while 1 and 5 give -19.
  return recNo > 1 && recNo - 1 <= GetRecordCount() ? recNo - 1 : kResultEndOfFile;
}

std::int32_t TTdbBPlusDataFile::GetLastRecordNo() {
  const std::int32_t count = GetRecordCount();
  return count > 0 ? count : kResultEndOfFile;
}

void TTdbBPlusDataFile::EncryptPayload(std::uint8_t* record) const {
  // The first kRecordIdKeySize bytes stay readable for the tree's ordering. A 100-byte record with
  // a 4-byte id has bytes 4 to 99 encrypted, 96 bytes in all.
  if (FCryptor != nullptr && FCryptor->EncryptsData() && FRecordSize > kRecordIdKeySize)
    FCryptor->Encryption().EncryptBlock(record + kRecordIdKeySize, FRecordSize - kRecordIdKeySize);
}

void TTdbBPlusDataFile::DecryptPayload(std::uint8_t* record) const {
  if (FCryptor != nullptr && FCryptor->EncryptsData() && FRecordSize > kRecordIdKeySize)
    FCryptor->Encryption().DecryptBlock(record + kRecordIdKeySize, FRecordSize - kRecordIdKeySize);
}

// Starts from whichever of the first record, the last record and the cursor is
// nearest and steps along the leaves from there. Raises what the tree raises.
bool TTdbBPlusDataFile::Locate(std::int32_t recNo, std::vector<std::uint8_t>& item) {
  // Example: 100 records, cursor at 40, recNo 42. fromFirst is 41, fromLast 58 and fromCursor 2,
  // so the cursor's record is found and Step moves 2 items forward.
  const std::int32_t count = GetRecordCount();
  if (recNo < 1 || recNo > count) return false;
  std::int64_t fromFirst = recNo - 1, fromLast = count - recNo;
  // FCursorNo 0 means no cursor; INT64_MAX then keeps the cursor branch from winning any
  // comparison.
  std::int64_t fromCursor = FCursorNo > 0 ? std::llabs(std::int64_t{recNo} - FCursorNo) : INT64_MAX;
  int rc;
  std::int64_t steps;
  // On ties the cursor wins, then the first record over the last.
  if (fromCursor <= fromFirst && fromCursor <= fromLast) {
    // The probe holds only the record-id key, zeroed and then set to the cursor's id.
    item.assign(kRecordIdKeySize, 0);
    SetItemRecordNo(item.data(), FCursorId);
    rc = FTree->Find(item);
    // The cursor's record may have been deleted or renumbered elsewhere. The retry runs with
    // FCursorNo at 0, so it takes the first or the last branch and cannot recurse again.
    if (rc != 0 || ItemRecordNo(item.data()) != FCursorId) {
      ForgetCursor();
      return Locate(recNo, item);
    }
    steps = std::int64_t{recNo} - FCursorNo;
  } else if (fromFirst <= fromLast) {
    rc = FTree->FindFirst(item);
    steps = fromFirst;
  } else {
    rc = FTree->FindLast(item);
    // A negative count steps backwards from the last leaf item.
    steps = -fromLast;
  }
  if (rc == 0 && steps != 0) rc = FTree->Step(item, steps);
  // An item that is not exactly one record long counts as not found, so callers can copy
  // FRecordSize bytes from it.
  if (rc != 0 || static_cast<std::int32_t>(item.size()) != FRecordSize) {
    ForgetCursor();
    return false;
  }
  FCursorNo = recNo;
  FCursorId = ItemRecordNo(item.data());
  return true;
}

std::int16_t TTdbBPlusDataFile::ReadRecord(std::int32_t recNo, std::uint8_t* buffer) {
  // Out-of-range positions give -19 without recording a failure.
  if (recNo < 1 || recNo > GetRecordCount()) return kResultEndOfFile;
  std::vector<std::uint8_t> item;
  try {
    // In range but not found means the tree disagrees with its own count, which is treated as
    // damage.
    if (!Locate(recNo, item)) RaiseDamaged(GetFileName(), "record " + std::to_string(recNo));
  } catch (const ETdbEngine& e) {
    return Fail(e);
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
  std::copy(item.begin(), item.end(), buffer);
  DecryptPayload(buffer);
  return 0;
}

std::int16_t TTdbBPlusDataFile::WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) {
  // Unlike ReadRecord, an out-of-range position here is recorded as write error 3.
  if (recNo < 1 || recNo > GetRecordCount()) return Fail(3, {Arg(GetFileName())});
  // The payload is encrypted in a copy, so the caller's buffer is left unchanged.
  std::vector<std::uint8_t> copy(buffer, buffer + FRecordSize);
  EncryptPayload(copy.data());
  try {
    std::vector<std::uint8_t> old;
    if (!Locate(recNo, old)) RaiseDamaged(GetFileName(), "record " + std::to_string(recNo));
    const std::int32_t oldId = ItemRecordNo(old.data()), newId = ItemRecordNo(copy.data());
    // Same id: the record keeps its position and is replaced in place.
    if (oldId == newId) {
      if (FTree->Replace(copy.data(), FRecordSize) != 0)
        RaiseDamaged(GetFileName(), "record " + std::to_string(recNo));
      return 0;
    }
    // Another record id: the record moves to that id's place, unless it is taken.
    std::vector<std::uint8_t> probe(copy.begin(), copy.begin() + kRecordIdKeySize);
    // A return of 0 alone is not taken as a match; the id of the item left in probe must equal the
    // new id. Example: ids 5, 7, 9; writing position 1 with id 8 finds no 8, so the record is
    // deleted and reinserted, giving 7, 8, 9 with the written record now at position 2.
    if (FTree->Find(probe) == 0 && ItemRecordNo(probe.data()) == newId)
      return Fail(30, {Arg(WideToAnsi(FRecordIdName))});
    // Deleting and inserting renumber records, so the cursor is dropped before the tree changes.
    ForgetCursor();
    if (FTree->Delete(old.data(), FRecordSize) != 0 || FTree->Insert(copy.data(), FRecordSize) != 0)
      RaiseDamaged(GetFileName(), "record " + std::to_string(recNo));
    return 0;
  } catch (const ETdbEngine& e) {
    return Fail(e);
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbBPlusDataFile::InsertRecord(const std::uint8_t* buffer) {
  // Refused once the count reaches INT32_MAX, the largest position an int32 can return.
  if (!CanAppend()) return Fail(156, {Arg(GetFileName())});
  std::vector<std::uint8_t> copy(buffer, buffer + FRecordSize);
  EncryptPayload(copy.data());
  const std::int32_t id = ItemRecordNo(copy.data());
  try {
    // A non-zero result from Insert is taken as an id already present.
    if (FTree->Insert(copy.data(), FRecordSize) != 0)
      return Fail(30, {Arg(WideToAnsi(FRecordIdName))});
    const std::int32_t count = GetRecordCount();
    // Rows usually get growing ids and land at the end; otherwise count the ones before.
    std::vector<std::uint8_t> last;
    std::int32_t pos;
    // Example: ids 2, 4, 6, inserting 5. The last id is 6, not 5, so CountLess gives 2 and the
    // position is 3.
    if (FTree->FindLast(last) == 0 && ItemRecordNo(last.data()) == id)
      pos = count;
    else
      pos = static_cast<std::int32_t>(FTree->CountLess(copy.data(), kRecordIdKeySize)) + 1;
    // The cursor is left on the new record, so a following access to a neighbour is one step away.
    FCursorNo = pos;
    FCursorId = id;
    return pos;
  } catch (const ETdbEngine& e) {
    // The tree may have changed before failing, so the cursor is dropped.
    ForgetCursor();
    return Fail(e);
  } catch (const Exception& e) {
    ForgetCursor();
    return FailStorage(e, true);
  }
}

std::int16_t TTdbBPlusDataFile::DeleteRecord(std::int32_t recNo) {
  if (recNo < 1 || recNo > GetRecordCount()) return kResultEndOfFile;
  try {
    std::vector<std::uint8_t> item;
    if (!Locate(recNo, item) || FTree->Delete(item.data(), FRecordSize) != 0)
      RaiseDamaged(GetFileName(), "record " + std::to_string(recNo));
    // The record that followed now has the deleted one's position.
    ForgetCursor();
    // Only the deleted record's id is kept as the probe. If Find gives nothing, the cursor stays
    // cleared.
    item.resize(kRecordIdKeySize);
    if (FTree->Find(item) == 0) {
      FCursorNo = recNo;
      FCursorId = ItemRecordNo(item.data());
    }
    return 0;
  } catch (const ETdbEngine& e) {
    ForgetCursor();
    return Fail(e);
  } catch (const Exception& e) {
    ForgetCursor();
    return FailStorage(e, true);
  }
}

}  // namespace tdb
