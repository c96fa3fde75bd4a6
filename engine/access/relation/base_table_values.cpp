// Memo, wide-memo and blob columns of base tables: their values live in the table's
// memo file (8-bit memos) and blob file (blobs, and wide memos as UTF-16LE bytes); the
// record holds each value's first block (0 for none).
#include "engine/access/relation/base_table.h"
#include "engine/storage/blob/blob_file.h"
#include "engine/storage/blob/memo_file.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/fs/table_file_names.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

bool IsMemoColumn(int code) { return code == ctMemo; }
// Wide memos count as blob columns because their bytes are kept in the blob file.
bool IsBlobColumn(int code) { return code == ctBlob || code == ctWideMemo; }

// The field holds the value's first block as an integer, with 0 meaning no value.
std::int32_t BlockOf(const TTdbColumnDef& c, const std::uint8_t* record) {
  return static_cast<std::int32_t>(c.DataType->GetInteger(c.Field(record)));
}

}  // namespace

// Returns the cached file when it is open. It returns null when the file does not exist and
// `create` is false. The slot is filled only after the open or create succeeds.
TTdbBlockedBinaryFile* TTdbBaseTable::ValueFile(bool memo, bool create) {
  std::unique_ptr<TTdbBlockedBinaryFile>& slot = memo ? FMemo : FBlob;
  if (slot && slot->IsOpen()) return slot.get();
  const std::string stem = WideToUtf8(FName);
  const std::string name = memo ? TableMemoFileName(stem, FLevel) : TableBlobFileName(stem, FLevel);
  const bool exists = FEnv.DataFs->FileExists(name);
  if (!exists && !create) return nullptr;
  std::unique_ptr<TTdbBlockedBinaryFile> file;
  if (memo) file = std::make_unique<TTdbMemoFile>(NewClient(name, false));
  else file = std::make_unique<TTdbBlobFile>(NewClient(name, false));
  file->SetVersion(FLevel);
  if (FCryptor.EncryptsData()) file->SetEncryption(FCryptor.SharedEncryption());
  try {
    if (exists) {
      file->Open(FReadOnly, FExclusive);
    } else {
      // Only a new blob file gets a block size, taken from the settings or else the default. Memo
      // files keep their own size.
      if (!memo && FEnv.Settings != nullptr) file->SetBlockSize(FEnv.Settings->BlobBlockSize);
      if (!memo && FEnv.Settings == nullptr) file->SetBlockSize(kDefaultBlobBlockSize);
      file->NewFile();
    }
  } catch (const Exception& e) {
    throw ETdbEngine(111, {Arg(stem + ": " + e.Message())});
  }
  slot = std::move(file);
  return slot.get();
}

const TTdbColumnDef& TTdbBaseTable::ValueColumn(int columnNo, bool memo) const {
  if (columnNo < 1 || columnNo > static_cast<int>(FDefs.ColumnDefs.size()))
    throw ETdbEngine(83, {Arg(std::to_string(columnNo))});
  const TTdbColumnDef& c = *FDefs.ColumnDefs[static_cast<std::size_t>(columnNo - 1)];
  const int code = c.GetColumnType();
  // memo = true accepts memo and wide-memo columns, raising error 169 otherwise. memo = false
  // accepts only blob columns, raising error 168 otherwise.
  if (memo ? !(IsMemoColumn(code) || code == ctWideMemo) : code != ctBlob)
    throw ETdbEngine(memo ? 169 : 168);
  return c;
}

std::vector<TTdbBaseTable::ValueChange> TTdbBaseTable::WriteValues(std::uint8_t* record,
                                                                   const std::uint8_t* previous,
                                                                   const TTdbBlobDataList& blobs) {
  std::vector<ValueChange> changes;
  try {
    for (const TTdbBlobData& b : blobs) {
      // Elements with FieldNo 0 or below are skipped, as they carry nothing.
      if (b.FieldNo <= 0) continue;
      if (b.FieldNo > static_cast<int>(FDefs.ColumnDefs.size()))
        throw ETdbEngine(83, {Arg(std::to_string(b.FieldNo))});
      const TTdbColumnDef& c = *FDefs.ColumnDefs[static_cast<std::size_t>(b.FieldNo - 1)];
      const int code = c.GetColumnType();
      if (!IsMemoColumn(code) && !IsBlobColumn(code)) throw ETdbEngine(168);
      TTdbBlockedBinaryFile& file = *ValueFile(IsMemoColumn(code), true);
      const std::string bytes = code == ctWideMemo ? le::Utf16Bytes(b.WideData) : b.AnsiData;
      // Every value is written as a fresh chain, never over the old one. A negative result is the
      // negated engine code, for example -112 raises error 112.
      const std::int32_t first = file.WriteString(0, bytes);
      if (first < 0) throw ETdbEngine(static_cast<std::int16_t>(-first), {Arg(WideToUtf8(FName))});
      // The old first block comes from `previous`, and is 0 on append. The record field is then
      // pointed at the new chain.
      changes.push_back({IsMemoColumn(code), previous != nullptr ? BlockOf(c, previous) : 0, first});
      c.DataType->SetInteger(c.Field(record), first);
    }
  } catch (...) {
    // Chains already written in this call are freed before the error goes on.
    DropChains(changes, false);
    throw;
  }
  return changes;
}

