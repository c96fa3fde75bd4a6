#pragma once
// TTdbDataFile: a table's data file, the abstract part common to its two kinds (the
// heap data file, records in a plain array, and the B+ data file, records as items of
// a tree keyed by record id). The first four bytes of the file tell the kinds apart
// (see data_file_factory.h).
//
// Records are numbered from 1 (the record number is a slot, not an identity: deleting
// moves the last record into the hole); the lasting identity is the RecordId column,
// whose values come from the file's next-record-id counter.
//
// Results are 16-bit engine result codes: 0 or positive for success, a negated engine
// error number for failure (-2 read, -3 write, -19 no such record, -38 wrong password,
// -72 file exists, -117 not available at this level, -124 not a data file, -130 the
// file is locked by someone else now, -134 level not supported, damaged definitions
// or a damaged header, -186 encryption cannot be initialised). Every failure of the
// page manager or the file system below is one of -2, -3 or -130 (storage_errors.h),
// never an exception; the code, message (with the file name) and cause of the last
// failure are kept for the table layer (LastError). Only the failures to open or
// create the storage itself (missing file, access denied) are raised as the page
// manager's exceptions, so that the table layer can tell them apart.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/datafile/data_file_header.h"
#include "engine/storage/datafile/table_defs.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/pages/storage_errors.h"

namespace tdb {

// The index-name area of level 5 and above.
constexpr int kIndexNamesAreaSize = 4502;
constexpr int kMaxIndexNames = 50;
constexpr int kIndexNameEntrySize = 90;
constexpr int kMaxIndexNameLength = 44;

class TdwCryptor;
class TdwFileSystem;

constexpr int kDataFilePageSize = 4096;
constexpr std::int16_t kResultReadError = -2;
constexpr std::int16_t kResultWriteError = -3;
constexpr std::int16_t kResultEndOfFile = -19;

class TTdbDataFile {
 public:
  // The data file owns the client storage; its name must be set.
  explicit TTdbDataFile(std::unique_ptr<TTdbClientStorage> storage);
  virtual ~TTdbDataFile();
  TTdbDataFile(const TTdbDataFile&) = delete;
  TTdbDataFile& operator=(const TTdbDataFile&) = delete;

  virtual bool GetCanDelete() const = 0;
  virtual bool GetIsOpen() const;
  virtual std::int64_t GetStorageSize() const = 0;
  virtual std::int32_t GetRecordCount() const = 0;
  // Header positions of the index-name area, its size, the record count and the next
  // record id.
  virtual int GetIndexNamesPosition() const = 0;
  virtual int GetIndexNamesAreaSize() const = 0;
  virtual int GetRecordCountPosition() const = 0;
  virtual int GetNextRecordIdPosition() const = 0;

  // Opens the file (or takes over the client storage when it is already open), sets
  // the cryptor's method from the header and fills defs from the definition area.
  virtual std::int16_t Open(bool readOnly, bool exclusive, TTdbTableDefs& defs,
                            TdwCryptor& cryptor);
  // Makes the file for a table of `level`; on failure no file is left behind.
  virtual std::int16_t NewFile(int level, TdwCryptor& cryptor, TTdbTableDefs& defs) = 0;
  virtual void Close();
  virtual std::int16_t Clear() = 0;
  virtual std::int16_t Truncate() = 0;
  // Writes the file's changes; with durable set (a secure flush) they are also made
  // durable on the medium.
  virtual std::int16_t Flush(bool durable = false);
  // Drops the changes not flushed and rereads the header's counts.
  virtual std::int16_t Undo();
  // Drops the cached pages (another process wrote) and rereads the header's counts.
  virtual std::int16_t Invalidate();
  // Makes the flushed writes durable and brings the directory entry up to date.
  virtual std::int16_t UpdateDir();
  virtual bool CanAppend() const = 0;
  virtual std::int32_t GetFirstRecordNo() = 0;
  virtual std::int32_t GetNextRecordNo(std::int32_t recNo) = 0;
  virtual std::int32_t GetPrevRecordNo(std::int32_t recNo) = 0;
  virtual std::int32_t GetLastRecordNo() = 0;
  // buffer holds GetRecordSize() bytes.
  virtual std::int16_t ReadRecord(std::int32_t recNo, std::uint8_t* buffer) = 0;
  // Records first … first + count - 1 one after the other into buffer (count times
  // GetRecordSize() bytes); 0 or the first failure's code.
  virtual std::int16_t ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer);
  virtual std::int16_t WriteRecord(std::int32_t recNo, const std::uint8_t* buffer) = 0;
  // Returns the new record's number or a negative code.
  virtual std::int32_t InsertRecord(const std::uint8_t* buffer) = 0;
  virtual std::int16_t DeleteRecord(std::int32_t recNo) = 0;
  // The index-name area at GetIndexNamesPosition(), in the layout of level 5 and above.
  virtual std::int16_t ReadIndexNames();
  virtual std::int16_t WriteIndexNames();
  virtual std::int16_t DeleteIndexName(int indexNo);

