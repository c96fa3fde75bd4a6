/*
 * Implements the field reads and writes. Every read goes through TDataSet::ReadCell, which picks
 * the buffer the dataset addresses at the moment: a temporary buffer while one is set, otherwise
 * the active record, or the null cell when there is none. TField::CellOf then returns the field's
 * slot cell, decoding it on first access. A read maps a null cell to 0, the empty text or Null
 * before the type's CellTo conversions run. A write converts with the type's ToCell conversion and
 * hands the cell to TDataSet::WriteCell.
 */
#include "engine/access/dataset/field.h"

#include <cmath>

#include "engine/access/dataset/dataset.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/storage/errors/format.h"

namespace tdb {
namespace {
// Returned by reference, so it has to outlive every read. It stands in for a missing record and
// for a field without a usable slot.
const TCellValue kNullCell;
}

TField::TField(TFieldType type, int size) : Size(size), FDataType(type) {}

// Defined here, beside the field reads that call it for every value, so that the two
// compile together.
const TCellValue& TDataSet::ReadCell(const TField& field) const {
  // The full check runs only when the state is inactive, which keeps this per-value path cheap.
  if (FState == dsInactive) CheckActive();
  if (FTempBuffer) return field.CellOf(*FTempBuffer);
  if (!FHasRecord) return kNullCell;
  return field.CellOf(FActive);
}

const TCellValue& TField::CellOf(const TRecordBuffer& buffer) const {
  // An unbound field (slot -1) or a buffer with fewer cells reads as null instead of indexing past
  // Values.
  if (FSlot < 0 || static_cast<std::size_t>(FSlot) >= buffer.Values.size()) return kNullCell;
  return buffer.Cell(static_cast<std::size_t>(FSlot));
}

const TCellValue& TField::CurrentCell() const { return FDataSet->ReadCell(*this); }

bool TField::IsNull() const {
  return std::holds_alternative<std::monostate>(FDataSet->ReadCell(*this));
}

std::int32_t TField::AsInteger() const {
  const TCellValue& c = FDataSet->ReadCell(*this);
  if (std::holds_alternative<std::monostate>(c)) return 0;
  // The 64-bit cell value is narrowed to 32 bits by a plain cast.
  return static_cast<std::int32_t>(CellToInteger(c));
}

double TField::AsFloat() const {
  const TCellValue& c = FDataSet->ReadCell(*this);
  if (std::holds_alternative<std::monostate>(c)) return 0;
  return CellToFloat(c);
}

std::string TField::AsString() const {
  const TCellValue& c = FDataSet->ReadCell(*this);
  if (std::holds_alternative<std::monostate>(c)) return {};
  return CellToString(c);
}

// Date cells come back as their text form, not as the packed integer.
TFieldValue TField::AsVariant() const {
  const TCellValue& c = FDataSet->ReadCell(*this);
  if (std::holds_alternative<std::monostate>(c)) return Null;
  switch (FDataType) {
    case ftFloat:
      return CellToFloat(c);
    case ftString:
    case ftMemo:
    case ftBlob:
    case ftWideMemo:
    case ftDate:
      return CellToString(c);
    default:
      return CellToInteger(c);
  }
}

void TField::SetAsInteger(std::int32_t value) { Write(IntegerToCell(value)); }
void TField::SetAsFloat(double value) { Write(FloatToCell(value)); }
void TField::SetAsString(const std::string& value) { Write(StringToCell(value)); }
void TField::Clear() { Write(TCellValue{}); }

void TField::SetAsVariant(const TFieldValue& value) {
  // Unassigned leaves the cell and its notifications untouched; Null goes through Clear.
  if (std::holds_alternative<TUnassigned>(value)) return;
  if (std::holds_alternative<TNull>(value)) return Clear();
  if (auto* i = std::get_if<std::int64_t>(&value)) return Write(IntegerToCell(*i));
  if (auto* d = std::get_if<double>(&value)) return Write(FloatToCell(*d));
  Write(StringToCell(std::get<std::string>(value)));
}

void TField::SetText(const std::string& text) {
  // The empty text clears the field rather than storing an empty string.
  if (text.empty()) return Clear();
  SetAsString(text);
}

void TField::Write(TCellValue cell) { FDataSet->WriteCell(*this, std::move(cell)); }

std::int64_t TField::CellToInteger(const TCellValue& cell) const {
  if (auto* i = std::get_if<std::int64_t>(&cell)) return *i;
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (auto* d = std::get_if<double>(&cell)) return static_cast<std::int64_t>(std::llround(*d));
  return 0;
}

double TField::CellToFloat(const TCellValue& cell) const {
  if (auto* i = std::get_if<std::int64_t>(&cell)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&cell)) return *d;
  return 0;
}

TCellValue TField::IntegerToCell(std::int64_t value) const { return value; }
TCellValue TField::FloatToCell(double value) const { return value; }

void TField::RaiseInvalid(const char* tmpl, const std::string& text) const {
  throw EDatabaseError(FormatMessage(tmpl, {Arg(text)}));
}

}  // namespace tdb
