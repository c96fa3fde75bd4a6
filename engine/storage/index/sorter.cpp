#include "engine/storage/index/sorter.h"

#include <algorithm>

namespace tdb {

void TTdbSorter::Add(const std::uint8_t* item, int size) {
  FStarts.push_back(FBytes.size());
  FSizes.push_back(size);
  FOrderIdx.push_back(static_cast<std::uint32_t>(FOrderIdx.size()));
  FBytes.insert(FBytes.end(), item, item + size);
  FKeyBytes += size - 4;
}

void TTdbSorter::Sort() {
  std::stable_sort(FOrderIdx.begin(), FOrderIdx.end(), [this](std::uint32_t a, std::uint32_t b) {
    return FOrder->CompareItems(FBytes.data() + FStarts[a], FSizes[a], FBytes.data() + FStarts[b],
                           FSizes[b]) < 0;
  });
}

void TTdbSorter::Clear() {
  FBytes.clear();
  FStarts.clear();
  FSizes.clear();
  FOrderIdx.clear();
  FKeyBytes = 0;
}

}  // namespace tdb
