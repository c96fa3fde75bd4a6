/*
 * Opens an existing data file or makes a new one, choosing between the heap and the B+ kind.
 * Opening reads the first 32-bit value of page 0 and maps it to a kind, while making a new file
 * lets NewDataFileKind choose. In both paths the storage is moved into the chosen file object,
 * whose own Open or NewFile gives a result code. Result then hands back the file only when that
 * code is not negative, and otherwise hands back the file's last error message.
 */
#include "engine/storage/datafile/data_file_factory.h"

#include "engine/storage/datafile/bplus_data_file.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/pages/page_manager.h"

namespace tdb {

// Any other value gives Unknown, including the 0 that OpenDataFile keeps for a storage shorter
// than four bytes.
TTdbDataFileKind DataFileKindOfMagic(std::uint32_t magic) {
  if (magic == kHeapDataFileMagic) return TTdbDataFileKind::Heap;
  if (magic == kBPlusDataFileMagic) return TTdbDataFileKind::BPlus;
  return TTdbDataFileKind::Unknown;
}

namespace {

// The engine error is built only for its formatted message. Failure(124, {}) gives Result -124, a
// null File and that message.
TTdbOpenedDataFile Failure(std::int16_t code, const FormatArgs& args) {
  ETdbEngine error(code, args);
  return {nullptr, static_cast<std::int16_t>(-code), error.Message()};
}

// On a negative rc the file is destroyed when this returns, so its message is copied first and
// File stays null.
TTdbOpenedDataFile Result(std::unique_ptr<TTdbDataFile> file, std::int16_t rc) {
  TTdbOpenedDataFile out;
  out.Result = rc;
  if (rc < 0) {
    out.ErrorMessage = file->LastErrorMessage();
  } else {
    out.File = std::move(file);
  }
  return out;
}

}  // namespace

TTdbOpenedDataFile OpenDataFile(std::unique_ptr<TTdbClientStorage> storage, bool readOnly,
                                bool exclusive, TTdbTableDefs& defs, TdwCryptor& cryptor) {
  const std::string name = storage->GetName();
  storage->SetPageSize(kDataFilePageSize);
  storage->Open(readOnly, exclusive);
  std::uint32_t magic = 0;
  // Only the read of page 0 is guarded here; failures of the Open above go to the caller as raised
  // exceptions.
  try {
    if (storage->GetSize() >= 4) {
      auto site = storage->CreatePageSite();
      site->LoadPage(0);
      magic = static_cast<std::uint32_t>(site->ReadInt32(0));
    }
  } catch (const Exception& e) {
    storage->Close();
    ETdbEngine error = StorageFailure(e, name, false);
    return {nullptr, static_cast<std::int16_t>(-error.ErrorCode()), error.Message()};
  }
  switch (DataFileKindOfMagic(magic)) {
    case TTdbDataFileKind::Heap: {
      auto file = std::make_unique<TTdbHeapDataFile>(std::move(storage));
      std::int16_t rc = file->Open(readOnly, exclusive, defs, cryptor);
      return Result(std::move(file), rc);
    }
    case TTdbDataFileKind::BPlus: {
      auto file = std::make_unique<TTdbBPlusDataFile>(std::move(storage));
      std::int16_t rc = file->Open(readOnly, exclusive, defs, cryptor);
      return Result(std::move(file), rc);
    }
    case TTdbDataFileKind::Unknown:
      break;
  }
  // For an Unknown kind the storage is still owned here, not by a file object, so it is closed
  // before the -124 result.
  storage->Close();
  return Failure(124, {});
}

TTdbDataFileKind NewDataFileKind(int level, TTdbTableDefs& defs) {
  const std::int32_t recordSize = defs.LayoutRecord();
  const bool recordIdFirst = !defs.ColumnDefs.empty() &&
                             defs.ColumnDefs.front()->DataType != nullptr &&
                             defs.ColumnDefs.front()->GetColumnType() == ctRecordId &&
                             defs.ColumnDefs.front()->Name == u"_XXX";
  // The layout above runs before these tests, so column positions are set whichever kind is
  // chosen. Example: level 6, a first column of type RecordId named "_XXX", and a record size of
  // 200 give BPlus; the same table at level 5 gives Heap.
  return level > 5 && recordIdFirst && recordSize <= kBPlusMaxRecordSize ? TTdbDataFileKind::BPlus
                                                                         : TTdbDataFileKind::Heap;
}

TTdbOpenedDataFile NewDataFile(std::unique_ptr<TTdbClientStorage> storage, int level,
                               TdwCryptor& cryptor, TTdbTableDefs& defs,
                               std::int32_t nextRecordId) {
  std::unique_ptr<TTdbDataFile> file;
  if (NewDataFileKind(level, defs) == TTdbDataFileKind::BPlus)
    file = std::make_unique<TTdbBPlusDataFile>(std::move(storage));
  else
    file = std::make_unique<TTdbHeapDataFile>(std::move(storage));
  // WriteNewHeader stores FNextRecordId into the header, so the value must be in place before
  // NewFile runs.
  file->SetNextRecordId(nextRecordId);
  std::int16_t rc = file->NewFile(level, cryptor, defs);
  return Result(std::move(file), rc);
}

}  // namespace tdb
