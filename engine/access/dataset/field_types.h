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

// A value stored apart from the record (memo and blob files): binary data of any
// length. AsString and AsBytes give the bytes as they are; setting an empty value
// clears the field. TTdbBlobStream reads and writes it as a stream.
class TBlobField : public TStringField {
 public:
  TBlobField() : TStringField(ftBlob, 0) {}
  // The stored bytes (memo: 8-bit text, wide memo: UTF-16LE code units).
  std::string AsBytes() const;
  void SetAsBytes(const std::string& bytes);
  std::size_t BlobSize() const { return AsBytes().size(); }

 protected:
  explicit TBlobField(TFieldType type) : TStringField(type, 0) {}
  // Raises when the bytes are no valid value of the field.
  virtual void CheckBytes(const std::string& bytes) const { (void)bytes; }
};

// Text of any length (Windows-1252).
class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(ftMemo) {}
};

// Text of any length in UTF-16: AsString converts to and from Windows-1252 (characters
// it lacks read as "?"), AsWideString is the text as it is stored; the bytes are its
// UTF-16LE code units ("Wide memo "%s" is invalid, must have even number of bytes."
// for an odd count).
class TWideMemoField : public TBlobField {
 public:
  TWideMemoField() : TBlobField(ftWideMemo) {}
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& text);

 protected:
  void CheckBytes(const std::string& bytes) const override;
  std::int64_t CellToInteger(const TCellValue& cell) const override;
  double CellToFloat(const TCellValue& cell) const override;
  std::string CellToString(const TCellValue& cell) const override;
  TCellValue StringToCell(const std::string& value) const override;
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
