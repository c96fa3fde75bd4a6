#pragma once
// Enumerations and value types of the record-set framework: dataset states, field
// kinds and types, the values of value lists, and the per-record buffer.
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

// A record buffer: one cell per column of the dataset's column list (in column order),
// followed by one cell per calculated field, and the record's bookmark.
struct TRecordBuffer {
  std::vector<TCellValue> Values;
  TBookmark Bookmark = 0;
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
