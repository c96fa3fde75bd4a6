/*
 * Keeps fixed-size records back to back in one byte vector, valid from Start until the first sign
 * of change. Read compares each watched table's change count and read stamp with the values
 * captured at Start before it copies a row, and the listener notices clear the copies without
 * leaving the listener list.
 */
#include "engine/access/query/result_row_copies.h"

#include <cstring>

namespace tdb {

TTdbResultRowCopies::~TTdbResultRowCopies() { Listen(false); }

void TTdbResultRowCopies::Watch(TTdbRelation& notifying, const TTdbRelation& counted) {
  FWatched.push_back({&notifying, &counted, 0, 0});
}

// Listening only while copies are valid: a result whose copies are dropped holds no
// reference that its tables' notifications could reach.
void TTdbResultRowCopies::Listen(bool on) {
  // Returning early keeps repeated calls, from Drop and the destructor, from adding or removing
  // the listener twice.
  if (FListening == on) return;
  for (TWatched& w : FWatched) {
    if (on)
      w.Notifying->AddListener(this);
    else
      w.Notifying->RemoveListener(this);
  }
  FListening = on;
}

void TTdbResultRowCopies::Start() {
  Drop();
  for (TWatched& w : FWatched) {
    w.Count = w.Counted->LocalChangeCount();
    w.Stamp = w.Counted->ReadStamp();
  }
  Listen(true);
  FValid = true;
}

void TTdbResultRowCopies::Add(const std::uint8_t* record) {
  if (!FValid) return;
  // Past the cap, collecting stops for this execution. Freeing FBytes' and FSpare's capacity
  // releases memory that Forget keeps. Example: with 1000-byte records, 67108 rows fit and the
  // next one drops the copies.
  if (FBytes.size() + FRecordSize > kMaxBytes) {
    Drop();
    FBytes.shrink_to_fit();
    FSpare = {};
    return;
  }
  FBytes.insert(FBytes.end(), record, record + FRecordSize);
}

void TTdbResultRowCopies::Reorder(const std::vector<std::int32_t>& order) {
  if (!FValid) return;
  FSpare.resize(order.size() * FRecordSize);
  std::uint8_t* out = FSpare.data();
  for (std::int32_t i : order) {
    std::memcpy(out, FBytes.data() + static_cast<std::size_t>(i) * FRecordSize, FRecordSize);
    out += FRecordSize;
  }
  FBytes.swap(FSpare);
}

bool TTdbResultRowCopies::TablesUnchanged() const {
  for (const TWatched& w : FWatched)
    if (w.Counted->LocalChangeCount() != w.Count || w.Counted->ReadStamp() != w.Stamp) return false;
  return true;
}

bool TTdbResultRowCopies::Read(std::size_t index, std::uint8_t* buffer) {
  if (!FValid) return false;
  // An index past the rows collected also forgets the copies.
  if (!TablesUnchanged() || (index + 1) * FRecordSize > FBytes.size()) {
    Forget();
    return false;
  }
  std::memcpy(buffer, FBytes.data() + index * FRecordSize, FRecordSize);
  return true;
}

// The buffers keep their capacity for the next execution.
void TTdbResultRowCopies::Forget() {
  FValid = false;
  FBytes.clear();
}

void TTdbResultRowCopies::Drop() {
  Forget();
  Listen(false);
}

}  // namespace tdb
