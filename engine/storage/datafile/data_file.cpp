/*
 * Implements the kind-independent parts of a data file: closing, flushing, undo, invalidation and
 * directory updates passed on to the client storage, the index-name area, integer access at file
 * positions, and the next-record-id counter. Methods that return codes catch storage exceptions
 * and turn them into negative codes through FailStorage. The byte and integer helpers let
 * exceptions through to callers that catch them. Records go through FPage, while header integers
 * go through FHeaderPage, made on first use. The counter methods keep FNextRecordId equal to the
 * last header value read or written.
 */
#include "engine/storage/datafile/data_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

TTdbDataFile::TTdbDataFile(std::unique_ptr<TTdbClientStorage> storage)
    : FStorage(std::move(storage)) {}

// The qualified call runs only the base teardown; the derived destructor has already closed its
// own parts.
TTdbDataFile::~TTdbDataFile() { TTdbDataFile::Close(); }

bool TTdbDataFile::GetIsOpen() const { return FStorage->IsOpen(); }

void TTdbDataFile::Close() {
  // The page sites come from the storage, so they are released before it closes. A missing or
  // already closed storage is skipped.
  FPage.reset();
  FHeaderPage.reset();
  if (FStorage && FStorage->IsOpen()) FStorage->Close();
}

std::int16_t TTdbDataFile::Flush(bool durable) {
  try {
    FStorage->Flush(durable);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int16_t TTdbDataFile::Undo() {
  try {
    FStorage->Undo();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbDataFile::Invalidate() {
  try {
    FStorage->Invalidate();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbDataFile::UpdateDir() {
  try {
    FStorage->UpdateDir();
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

TdwFileSystem& TTdbDataFile::GetFileSystem() const { return FStorage->FileSystem(); }

// The index-name area of level 5 and above: a 16-bit count, then 50 entries of 90
// bytes, each a 16-bit length and up to 44 UTF-16 characters.
std::int16_t TTdbDataFile::ReadIndexNames() {
  // The whole area is read at once; its size is 2 + 50 × 90 = 4502 bytes.
  std::vector<std::uint8_t> area(kIndexNamesAreaSize);
  try {
    ReadBytes(GetIndexNamesPosition(), area.data(), kIndexNamesAreaSize);
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
  auto count = static_cast<std::int16_t>(le::LoadSigned(area.data(), 2));
  // The count must lie between 0 and 50, or the header counts as damaged (-134).
  if (count < 0 || count > kMaxIndexNames) return Fail(134);
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) {
    // Entry 3 starts at 2 + 3 × 90 = 272, and its characters start 2 bytes later, at 274.
    const std::uint8_t* entry = area.data() + 2 + i * kIndexNameEntrySize;
    auto length = static_cast<std::int16_t>(le::LoadSigned(entry, 2));
    if (length < 0 || length > kMaxIndexNameLength) return Fail(134);
    std::u16string name(static_cast<std::size_t>(length), u'\0');
    for (int c = 0; c < length; ++c)
      name[static_cast<std::size_t>(c)] = static_cast<char16_t>(le::LoadUnsigned(entry + 2 + 2 * c, 2));
    names.push_back(std::move(name));
  }
  // Names are stored only after every entry passed, so a damaged area leaves the previous list in
  // place.
  FIndexNames = std::move(names);
  return 0;
}

std::int16_t TTdbDataFile::WriteIndexNames() {
  // All checks run before anything is written, so a rejected list leaves the file untouched.
  if (FIndexNames.size() > kMaxIndexNames) return Fail(67);
  // The area is zero-filled, so unused entries and the characters past each name's length are
  // written as zeros.
  std::vector<std::uint8_t> area(kIndexNamesAreaSize, 0);
  le::Store(area.data(), FIndexNames.size(), 2);
  for (std::size_t i = 0; i < FIndexNames.size(); ++i) {
    const std::u16string& name = FIndexNames[i];
    if (name.empty() || name.size() > kMaxIndexNameLength)
      return Fail(58, {Arg(WideToAnsi(name))});
    std::uint8_t* entry = area.data() + 2 + i * kIndexNameEntrySize;
    le::Store(entry, name.size(), 2);
    for (std::size_t c = 0; c < name.size(); ++c) le::Store(entry + 2 + 2 * c, name[c], 2);
  }
  try {
    WriteBytes(GetIndexNamesPosition(), area.data(), kIndexNamesAreaSize);
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int16_t TTdbDataFile::DeleteIndexName(int indexNo) {
  if (indexNo < 0 || indexNo >= static_cast<int>(FIndexNames.size())) return kResultEndOfFile;
  // The in-memory list has lost the name even if the rewrite then fails.
  FIndexNames.erase(FIndexNames.begin() + indexNo);
  return WriteIndexNames();
}

std::int16_t TTdbDataFile::ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) {
  const auto size = static_cast<std::size_t>(GetRecordSize());
  // Reading stops at the first failure; records read before it remain in the buffer. The size_t
  // product keeps large offsets from overflowing int32.
  for (std::int32_t i = 0; i < count; ++i)
    if (const std::int16_t rc = ReadRecord(first + i, buffer + static_cast<std::size_t>(i) * size); rc < 0) return rc;
  return 0;
}

void TTdbDataFile::ReadBytes(std::int64_t pos, void* dest, int count) {
  FPage->ReadAt(pos, dest, count);
}

void TTdbDataFile::WriteBytes(std::int64_t pos, const void* src, int count) {
  FPage->WriteAt(pos, src, count);
}

std::int32_t TTdbDataFile::ReadInt32At(std::int64_t pos) {
  std::uint8_t b[4];
  ReadBytes(pos, b, 4);
  return static_cast<std::int32_t>(le::LoadSigned(b, 4));
}

void TTdbDataFile::WriteInt32At(std::int64_t pos, std::int32_t value) {
  std::uint8_t b[4];
  le::Store(b, static_cast<std::uint32_t>(value), 4);
  WriteBytes(pos, b, 4);
}

std::int32_t TTdbDataFile::ReadHeaderInt32(std::int64_t pos) {
  // The header site is made on first use and then stays on the header's page.
  if (!FHeaderPage) FHeaderPage = FStorage->CreatePageSite();
  std::uint8_t b[4];
  FHeaderPage->ReadAt(pos, b, 4);
  return static_cast<std::int32_t>(le::LoadSigned(b, 4));
}

void TTdbDataFile::WriteHeaderInt32(std::int64_t pos, std::int32_t value) {
  if (!FHeaderPage) FHeaderPage = FStorage->CreatePageSite();
  std::uint8_t b[4];
  le::Store(b, static_cast<std::uint32_t>(value), 4);
  FHeaderPage->WriteAt(pos, b, 4);
}

std::int32_t TTdbDataFile::ReadNextRecordId() {
  try {
    FNextRecordId = ReadHeaderInt32(GetNextRecordIdPosition());
    return FNextRecordId;
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
}

std::int16_t TTdbDataFile::WriteNextRecordId(std::int32_t recordId) {
  try {
    WriteHeaderInt32(GetNextRecordIdPosition(), recordId);
    // The in-memory copy changes only after the write succeeded.
    FNextRecordId = recordId;
    return 0;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbDataFile::ObtainNewRecordId() {
  std::int32_t id = ReadNextRecordId();
  // A negative value is the failure code from the read, passed on as it is.
  if (id < 0) return id;
  // Record ids are 1 to 2147483647; a counter at the top cannot give out more.
  if (id == 0 || id == INT32_MAX)
    return Fail(81, {Arg(std::to_string(static_cast<std::int64_t>(id) + 1)), Arg("RecordId"),
                     Arg("1"), Arg(std::to_string(INT32_MAX))});
  // Example: a header holding 41 returns 41 and leaves 42.
  std::int16_t rc = WriteNextRecordId(id + 1);
  return rc < 0 ? rc : id;
}

std::int16_t TTdbDataFile::RevokeRecordId(std::int32_t recordId) {
  std::int32_t next = ReadNextRecordId();
  if (next < 0) return static_cast<std::int16_t>(next);
  // The id goes back only if it is the last one issued. After obtaining 41 the header holds 42,
  // and revoking 41 sets it to 41; revoking 40 then changes nothing. The INT32_MAX test keeps
  // recordId + 1 from overflowing.
  if (recordId < INT32_MAX && next == recordId + 1) return WriteNextRecordId(recordId);
  return 0;
}

}  // namespace tdb
