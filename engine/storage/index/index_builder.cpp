/*
 * Feeds a bulk index build from a table's records. The feeder reads records in record-number order
 * and turns each one into an item, then into its compact form, collecting items in the sorter
 * until the source ends or the batch limit is reached. It then hands the sorted items out one by
 * one and refills from the record after the last one read. BuildIndex prepares the file, passes
 * the feeder's NextStored to BulkInsertStored, and turns any failure into a negative engine code.
 */
#include "engine/storage/index/index_builder.h"

#include "engine/storage/index/index_errors.h"

namespace tdb {

TTdbIndexItemFeeder::TTdbIndexItemFeeder(const TTdbSortDef& def, TTdbRecordSource& source,
                                         std::int64_t batchLimit)
    : FDef(&def), FSource(&source), FBatchLimit(batchLimit), FSorter(def) {}

// The buffers are sized on every fill, from the source's record size and the definition's item
// size.
void TTdbIndexItemFeeder::FillBatch() {
  FSorter.Clear();
  FNext = 0;
  FRecord.resize(static_cast<std::size_t>(FSource->RecordSize()));
  FFull.resize(static_cast<std::size_t>(FDef->FSize));
  FStored.resize(static_cast<std::size_t>(FDef->FSize));
  // The limit is checked before each add, so a batch can pass it by one item.
  while (!FEnd && FSorter.KeyBytes() < FBatchLimit) {
    // The first call asks for the first record; later calls ask for the one after the last record
    // read. A result of 0 or less ends the source for good.
    const std::int32_t recNo = FStarted ? FSource->NextRecordNo(FLastRecNo) : FSource->FirstRecordNo();
    FStarted = true;
    if (recNo <= 0) {
      FEnd = true;
      break;
    }
    FLastRecNo = recNo;
    FSource->ReadRecord(recNo, FRecord.data());
    FDef->BuildItem(recNo, FRecord.data(), FFull.data());
    const int size = FDef->CompactItem(FFull.data(), FStored.data());
    FSorter.Add(FStored.data(), size);
  }
  // Only batches that hold items are counted.
  if (FSorter.Count() > 0) ++FBatches;
  FSorter.Sort();
}

// Refills only when the batch is used up and the source has not ended. The returned pointer lies
// in the sorter and stays valid only until the next refill clears it.
bool TTdbIndexItemFeeder::NextStored(const std::uint8_t*& item, int& size) {
  if (FNext >= FSorter.Count()) {
    if (FEnd) return false;
    FillBatch();
    if (FSorter.Count() == 0) return false;
  }
  // Sorted items lie scattered over the batch: ask for one a few steps ahead, so that
  // its cache miss overlaps the work on this one.
  constexpr std::size_t kPrefetchDistance = 16;
  if (FNext + kPrefetchDistance < FSorter.Count())
    __builtin_prefetch(FSorter.Item(FNext + kPrefetchDistance));
  item = FSorter.Item(FNext);
  size = FSorter.ItemSize(FNext);
  ++FNext;
  return true;
}

bool TTdbIndexItemFeeder::NextItem(TTdbItemBytes& item) {
  const std::uint8_t* stored = nullptr;
  int size = 0;
  if (!NextStored(stored, size)) return false;
  item.resize(static_cast<std::size_t>(FDef->FSize));
  // Widens the compact item back to the definition's full size.
  FDef->ExpandItem(stored, size, item.data());
  return true;
}

int BuildIndex(TTdbIndexFile& file, TTdbRecordSource& source, std::int64_t capacity,
               bool repair, const TTdbProgressFunc& progress, std::int64_t batchLimit) {
  try {
    const TTdbSortDef& def = file.GetIndexDefinition();
    // A calculated index is refused with engine error 117.
    if (def.IsCalculated)
      throw ETdbEngine(ieNotAtThisLevel, {Arg(file.GetName()), Arg("Calculated index")});
    if (repair) {
      // A repair clears the already open file and returns the clear's negative code if the clear
      // fails.
      const int r = file.Clear_Index();
      if (r < 0) return r;
    } else {
      // A new build makes the file at the file's own level, with the page size derived from
      // capacity.
      file.NewStorage(file.GetVersion(), file.CalcPageSizeForCapacity(capacity));
    }
    TTdbIndexItemFeeder feeder(file.GetIndexDefinition(), source, batchLimit);
    const int r = file.BulkInsertStored(
        source.RecordCount(), progress,
        [&feeder](const std::uint8_t*& item, int& size) { return feeder.NextStored(item, size); });
    if (r < 0) return r;
    // Flushes and closes only after the insert succeeded; a failed insert returns with the file
    // still open.
    file.Close(true);
    return 0;
  } catch (const ETdbEngine& e) {
    // Engine errors come back negated; any other std::exception gives -52.
    return -e.ErrorCode();
  } catch (const std::exception& e) {
    return -ieBulkBuild;
  }
}

}  // namespace tdb
