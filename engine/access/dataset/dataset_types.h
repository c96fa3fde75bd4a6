#pragma once
// Enumerations and value types of the record-set framework: dataset states, field
// kinds and types, the values of value lists, and the per-record buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tdb {

// Dataset states in their fixed order. dsCalcFields and dsFilter are temporary: they
// are entered only around OnCalcFields and OnFilterRecord and are never notified.
enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};

enum TFieldKind { fkData, fkCalculated };

// Memo (8-bit text), wide memo and blob cells hold the value's bytes: the text, its
// UTF-16LE code units, the binary data.
enum TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftFloat, ftDate, ftMemo, ftAutoInc, ftBlob, ftWideMemo };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// What a fetch asks the cursor for: the record after, before or at its position.
enum TGetMode { gmNext, gmPrior, gmCurrent };
enum TGetResult { grOK, grBOF, grEOF, grError };

// Record identity inside its table (a physical record number for engine tables);
// 0 means none.
using TBookmark = std::int32_t;

// An entry of a value list (AppendRecord, SetFields, Locate, parameters). Unassigned
// leaves a column unchanged; Null clears it.
struct TUnassigned {
  bool operator==(const TUnassigned&) const = default;
};
struct TNull {
  bool operator==(const TNull&) const = default;
};
inline constexpr TUnassigned Unassigned{};
inline constexpr TNull Null{};
using TFieldValue = std::variant<TUnassigned, TNull, std::int64_t, double, std::string>;

// One stored or calculated value inside a record buffer: null, an integer (also the
// packed date of a date column), a floating-point number, or 8-bit text (Windows-1252).
using TCellValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Decodes one column's cell from a record's stored bytes (an engine dataset's codec).
class TCellDecoder {
 public:
  virtual void DecodeColumn(const std::uint8_t* record, std::size_t column, TCellValue& cell) const = 0;

 protected:
  ~TCellDecoder() = default;
};

// A record buffer: one cell per column of the dataset's column list (in column order),
// followed by one cell per calculated field, and the record's bookmark.
//
// A buffer that a fetch filled may hold its columns undecoded: it keeps a copy of the
// stored record and decodes a column's cell on first access (Cell, MutableCell), so a
// scan pays only for the columns it reads. Invariant: while FPending[i] is set,
// Values[i] is stale and only Cell/MutableCell give the right value; every other cell
// (calculated fields, cells without a pending mark) is current in Values. A copy holds
// every cell decoded and keeps no record bytes; a move keeps the pending state.
struct TRecordBuffer {
  TRecordBuffer() = default;
  TRecordBuffer(const TRecordBuffer& other);
  TRecordBuffer& operator=(const TRecordBuffer& other);
  TRecordBuffer(TRecordBuffer&&) noexcept = default;
  TRecordBuffer& operator=(TRecordBuffer&&) noexcept = default;

  std::vector<TCellValue> Values;
  TBookmark Bookmark = 0;

  const TCellValue& Cell(std::size_t i) const {
    if (i < FPending.size() && FPending[i] != 0) DecodePending(i);
    return Values[i];
  }
  TCellValue& MutableCell(std::size_t i) {
    if (i < FPending.size() && FPending[i] != 0) DecodePending(i);
    return Values[i];
  }
  // Decodes every pending cell; afterwards Values is complete.
  void Materialize() const;
  // `count` null cells, nothing pending.
  void Reset(std::size_t count);
  // Drops the pending marks and the kept record, for a caller that fills every column.
  void ForgetPending() {
    FPending.clear();
    FDecoder = nullptr;
  }
  // Room for a stored record of `size` bytes inside the buffer, for a fetch to read the
  // record into before DeferColumns (so the record is not copied once more).
  std::uint8_t* StoredRecord(std::size_t size) {
    FRecord.resize(size);
    return FRecord.data();
  }
  // The stored record in StoredRecord becomes the buffer's source: the columns whose
  // `pendingMask` entry is 1 are decoded by `decoder` on first access. Values must hold
  // at least pendingMask.size() cells.
  void DeferColumns(const TCellDecoder& decoder, const std::vector<std::uint8_t>& pendingMask);

 private:
  void DecodePending(std::size_t i) const;

  mutable std::vector<std::uint8_t> FPending;  // 1: the cell still has to be decoded
  std::vector<std::uint8_t> FRecord;           // the stored record the pending cells come from
  const TCellDecoder* FDecoder = nullptr;
};

// A column as the dataset's cursor describes it.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;       // declared length of string columns
  int Precision = 0;  // declared precision of floating-point columns
  bool Required = false;
  bool ReadOnly = false;
};
using TFieldDefs = std::vector<TFieldDef>;

// Notifications a dataset sends to its data sources.
enum TDataEvent {
  deFieldChange,      // a field of the active record was changed (field given)
  deRecordChange,     // the active record was re-read in place (Edit)
  deDataSetChange,    // the records around the active one may have changed
  deDataSetScroll,    // another record became active; contents unchanged
  deUpdateState,      // State or Active changed
  deUpdateRecord,     // controls write their pending text into the fields (before Post)
  deCheckBrowseMode,  // before the dataset leaves an edit or moves: dependants post
};

}  // namespace tdb
