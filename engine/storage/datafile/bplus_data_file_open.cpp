// Making and opening a B+ data file: header, index names, definition area and tree.
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/bplus_data_file.h"
#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/record_id_order.h"

namespace tdb {
namespace {

const TTdbDataFileLayout kBPlusLayout = {
    .Magic = kBPlusDataFileMagic,
    .LevelPosition = kBPlusLevelPosition,
    .MethodPosition = kBPlusMethodPosition,
    .NextRecordIdPosition = kBPlusNextRecordIdPosition,
    .DefinitionLengthPosition = kBPlusDefinitionLengthPosition,
    .DefinitionAreaPosition = kBPlusDefinitionAreaPosition,
    .OldLevelsReason = "B+ data files below level 5"};
// The reason passed with error 117 when the laid-out record exceeds kBPlusMaxRecordSize.
constexpr const char* kRecordSizeReason = "B+ data files with records above 16384 bytes";

// The records are ordered by the 4 bytes at their start: they must be a RecordId.
bool FirstColumnIsRecordId(const TTdbTableDefs& defs) {
  // && stops at the first false, so an empty column list is never indexed and a column without a
  // DataType is rejected before GetColumnType is asked. The id must also sit at offset 0 with
  // exactly kRecordIdKeySize bytes.
  return !defs.ColumnDefs.empty() && defs.ColumnDefs.front()->DataType != nullptr &&
         defs.ColumnDefs.front()->GetColumnType() == ctRecordId &&
         defs.ColumnDefs.front()->Position == 0 && defs.ColumnDefs.front()->Size == kRecordIdKeySize;
}

}  // namespace

void TTdbBPlusDataFile::MakeTree(std::int32_t recordSize, std::int64_t reservedBytes) {
  // The order is made first because the tree keeps a reference to *FOrder. reservedBytes is where
  // the definitions end, and the tree must not place pages before it.
  FOrder = std::make_unique<TTdbRecordIdOrder>(recordSize);
  FTree = std::make_unique<TTdbBPlusTree>(*FStorage, *FOrder, GetFileName(), FLevel,
                                          kBPlusTreeHeaderPosition, /*keepsIndexCount=*/false);
  FTree->SetReservedBytes(reservedBytes);
}

std::int16_t TTdbBPlusDataFile::NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) {
  const std::string name = GetFileName();
  std::int32_t recordSize = 0;
  std::vector<std::uint8_t> definitions;
  // Every check runs before any file exists, so a failure here returns without calling
  // AbandonNewFile.
  try {
    CheckNewFile(kBPlusLayout, level, cryptor);
    recordSize = defs.LayoutRecord();
    if (!FirstColumnIsRecordId(defs)) throw ETdbEngine(117, {Arg(name), Arg(kFirstColumnNotRecordId)});
    if (recordSize > kBPlusMaxRecordSize) throw ETdbEngine(117, {Arg(name), Arg(kRecordSizeReason)});
    definitions = EncodeDefinitions(defs, level, cryptor.StoredPasswordCheck(), recordSize);
  } catch (const ETdbEngine& e) {
    return Fail(e);
  }
  // The storage's page size is fixed when it is made, so the page size must come from the record
  // size first.
  const int pageSize = TreePageSizeFor(recordSize);
  std::int16_t rc = CreateStorage(pageSize);
  if (rc < 0) return rc;
  try {
    FPage = FStorage->CreatePageSite();
    FLevel = level;
    FCryptor = &cryptor;
    FRecordSize = recordSize;
    // 0 because FirstColumnIsRecordId requires the id to be the first 4 bytes.
    FRecordIdPosition = 0;
    FRecordIdName = defs.ColumnDefs.front()->Name;
    const std::int64_t end = WriteNewHeader(kBPlusLayout, {}, std::move(definitions), cryptor);
    // A negative end is a result code from WriteNewHeader, not a position.
    if (end < 0) {
      rc = static_cast<std::int16_t>(end);
    } else {
      MakeTree(recordSize, end);
      FTree->New(pageSize);
    }
  } catch (const ETdbEngine& e) {
    rc = Fail(e);
  } catch (const Exception& e) {
    rc = FailStorage(e, true);
  }
  // Any failure after the storage was created deletes the half-made file.
  if (rc < 0) AbandonNewFile();
  return rc;
}

std::int16_t TTdbBPlusDataFile::OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) {
  TTdbDataFileHeader header;
  const std::int16_t rc = ReadHeader(kBPlusLayout, cryptor, header);
  if (rc < 0) return rc;
  // ReadHeader has already checked the generic header; these are the B+ rules, applied to the
  // stored definitions as well.
  if (!FirstColumnIsRecordId(header.Defs))
    return Fail(117, {Arg(GetFileName()), Arg(kFirstColumnNotRecordId)});
  if (header.RecordSize > kBPlusMaxRecordSize) return Fail(134);

  FLevel = header.Level;
  // The tree is built from the header's record size, with its pages reserved past the definitions'
  // end.
  MakeTree(header.RecordSize, header.DefinitionsEnd);
  try {
    FTree->Open();
  } catch (const ETdbEngine&) {
    // A tree header that does not fit the file: the header is damaged.
    return Fail(134);
  }
  // The tree has set the file's page size to its own: a fresh site works with it.
  FPage = FStorage->CreatePageSite();
  FCryptor = &cryptor;
  FRecordSize = header.RecordSize;
  FRecordIdPosition = 0;
  // This must come before defs takes over header.Defs by move below.
  FRecordIdName = header.Defs.ColumnDefs.front()->Name;
  FNextRecordId = header.NextRecordId;
  ForgetCursor();
  defs = std::move(header.Defs);
  return 0;
}

}  // namespace tdb
