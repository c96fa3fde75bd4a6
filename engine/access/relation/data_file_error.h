#pragma once
// The engine error of a failed data-file call (internal to the relation module).
#include <cstdint>

#include "engine/storage/datafile/data_file.h"

namespace tdb {

// "Record not found" for the end-of-file result; else the failure the data file kept
// (with its file name), or the result's code with the file name.
inline ETdbEngine DataFileError(const TTdbDataFile& file, std::int32_t rc) {
  if (rc == kResultEndOfFile) return ETdbEngine(19);
  if (file.LastErrorCode() != 0) return ETdbEngine(file.LastErrorCode(), file.LastErrorMessage(), true);
  return ETdbEngine(static_cast<std::int16_t>(-rc), {Arg(file.GetFileName())});
}

}  // namespace tdb
