#pragma once
// Building an index over an existing table (a new index, or the repair of one).
//
// Records are read in record-number order in batches: the sorter collects the items
// of the records until none is left or the keys collected (without record numbers)
// reach the batch limit, sorts them and hands them out in order; then the next batch
// starts after the last record read. The sorted items go to the tree in its own form,
// in bulk mode (TTdbTreeBase::BeginBulk): an empty B+ tree is built bottom-up from
// the first batch, a B-tree fills its pages at the right edge; items of a later batch
// that fall below the tree's end go in as ordinary inserts.
//
// Taking the table's read lock (write lock for a repair) is the caller's business.
#include <cstdint>
#include <memory>

#include "engine/storage/index/index_file.h"
#include "engine/storage/index/sorter.h"

namespace tdb {

// The records of a table, as the build reads them.
class TTdbRecordSource {
 public:
  virtual ~TTdbRecordSource() = default;
  virtual std::int64_t RecordCount() = 0;
  // The first record number, or 0 when there is none; the one after recNo, or 0.
  virtual std::int32_t FirstRecordNo() = 0;
  virtual std::int32_t NextRecordNo(std::int32_t recNo) = 0;
  // Reads the record into `record` (the table's record size).
  virtual void ReadRecord(std::int32_t recNo, std::uint8_t* record) = 0;
  virtual int RecordSize() = 0;
};

constexpr std::int64_t kSorterBatchLimit = 40 * 1048576;

// The item function of a bulk build: items of the records, a sorted batch at a time.
class TTdbIndexItemFeeder {
 public:
  TTdbIndexItemFeeder(const TTdbSortDef& def, TTdbRecordSource& source,
                      std::int64_t batchLimit = kSorterBatchLimit);
  // The next item in full size; false when all records are done.
  bool NextItem(TTdbItemBytes& item);
  // The next item in the tree's form, valid until the next call.
  bool NextStored(const std::uint8_t*& item, int& size);
  int Batches() const { return FBatches; }

 private:
  void FillBatch();

  const TTdbSortDef* FDef;
  TTdbRecordSource* FSource;
  std::int64_t FBatchLimit;
  TTdbSorter FSorter;
  std::size_t FNext = 0;
  std::int32_t FLastRecNo = 0;
  bool FStarted = false;
  bool FEnd = false;
  int FBatches = 0;
  std::vector<std::uint8_t> FRecord, FFull, FStored;
};

// Builds the index of `file` (its definition set) over the records: a new file at
// the page size for `capacity`, or, with repair, the open file cleared first. Then
// flushes and closes it. Returns 0 or a negative engine code (reported through the
// file's error hook). A calculated index cannot be built yet: its expressions need
// the evaluator of the query layer (engine error 117).
int BuildIndex(TTdbIndexFile& file, TTdbRecordSource& source, std::int64_t capacity,
               bool repair, const TTdbProgressFunc& progress,
               std::int64_t batchLimit = kSorterBatchLimit);

}  // namespace tdb
