#include "engine/storage/index/sorter.h"

#include <algorithm>

namespace tdb {

void TTdbSorter::Add(const std::uint8_t* item, int size) {
  FSorted.push_back({FBytes.size(), size});
  FBytes.insert(FBytes.end(), item, item + size);
  FKeyBytes += size - 4;
}

template <typename Keyed>
void TTdbSorter::Reorder(const std::vector<Keyed>& keyed) {
  std::vector<Entry> sorted(FSorted.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) sorted[i] = FSorted[keyed[i].Index];
  FSorted.swap(sorted);
}

void TTdbSorter::Sort() {
  const std::uint8_t* base = FBytes.data();
  if (FOrder->HasNormalizedKey()) {
    struct Keyed {
      std::uint64_t Key;
      std::int32_t RecNo;
      std::uint32_t Index;
    };
    std::vector<Keyed> keyed(FSorted.size());
    for (std::size_t i = 0; i < FSorted.size(); ++i) {
      const std::uint8_t* item = base + FSorted[i].Start;
      keyed[i] = {FOrder->NormalizedKey(item), ItemRecordNo(item), static_cast<std::uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return a.Key != b.Key ? a.Key < b.Key : a.RecNo < b.RecNo;
    });
    Reorder(keyed);
    return;
  }
  if (FOrder->HasSortPrefix()) {
    // The prefix decides where it differs (it is consistent with the order); the
    // items are compared only where it ties.
    struct Prefixed {
      std::uint64_t Prefix;
      std::uint32_t Index;
    };
    std::vector<Prefixed> keyed(FSorted.size());
    for (std::size_t i = 0; i < FSorted.size(); ++i)
      keyed[i] = {FOrder->SortPrefix(base + FSorted[i].Start, FSorted[i].Size),
                  static_cast<std::uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end(), [this, base](const Prefixed& a, const Prefixed& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
      const Entry& ea = FSorted[a.Index];
      const Entry& eb = FSorted[b.Index];
      return FOrder->CompareItems(base + ea.Start, ea.Size, base + eb.Start, eb.Size) < 0;
    });
    Reorder(keyed);
    return;
  }
  std::sort(FSorted.begin(), FSorted.end(), [this, base](const Entry& a, const Entry& b) {
    return FOrder->CompareItems(base + a.Start, a.Size, base + b.Start, b.Size) < 0;
  });
}

void TTdbSorter::Clear() {
  FBytes.clear();
  FSorted.clear();
  FKeyBytes = 0;
}

}  // namespace tdb
