#pragma once
// The field classes of the column types the application uses.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/access/dataset/field.h"

namespace tdb {

// 32-bit signed integers; the text form is decimal.
class TIntegerField : public TField {
 public:
  TIntegerField() : TIntegerField(ftInteger, INT32_MIN, INT32_MAX) {}
  std::int64_t MinValue, MaxValue;

 protected:
  TIntegerField(TFieldType type, std::int64_t minValue, std::int64_t maxValue);
  std::string CellToString(const TCellValue& cell) const override;
  TCellValue IntegerToCell(std::int64_t value) const override;
  TCellValue FloatToCell(double value) const override;
  TCellValue StringToCell(const std::string& value) const override;
};

// 16-bit signed integers.
class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(ftSmallint, INT16_MIN, INT16_MAX) {}
};

// The record-id column: an integer the engine assigns; read-only for the application.
class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() : TIntegerField(ftAutoInc, INT32_MIN, INT32_MAX) { ReadOnly = true; }
};

// 64-bit floating point. DisplayFormat is the mask of the shown text (FormatFloatMask),
// EditFormat the mask of the text for editing (empty: the plain number).
class TFloatField : public TField {
 public:
  TFloatField();
  std::string DisplayFormat;
  std::string EditFormat;
  std::string DisplayText() const override;
  std::string Text() const override;
  std::string DisplayTextOf(const TCellValue& cell) const override;

 protected:
  std::int64_t CellToInteger(const TCellValue& cell) const override;
  std::string CellToString(const TCellValue& cell) const override;
  TCellValue StringToCell(const std::string& value) const override;
};

// Text of at most Size characters; longer values are cut to Size.
class TStringField : public TField {
 public:
  explicit TStringField(int size = 20) : TStringField(ftString, size) {}

 protected:
  TStringField(TFieldType type, int size) : TField(type, size) {}
  std::int64_t CellToInteger(const TCellValue& cell) const override;
  double CellToFloat(const TCellValue& cell) const override;
  std::string CellToString(const TCellValue& cell) const override;
  TCellValue IntegerToCell(std::int64_t value) const override;
  TCellValue FloatToCell(double value) const override;
  TCellValue StringToCell(const std::string& value) const override;
};

// Text of any length.
class TMemoField : public TStringField {
 public:
  TMemoField() : TStringField(ftMemo, 0) {}
};

// A date, held as the engine's packed date; the text form is "dd.mm.yyyy" (also read:
// "d.m.yyyy" and "yyyy-mm-dd"); AsFloat is the day count from 30 December 1899.
class TDateField : public TField {
 public:
  TDateField() : TField(ftDate, 0) {}

 protected:
  std::int64_t CellToInteger(const TCellValue& cell) const override;
  double CellToFloat(const TCellValue& cell) const override;
  std::string CellToString(const TCellValue& cell) const override;
  TCellValue IntegerToCell(std::int64_t value) const override;
  TCellValue FloatToCell(double value) const override;
  TCellValue StringToCell(const std::string& value) const override;
};

// The field class for a column type (default fields of a dataset without persistent
// fields).
std::unique_ptr<TField> CreateField(TFieldType type, int size);

}  // namespace tdb
