// Making and opening a heap data file: header, index names and definition area.
#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr const char* kOldLevelsReason = "heap data files below level 5";

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// The table's own name: the file name without directory and ".tdbt" / ".dat".
std::u16string TTdbHeapDataFile::OwnTableName() const {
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

std::int16_t TTdbHeapDataFile::NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) {
  const std::string name = GetFileName();
  std::int32_t recordSize = 0;
  std::vector<std::uint8_t> definitions;
  try {
    if (level < 1 || level > 6) throw ETdbEngine(134);
    if (level < 5) throw ETdbEngine(117, {Arg(name), Arg(kOldLevelsReason)});
    CheckMethodForLevel(cryptor.EncryptionMethod(), level, name);
    cryptor.InitForNewTable();
    recordSize = defs.LayoutRecord();
    definitions = EncodeDefinitions(defs, level, cryptor.StoredPasswordCheck(), recordSize);
    if (GetFileSystem().FileExists(name)) throw ETdbEngine(72, {Arg(name)});
  } catch (const ETdbEngine& e) {
    return Fail(e);
  }
  try {
    FStorage->SetPageSize(kDataFilePageSize);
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
    const TTdbRecordIdColumnDef* rid = defs.RecordIdColumn();
    FRecordIdPosition = rid ? rid->Position : -1;
    FRecordCount = 0;

    std::vector<std::uint8_t> header(kHeapDefinitionAreaPosition, 0);
    le::Store(header.data(), kHeapDataFileMagic, 4);
    le::Store(header.data() + kHeapLevelPosition, static_cast<std::uint16_t>(level), 2);
    header[kHeapMethodPosition] = FileMethodCode(cryptor.EncryptionMethod());
    le::Store(header.data() + kHeapNextRecordIdPosition, static_cast<std::uint32_t>(FNextRecordId), 4);
    const std::int32_t length =
        PaddedDefinitionLength(kHeapDefinitionAreaPosition, static_cast<std::int32_t>(definitions.size()));
    le::Store(header.data() + kHeapDefinitionLengthPosition, static_cast<std::uint32_t>(length), 4);
    WriteBytes(0, header.data(), static_cast<int>(header.size()));
    rc = WriteIndexNames();
    if (rc >= 0) {
      definitions.resize(static_cast<std::size_t>(length), 0);
      if (cryptor.EncryptsData()) cryptor.Encryption().EncryptBlock(definitions.data(), length);
      WriteBytes(kHeapDefinitionAreaPosition, definitions.data(), length);
      FRecordsPosition = kHeapDefinitionAreaPosition + static_cast<std::int64_t>(length);
      FitPageCount();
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

std::int16_t TTdbHeapDataFile::Open(bool readOnly, bool exclusive, TTdbTableDefs& defs,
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

std::int16_t TTdbHeapDataFile::OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) {
  const std::string name = GetFileName();
  const std::int64_t size = FStorage->GetSize();
  if (size < 4) return Fail(124);
  if (static_cast<std::uint32_t>(ReadInt32At(0)) != kHeapDataFileMagic) return Fail(124);
  if (size < kHeapDefinitionAreaPosition) return Fail(134);
  std::uint8_t levelBytes[2];
  ReadBytes(kHeapLevelPosition, levelBytes, 2);
  const auto level = static_cast<std::int16_t>(le::LoadSigned(levelBytes, 2));
  if (level < 1 || level > 6) return Fail(134);
  if (level < 5) return Fail(117, {Arg(name), Arg(kOldLevelsReason)});

  std::uint8_t methodCode = 0;
  ReadBytes(kHeapMethodPosition, &methodCode, 1);
  cryptor.SetEncryptionMethod(MethodOfFileCode(methodCode, cryptor.Key()));
  try {
    cryptor.InitForOpen();
  } catch (const ETdbEngine&) {
    return Fail(38, {Arg(name)});
  }

  const std::int32_t count = ReadInt32At(kHeapRecordCountPosition);
  const std::int32_t nextId = ReadInt32At(kHeapNextRecordIdPosition);
  if (count < 0) return Fail(134);
  std::int16_t rc = ReadIndexNames();
  if (rc < 0) return rc;

  const std::int32_t length = ReadInt32At(kHeapDefinitionLengthPosition);
  if (length <= 0 || kHeapDefinitionAreaPosition + static_cast<std::int64_t>(length) > size)
    return Fail(134);
  std::vector<std::uint8_t> area(static_cast<std::size_t>(length));
  ReadBytes(kHeapDefinitionAreaPosition, area.data(), length);
  if (cryptor.EncryptsData()) cryptor.Encryption().DecryptBlock(area.data(), length);
  TTdbTableDefs read;
  const std::int32_t recordSize =
      DecodeDefinitions(area.data(), area.size(), level, cryptor, OwnTableName(), read);

  const std::int64_t recordsPosition = kHeapDefinitionAreaPosition + static_cast<std::int64_t>(length);
  // The count may not promise more records than the file holds.
  if (recordsPosition + static_cast<std::int64_t>(count) * recordSize > size) return Fail(134);

  FLevel = level;
  FCryptor = &cryptor;
  FRecordSize = recordSize;
  FRecordsPosition = recordsPosition;
  FRecordCount = count;
  FNextRecordId = nextId;
  const TTdbRecordIdColumnDef* rid = read.RecordIdColumn();
  FRecordIdPosition = rid ? rid->Position : -1;
  defs = std::move(read);
  return 0;
}

}  // namespace tdb
