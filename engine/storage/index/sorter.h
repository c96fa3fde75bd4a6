#pragma once
// TTdbSorter: an in-memory list of index items, sorted in the index's order. Items
// are kept in the tree's form (compact for variable-size definitions), one after the
// other. Items are distinct (the record number decides among equal keys), so the
// order is total and any sort gives the same result.
#include <cstdint>
#include <vector>

#include "engine/storage/index/item_order.h"

namespace tdb {

class TTdbSorter {
 public:
  explicit TTdbSorter(const TTdbItemOrder& order) : FOrder(&order) {}

  void Add(const std::uint8_t* item, int size);
  void Sort();
  void Clear();
  std::size_t Count() const { return FSorted.size(); }
  // Bytes of the keys collected, without their record numbers.
  std::int64_t KeyBytes() const { return FKeyBytes; }
  // Item i of the order (after Sort) and its size.
  const std::uint8_t* Item(std::size_t i) const { return FBytes.data() + FSorted[i].Start; }
  int ItemSize(std::size_t i) const { return FSorted[i].Size; }

 private:
  const TTdbItemOrder* FOrder;
  struct Entry {
    std::size_t Start;
    int Size;
  };
  std::vector<std::uint8_t> FBytes;
  std::vector<Entry> FSorted;  // in the order of adding until Sort
  std::int64_t FKeyBytes = 0;
};

}  // namespace tdb
