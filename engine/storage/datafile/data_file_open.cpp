// The steps of making and opening a data file that both kinds share.
#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/data_file.h"
#include "engine/storage/datafile/definition_area.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Compares from the last characters backwards. Each character goes through unsigned char before
// tolower, because tolower needs values in that range. "T.TDBT" ends with ".tdbt".
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// Strips the directory at the last "/" or "\", then at most one extension, the first of the two
// that matches. "data/Orders.DAT" gives "Orders", and "a.dat.tdbt" gives "a.dat". ReadHeader
// passes the result on, so that links to "@" resolve to this table.
std::u16string TTdbDataFile::OwnTableName() const {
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

// Checks run in order and raise instead of returning codes. A level outside 1 to 6 gives 134, and
// level 4 gives 117 with the layout's reason. Only then are the method checked and the cryptor set
// up. An existing file with the same name stops creation last.
void TTdbDataFile::CheckNewFile(const TTdbDataFileLayout& layout, int level, TdwCryptor& cryptor) {
  const std::string name = GetFileName();
  if (level < 1 || level > 6) throw ETdbEngine(134);
  if (level < 5) throw ETdbEngine(117, {Arg(name), Arg(layout.OldLevelsReason)});
  CheckMethodForLevel(cryptor.EncryptionMethod(), level, name);
  cryptor.InitForNewTable();
  if (GetFileSystem().FileExists(name)) throw ETdbEngine(72, {Arg(name)});
}

// On failure a storage left open is closed and the file is deleted, so no half-made file stays
// behind. The negative code comes from FailStorage.
std::int16_t TTdbDataFile::CreateStorage(int pageSize) {
  try {
    FStorage->SetPageSize(pageSize);
    FStorage->NewStorage();
    return 0;
  } catch (const Exception& e) {
    if (FStorage->IsOpen()) FStorage->Close();
    GetFileSystem().DeleteFile(GetFileName());
    return FailStorage(e, true);
  }
}

// The vectors are taken by value because both are resized. Returns a negative code when
// WriteIndexNames fails, else the first byte after the definition area. Example: area position 512
// and 1000 definition bytes give a padded length of 15872, so 16384 is returned.
std::int64_t TTdbDataFile::WriteNewHeader(const TTdbDataFileLayout& layout,
                                          std::vector<std::uint8_t> header,
                                          std::vector<std::uint8_t> definitions,
                                          TdwCryptor& cryptor) {
  const std::int32_t length = PaddedDefinitionLength(
      layout.DefinitionAreaPosition, static_cast<std::int32_t>(definitions.size()));
  // Cuts or zero-pads the caller's header to exactly the header proper before the fixed fields are
  // stored at the layout's places.
  header.resize(static_cast<std::size_t>(layout.DefinitionAreaPosition), 0);
  le::Store(header.data(), layout.Magic, 4);
  le::Store(header.data() + layout.LevelPosition, static_cast<std::uint16_t>(FLevel), 2);
  header[static_cast<std::size_t>(layout.MethodPosition)] = FileMethodCode(cryptor.EncryptionMethod());
  le::Store(header.data() + layout.NextRecordIdPosition, static_cast<std::uint32_t>(FNextRecordId), 4);
  le::Store(header.data() + layout.DefinitionLengthPosition, static_cast<std::uint32_t>(length), 4);
  WriteBytes(0, header.data(), static_cast<int>(header.size()));
  const std::int16_t rc = WriteIndexNames();
  if (rc < 0) return rc;
  // The zero padding is encrypted with the definitions as one block, so ReadHeader can decrypt the
  // whole stored length at once.
  definitions.resize(static_cast<std::size_t>(length), 0);
  if (cryptor.EncryptsData()) cryptor.Encryption().EncryptBlock(definitions.data(), length);
  WriteBytes(layout.DefinitionAreaPosition, definitions.data(), length);
  return layout.DefinitionAreaPosition + static_cast<std::int64_t>(length);
}

void TTdbDataFile::AbandonNewFile() {
  try {
    // Undo runs before Close so that pending changes are dropped and not written out.
    FStorage->Undo();
  } catch (const Exception& e) {
    // The file is deleted below; what it held no longer matters. The failure that
    // made the file be abandoned is the one recorded.
    FStorage->PageManager().Log(3, e.Message());
  }
  Close();
  GetFileSystem().DeleteFile(GetFileName());
}

// The storage is opened only when it is not already open; OpenDataFile hands over storage it has
// opened. Engine errors map through Fail and other exceptions through FailStorage, with the
// ETdbEngine handler first. Any negative result closes the file.
std::int16_t TTdbDataFile::Open(bool readOnly, bool exclusive, TTdbTableDefs& defs,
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
  } catch (const Exception& e) {
    rc = FailStorage(e, false);
  }
  if (rc < 0) Close();
  return rc;
}

// Returns a negative code for failures it detects itself. Errors raised by DecodeDefinitions (38
// or 134) pass on to the caller.
std::int16_t TTdbDataFile::ReadHeader(const TTdbDataFileLayout& layout, TdwCryptor& cryptor,
                                      TTdbDataFileHeader& out) {
  const std::string name = GetFileName();
  const std::int64_t size = FStorage->GetSize();
  // Too short for a magic, or the wrong magic, both give 124, as in OpenDataFile. A file that has
  // the magic but is shorter than the header gives 134.
  if (size < 4) return Fail(124);
  if (static_cast<std::uint32_t>(ReadInt32At(0)) != layout.Magic) return Fail(124);
  if (size < layout.DefinitionAreaPosition) return Fail(134);
  std::uint8_t levelBytes[2];
  ReadBytes(layout.LevelPosition, levelBytes, 2);
  // The level is read as signed 16-bit, so the bytes FF FF read as -1 and give 134.
  const auto level = static_cast<std::int16_t>(le::LoadSigned(levelBytes, 2));
  if (level < 1 || level > 6) return Fail(134);
  if (level < 5) return Fail(117, {Arg(name), Arg(layout.OldLevelsReason)});

  std::uint8_t methodCode = 0;
  ReadBytes(layout.MethodPosition, &methodCode, 1);
  // The method stored in the file replaces whatever the cryptor had. An engine error from setting
  // it up is reported as 38 with the file name.
  cryptor.SetEncryptionMethod(MethodOfFileCode(methodCode, cryptor.Key()));
  try {
    cryptor.InitForOpen();
  } catch (const ETdbEngine&) {
    return Fail(38, {Arg(name)});
  }
  out.Level = level;
  out.NextRecordId = ReadInt32At(layout.NextRecordIdPosition);
  const std::int16_t rc = ReadIndexNames();
  if (rc < 0) return rc;

  const std::int32_t length = ReadInt32At(layout.DefinitionLengthPosition);
  // The sum is done in 64 bits so a huge stored length cannot wrap. The area must also fit inside
  // the file: position 512 with length 15872 needs a file of at least 16384 bytes.
  if (length <= 0 || layout.DefinitionAreaPosition + static_cast<std::int64_t>(length) > size)
    return Fail(134);
  std::vector<std::uint8_t> area(static_cast<std::size_t>(length));
  ReadBytes(layout.DefinitionAreaPosition, area.data(), length);
  if (cryptor.EncryptsData()) cryptor.Encryption().DecryptBlock(area.data(), length);
  out.RecordSize = DecodeDefinitions(area.data(), area.size(), level, cryptor, OwnTableName(), out.Defs);
  out.DefinitionsEnd = layout.DefinitionAreaPosition + static_cast<std::int64_t>(length);
  return 0;
}

}  // namespace tdb
