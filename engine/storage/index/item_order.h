#pragma once
// The order of index items, as the trees see it.
//
// An index item is a 32-bit record number followed by the key bytes. Trees treat
// items as opaque byte strings and learn their order and length from a
// TTdbItemOrder (the index definition).
#include <cstdint>

namespace tdb {

class TTdbItemOrder {
 public:
  virtual ~TTdbItemOrder() = default;
  // <0, 0, >0. Keys decide first, then the record number; keysEqual (when given)
  // reports whether the keys without record numbers were equal.
  virtual int Compare(const std::uint8_t* a, int aSize, const std::uint8_t* b, int bSize,
                      bool* keysEqual = nullptr) const = 0;
  // The length of the well-formed item that starts at p with at most `avail` bytes
  // there, or -1 when the bytes cannot be an item (a damaged page).
  virtual int ItemSizeAt(const std::uint8_t* p, int avail) const = 0;
  // The largest item: the item size of the definition.
  virtual int MaxItemSize() const = 0;

  // Separators of inner B+ tree pages: the leading bytes of an item that suffice to
  // order it. By default the whole item; an order that decides by a prefix (the
  // record id of a B+ data file) keeps inner pages small by keeping only that.
  virtual int SeparatorSize(const std::uint8_t* /*item*/, int size) const { return size; }
  virtual int MaxSeparatorSize() const { return MaxItemSize(); }
  // Whether len bytes at p are a well-formed separator.
  virtual bool IsSeparator(const std::uint8_t* p, int len) const {
    return ItemSizeAt(p, len) == len;
  }
};

// The record number at the front of an item.
inline std::int32_t ItemRecordNo(const std::uint8_t* item) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(item[0]) |
                                   static_cast<std::uint32_t>(item[1]) << 8 |
                                   static_cast<std::uint32_t>(item[2]) << 16 |
                                   static_cast<std::uint32_t>(item[3]) << 24);
}
inline void SetItemRecordNo(std::uint8_t* item, std::int32_t recNo) {
  const auto v = static_cast<std::uint32_t>(recNo);
  item[0] = static_cast<std::uint8_t>(v);
  item[1] = static_cast<std::uint8_t>(v >> 8);
  item[2] = static_cast<std::uint8_t>(v >> 16);
  item[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace tdb
