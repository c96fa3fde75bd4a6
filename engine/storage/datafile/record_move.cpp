/*
 * Deletes a slot of a heap data file by copying the last record over it and then lowering the
 * count. The copy must come first, because the heap file's DeleteRecord only lowers the count.
 */
#include "engine/storage/datafile/record_move.h"

#include <vector>

#include "engine/storage/datafile/data_file.h"

namespace tdb {

std::int32_t MoveLastRecordInto(TTdbDataFile& file, std::int32_t recNo) {
  const std::int32_t last = file.GetRecordCount();
  if (recNo < 1 || recNo > last) return kResultEndOfFile;
  // The last slot needs no copy, since DeleteRecord alone drops it.
  if (recNo == last) return 0;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.GetRecordSize()));
  std::int16_t rc = file.ReadRecord(last, record.data());
  if (rc < 0) return rc;
  rc = file.WriteRecord(recNo, record.data());
  if (rc < 0) return rc;
  return last;
}

std::int32_t DeleteRecordWithMove(TTdbDataFile& file, std::int32_t recNo) {
  std::int32_t moved = MoveLastRecordInto(file, recNo);
  if (moved < 0) return moved;
  std::int16_t rc = file.DeleteRecord(recNo);
  return rc < 0 ? rc : moved;
}

}  // namespace tdb
