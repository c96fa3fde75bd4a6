// Making and opening a B+ data file: header, index names, definition area and tree.
#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/bplus_data_file.h"
#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/record_id_order.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr const char* kOldLevelsReason = "B+ data files below level 5";
constexpr const char* kRecordSizeReason = "B+ data files with records above 16384 bytes";

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The records are ordered by the 4 bytes at their start: they must be a RecordId.
bool FirstColumnIsRecordId(const TTdbTableDefs& defs) {
  return !defs.ColumnDefs.empty() && defs.ColumnDefs.front()->DataType != nullptr &&
         defs.ColumnDefs.front()->GetColumnType() == ctRecordId &&
         defs.ColumnDefs.front()->Position == 0 && defs.ColumnDefs.front()->Size == kRecordIdKeySize;
}

}  // namespace

// The table's own name: the file name without directory and ".tdbt" / ".dat".
std::u16string TTdbBPlusDataFile::OwnTableName() const {
  std::string name = GetFileName();
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (const char* ext : {".tdbt", ".dat"})
    if (EndsWithNoCase(name, ext)) {
      name.resize(name.size() - std::string(ext).size());
      break;
    }
  return Utf8ToWide(name);
}

void TTdbBPlusDataFile::MakeTree(std::int32_t recordSize, std::int64_t reservedBytes) {
  FOrder = std::make_unique<TTdbRecordIdOrder>(recordSize);
  FTree = std::make_unique<TTdbBPlusTree>(*FStorage, *FOrder, GetFileName(), FLevel,
                                          kBPlusTreeHeaderPosition, /*keepsIndexCount=*/false);
  FTree->SetReservedBytes(reservedBytes);
}

std::int16_t TTdbBPlusDataFile::NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) {
  const std::string name = GetFileName();
  std::int32_t recordSize = 0;
  std::vector<std::uint8_t> definitions;
  try {
    if (level < 1 || level > 6) throw ETdbEngine(134);
    if (level < 5) throw ETdbEngine(117, {Arg(name), Arg(kOldLevelsReason)});
    CheckMethodForLevel(cryptor.EncryptionMethod(), level, name);
    recordSize = defs.LayoutRecord();
    if (!FirstColumnIsRecordId(defs)) throw ETdbEngine(117, {Arg(name), Arg(kFirstColumnNotRecordId)});
    if (recordSize > kBPlusMaxRecordSize) throw ETdbEngine(117, {Arg(name), Arg(kRecordSizeReason)});
    cryptor.InitForNewTable();
    definitions = EncodeDefinitions(defs, level, cryptor.StoredPasswordCheck(), recordSize);
    if (GetFileSystem().FileExists(name)) throw ETdbEngine(72, {Arg(name)});
  } catch (const ETdbEngine& e) {
    return Fail(e);
  }
  const int pageSize = TreePageSizeFor(recordSize);
  try {
    FStorage->SetPageSize(pageSize);
    FStorage->NewStorage();
  } catch (const ETdbPageManager&) {
    if (FStorage->IsOpen()) FStorage->Close();
    GetFileSystem().DeleteFile(name);
    return Fail(3, {Arg(name)});
  }
  std::int16_t rc = 0;
  try {
    FPage = FStorage->CreatePageSite();
    FLevel = level;
    FCryptor = &cryptor;
    FRecordSize = recordSize;
    FRecordIdPosition = 0;
    FRecordIdName = defs.ColumnDefs.front()->Name;

    const std::int32_t length = PaddedDefinitionLength(
        kBPlusDefinitionAreaPosition, static_cast<std::int32_t>(definitions.size()));
    std::vector<std::uint8_t> header(kBPlusDefinitionAreaPosition, 0);
    le::Store(header.data(), kBPlusDataFileMagic, 4);
    le::Store(header.data() + kBPlusLevelPosition, static_cast<std::uint16_t>(level), 2);
    le::Store(header.data() + kBPlusNextRecordIdPosition, static_cast<std::uint32_t>(FNextRecordId), 4);
    header[kBPlusMethodPosition] = FileMethodCode(cryptor.EncryptionMethod());
    le::Store(header.data() + kBPlusDefinitionLengthPosition, static_cast<std::uint32_t>(length), 4);
    WriteBytes(0, header.data(), static_cast<int>(header.size()));
    rc = WriteIndexNames();
    if (rc >= 0) {
      definitions.resize(static_cast<std::size_t>(length), 0);
      if (cryptor.EncryptsData()) cryptor.Encryption().EncryptBlock(definitions.data(), length);
      WriteBytes(kBPlusDefinitionAreaPosition, definitions.data(), length);
      MakeTree(recordSize, kBPlusDefinitionAreaPosition + static_cast<std::int64_t>(length));
      FTree->New(pageSize);
    }
  } catch (const ETdbEngine& e) {
    rc = Fail(e);
  } catch (const ETdbPageManager&) {
    rc = Fail(3, {Arg(name)});
  }
  if (rc < 0) {
    try {
      FStorage->Undo();
    } catch (const ETdbPageManager&) {
      // The file is deleted below; what it held no longer matters.
    }
    Close();
    GetFileSystem().DeleteFile(name);
  }
  return rc;
}