// keepNew = false frees the new chains on rollback, and keepNew = true frees the replaced ones
// after success. A block of 0 is skipped, and so is a file that does not exist.
void TTdbBaseTable::DropChains(const std::vector<ValueChange>& changes, bool keepNew) {
  for (const ValueChange& v : changes) {
    const std::int32_t first = keepNew ? v.Old : v.New;
    if (first == 0) continue;
    if (TTdbBlockedBinaryFile* file = ValueFile(v.Memo, false); file != nullptr) {
      int rc = file->FreeBlocks(first);
      if (rc < 0) throw ETdbEngine(static_cast<std::int16_t>(-rc), {Arg(WideToUtf8(FName))});
    }
  }
}

// Frees every memo, wide-memo and blob chain the record refers to. A failure stops the loop and
// leaves later chains in place.
void TTdbBaseTable::FreeValues(const std::uint8_t* record) {
  for (const auto& c : FDefs.ColumnDefs) {
    const int code = c->GetColumnType();
    if (!IsMemoColumn(code) && !IsBlobColumn(code)) continue;
    const std::int32_t first = BlockOf(*c, record);
    if (first == 0) continue;
    if (TTdbBlockedBinaryFile* file = ValueFile(IsMemoColumn(code), false); file != nullptr) {
      int rc = file->FreeBlocks(first);
      if (rc < 0) throw ETdbEngine(static_cast<std::int16_t>(-rc), {Arg(WideToUtf8(FName))});
    }
  }
}

std::string TTdbBaseTable::ReadMemoString(const std::uint8_t* record, int columnNo) {
  const TTdbColumnDef& c = ValueColumn(columnNo, true);
  // A wide memo is read from the blob file and converted with WideToAnsi.
  if (c.GetColumnType() == ctWideMemo) return WideToAnsi(ReadWideMemo(record, columnNo));
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  const std::int32_t first = BlockOf(c, record);
  TTdbBlockedBinaryFile* file = first != 0 ? ValueFile(true, false) : nullptr;
  std::string text;
  // An empty string is returned when the field holds 0 or no memo file exists.
  if (file == nullptr) return text;
  int rc = static_cast<TTdbMemoFile*>(file)->ReadMemo(first, text, false, -1);
  if (rc < 0) throw ETdbEngine(112, {Arg(WideToUtf8(FName))});
  return text;
}

std::vector<std::uint8_t> TTdbBaseTable::ReadBlobBytes(const TTdbColumnDef& column,
                                                        const std::uint8_t* record) {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  const std::int32_t first = BlockOf(column, record);
  TTdbBlockedBinaryFile* file = first != 0 ? ValueFile(false, false) : nullptr;
  std::vector<std::uint8_t> data;
  // An empty vector is returned when the field holds 0 or no blob file exists.
  if (file != nullptr && static_cast<TTdbBlobFile*>(file)->ReadData(first, data) < 0)
    throw ETdbEngine(113, {Arg(WideToUtf8(FName))});
  return data;
}

std::u16string TTdbBaseTable::ReadWideMemo(const std::uint8_t* record, int columnNo) {
  const TTdbColumnDef& c = ValueColumn(columnNo, true);
  if (c.GetColumnType() == ctMemo) return AnsiToWide(ReadMemoString(record, columnNo));
  const std::vector<std::uint8_t> bytes = ReadBlobBytes(c, record);
  // UTF-16 units take two bytes, so an odd count is raised as error 113. Example: 6 bytes give 3
  // units.
  if (bytes.size() % 2 != 0) throw ETdbEngine(113, {Arg(WideToUtf8(FName))});
  return le::Utf16FromBytes(bytes.data(), bytes.size());
}

// Only blob columns are accepted; wide memos must be read through ReadWideMemo.
std::vector<std::uint8_t> TTdbBaseTable::ReadBlobData(const std::uint8_t* record, int columnNo) {
  return ReadBlobBytes(ValueColumn(columnNo, false), record);
}

}  // namespace tdb
