#pragma once
// A view of a slotted page of the B+ tree.
//
// Layout (page size P): entries from the item offset on (8 in a leaf, after the
// previous and next leaf's page numbers; 4 in an inner page, after the leftmost
// child), one after the other without gaps. The last two bytes hold the entry count
// n; the two bytes before them the end offset of entry 1, the two before those the
// end offset of entry 2, and so on: entry i ends where entry i + 1 begins, and entry
// 1 begins at the item offset. A leaf entry is an item; an inner entry is an item
// followed by the page number of the child to its right.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/storage/types/little_endian.h"

namespace tdb {

class TTdbSlottedPage {
 public:
  TTdbSlottedPage(std::uint8_t* memory, int pageSize, int itemOffset)
      : FMem(memory), FPageSize(pageSize), FItemOffset(itemOffset) {}

  int Count() const { return static_cast<std::uint16_t>(le::LoadUnsigned(FMem + FPageSize - 2, 2)); }
  // End offset of entry i (0-based).
  int End(int i) const {
    return static_cast<std::uint16_t>(le::LoadUnsigned(FMem + FPageSize - 4 - 2 * i, 2));
  }
  int Start(int i) const { return i == 0 ? FItemOffset : End(i - 1); }
  int Length(int i) const { return End(i) - Start(i); }
  std::uint8_t* At(int i) const { return FMem + Start(i); }
  // Bytes of all entries.
  int Used() const {
    const int n = Count();
    return n == 0 ? 0 : End(n - 1) - FItemOffset;
  }
  // Room for entries and their directory slots on an empty page.
  int Capacity() const { return FPageSize - FItemOffset - 2; }
  // Room left for one more entry with its directory slot.
  int Free() const { return Capacity() - Used() - 2 * Count(); }

  // Whether the count and the end offsets describe entries inside the page.
  bool IsValid() const {
    const int n = Count();
    if (2 * n > Capacity()) return false;
    int prev = FItemOffset;
    const int limit = FPageSize - 2 - 2 * n;
    for (int i = 0; i < n; ++i) {
      const int e = End(i);
      if (e <= prev || e > limit) return false;
      prev = e;
    }
    return true;
  }

  void SetCount(int n) { le::Store(FMem + FPageSize - 2, static_cast<std::uint64_t>(n), 2); }
  void SetEnd(int i, int end) {
    le::Store(FMem + FPageSize - 4 - 2 * i, static_cast<std::uint64_t>(end), 2);
  }

  // Inserts an entry at position i; the caller has checked that it fits.
  void InsertAt(int i, const std::uint8_t* bytes, int len) {
    const int n = Count();
    const int start = Start(i);
    const int tail = (n == 0 ? FItemOffset : End(n - 1)) - start;
    std::memmove(FMem + start + len, FMem + start, static_cast<std::size_t>(tail));
    std::memcpy(FMem + start, bytes, static_cast<std::size_t>(len));
    for (int j = n - 1; j >= i; --j) SetEnd(j + 1, End(j) + len);
    SetEnd(i, start + len);
    SetCount(n + 1);
  }

  void RemoveAt(int i) {
    const int n = Count();
    const int start = Start(i), end = End(i), len = end - start;
    std::memmove(FMem + start, FMem + end, static_cast<std::size_t>(End(n - 1) - end));
    for (int j = i + 1; j < n; ++j) SetEnd(j - 1, End(j) - len);
    SetCount(n - 1);
  }

  // Replaces all entries: `bytes` holds them one after the other, `ends` their end
  // offsets relative to the first. The caller has checked that they fit.
  void SetAll(const std::uint8_t* bytes, const std::vector<int>& ends) {
    const int total = ends.empty() ? 0 : ends.back();
    std::memcpy(FMem + FItemOffset, bytes, static_cast<std::size_t>(total));
    for (std::size_t j = 0; j < ends.size(); ++j) SetEnd(static_cast<int>(j), FItemOffset + ends[j]);
    SetCount(static_cast<int>(ends.size()));
  }

  std::uint8_t* Memory() const { return FMem; }

 private:
  std::uint8_t* FMem;
  int FPageSize;
  int FItemOffset;
};

// Entries taken out of pages for a split or a merge.
struct TTdbEntryList {
  std::vector<std::uint8_t> Bytes;
  std::vector<int> Ends;  // relative end offsets

  int Count() const { return static_cast<int>(Ends.size()); }
  int Start(int i) const { return i == 0 ? 0 : Ends[static_cast<std::size_t>(i - 1)]; }
  int Length(int i) const { return Ends[static_cast<std::size_t>(i)] - Start(i); }
  const std::uint8_t* At(int i) const { return Bytes.data() + Start(i); }
  void Add(const std::uint8_t* p, int len) {
    Bytes.insert(Bytes.end(), p, p + len);
    Ends.push_back(static_cast<int>(Bytes.size()));
  }
  void AddAll(const TTdbSlottedPage& page) {
    for (int i = 0; i < page.Count(); ++i) Add(page.At(i), page.Length(i));
  }
  // Entries [from, to) as a new list.
  TTdbEntryList Slice(int from, int to) const {
    TTdbEntryList r;
    for (int i = from; i < to; ++i) r.Add(At(i), Length(i));
    return r;
  }
  // Bytes the entries take on a page, directory slots included.
  int PageBytes() const { return (Ends.empty() ? 0 : Ends.back()) + 2 * Count(); }
};

}  // namespace tdb
