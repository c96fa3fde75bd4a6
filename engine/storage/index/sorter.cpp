#include "engine/storage/index/sorter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tdb {
namespace {

// An item's place in the sort: a number consistent with the order (the normalized
// key or the sort prefix), the item's index, and its record number.
struct Keyed {
  std::uint64_t Key;
  std::uint32_t Index;
  std::int32_t RecNo;
};

// Sorts by Key, stably: least significant byte first, one counting pass per byte;
// a byte that is the same in every key is skipped.
void RadixSortByKey(std::vector<Keyed>& keyed) {
  const std::size_t n = keyed.size();
  if (n < 2) return;
  std::vector<std::array<std::size_t, 256>> counts(8);
  for (auto& c : counts) c.fill(0);
  for (const Keyed& k : keyed)
    for (int b = 0; b < 8; ++b) ++counts[static_cast<std::size_t>(b)][(k.Key >> (8 * b)) & 0xFF];
  std::vector<Keyed> other(n);
  for (int b = 0; b < 8; ++b) {
    auto& c = counts[static_cast<std::size_t>(b)];
    if (c[(keyed[0].Key >> (8 * b)) & 0xFF] == n) continue;
    std::size_t sum = 0;
    for (std::size_t& v : c) {
      const std::size_t here = v;
      v = sum;
      sum += here;
    }
    for (const Keyed& k : keyed) other[c[(k.Key >> (8 * b)) & 0xFF]++] = k;
    keyed.swap(other);
  }
}

// Calls sortRun(first, last) for each run of two or more equal keys.
template <typename SortRun>
void ForEachTie(std::vector<Keyed>& keyed, SortRun sortRun) {
  std::size_t i = 0;
  while (i < keyed.size()) {
    std::size_t j = i + 1;
    while (j < keyed.size() && keyed[j].Key == keyed[i].Key) ++j;
    if (j - i > 1)
      sortRun(keyed.begin() + static_cast<std::ptrdiff_t>(i),
              keyed.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
}

bool ByRecordNo(const Keyed& a, const Keyed& b) { return a.RecNo < b.RecNo; }

}  // namespace

void TTdbSorter::Add(const std::uint8_t* item, int size) {
  FSorted.push_back({FBytes.size(), size});
  FBytes.insert(FBytes.end(), item, item + size);
  FKeyBytes += size - 4;
}

void TTdbSorter::Sort() {
  const std::uint8_t* base = FBytes.data();
  const bool normalized = FOrder->HasNormalizedKey();
  if (!normalized && !FOrder->HasSortPrefix()) {
    std::sort(FSorted.begin(), FSorted.end(), [this, base](const Entry& a, const Entry& b) {
      return FOrder->CompareItems(base + a.Start, a.Size, base + b.Start, b.Size) < 0;
    });
    return;
  }
  // Sorted by the number first; where it ties, by the record number (a normalized
  // key orders the keys fully) or by comparing the items (a prefix tells nothing).
  std::vector<Keyed> keyed(FSorted.size());
  for (std::size_t i = 0; i < FSorted.size(); ++i) {
    const std::uint8_t* item = base + FSorted[i].Start;
    keyed[i] = {normalized ? FOrder->NormalizedKey(item) : FOrder->SortPrefix(item, FSorted[i].Size),
                static_cast<std::uint32_t>(i), ItemRecordNo(item)};
  }
  RadixSortByKey(keyed);
  using It = std::vector<Keyed>::iterator;
  if (normalized) {
    ForEachTie(keyed, [](It first, It last) { std::sort(first, last, ByRecordNo); });
  } else {
    ForEachTie(keyed, [this, base](It first, It last) {
      // Items with the same key bytes (a repeated value) are ordered by record
      // number alone; others need the comparison.
      const Entry& e0 = FSorted[first->Index];
      const bool sameKeys = std::all_of(first + 1, last, [&](const Keyed& k) {
        const Entry& e = FSorted[k.Index];
        return e.Size == e0.Size && std::memcmp(base + e.Start + 4, base + e0.Start + 4,
                                                static_cast<std::size_t>(e0.Size - 4)) == 0;
      });
      if (sameKeys) {
        std::sort(first, last, ByRecordNo);
        return;
      }
      std::sort(first, last, [this, base](const Keyed& a, const Keyed& b) {
        const Entry& ea = FSorted[a.Index];
        const Entry& eb = FSorted[b.Index];
        return FOrder->CompareItems(base + ea.Start, ea.Size, base + eb.Start, eb.Size) < 0;
      });
    });
  }
  std::vector<Entry> sorted(FSorted.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) sorted[i] = FSorted[keyed[i].Index];
  FSorted.swap(sorted);
}

void TTdbSorter::Clear() {
  FBytes.clear();
  FSorted.clear();
  FKeyBytes = 0;
}

}  // namespace tdb
