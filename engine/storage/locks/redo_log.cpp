#include "engine/storage/locks/redo_log.h"

#include <algorithm>
#include <array>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/locks/lock_file_names.h"

namespace tdb {
namespace {

// Column numbers above this in a blob action mark a damaged log (a table has far fewer
// columns), so a bad number cannot make the blob list huge.
constexpr std::int32_t kMaxBlobColumn = 4096;
constexpr int kActionFixedSize = 5;  // kind + record number
// How far from the end a torn action's start is looked for (a torn blob action may be
// long); a log whose last action is torn beyond this counts as damaged.
constexpr std::int64_t kMaxTornScan = 64 * 1024 * 1024;

void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::int32_t GetInt32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// One action: kind, number, payload, back length.
std::vector<std::uint8_t> MakeAction(TTdbTableActionKind kind, std::int32_t number,
                                     const std::uint8_t* payload, std::size_t size) {
  std::vector<std::uint8_t> action;
  action.reserve(size + 9);
  action.push_back(kind);
  AppendInt32(action, number);
  action.insert(action.end(), payload, payload + size);
  AppendInt32(action, static_cast<std::int32_t>(kActionFixedSize + size));
  return action;
}

}  // namespace

TTdbRedoLog::TTdbRedoLog(TdwFileSystem& fileSystem, const std::string& tableFileName,
                         std::int16_t tableLevel, bool isRel, std::int32_t recordSize)
    : FLogFile(fileSystem),
      FFileName(RedoLogFileNameOf(tableFileName, tableLevel, isRel)),
      FRecordSize(std::max(recordSize, 0)),
      FLastActionRecBuffer(static_cast<std::size_t>(FRecordSize)) {}

std::int16_t TTdbRedoLog::NewFile() {
  const std::int16_t rc = FLogFile.Rewrite(FFileName, kRedoLogAccess, 0);
  if (rc != 0) return rc;
  std::vector<std::uint8_t> header;
  AppendInt32(header, static_cast<std::int32_t>(kRedoLogMagic));
  AppendInt32(header, 0);
  const std::int16_t written = FLogFile.WriteNBytes(0, kRedoLogHeaderSize, header.data(), false);
  if (written != 0) return written;
  FPosition = kRedoLogHeaderSize;
  FTornBytes = 0;
  return FLogFile.Sync();
}

std::int16_t TTdbRedoLog::Open() {
  const std::int16_t rc = FLogFile.Reset(FFileName, kRedoLogAccess);
  if (rc != 0) return rc;
  std::array<std::uint8_t, 4> magic{};
  const std::int16_t read = FLogFile.ReadNBytes(0, 4, magic.data(), false);
  if (read != 0) return read;
  if (static_cast<std::uint32_t>(GetInt32(magic.data())) != kRedoLogMagic) {
    FLogFile.Close();
    return -1;
  }
  const std::int64_t size = FLogFile.Size();
  if (size < 0) return static_cast<std::int16_t>(size);
  FTornBytes = 0;
  if (size <= kRedoLogHeaderSize) {
    // A crash while the header was written: no action can have been logged.
    FPosition = kRedoLogHeaderSize;
    FTornBytes = kRedoLogHeaderSize - size;
    return 0;
  }
  FPosition = size;
  if (!ChainIntact(size)) {
    const std::int64_t end = IntactEndBeforeTornAction(size);
    if (end > 0) {
      FPosition = end;
      FTornBytes = size - end;
    }
    // Otherwise the log is damaged inside: ReadPriorAction reports it.
  }
  return 0;
}

std::int16_t TTdbRedoLog::Append(const std::vector<std::uint8_t>& action) {
  const std::int16_t rc =
      FLogFile.WriteNBytes(FPosition, static_cast<std::int32_t>(action.size()), action.data(), false);
  if (rc == 0) FPosition += static_cast<std::int64_t>(action.size());
  return rc;
}

std::int16_t TTdbRedoLog::Sync() { return FLogFile.Sync(); }

// One action ending at `end`, checked as far as its fixed fields go: its start, kind,
// number and payload size. False for anything a writer cannot have written.
bool TTdbRedoLog::ActionEndingAt(std::int64_t end, std::int64_t& start, std::uint8_t& kind) {
  std::array<std::uint8_t, 4> back{};
  if (end - 4 < kRedoLogHeaderSize) return false;
  if (FLogFile.ReadNBytes(end - 4, 4, back.data(), false) != 0) return false;
  const std::int32_t length = GetInt32(back.data());
  start = end - 4 - static_cast<std::int64_t>(length);
  if (length < kActionFixedSize || start < kRedoLogHeaderSize) return false;
  std::array<std::uint8_t, kActionFixedSize> fixed{};
  if (FLogFile.ReadNBytes(start, kActionFixedSize, fixed.data(), false) != 0) return false;
  kind = fixed[0];
  const std::int32_t number = GetInt32(&fixed[1]);
  const std::int32_t payload = length - kActionFixedSize;
  switch (kind) {
    case takInsert: return payload == 0;
    case takUpdate:
    case takDelete: return payload == FRecordSize;
    case takBlob: return number >= 1 && number <= kMaxBlobColumn;
    case takWideMemo: return number >= 1 && number <= kMaxBlobColumn && payload % 2 == 0;
    default: return false;
  }
}

// Whether the actions from the header to `end` are all whole: a backward walk from
// `end` reaches the header, and no blob action lacks its record action.
bool TTdbRedoLog::ChainIntact(std::int64_t end) {
  bool blobPending = false;
  while (end > kRedoLogHeaderSize) {
    std::int64_t start = 0;
    std::uint8_t kind = 0;
    if (!ActionEndingAt(end, start, kind)) return false;
    blobPending = kind == takBlob || kind == takWideMemo;
    end = start;
  }
  return end == kRedoLogHeaderSize && !blobPending;
}

// A crash while an action was appended leaves it torn: the file ends inside it. The
// end of the whole actions before it is the last position E such that the actions up
// to E are intact and the bytes from E on are the beginning of one action that is not
// complete (a known kind, shorter than that kind's action, not ending in its own back
// length). Returns E, or 0 when no such position exists (the log is damaged inside).
std::int64_t TTdbRedoLog::IntactEndBeforeTornAction(std::int64_t size) {
  const std::int64_t windowStart =
      std::max<std::int64_t>(kRedoLogHeaderSize, size - kMaxTornScan);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - windowStart));
  if (FLogFile.ReadNBytes(windowStart, static_cast<std::int32_t>(tail.size()), tail.data(),
                          false) != 0)
    return 0;
  const std::int64_t recordAction = kActionFixedSize + static_cast<std::int64_t>(FRecordSize) + 4;
  for (std::int64_t e = size - 1; e >= windowStart; --e) {
    const std::uint8_t kind = tail[static_cast<std::size_t>(e - windowStart)];
    const std::int64_t torn = size - e;
    switch (kind) {
      case takInsert:
        if (torn >= kActionFixedSize + 4) continue;
        break;
      case takUpdate:
      case takDelete:
        if (torn >= recordAction) continue;
        break;
      case takBlob:
      case takWideMemo:
        // Blob actions follow their record action, never the header.
        if (e == kRedoLogHeaderSize) continue;
        break;
      default:
        continue;
    }
    // A tail that is a whole action by its own back length is no torn one.
    if (torn >= kActionFixedSize + 4) {
      const std::size_t at = static_cast<std::size_t>(size - 4 - windowStart);
      if (GetInt32(&tail[at]) == torn - 4) continue;
    }
    if (ChainIntact(e)) return e;
  }
  return 0;
}

