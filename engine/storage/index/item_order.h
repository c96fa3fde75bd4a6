#pragma once
// The order of index items, as the trees see it.
//
// An index item is a 32-bit record number followed by the key bytes. Trees treat
// items as opaque byte strings and learn their order and length from a
// TTdbItemOrder (the index definition).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {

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

// A key level that is a plain little-endian signed integer at a fixed place of the
// item: the trees compare such levels inline instead of through the type objects.
struct TTdbIntKeyLevel {
  int Offset = 0;       // of the field in the item
  int ValueOffset = 0;  // of the value in the field
  int Width = 0;        // bytes of the value
  int NullOffset = -1;  // of the null byte in the field; -1: none
  bool ZeroIsNull = false;  // without null byte: the value 0 is NULL
  bool Descending = false;
};

// A little-endian signed integer of an item. The widths of integer columns are read
// in one load on a little-endian machine (this runs for every comparison of a search).
inline std::int64_t LoadIntKey(const std::uint8_t* p, int width) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (width) {
      case 2: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case 4: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      case 8: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return v;
      }
      default:
        break;
    }
  }
  return le::LoadSigned(p, width);
}

// The value of an integer level of an item; null tells whether it is NULL.
inline std::int64_t IntKeyValue(const TTdbIntKeyLevel& l, const std::uint8_t* item, bool& null) {
  const std::uint8_t* f = item + l.Offset;
  const std::int64_t v = LoadIntKey(f + l.ValueOffset, l.Width);
  null = l.NullOffset >= 0 ? f[l.NullOffset] == 0 : (l.ZeroIsNull && v == 0);
  return v;
}

// The first key level when it yields a sort prefix (TTdbItemOrder::SortPrefix): a
// plain integer, or a compact 8-bit string (null byte, little-endian length prefix,
// characters) of a collation with a primary prefix.
struct TTdbPrefixLevel {
  enum Kind { pkNone, pkInt, pkAnsi } Kind = pkNone;
  TTdbIntKeyLevel Int;  // pkInt
  // pkAnsi, at the front of the key: the field's layout, as TTdbSortDef reads it.
  const TTdbCollation* Collation = nullptr;
  bool NullByte = false;
  int LengthBytes = 0;
  int MaxLength = 0;
  bool Nullable = false;  // without null byte: the empty string is NULL
  bool Descending = false;
};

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

  // Compare without the virtual call when every level is a plain integer (the
  // common index on an Integer or AutoInc column); the same result as Compare.
  int CompareItems(const std::uint8_t* a, int aSize, const std::uint8_t* b, int bSize) const {
    if (!FAllIntKeys) return Compare(a, aSize, b, bSize);
    for (const TTdbIntKeyLevel& l : FIntKeys) {
      bool na = false, nb = false;
      const std::int64_t x = IntKeyValue(l, a, na);
      const std::int64_t y = IntKeyValue(l, b, nb);
      int r;
      if (na || nb) r = na == nb ? 0 : (na ? -1 : 1);
      else r = x < y ? -1 : (x > y ? 1 : 0);
      if (r != 0) return l.Descending ? -r : r;
    }
    const std::int32_t ra = ItemRecordNo(a), rb = ItemRecordNo(b);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
  }

  // A number consistent with the order of items: SortPrefix(a) < SortPrefix(b)
  // implies CompareItems(a, b) < 0, equal prefixes tell nothing. It comes from the
  // first key level (NULL lowest, a descending level inverted). Sorting by it first
  // and comparing items only where it ties spares most comparisons of string keys.
  bool HasSortPrefix() const { return FPrefix.Kind != TTdbPrefixLevel::pkNone; }
  std::uint64_t SortPrefix(const std::uint8_t* item, int size) const {
    const TTdbPrefixLevel& l = FPrefix;
    std::uint64_t p = 0;
    if (l.Kind == TTdbPrefixLevel::pkInt) {
      bool null = false;
      const std::int64_t v = IntKeyValue(l.Int, item, null);
      // Values in order from 1 up (the lowest two share 1), NULL 0.
      if (!null) p = (static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63)) | 1;
      return l.Int.Descending ? ~p : p;
    }
    const std::uint8_t* f = item + 4;
    const int head = (l.NullByte ? 1 : 0) + l.LengthBytes;
    if (size - 4 >= head) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(
          le::LoadUnsigned(f + (l.NullByte ? 1 : 0), l.LengthBytes),
          static_cast<std::uint64_t>(std::min(l.MaxLength, size - 4 - head))));
      const bool null = l.NullByte ? f[0] == 0 : (l.Nullable && n == 0);
      // A NULL is 0; so is the empty string, which is tied with it (allowed).
      if (!null)
        p = l.Collation->PrimaryPrefix(reinterpret_cast<const char*>(f + head),
                                       static_cast<std::size_t>(n));
    }
    return l.Descending ? ~p : p;
  }

  // For an order of one integer level of at most 4 bytes: a number that orders items
  // as their keys do (NULL first, a descending level inverted); the record number
  // breaks ties. Sorting by it spares the comparisons of the items.
  bool HasNormalizedKey() const {
    return FAllIntKeys && FIntKeys.size() == 1 && FIntKeys[0].Width <= 4;
  }
  std::uint64_t NormalizedKey(const std::uint8_t* item) const {
    const TTdbIntKeyLevel& l = FIntKeys[0];
    bool null = false;
    const std::int64_t v = IntKeyValue(l, item, null);
    const std::uint64_t k = null ? 0 : static_cast<std::uint64_t>(v + 2147483648LL) + 1;
    return l.Descending ? (std::uint64_t{1} << 33) - k : k;
  }

 protected:
  // Set by an order whose levels are all plain integers (see CompareItems).
  void SetIntKeys(std::vector<TTdbIntKeyLevel> levels, bool all) {
    FIntKeys = std::move(levels);
    FAllIntKeys = all && !FIntKeys.empty();
  }
  // Set by an order whose first level yields a sort prefix (see SortPrefix).
  void SetPrefixLevel(const TTdbPrefixLevel& level) { FPrefix = level; }

 private:
  std::vector<TTdbIntKeyLevel> FIntKeys;
  bool FAllIntKeys = false;
  TTdbPrefixLevel FPrefix;
};

}  // namespace tdb
