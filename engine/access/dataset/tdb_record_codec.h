#pragma once
// The one place where the dataset layer converts between the engine's record bytes and
// the framework's record buffers: each column's bytes are read and written through the
// storage engine's type object of that column.
//
// Cells: null; integers (also booleans, bytes, record ids and the packed date of a date
// column); doubles; 8-bit text (strings, and the text form of the other types). Memo,
// blob and relation columns hold references into other files and are passed through
// unchanged: a record written back keeps the bytes it was read with.
#include <cstdint>
#include <vector>

#include "engine/access/dataset/dataset_types.h"

namespace tdb {

struct TdbColumnInfo;
class TTdbDataType;

// The type object of a column as the handle interface describes it (tables of level 6;
// the null byte by the default rule, else the other choice when the width says so).
const TTdbDataType* ColumnTypeOf(const TdbColumnInfo& column);

class TTdbRecordCodec {
 public:
  TTdbRecordCodec() = default;
  TTdbRecordCodec(const std::vector<TdbColumnInfo>& columns, std::int32_t recordSize);

  std::size_t RecordSize() const { return static_cast<std::size_t>(FRecordSize); }
  std::size_t ColumnCount() const { return FColumns.size(); }

  // The column cells of `record` into buffer.Values[0 … ColumnCount()-1].
  void Decode(const std::uint8_t* record, TRecordBuffer& buffer) const;
  // The column cells into `record`, which holds the record's current bytes; columns
  // whose cell is unchanged from the bytes are left as they are.
  void Encode(const TRecordBuffer& buffer, std::uint8_t* record) const;

 private:
  struct TColumn {
    const TTdbDataType* Type = nullptr;
    int Code = 0;
    int Position = 0;
  };
  TCellValue DecodeCell(const TColumn& c, const std::uint8_t* field) const;
  void EncodeCell(const TColumn& c, const TCellValue& cell, std::uint8_t* field) const;

  std::vector<TColumn> FColumns;
  std::int32_t FRecordSize = 0;
};

}  // namespace tdb
