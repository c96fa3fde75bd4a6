#pragma once
// The state of a bottom-up bulk load of a B+ tree (see bplus_bulk.cpp): one page
// being filled per level, kept in memory until it is written whole.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/slotted_page.h"

namespace tdb {

// A page being filled, with its entries in slotted form (see slotted_page.h).
struct TTdbBulkPageBuffer {
  std::int32_t Page = 0;
  int ItemOffset = 0;  // 8 for a leaf, 4 for an inner page
  std::vector<std::uint8_t> Bytes;  // the whole page

  TTdbSlottedPage View() { return {Bytes.data(), static_cast<int>(Bytes.size()), ItemOffset}; }

  void Reset(std::int32_t page, int pageSize, int itemOffset) {
    Page = page;
    ItemOffset = itemOffset;
    Bytes.assign(static_cast<std::size_t>(pageSize), 0);
  }
  // Appends an entry when it fits.
  bool Append(const std::uint8_t* p, int len) {
    TTdbSlottedPage v = View();
    const int n = v.Count();
    if (v.Free() < len + 2) return false;
    const int start = v.Start(n);
    std::memcpy(Bytes.data() + start, p, static_cast<std::size_t>(len));
    v.SetEnd(n, start + len);
    v.SetCount(n + 1);
    return true;
  }
};

struct TTdbBPlusTree::BulkLoad {
  TTdbBulkPageBuffer Leaf;
  std::vector<TTdbBulkPageBuffer> Inner;  // [0] above the leaves; the last one is the root
  std::int64_t Items = 0;
};

}  // namespace tdb
