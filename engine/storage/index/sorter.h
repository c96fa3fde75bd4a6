#pragma once
// TTdbSorter: an in-memory list of index items, sorted by a merge sort in the
// index's order. Items are kept in the tree's form (compact for variable-size
// definitions), one after the other.
#include <cstdint>
#include <vector>

#include "engine/storage/index/item_order.h"

namespace tdb {

class TTdbSorter {
 public:
  explicit TTdbSorter(const TTdbItemOrder& order) : FOrder(&order) {}

  void Add(const std::uint8_t* item, int size);
  // Sorts the items (stable merge sort).
  void Sort();
  void Clear();
  std::size_t Count() const { return FOrderIdx.size(); }
  // Bytes of the keys collected, without their record numbers.
  std::int64_t KeyBytes() const { return FKeyBytes; }
  // Item i of the order (after Sort) and its size.
  const std::uint8_t* Item(std::size_t i) const { return FBytes.data() + FStarts[FOrderIdx[i]]; }
  int ItemSize(std::size_t i) const { return FSizes[FOrderIdx[i]]; }

 private:
  const TTdbItemOrder* FOrder;
  std::vector<std::uint8_t> FBytes;
  std::vector<std::size_t> FStarts;
  std::vector<int> FSizes;
  std::vector<std::uint32_t> FOrderIdx;
  std::int64_t FKeyBytes = 0;
};

}  // namespace tdb
