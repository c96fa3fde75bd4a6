/*
 * Turns the engine's column descriptions into the dataset's column list, then each entry into a
 * framework field description. BuildTdbFieldDefs numbers the columns from 1 in the given order,
 * maps each type code to the dataset-level type, takes Required from nullability and sets sizes by
 * type. FrameworkFieldDef then maps that type onto the framework's smaller set of field types, and
 * InternalOpen calls it once per entry.
 */
#include "engine/access/dataset/tdb_field_defs.h"

#include "engine/access/dataset/tdb_record_codec.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Several engine codes share one dataset type: ctChar and ctString give dtString, and ctBlob and
// ctBoundedBinary give dtBlob. Any code not listed gives dtUnknown, which FrameworkFieldDef later
// shows as a 40-character string.
TTdbDataTypeTdb TdbTypeOf(int code) {
  switch (code) {
    case ctChar:
    case ctString: return dtString;
    case ctSmallInt: return dtSmallInt;
    case ctFloat: return dtFloat;
    case ctByte: return dtByte;
    case ctBoolean: return dtBoolean;
    case ctDate: return dtDate;
    case ctMemo: return dtMemo;
    case ctEnum: return dtEnum;
    case ctRecordId: return dtAutoInc;
    case ctLink: return dtLink;
    case ctBlob:
    case ctBoundedBinary: return dtBlob;
    case ctRelation: return dtRelation;
    case ctTime: return dtTime;
    case ctInteger: return dtInteger;
    case ctTimeStamp: return dtDateTime;
    case ctWideString: return dtWideString;
    case ctWideMemo: return dtWideMemo;
    case ctBigInt: return dtLargeInt;
    case ctGuid: return dtGuid;
    default: return dtUnknown;
  }
}

// Declared length of a string column, from its type object.
int StringLength(const TdbColumnInfo& c) {
  // When the column's type object is not a string type, the cast yields null and the column's own
  // Size is used.
  const auto* type = dynamic_cast<const TTdbStringType*>(ColumnTypeOf(c));
  return type != nullptr ? type->GetMaxLength() : c.Size;
}

}  // namespace

TTdbFieldDefs BuildTdbFieldDefs(const std::vector<TdbColumnInfo>& columns) {
  TTdbFieldDefs defs;
  int no = 1;
  for (const TdbColumnInfo& c : columns) {
    TTdbFieldDef d;
    d.Name = WideToAnsi(c.Name);
    d.FieldNo = no++;
    d.DataTypeTdb = TdbTypeOf(c.TypeCode);
    d.Required = !c.Nullable;
    switch (d.DataTypeTdb) {
      case dtString:
      case dtWideString: d.Size = StringLength(c); break;
      case dtEnum: d.Size = 40; break;
      // An AutoInc column is read-only and never required, even when the engine reports it as not
      // nullable.
      case dtAutoInc:
        d.ReadOnly = true;
        d.Required = false;
        break;
      case dtLink: d.Size = 255; break;
      case dtRelation: d.Size = 8192; break;
      case dtGuid: d.Size = 38; break;
      default: break;
    }
    defs.push_back(std::move(d));
  }
  return defs;
}

TFieldDef FrameworkFieldDef(const TTdbFieldDef& def) {
  TFieldDef f;
  f.Name = def.Name;
  f.Size = def.Size;
  f.Precision = def.Precision;
  f.Required = def.Required;
  f.ReadOnly = def.ReadOnly;
  switch (def.DataTypeTdb) {
    case dtSmallInt:
    case dtByte:
    case dtBoolean: f.DataType = ftSmallint; break;
    case dtInteger:
    case dtLargeInt:
    case dtLink: f.DataType = ftInteger; break;
    case dtFloat: f.DataType = ftFloat; break;
    case dtDate: f.DataType = ftDate; break;
    case dtMemo: f.DataType = ftMemo; break;
    case dtWideMemo: f.DataType = ftWideMemo; break;
    case dtBlob: f.DataType = ftBlob; break;
    case dtAutoInc: f.DataType = ftAutoInc; break;
    default: f.DataType = ftString; break;
  }
  // A type with no framework match falls to ftString. When no size was set, as for dtTime or
  // dtDateTime, the string gets 40 characters, while dtEnum keeps 40 and dtGuid keeps 38.
  if (f.DataType == ftString && f.Size == 0) f.Size = 40;
  return f;
}

}  // namespace tdb
