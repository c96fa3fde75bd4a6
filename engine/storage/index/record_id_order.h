#pragma once
// The order of the records of a B+ data file: fixed-size items (whole records) that
// compare by the signed 32-bit record id in their first 4 bytes (little-endian). Record
// ids are unique, so the id alone orders the records, and an inner page of the tree
// keeps only the 4-byte id as separator. A search key may be just the 4 id bytes.
#include "engine/storage/index/item_order.h"

namespace tdb {

constexpr int kRecordIdKeySize = 4;

class TTdbRecordIdOrder final : public TTdbItemOrder {
 public:
  explicit TTdbRecordIdOrder(int recordSize) : FRecordSize(recordSize) {}

  int Compare(const std::uint8_t* a, int /*aSize*/, const std::uint8_t* b, int /*bSize*/,
              bool* keysEqual = nullptr) const override {
    const std::int32_t x = ItemRecordNo(a), y = ItemRecordNo(b);
    if (keysEqual != nullptr) *keysEqual = x == y;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  int ItemSizeAt(const std::uint8_t* /*p*/, int avail) const override {
    return avail >= FRecordSize ? FRecordSize : -1;
  }
  int MaxItemSize() const override { return FRecordSize; }
  int SeparatorSize(const std::uint8_t* /*item*/, int /*size*/) const override {
    return kRecordIdKeySize;
  }
  int MaxSeparatorSize() const override { return kRecordIdKeySize; }
  bool IsSeparator(const std::uint8_t* /*p*/, int len) const override {
    return len == kRecordIdKeySize;
  }

 private:
  int FRecordSize;
};

}  // namespace tdb