std::int16_t TTdbRedoLog::LogInsert(std::int32_t recordNo) {
  return Append(MakeAction(takInsert, recordNo, nullptr, 0));
}

std::int16_t TTdbRedoLog::LogRecordImage(TTdbTableActionKind kind, std::int32_t recordNo,
                                         const void* recBuffer, const TTdbBlobDataList& blobs) {
  std::int16_t rc = Append(MakeAction(kind, recordNo, static_cast<const std::uint8_t*>(recBuffer),
                                      static_cast<std::size_t>(FRecordSize)));
  for (const TTdbBlobData& blob : blobs) {
    if (rc != 0) break;
    if (blob.FieldNo <= 0) continue;
    if (!blob.WideData.empty()) {
      std::vector<std::uint8_t> bytes;
      bytes.reserve(blob.WideData.size() * 2);
      for (char16_t c : blob.WideData) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
      }
      rc = Append(MakeAction(takWideMemo, blob.FieldNo, bytes.data(), bytes.size()));
    } else {
      rc = Append(MakeAction(takBlob, blob.FieldNo,
                             reinterpret_cast<const std::uint8_t*>(blob.AnsiData.data()),
                             blob.AnsiData.size()));
    }
  }
  return rc;
}

std::int16_t TTdbRedoLog::LogUpdate(std::int32_t recordNo, const void* recBuffer,
                                    const TTdbBlobDataList& blobDataList) {
  return LogRecordImage(takUpdate, recordNo, recBuffer, blobDataList);
}

