/*
 * Builds one type object and one cell kind per column from the handle interface's column info,
 * then converts whole records between engine bytes and record-buffer cells. Plain integer columns
 * get a layout, computed once, that lets Decode and EncodeInteger work on their bytes directly.
 * Every other column goes through its type object's getters and setters. Decode visits columns in
 * an order sorted by that layout. DecodeLazily copies the record into the buffer and leaves all
 * but memo and passed-through columns for DecodeColumn to decode on first read.
 */
#include "engine/access/dataset/tdb_record_codec.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <cstring>

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {
namespace {

// The level every column type is built for here; it also decides the default null-byte rule below.
constexpr int kTableLevel = 6;

// Columns the dataset shows as null and writes back with the bytes it read.
bool PassedThrough(int code) { return code == ctRelation || code == ctBoundedBinary; }

// Columns whose values live in the memo and blob files.
bool Transferred(int code) { return code == ctMemo || code == ctWideMemo || code == ctBlob; }

}  // namespace

const TTdbDataType* ColumnTypeOf(const TdbColumnInfo& column) {
  TTdbStoredColumn stored;
  stored.Code = column.TypeCode;
  stored.Size = column.Size;
  stored.Level = kTableLevel;
  const bool defaultNullByte = DefaultHasNullByte(column.TypeCode, column.Nullable, kTableLevel);
  const std::uint32_t nullable = column.Nullable ? kColumnNullable : 0;
  stored.Options = nullable | (defaultNullByte ? kColumnHasNullByte : 0);
  // The null byte is first chosen by the default rule. If the engine refuses that width, the
  // opposite choice is tried, and a second refusal propagates to the caller.
  try {
    return StoredColumnType(stored);
  } catch (const ETdbEngine&) {
    stored.Options = nullable | (defaultNullByte ? 0 : kColumnHasNullByte);
    return StoredColumnType(stored);  // a width that fits neither raises 134
  }
}

TTdbRecordCodec::TTdbRecordCodec(const std::vector<TdbColumnInfo>& columns, std::int32_t recordSize)
    : FRecordSize(recordSize) {
  for (const TdbColumnInfo& c : columns) {
    const TTdbDataType* type = ColumnTypeOf(c);
    TCellKind kind = ckText;
    if (Transferred(c.TypeCode)) kind = ckMemo;
    else if (PassedThrough(c.TypeCode)) kind = ckPassedThrough;
    else if (type->GetSuperType() == TTdbSuperType::Integer) kind = ckInteger;
    else if (type->GetSuperType() == TTdbSuperType::Float) kind = ckFloat;
    else if (type->GetSuperType() == TTdbSuperType::Date) kind = ckDate;
    else if (type->GetSuperType() == TTdbSuperType::String) kind = ckString;
    // FColumns.size() before the push_back below is the index of this column.
    if (kind == ckMemo) FMemoColumns.push_back(FColumns.size());
    const bool deferred = kind != ckMemo && kind != ckPassedThrough;
    if (!deferred) FEagerColumns.push_back(FColumns.size());
    FDeferMask.push_back(deferred ? 1 : 0);
    // Only ckInteger columns get an integer layout; all other kinds keep Load ilNone and go
    // through the type object.
    FColumns.push_back({type, kind, c.Position, kind == ckInteger ? IntegerLayoutOf(type) : TIntegerLayout{}});
  }
  FDecodeOrder.resize(FColumns.size());
  for (std::size_t i = 0; i < FDecodeOrder.size(); ++i) FDecodeOrder[i] = i;
  // In the tuple, direct integers sort first (false < true), then by load width, null byte and
  // zero rule, and stable_sort keeps column order within a group. Example: text, int32 with null
  // byte, int8 give keys (true,ilNone,…), (false,ilSigned32,true,…), (false,ilSigned8,…), so the
  // order is [2,1,0].
  auto group = [this](std::size_t i) {
    const TIntegerLayout& l = FColumns[i].Integer;
    return std::tuple(l.Load == ilNone, l.Load, l.NullByte >= 0, l.ZeroIsNull);
  };
  std::stable_sort(FDecodeOrder.begin(), FDecodeOrder.end(),
                   [&](std::size_t a, std::size_t b) { return group(a) < group(b); });
}

// Only TTdbIntegerType objects get a layout. Unsigned types of 2, 4 or 8 bytes and any other size
// stay ilNone.
TTdbRecordCodec::TIntegerLayout TTdbRecordCodec::IntegerLayoutOf(const TTdbDataType* type) {
  TIntegerLayout layout;
  if (dynamic_cast<const TTdbIntegerType*>(type) == nullptr) return layout;
  const bool isUnsigned = type->GetColumnType() == ctByte || type->GetColumnType() == ctBoolean;
  switch (type->GetDataSize()) {
    case 1: layout.Load = isUnsigned ? ilUnsigned8 : ilSigned8; break;
    case 2: layout.Load = isUnsigned ? ilNone : ilSigned16; break;
    case 4: layout.Load = isUnsigned ? ilNone : ilSigned32; break;
    case 8: layout.Load = isUnsigned ? ilNone : ilSigned64; break;
    default: break;
  }
  layout.NullByte = type->GetHasNullByte() ? type->NullByteOffset() : -1;
  // Zero means null only when there is no null byte, and then only if the type is nullable or the
  // column type's ZeroIsNull rule says so.
  layout.ZeroIsNull = !type->GetHasNullByte() && (type->GetNullable() || ZeroIsNull(type->GetColumnType()));
  layout.ValueOffset = type->ValueOffset();
  // Min and Max are set only for signed direct loads. ilUnsigned8 keeps Min 1 > Max 0, so
  // WriteDirectInteger refuses it.
  if (!isUnsigned && layout.Load != ilNone) {
    const auto* integer = static_cast<const TTdbIntegerType*>(type);
    layout.Min = integer->Minimum();
    layout.Max = integer->Maximum();
  }
  return layout;
}

namespace {

// A little-endian integer of N bytes, sign-extended.
template <typename T>
std::int64_t LoadLittleEndian(const std::uint8_t* p) {
  // The conversion from T to int64 sign-extends, so a 2-byte 0xFFFF becomes -1.
  if constexpr (std::endian::native == std::endian::little) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return le::LoadSigned(p, sizeof(T));
  }
}

// Writes `value` as a little-endian integer of N bytes.
template <typename T>
void StoreLittleEndian(std::uint8_t* p, std::int64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    const T v = static_cast<T>(value);
    std::memcpy(p, &v, sizeof v);
  } else {
    le::Store(p, static_cast<std::uint64_t>(value), sizeof(T));
  }
}

}  // namespace