  // The next record id from the header; the header is then one higher. Returns the
  // id, or a negative code (-81 when the counter is exhausted).
  std::int32_t ObtainNewRecordId();
  // Gives id back when it was the last one issued (the header holds id + 1).
  std::int16_t RevokeRecordId(std::int32_t recordId);
  // The start value of the counter of a file about to be made.
  void SetNextRecordId(std::int32_t recordId) { FNextRecordId = recordId; }
  std::int32_t ReadNextRecordId();
  std::int16_t WriteNextRecordId(std::int32_t recordId);
  TdwFileSystem& GetFileSystem() const;

  std::int32_t GetRecordSize() const { return FRecordSize; }
  // Byte offset of the RecordId column in a record, -1 without one.
  std::int32_t GetRecordIdPosition() const { return FRecordIdPosition; }
  int GetLevel() const { return FLevel; }
  std::vector<std::u16string>& IndexNames() { return FIndexNames; }
  const std::string& GetFileName() const { return FStorage->GetName(); }
  // The message and code of the last failure (code 0: none).
  const std::string& LastErrorMessage() const { return FLastError.Message(); }
  std::int16_t LastErrorCode() const { return FLastError.Code(); }
  const TTdbFileError& LastError() const { return FLastError; }
  TTdbClientStorage& Storage() { return *FStorage; }

 protected:
  // The kind's part of Open, on an open storage with a page site: reads and checks
  // the header and definitions. Exceptions of the engine and the page manager are
  // turned into result codes by Open.
  virtual std::int16_t OpenChecked(TTdbTableDefs& defs, TdwCryptor& cryptor) = 0;

  // Steps of NewFile. CheckNewFile raises the level and encryption errors and 72 for
  // an existing file and initialises the cryptor; CreateStorage makes the file with the
  // page size (-3 on failure, no file left); WriteNewHeader writes `header` (its level,
  // method, next record id and definition length filled in here), the index names and
  // the padded, encrypted definitions and returns the first byte after them (or a
  // negative code); AbandonNewFile undoes, closes and deletes a file being made.
  void CheckNewFile(const TTdbDataFileLayout& layout, int level, TdwCryptor& cryptor);
  std::int16_t CreateStorage(int pageSize);
  std::int64_t WriteNewHeader(const TTdbDataFileLayout& layout, std::vector<std::uint8_t> header,
                              std::vector<std::uint8_t> definitions, TdwCryptor& cryptor);
  void AbandonNewFile();
  // Reads and checks the header and the definition area (124, 134, 117, 38), sets the
  // cryptor's method and reads the index names. Returns 0 or a negative code.
  std::int16_t ReadHeader(const TTdbDataFileLayout& layout, TdwCryptor& cryptor,
                          TTdbDataFileHeader& out);
  // The table's own name: the file name without directory and ".tdbt" / ".dat".
  std::u16string OwnTableName() const;

  // Records the failure and returns its code negated.
  std::int16_t Fail(const ETdbEngine& error) { return FLastError.Record(error); }
  std::int16_t Fail(std::int16_t code, const FormatArgs& args = {}) {
    return Fail(ETdbEngine(code, args));
  }
  // Records a failure of the page manager or file system while reading or writing.
  std::int16_t FailStorage(const std::exception& cause, bool writing) {
    return FLastError.RecordStorageFailure(cause, GetFileName(), writing);
  }
  // Bytes at file positions through the page site; a page-manager failure is raised.
  void ReadBytes(std::int64_t pos, void* dest, int count);
  void WriteBytes(std::int64_t pos, const void* src, int count);
  std::int32_t ReadInt32At(std::int64_t pos);
  void WriteInt32At(std::int64_t pos, std::int32_t value);
  // The same for header fields, through a page site of its own that stays on the
  // header's page, so that updating a count does not move the record site away.
  std::int32_t ReadHeaderInt32(std::int64_t pos);
  void WriteHeaderInt32(std::int64_t pos, std::int32_t value);

  std::unique_ptr<TTdbClientStorage> FStorage;
  std::unique_ptr<TTdbStoragePageSite> FPage;
  std::unique_ptr<TTdbStoragePageSite> FHeaderPage;
  int FLevel = -1;
  TdwCryptor* FCryptor = nullptr;
  std::vector<std::u16string> FIndexNames;
  std::int32_t FNextRecordId = 1;
  std::int32_t FRecordSize = 0;
  std::int32_t FRecordIdPosition = -1;

 private:
  TTdbFileError FLastError;
};

}  // namespace tdb
