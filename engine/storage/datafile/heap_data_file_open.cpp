// Making and opening a heap data file: header, index names and definition area.
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/datafile/heap_data_file.h"

namespace tdb {
namespace {

// Holds the header offsets, magic and old-level reason that NewFile and OpenChecked share. The
// record count is read and written by this class itself.
const TTdbDataFileLayout kHeapLayout = {
    .Magic = kHeapDataFileMagic,
    .LevelPosition = kHeapLevelPosition,
    .MethodPosition = kHeapMethodPosition,
    .NextRecordIdPosition = kHeapNextRecordIdPosition,
    .DefinitionLengthPosition = kHeapDefinitionLengthPosition,
    .DefinitionAreaPosition = kHeapDefinitionAreaPosition,
    .OldLevelsReason = "heap data files below level 5"};

}  // namespace

std::int16_t TTdbHeapDataFile::NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) {
  std::int32_t recordSize = 0;
  std::vector<std::uint8_t> definitions;
  try {
    // The checks and the encoding come before the storage is created, so a bad level or definition
    // leaves no file behind.
    CheckNewFile(kHeapLayout, level, cryptor);
    recordSize = defs.LayoutRecord();
    definitions = EncodeDefinitions(defs, level, cryptor.StoredPasswordCheck(), recordSize);
  } catch (const ETdbEngine& e) {
    return Fail(e);
  }
  // From here on the storage exists, so any failure ends in AbandonNewFile below.
  std::int16_t rc = CreateStorage(kDataFilePageSize);
  if (rc < 0) return rc;
  try {
    FPage = FStorage->CreatePageSite();
    FLevel = level;
    FCryptor = &cryptor;
    FRecordSize = recordSize;
    const TTdbRecordIdColumnDef* rid = defs.RecordIdColumn();
    FRecordIdPosition = rid ? rid->Position : -1;
    FRecordCount = 0;
    // The record count (offset 7) starts at 0 in the zeroed header.
    const std::int64_t end = WriteNewHeader(kHeapLayout, {}, std::move(definitions), cryptor);
    if (end < 0) {
      rc = static_cast<std::int16_t>(end);
    } else {
      FRecordsPosition = end;
      // Fits the pages to the header and definitions, with no records yet.
      FitPageCount();
    }
  } catch (const ETdbEngine& e) {
    rc = Fail(e);
  } catch (const Exception& e) {
    rc = FailStorage(e, true);
  }
  if (rc < 0) AbandonNewFile();
  return rc;
}

std::int16_t TTdbHeapDataFile::OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) {
  TTdbDataFileHeader header;
  const std::int16_t rc = ReadHeader(kHeapLayout, cryptor, header);
  if (rc < 0) return rc;
  const std::int32_t count = ReadInt32At(kHeapRecordCountPosition);
  // Unlike a reread after Undo or Invalidate, an open refuses a bad count outright instead of
  // marking the file damaged.
  if (count < 0) return Fail(134);
  // The count may not promise more records than the file holds.
  if (header.DefinitionsEnd + static_cast<std::int64_t>(count) * header.RecordSize >
      FStorage->GetSize())
    return Fail(134);

  // Members are set only after every check has passed, so a failed open leaves the object's state
  // as it was.
  FLevel = header.Level;
  FCryptor = &cryptor;
  FRecordSize = header.RecordSize;
  FRecordsPosition = header.DefinitionsEnd;
  FRecordCount = count;
  FDamaged = false;
  FPageCountSet = -1;
  FNextRecordId = header.NextRecordId;
  const TTdbRecordIdColumnDef* rid = header.Defs.RecordIdColumn();
  FRecordIdPosition = rid ? rid->Position : -1;
  // The caller's defs receive the stored definitions last.
  defs = std::move(header.Defs);
  return 0;
}

}  // namespace tdb