inline bool TTdbRecordCodec::ReadDirectInteger(const TIntegerLayout& layout, const std::uint8_t* field,
                                               std::int64_t& value) {
  // A null byte of 0 marks the field null, and the value bytes are not read.
  if (layout.NullByte >= 0 && field[layout.NullByte] == 0) return false;
  const std::uint8_t* v = field + layout.ValueOffset;
  switch (layout.Load) {
    case ilSigned8: value = static_cast<std::int8_t>(v[0]); break;
    case ilUnsigned8: value = v[0]; break;
    case ilSigned16: value = LoadLittleEndian<std::int16_t>(v); break;
    case ilSigned32: value = LoadLittleEndian<std::int32_t>(v); break;
    default: value = LoadLittleEndian<std::int64_t>(v); break;
  }
  // Example: a nullable int32 without a null byte holding 0 returns false, so the cell becomes
  // null.
  return !(layout.ZeroIsNull && value == 0);
}

inline bool TTdbRecordCodec::WriteDirectInteger(const TIntegerLayout& layout, std::int64_t value,
                                                std::uint8_t* field) {
  // The range check keeps the static_cast below from truncating. Out-of-range values, and layouts
  // with Min > Max, fall back to the type object.
  if (value < layout.Min || value > layout.Max) return false;
  std::uint8_t* v = field + layout.ValueOffset;
  switch (layout.Load) {
    case ilSigned8: v[0] = static_cast<std::uint8_t>(value); break;
    case ilSigned16: StoreLittleEndian<std::int16_t>(v, value); break;
    case ilSigned32: StoreLittleEndian<std::int32_t>(v, value); break;
    case ilSigned64: StoreLittleEndian<std::int64_t>(v, value); break;
    default: return false;
  }
  // After the value is written, the null byte is set to 1 to mark the field non-null.
  if (layout.NullByte >= 0) field[layout.NullByte] = 1;
  return true;
}

bool TTdbRecordCodec::MemoPresent(const std::uint8_t* record, std::size_t index) const {
  const TColumn& c = FColumns[index];
  return !c.Type->IsNull(record + c.Position);
}

TCellValue TTdbRecordCodec::DecodeCell(const TColumn& c, const std::uint8_t* field) const {
  // Memo and passed-through columns always decode as null, whatever their bytes hold.
  if (c.Kind == ckPassedThrough || c.Kind == ckMemo || c.Type->IsNull(field)) return std::monostate{};
  switch (c.Kind) {
    case ckInteger: return c.Type->GetInteger(field);
    case ckFloat: return c.Type->GetDouble(field);
    // A date becomes its packed integer. EncodeCell reverses this with UnpackDate on the int32 of
    // the cell.
    case ckDate: return static_cast<std::int64_t>(PackDate(c.Type->GetDate(field)));
    case ckString: return c.Type->GetAnsiString(field);
    default: return c.Type->ConvertToString(field);
  }
}

