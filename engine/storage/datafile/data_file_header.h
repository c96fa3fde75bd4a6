#pragma once
// The header fields that both kinds of data file (level 5 and above) keep, at places
// that differ per kind, and the steps of making and opening a file that they share:
// the level and encryption checks, the header with the padded, encrypted definition
// area behind it, and reading all of that back.
#include <cstdint>

#include "engine/storage/datafile/table_defs.h"

namespace tdb {

struct TTdbDataFileLayout {
  std::uint32_t Magic;
  int LevelPosition;
  int MethodPosition;
  int NextRecordIdPosition;
  int DefinitionLengthPosition;
  int DefinitionAreaPosition;  // also the length of the header proper
  const char* OldLevelsReason;  // the 117 reason for levels below 5
};

// What opening read from the header and the definition area.
struct TTdbDataFileHeader {
  std::int16_t Level = 0;
  std::int32_t NextRecordId = 0;
  std::int32_t RecordSize = 0;
  std::int64_t DefinitionsEnd = 0;  // first byte after the definition area
  TTdbTableDefs Defs;
};

}  // namespace tdb