std::int16_t TTdbRedoLog::LogDelete(std::int32_t recordNo, const void* recBuffer,
                                    const TTdbBlobDataList& blobData) {
  return LogRecordImage(takDelete, recordNo, recBuffer, blobData);
}

void TTdbRedoLog::Damaged(const std::string& what) const {
  throw ETdbEngine(2, ETdbEngine::FormatEngineMessage(2, {Arg(FFileName)}) + ": " + what, true);
}

bool TTdbRedoLog::ReadPriorAction() {
  FLastActionBlobs.clear();
  bool readBlob = false;
  for (;;) {
    if (FPosition < kRedoLogHeaderSize) Damaged("position before the header");
    if (FPosition == kRedoLogHeaderSize) {
      if (readBlob) Damaged("blob actions without a record action");
      return false;
    }
    std::array<std::uint8_t, 4> back{};
    if (FLogFile.ReadNBytes(FPosition - 4, 4, back.data(), false) != 0)
      Damaged("cannot read a back length");
    const std::int32_t length = GetInt32(back.data());
    if (length < 1) {
      // The header: nothing before. Blob actions without their record action mean the
      // log was damaged.
      if (readBlob) Damaged("blob actions without a record action");
      return false;
    }
    const std::int64_t start = FPosition - 4 - length;
    if (length < kActionFixedSize || start < kRedoLogHeaderSize) Damaged("bad back length");
    std::array<std::uint8_t, kActionFixedSize> fixed{};
    if (FLogFile.ReadNBytes(start, kActionFixedSize, fixed.data(), false) != 0)
      Damaged("cannot read an action");
    const auto kind = static_cast<TTdbTableActionKind>(fixed[0]);
    const std::int32_t number = GetInt32(&fixed[1]);
    const std::int32_t payload = length - kActionFixedSize;
    const std::int64_t payloadPos = start + kActionFixedSize;
    switch (kind) {
      case takInsert:
        if (payload != 0) Damaged("insert action with a payload");
        break;
      case takUpdate:
      case takDelete:
        if (payload != FRecordSize) Damaged("record image of the wrong size");
        if (FLogFile.ReadNBytes(payloadPos, payload, FLastActionRecBuffer.data(), false) != 0)
          Damaged("cannot read a record image");
        break;
      case takBlob:
      case takWideMemo: {
        if (number < 1 || number > kMaxBlobColumn) Damaged("bad column number");
        if (FLastActionBlobs.size() < static_cast<std::size_t>(number))
          FLastActionBlobs.resize(static_cast<std::size_t>(number));
        TTdbBlobData& blob = FLastActionBlobs[static_cast<std::size_t>(number - 1)];
        blob = TTdbBlobData{};
        blob.FieldNo = number;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(payload));
        if (payload > 0 && FLogFile.ReadNBytes(payloadPos, payload, bytes.data(), false) != 0)
          Damaged("cannot read blob data");
        if (kind == takBlob) {
          blob.AnsiData.assign(bytes.begin(), bytes.end());
        } else {
          blob.WideData.resize(bytes.size() / 2);
          for (std::size_t i = 0; i < blob.WideData.size(); ++i)
            blob.WideData[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        break;
      }
      default:
        Damaged("unknown action kind " + std::to_string(fixed[0]));
    }
    FPosition = start;
    if (kind == takBlob || kind == takWideMemo) {
      readBlob = true;
      continue;
    }
    FLastActionKind = kind;
    FLastActionRecordNo = number;
    return true;
  }
}

void TTdbRedoLog::Close() { FLogFile.Close(); }

void TTdbRedoLog::Erase() { FLogFile.Erase(); }

}  // namespace tdb