void TTdbRecordCodec::EncodeCell(const TColumn& c, const TCellValue& cell, std::uint8_t* field) const {
  // Memo bytes are never written here, so the record keeps its reference into the memo and blob
  // files.
  if (c.Kind == ckMemo) return;
  // Only a null cell is accepted for these columns, and their bytes stay as read.
  if (c.Kind == ckPassedThrough) {
    // Relations and bounded binaries have no cell form here; a value would be lost silently.
    if (!std::holds_alternative<std::monostate>(cell))
      throw EDatabaseError(FormatMessage("%s: %s", {Arg(dataset_context::kWritingBlob),
                                                    Arg(ETdbEngine::FormatEngineMessage(187, {Arg("wide memo and blob values in record buffers")}))}));
    return;
  }
  // A null cell sets nullable fields to null and clears non-nullable ones.
  if (std::holds_alternative<std::monostate>(cell)) {
    if (c.Type->GetNullable()) c.Type->SetNull(field);
    else c.Type->Clear(field);
    return;
  }
  if (auto* i = std::get_if<std::int64_t>(&cell)) {
    // An integer cell is taken as a packed date for a date column, as a double for a float column,
    // and through SetInteger for any other kind.
    if (c.Kind == ckDate) c.Type->SetDate(field, UnpackDate(static_cast<std::int32_t>(*i)));
    else if (c.Kind == ckFloat) c.Type->SetDouble(field, static_cast<double>(*i));
    else c.Type->SetInteger(field, *i);
  } else if (auto* d = std::get_if<double>(&cell)) {
    c.Type->SetDouble(field, *d);
  } else {
    const std::string& text = std::get<std::string>(cell);
    if (c.Kind == ckString) c.Type->SetAnsiString(field, text);
    else c.Type->ConvertFromString(field, text);
  }
}

inline void TTdbRecordCodec::DecodeInto(const TColumn& c, const std::uint8_t* field, TCellValue& cell) const {
  if (c.Integer.Load != ilNone) {
    std::int64_t value = 0;
    if (!ReadDirectInteger(c.Integer, field, value)) {
      // The cell is assigned only when it is not already null; index 0 is the null alternative, as
      // TCellValue{} in EncodeNull shows.
      if (cell.index() != 0) cell = std::monostate{};
    }
    // An integer cell of a reused buffer takes the next record's integer in place.
    else if (auto* integer = std::get_if<std::int64_t>(&cell)) *integer = value;
    else cell = value;
    return;
  }
  auto* integer = std::get_if<std::int64_t>(&cell);
  // Integer columns without a direct layout still reuse an existing int64 cell in place when the
  // field is not null.
  if (integer != nullptr && c.Kind == ckInteger && !c.Type->IsNull(field)) *integer = c.Type->GetInteger(field);
  else cell = DecodeCell(c, field);
}

void TTdbRecordCodec::Decode(const std::uint8_t* record, TRecordBuffer& buffer) const {
  buffer.ForgetPending();
  for (const std::size_t i : FDecodeOrder) {
    const TColumn& c = FColumns[i];
    DecodeInto(c, record + c.Position, buffer.Values[i]);
  }
}

void TTdbRecordCodec::DecodeLazily(const std::uint8_t* record, TRecordBuffer& buffer) const {
  // RecordSize bytes are copied into the buffer, so `record` need not outlive the call.
  std::copy(record, record + RecordSize(), buffer.StoredRecord(RecordSize()));
  DecodeStoredLazily(buffer);
}

void TTdbRecordCodec::DecodeStoredLazily(TRecordBuffer& buffer) const {
  // Passing this codec as the TCellDecoder means deferred columns are later decoded by
  // DecodeColumn. Eager columns become null at once.
  buffer.DeferColumns(*this, FDeferMask);
  for (const std::size_t i : FEagerColumns) buffer.Values[i] = std::monostate{};
}

void TTdbRecordCodec::DecodeColumn(const std::uint8_t* record, std::size_t column, TCellValue& cell) const {
  const TColumn& c = FColumns[column];
  DecodeInto(c, record + c.Position, cell);
}

void TTdbRecordCodec::Encode(const TRecordBuffer& buffer, std::uint8_t* record) const {
  const std::size_t count = FColumns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TColumn& c = FColumns[i];
    const TCellValue& cell = buffer.Cell(i);
    // Every integer cell goes through EncodeInteger, whatever the column's kind, and all other
    // cells through EncodeCell.
    if (const auto* integer = std::get_if<std::int64_t>(&cell)) EncodeInteger(i, *integer, record);
    else EncodeCell(c, cell, record + c.Position);
  }
}

void TTdbRecordCodec::EncodeInteger(std::size_t column, std::int64_t value, std::uint8_t* record) const {
  const TColumn& c = FColumns[column];
  std::uint8_t* field = record + c.Position;
  // The common cell, an integer in range of a plain integer column, goes straight into
  // the bytes; everything else through the column's type object.
  if (c.Kind == ckInteger && WriteDirectInteger(c.Integer, value, field)) return;
  // This fallback handles non-integer kinds such as date or float, and values outside the direct
  // range.
  EncodeCell(c, TCellValue{value}, field);
}

void TTdbRecordCodec::EncodeNull(std::size_t column, std::uint8_t* record) const {
  const TColumn& c = FColumns[column];
  // An empty TCellValue is null, so this follows EncodeCell's null rules: set null or cleared,
  // memo untouched, passed-through accepted.
  EncodeCell(c, TCellValue{}, record + c.Position);
}

}  // namespace tdb