std::int16_t TTdbBPlusDataFile::Open(bool readOnly, bool exclusive, TTdbTableDefs& defs,
                                     TdwCryptor& cryptor) {
  if (!FStorage->IsOpen()) {
    FStorage->SetPageSize(kDataFilePageSize);
    FStorage->Open(readOnly, exclusive);
  }
  std::int16_t rc;
  try {
    FPage = FStorage->CreatePageSite();
    rc = OpenChecked(defs, cryptor);
  } catch (const ETdbEngine& e) {
    rc = Fail(e);
  } catch (const ETdbPageManager&) {
    rc = Fail(2, {Arg(GetFileName())});
  }
  if (rc < 0) Close();
  return rc;
}

std::int16_t TTdbBPlusDataFile::OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) {
  const std::string name = GetFileName();
  const std::int64_t size = FStorage->GetSize();
  if (size < 4) return Fail(124);
  if (static_cast<std::uint32_t>(ReadInt32At(0)) != kBPlusDataFileMagic) return Fail(124);
  if (size < kBPlusDefinitionAreaPosition) return Fail(134);
  std::uint8_t levelBytes[2];
  ReadBytes(kBPlusLevelPosition, levelBytes, 2);
  const auto level = static_cast<std::int16_t>(le::LoadSigned(levelBytes, 2));
  if (level < 1 || level > 6) return Fail(134);
  if (level < 5) return Fail(117, {Arg(name), Arg(kOldLevelsReason)});

  std::uint8_t methodCode = 0;
  ReadBytes(kBPlusMethodPosition, &methodCode, 1);
  cryptor.SetEncryptionMethod(MethodOfFileCode(methodCode, cryptor.Key()));
  try {
    cryptor.InitForOpen();
  } catch (const ETdbEngine&) {
    return Fail(38, {Arg(name)});
  }
  const std::int32_t nextId = ReadInt32At(kBPlusNextRecordIdPosition);
  std::int16_t rc = ReadIndexNames();
  if (rc < 0) return rc;

  const std::int32_t length = ReadInt32At(kBPlusDefinitionLengthPosition);
  if (length <= 0 || kBPlusDefinitionAreaPosition + static_cast<std::int64_t>(length) > size)
    return Fail(134);
  std::vector<std::uint8_t> area(static_cast<std::size_t>(length));
  ReadBytes(kBPlusDefinitionAreaPosition, area.data(), length);
  if (cryptor.EncryptsData()) cryptor.Encryption().DecryptBlock(area.data(), length);
  TTdbTableDefs read;
  const std::int32_t recordSize =
      DecodeDefinitions(area.data(), area.size(), level, cryptor, OwnTableName(), read);
  if (!FirstColumnIsRecordId(read)) return Fail(117, {Arg(name), Arg(kFirstColumnNotRecordId)});
  if (recordSize > kBPlusMaxRecordSize) return Fail(134);

  FLevel = level;
  MakeTree(recordSize, kBPlusDefinitionAreaPosition + static_cast<std::int64_t>(length));
  try {
    FTree->Open();
  } catch (const ETdbEngine&) {
    // A tree header that does not fit the file: the header is damaged.
    return Fail(134);
  }
  // The tree has set the file's page size to its own: a fresh site works with it.
  FPage = FStorage->CreatePageSite();
  FCryptor = &cryptor;
  FRecordSize = recordSize;
  FRecordIdPosition = 0;
  FRecordIdName = read.ColumnDefs.front()->Name;
  FNextRecordId = nextId;
  ForgetCursor();
  defs = std::move(read);
  return 0;
}

}  // namespace tdb
