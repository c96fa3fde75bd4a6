// TRecordBuffer: cells decoded from a kept stored record on first access.
#include "engine/access/dataset/dataset_types.h"

namespace tdb {

TRecordBuffer::TRecordBuffer(const TRecordBuffer& other) : Bookmark(other.Bookmark) {
  other.Materialize();
  Values = other.Values;
}

TRecordBuffer& TRecordBuffer::operator=(const TRecordBuffer& other) {
  if (this == &other) return *this;
  other.Materialize();
  Values = other.Values;
  Bookmark = other.Bookmark;
  FPending.clear();
  FDecoder = nullptr;
  return *this;
}

void TRecordBuffer::DecodePending(std::size_t i) const {
  FPending[i] = 0;
  // The cell is a cache of the kept record: decoding fills it in place.
  FDecoder->DecodeColumn(FRecord.data(), i, const_cast<TCellValue&>(Values[i]));
}

void TRecordBuffer::Materialize() const {
  for (std::size_t i = 0; i < FPending.size(); ++i)
    if (FPending[i] != 0) DecodePending(i);
  FPending.clear();
}

void TRecordBuffer::Reset(std::size_t count) {
  // A buffer of the right size (the common case: a dataset's own buffers) keeps its
  // cells and clears only those not null already.
  if (Values.size() == count) {
    for (TCellValue& cell : Values)
      if (cell.index() != 0) cell = std::monostate{};
  } else {
    Values.assign(count, TCellValue{});
  }
  ForgetPending();
}

void TRecordBuffer::DeferColumns(const TCellDecoder& decoder, const std::vector<std::uint8_t>& pendingMask) {
  FPending = pendingMask;
  FDecoder = &decoder;
}

}  // namespace tdb
