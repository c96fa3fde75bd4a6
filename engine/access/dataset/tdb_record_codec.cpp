#include "engine/access/dataset/tdb_record_codec.h"

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/date_time.h"

namespace tdb {
namespace {

constexpr int kTableLevel = 6;

// Columns whose bytes refer to other files (memo, blob) or hold a relation: the dataset
// shows them as null and writes back the bytes it read.
bool PassedThrough(int code) {
  return code == ctMemo || code == ctWideMemo || code == ctBlob || code == ctRelation ||
         code == ctBoundedBinary;
}

}  // namespace

const TTdbDataType* ColumnTypeOf(const TdbColumnInfo& column) {
  TTdbStoredColumn stored;
  stored.Code = column.TypeCode;
  stored.Size = column.Size;
  stored.Level = kTableLevel;
  const bool defaultNullByte = DefaultHasNullByte(column.TypeCode, column.Nullable, kTableLevel);
  const std::uint32_t nullable = column.Nullable ? kColumnNullable : 0;
  stored.Options = nullable | (defaultNullByte ? kColumnHasNullByte : 0);
  try {
    return StoredColumnType(stored);
  } catch (const ETdbEngine&) {
    stored.Options = nullable | (defaultNullByte ? 0 : kColumnHasNullByte);
    return StoredColumnType(stored);  // a width that fits neither raises 134
  }
}

TTdbRecordCodec::TTdbRecordCodec(const std::vector<TdbColumnInfo>& columns, std::int32_t recordSize)
    : FRecordSize(recordSize) {
  for (const TdbColumnInfo& c : columns) FColumns.push_back({ColumnTypeOf(c), c.TypeCode, c.Position});
}

TCellValue TTdbRecordCodec::DecodeCell(const TColumn& c, const std::uint8_t* field) const {
  if (PassedThrough(c.Code) || c.Type->IsNull(field)) return std::monostate{};
  switch (c.Type->GetSuperType()) {
    case TTdbSuperType::Integer: return c.Type->GetInteger(field);
    case TTdbSuperType::Float: return c.Type->GetDouble(field);
    case TTdbSuperType::Date: return static_cast<std::int64_t>(PackDate(c.Type->GetDate(field)));
    case TTdbSuperType::String: return c.Type->GetAnsiString(field);
    default: return c.Type->ConvertToString(field);
  }
}

void TTdbRecordCodec::EncodeCell(const TColumn& c, const TCellValue& cell, std::uint8_t* field) const {
  if (PassedThrough(c.Code)) {
    if (!std::holds_alternative<std::monostate>(cell))
      throw EDatabaseError(FormatMessage("%s: %s", {Arg(dataset_context::kWritingBlob),
                                                    Arg(ETdbEngine::FormatEngineMessage(187, {Arg("memo and blob values through datasets")}))}));
    return;
  }
  if (std::holds_alternative<std::monostate>(cell)) {
    if (c.Type->GetNullable()) c.Type->SetNull(field);
    else c.Type->Clear(field);
    return;
  }
  if (auto* i = std::get_if<std::int64_t>(&cell)) {
    if (c.Type->GetSuperType() == TTdbSuperType::Date) c.Type->SetDate(field, UnpackDate(static_cast<std::int32_t>(*i)));
    else if (c.Type->GetSuperType() == TTdbSuperType::Float) c.Type->SetDouble(field, static_cast<double>(*i));
    else c.Type->SetInteger(field, *i);
  } else if (auto* d = std::get_if<double>(&cell)) {
    c.Type->SetDouble(field, *d);
  } else {
    const std::string& text = std::get<std::string>(cell);
    if (c.Type->GetSuperType() == TTdbSuperType::String) c.Type->SetAnsiString(field, text);
    else c.Type->ConvertFromString(field, text);
  }
}

void TTdbRecordCodec::Decode(const std::uint8_t* record, TRecordBuffer& buffer) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    buffer.Values[i] = DecodeCell(FColumns[i], record + FColumns[i].Position);
}

void TTdbRecordCodec::Encode(const TRecordBuffer& buffer, std::uint8_t* record) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    EncodeCell(FColumns[i], buffer.Values[i], record + FColumns[i].Position);
}

}  // namespace tdb
