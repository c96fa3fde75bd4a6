/*
 * Places each index level at an offset equal to the summed sizes of the levels before it. Keys are
 * then built, compared and filled at those offsets. The layout is fixed at construction, and keys
 * are caller-owned byte buffers of KeySize bytes.
 */
#include "engine/storage/types/index_key.h"

#include <algorithm>
#include <cstring>

namespace tdb {

TTdbKeyLayout::TTdbKeyLayout(std::vector<TTdbKeyLevel> levels) : FLevels(std::move(levels)) {
  for (const auto& l : FLevels) {
    // Offsets accumulate: levels of sizes 5 and 9 get offsets 0 and 5, and KeySize becomes 14.
    FOffsets.push_back(FKeySize);
    FKeySize += l.Type->GetSize();
  }
}

void TTdbKeyLayout::BuildKey(const std::uint8_t* record, std::uint8_t* key) const {
  for (std::size_t i = 0; i < FLevels.size(); ++i)
    std::memcpy(key + FOffsets[i], record + FLevels[i].RecordPosition,
                static_cast<std::size_t>(FLevels[i].Type->GetSize()));
}

int TTdbKeyLayout::Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t levels) const {
  // Passing a smaller count compares only a prefix of the levels; for example, 1 compares just the
  // first level, so partial keys can be matched.
  const std::size_t n = std::min(levels, FLevels.size());
  for (std::size_t i = 0; i < n; ++i) {
    int r = FLevels[i].Type->CompareForIndex(a + FOffsets[i], b + FOffsets[i]);
    // Negating the type's result makes a descending level put larger values first.
    if (r != 0) return FLevels[i].Descending ? -r : r;
  }
  return 0;
}

void TTdbKeyLayout::FillMinimum(std::uint8_t* key, std::size_t from) const {
  for (std::size_t i = from; i < FLevels.size(); ++i) {
    // On a descending level the type's maximum sorts first, so it is what fills the smallest key;
    // FillMaximum mirrors this.
    if (FLevels[i].Descending) FLevels[i].Type->SetMaximum(key + FOffsets[i]);
    else FLevels[i].Type->SetMinimum(key + FOffsets[i]);
  }
}

void TTdbKeyLayout::FillMaximum(std::uint8_t* key, std::size_t from) const {
  for (std::size_t i = from; i < FLevels.size(); ++i) {
    if (FLevels[i].Descending) FLevels[i].Type->SetMinimum(key + FOffsets[i]);
    else FLevels[i].Type->SetMaximum(key + FOffsets[i]);
  }
}

}  // namespace tdb
