#pragma once
// The redo log of a table: the before-images of the changes a session makes inside a
// transaction, read backwards to roll them back.
//
// Layout (little-endian, never encrypted):
//   header   uint32 0xE0D0C0B0, uint32 0 (doubles as the back length of an empty
//            action, which ends a backward scan)
//   action   uint8 kind (TTdbTableActionKind)
//            int32 record number; the 1-based column number for takBlob/takWideMemo
//            payload: none (takInsert); the record image before the change
//                     (takUpdate, takDelete); the blob bytes (takBlob); UTF-16LE code
//                     units (takWideMemo)
//            int32 back length = 5 + payload size
// An update or delete is followed by one blob action per blob-data element whose
// FieldNo is above 0.
//
// Crashes: an append that a crash cut short leaves a torn last action. Open finds the
// end of the whole actions before it (every action from the header up to there
// intact, the rest the beginning of one incomplete action) and reads backwards from
// there, so a rollback undoes the whole actions and ignores the torn one, whose change
// never reached the table (the log is written before the change). A log damaged
// anywhere else still fails with engine error 2.
//
// Durability: the table layer calls Sync after logging and before it flushes the
// changes the actions protect, so that after a power cut the before-images are on the
// medium whenever the changes are; NewFile syncs the header.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"
#include "engine/storage/locks/lock_types.h"
#include "engine/storage/locks/tdb_stream.h"

namespace tdb {

constexpr std::uint32_t kRedoLogMagic = 0xE0D0C0B0u;
constexpr int kRedoLogHeaderSize = 8;
// Open mode of the redo log: read-write, no sharing.
constexpr std::uint32_t kRedoLogAccess = fmOpenReadWrite | fmShareExclusive;  // 18

class TTdbRedoLog {
 public:
  // Names the file after the table's file name (extension replaced by the level's).
  TTdbRedoLog(TdwFileSystem& fileSystem, const std::string& tableFileName,
              std::int16_t tableLevel, bool isRel, std::int32_t recordSize);

  // Creates the file with its header; position 8. 0 or the negated stream error.
  std::int16_t NewFile();
  // Opens an existing file; -1 when it does not start with the magic. The position
  // becomes the file's end.
  std::int16_t Open();

  // Appends actions; 0 or the negated stream error. recBuffer holds RecordSize bytes.
  std::int16_t LogInsert(std::int32_t recordNo);
  std::int16_t LogUpdate(std::int32_t recordNo, const void* recBuffer,
                         const TTdbBlobDataList& blobDataList);
  std::int16_t LogDelete(std::int32_t recordNo, const void* recBuffer,
                         const TTdbBlobDataList& blobData);

  // Makes the actions logged so far durable; 0 or the negated stream error.
  std::int16_t Sync();

  // Steps one record action back, together with the blob actions logged after it;
  // false at the beginning. A damaged log fails with engine error 2.
  bool ReadPriorAction();
  // Bytes of a torn last action that Open found and ignored (0: none).
  std::int64_t TornBytes() const { return FTornBytes; }

  void Close();
  // Closes and deletes the file.
  void Erase();

  const std::string& FileName() const { return FFileName; }
  std::int32_t RecordSize() const { return FRecordSize; }
  std::int64_t Position() const { return FPosition; }
  TTdbTableActionKind LastActionKind() const { return FLastActionKind; }
  std::int32_t LastActionRecordNo() const { return FLastActionRecordNo; }
  const std::vector<std::uint8_t>& LastActionRecBuffer() const { return FLastActionRecBuffer; }
  // Element c - 1 holds the before-image of column c when the last record action
  // logged one (FieldNo = c); other elements have FieldNo 0. The list is emptied
  // before each action is read, so no image of an earlier call is taken for this one.
  const TTdbBlobDataList& LastActionBlobs() const { return FLastActionBlobs; }

 private:
  std::int16_t Append(const std::vector<std::uint8_t>& action);
  std::int16_t LogRecordImage(TTdbTableActionKind kind, std::int32_t recordNo,
                              const void* recBuffer, const TTdbBlobDataList& blobs);
  [[noreturn]] void Damaged(const std::string& what) const;
  bool ActionEndingAt(std::int64_t end, std::int64_t& start, std::uint8_t& kind);
  bool ChainIntact(std::int64_t end);
  std::int64_t IntactEndBeforeTornAction(std::int64_t size);

  TdwFileSystemTdbStream FLogFile;
  std::string FFileName;
  std::int32_t FRecordSize = 0;
  std::int64_t FPosition = 0;
  std::int64_t FTornBytes = 0;
  TTdbTableActionKind FLastActionKind = takInsert;
  std::int32_t FLastActionRecordNo = 0;
  std::vector<std::uint8_t> FLastActionRecBuffer;
  TTdbBlobDataList FLastActionBlobs;
};

}  // namespace tdb
