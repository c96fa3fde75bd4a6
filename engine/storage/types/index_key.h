#pragma once
// Index keys: the values of the indexed columns, copied from a record one after the
// other in level order (each the column's field bytes, null byte included). Keys
// compare level by level in the types' order (NULL first); a descending level inverts
// its result. The record number that index items carry in front is the index file's.
#include <cstdint>
#include <vector>

#include "engine/storage/types/data_type.h"

namespace tdb {

struct TTdbKeyLevel {
  const TTdbDataType* Type = nullptr;
  std::int32_t RecordPosition = 0;  // the column's position in the record
  bool Descending = false;
};

class TTdbKeyLayout {
 public:
  explicit TTdbKeyLayout(std::vector<TTdbKeyLevel> levels);
  const std::vector<TTdbKeyLevel>& Levels() const { return FLevels; }
  // Bytes of a whole key.
  std::int32_t KeySize() const { return FKeySize; }
  std::int32_t KeyOffset(std::size_t level) const { return FOffsets[level]; }

  // Copies the indexed fields of a record into `key` (KeySize bytes).
  void BuildKey(const std::uint8_t* record, std::uint8_t* key) const;
  // <0, 0, >0 over the first `levels` levels (all by default).
  int Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t levels = SIZE_MAX) const;
  // The smallest and greatest key (for open ranges) from level `from` on.
  void FillMinimum(std::uint8_t* key, std::size_t from = 0) const;
  void FillMaximum(std::uint8_t* key, std::size_t from = 0) const;

 private:
  std::vector<TTdbKeyLevel> FLevels;
  std::vector<std::int32_t> FOffsets;
  std::int32_t FKeySize = 0;
};

}  // namespace tdb
