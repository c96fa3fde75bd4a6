/*
 * Gives stream access to one blob field's value through a private byte copy. The constructor
 * checks writability for the writing modes and loads the field's bytes unless the mode is bmWrite.
 * Read, Write, Seek and SetSize work only on that copy and its position. Flush hands the whole
 * copy to the field in one SetAsBytes call. FPending marks changes not yet flushed, and the
 * destructor flushes them unless more exceptions are in flight than at construction.
 */
#include "engine/access/dataset/tdb_blob_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/access/dataset/dataset.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/storage/errors/format.h"

namespace tdb {

TTdbBlobStream::TTdbBlobStream(TBlobField& field, TBlobStreamMode mode) : FField(field), FMode(mode) {
  if (mode != bmRead) CheckWritable();
  if (mode == bmWrite) FPending = true;  // the value starts empty, also when nothing is written
  else FData = field.AsBytes();
}

// The count is compared with the one taken at construction rather than tested for zero, so a
// stream created inside a catch handler still flushes when it leaves scope normally.
TTdbBlobStream::~TTdbBlobStream() noexcept(false) {
  // While an exception unwinds, the written value is dropped with the failed work.
  if (FPending && std::uncaught_exceptions() == FUncaught) Flush();
}

void TTdbBlobStream::CheckWritable() const {
  const TDataSetState state = FField.DataSet()->State();
  if (state != dsEdit && state != dsInsert) throw EDatabaseError(framework_message::kNotEditing);
  if (FField.ReadOnly)
    throw EDatabaseError(FormatMessage(framework_message::kFieldReadOnly, {Arg(FField.DisplayName())}));
}

// Example: with 10 bytes at position 8, a request for 5 copies 2 bytes and moves the position to
// 10.
std::size_t TTdbBlobStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= Size()) return 0;
  const std::size_t n = std::min(count, FData.size() - static_cast<std::size_t>(FPosition));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

// Example: 4 bytes written at position 12 of a 10-byte value grow it to 16 bytes, with bytes 10
// and 11 zero.
std::size_t TTdbBlobStream::Write(const void* buffer, std::size_t count) {
  if (FMode == bmRead) throw EDatabaseError(framework_message::kStreamReadOnly);
  const std::size_t end = static_cast<std::size_t>(FPosition) + count;
  if (end > FData.size()) FData.resize(end, '\0');
  if (count > 0) std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<std::int64_t>(end);
  FPending = true;
  return count;
}

std::int64_t TTdbBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
  const std::int64_t target = base + offset;
  if (target < 0)
    throw EDatabaseError(FormatMessage(framework_message::kStreamPosition, {Arg(std::to_string(target))}));
  FPosition = target;
  return FPosition;
}

void TTdbBlobStream::SetSize(std::int64_t size) {
  if (FMode == bmRead) throw EDatabaseError(framework_message::kStreamReadOnly);
  if (size < 0) throw EDatabaseError(FormatMessage(framework_message::kStreamPosition, {Arg(std::to_string(size))}));
  FData.resize(static_cast<std::size_t>(size), '\0');
  // The position is clamped to the new end, so a later Read starts at most at the end.
  FPosition = std::min(FPosition, size);
  FPending = true;
}

void TTdbBlobStream::Flush() {
  if (!FPending) return;
  // The flag is cleared before the field write, so the destructor does not retry a SetAsBytes that
  // raised.
  FPending = false;
  FField.SetAsBytes(FData);
}

}  // namespace tdb
