#pragma once
// The one place where the dataset layer converts between the engine's record bytes and
// the framework's record buffers: each column's bytes are read and written through the
// storage engine's type object of that column.
//
// Cells: null; integers (also booleans, bytes, record ids and the packed date of a date
// column); doubles; 8-bit text (strings, and the text form of the other types). Memo,
// wide memo and blob columns hold references into the memo and blob files: the codec
// leaves them null and untouched, and the dataset moves their values through the
// cursor's blob transfer (MemoColumns). Relation and bounded binary columns are passed
// through unchanged: a record written back keeps the bytes it was read with.
#include <cstdint>
#include <vector>

#include "engine/access/dataset/dataset_types.h"

namespace tdb {

struct TdbColumnInfo;
class TTdbDataType;

// The type object of a column as the handle interface describes it (tables of level 6;
// the null byte by the default rule, else the other choice when the width says so).
const TTdbDataType* ColumnTypeOf(const TdbColumnInfo& column);

class TTdbRecordCodec : public TCellDecoder {
 public:
  TTdbRecordCodec() = default;
  TTdbRecordCodec(const std::vector<TdbColumnInfo>& columns, std::int32_t recordSize);

  std::size_t RecordSize() const { return static_cast<std::size_t>(FRecordSize); }
  std::size_t ColumnCount() const { return FColumns.size(); }

  // Indexes (0-based) of the memo, wide memo and blob columns, whose values the dataset
  // transfers itself.
  const std::vector<std::size_t>& MemoColumns() const { return FMemoColumns; }
  // Whether the memo column at `index` refers to a value in `record`.
  bool MemoPresent(const std::uint8_t* record, std::size_t index) const;

  // The column cells of `record` into buffer.Values[0 … ColumnCount()-1].
  void Decode(const std::uint8_t* record, TRecordBuffer& buffer) const;
  // The same, deferred: the buffer keeps a copy of `record` and decodes a column when it
  // is first read. Memo and passed-through cells are null at once (never deferred), so
  // the dataset may fill memo cells directly.
  void DecodeLazily(const std::uint8_t* record, TRecordBuffer& buffer) const;
  // The same for a record already read into buffer.StoredRecord(RecordSize()).
  void DecodeStoredLazily(TRecordBuffer& buffer) const;
  // TCellDecoder: one column's cell of `record`.
  void DecodeColumn(const std::uint8_t* record, std::size_t column, TCellValue& cell) const override;
  // The column cells into `record`, which holds the record's current bytes; columns
  // whose cell is unchanged from the bytes are left as they are.
  void Encode(const TRecordBuffer& buffer, std::uint8_t* record) const;
  // One column's cell into `record`, written as Encode writes it, for a writer that
  // makes many records without a record buffer: an integer, or null.
  void EncodeInteger(std::size_t column, std::int64_t value, std::uint8_t* record) const;
  void EncodeNull(std::size_t column, std::uint8_t* record) const;

 private:
  // How a column's cell is read and written, fixed when the codec is made.
  enum TCellKind { ckPassedThrough, ckMemo, ckInteger, ckFloat, ckDate, ckString, ckText };
  // A plain integer column read straight from its bytes (the layout of its type
  // object, taken once): null when the null byte is 0, or, without a null byte, when
  // a zero value stands for null; the value little-endian, of the load's width.
  enum TIntegerLoad : std::uint8_t { ilNone, ilSigned8, ilUnsigned8, ilSigned16, ilSigned32, ilSigned64 };
  struct TIntegerLayout {
    TIntegerLoad Load = ilNone;  // ilNone: read through the type object
    bool ZeroIsNull = false;
    int NullByte = -1;  // offset of the null byte in the field; -1: none
    int ValueOffset = 0;
    // The range a value written straight into the bytes must keep; outside it the type
    // object writes (and raises its range error). Booleans and unsigned types always
    // go through the type object (Min > Max).
    std::int64_t Min = 1, Max = 0;
  };
  struct TColumn {
    const TTdbDataType* Type = nullptr;
    TCellKind Kind = ckText;
    int Position = 0;
    TIntegerLayout Integer;
  };
  static TIntegerLayout IntegerLayoutOf(const TTdbDataType* type);
  // Reads a direct integer column; false when the field is null.
  static bool ReadDirectInteger(const TIntegerLayout& layout, const std::uint8_t* field, std::int64_t& value);
  // Writes `value` straight into a direct integer column; false when the type object
  // must write it.
  static bool WriteDirectInteger(const TIntegerLayout& layout, std::int64_t value, std::uint8_t* field);
  TCellValue DecodeCell(const TColumn& c, const std::uint8_t* field) const;
  // Decodes a column into a cell, reusing an integer cell in place.
  void DecodeInto(const TColumn& c, const std::uint8_t* field, TCellValue& cell) const;
  void EncodeCell(const TColumn& c, const TCellValue& cell, std::uint8_t* field) const;

  std::vector<TColumn> FColumns;
  // Column indexes in the order Decode visits them: direct integers grouped by their
  // load and null rule (runs of equal branches), then the others.
  std::vector<std::size_t> FDecodeOrder;
  std::vector<std::size_t> FMemoColumns;
  // Per column 1 when DecodeLazily defers it; memo and passed-through columns are 0.
  std::vector<std::uint8_t> FDeferMask;
  std::vector<std::size_t> FEagerColumns;  // the columns with a 0 in FDeferMask
  std::int32_t FRecordSize = 0;
};

}  // namespace tdb
