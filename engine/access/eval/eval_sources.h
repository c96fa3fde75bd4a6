#pragma once
// What the evaluator reads values from: columns of the current row and parameters.
//
// Names are resolved once, when an expression is bound: the source gives a slot and the
// slot's type. Per row the evaluator asks only for the slot's field bytes, so a cursor
// can hand out a pointer into its record buffer and nothing is copied. A cursor, a
// query row (one record per table of the query) or a link to a master record implements
// TTdbColumnSource; a statement's variable list implements TTdbParameterSource.
//
// Example (a cursor over one table):
//   class TCursorColumns : public TTdbColumnSource {
//     int FindColumn(std::u16string_view table, std::u16string_view column) const override
//       { return table.empty() || SameName(table, FTableName) ? ColumnIndex(column) : -1; }
//     const TTdbDataType* ColumnType(int slot) const override { return FDefs[slot].DataType; }
//     const std::uint8_t* ColumnField(int slot) const override
//       { return FRecord.data() + FDefs[slot].Position; }
//   };
#include <cstdint>
#include <string_view>

namespace tdb {

class TTdbDataType;
class TTdbDataValue;

class TTdbColumnSource {
 public:
  virtual ~TTdbColumnSource() = default;
  // Bind time: the slot of a column, or -1 when there is none of that name. `table` is
  // the qualifier as written (empty for an unqualified name); an unqualified name binds
  // to the first table, in the source's order, that has such a column.
  virtual int FindColumn(std::u16string_view table, std::u16string_view column) const = 0;
  // Bind time: the type of a slot; it must not change while expressions are bound to it.
  virtual const TTdbDataType* ColumnType(int slot) const = 0;
  // Bind time, for CURRENTRECORDID(table): the slot of the table's record-id column, or
  // -1 when the source has no such table or it has no record-id column.
  virtual int FindRecordIdColumn(std::u16string_view /*table*/) const { return -1; }
  // Per row: the slot's field bytes in the current row (GetSize() bytes of its type,
  // null byte included), valid until the source moves to another row.
  virtual const std::uint8_t* ColumnField(int slot) const = 0;
};

class TTdbParameterSource {
 public:
  virtual ~TTdbParameterSource() = default;
  // Bind time: the slot of a parameter (name without the colon, case ignored), or -1.
  // `typeHint` is the type of the column the parameter is compared with (else
  // nullptr); a source may declare an unknown parameter with that type.
  virtual int FindParameter(std::u16string_view name, const TTdbDataType* typeHint) = 0;
  // Bind time: the declared type (the NULL type for a parameter without one).
  virtual const TTdbDataType* ParameterType(int slot) const = 0;
  // Per evaluation: the current value. Its type may differ from the declared one; the
  // evaluator then converts it.
  virtual const TTdbDataValue& ParameterValue(int slot) const = 0;
};

}  // namespace tdb
