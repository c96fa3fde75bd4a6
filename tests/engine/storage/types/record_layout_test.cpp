// Column sizes, null-byte placement per level and the record layout.
#include <gtest/gtest.h>

#include "engine/storage/types/column_def.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "tests/engine/storage/types/test_util.h"

namespace tdb {
namespace {

using test::EngineCode;
using test::FieldOf;

// Sizes add the prefixes: String(20) nullable is 1 null byte + 1 length byte + 20 = 22, and from a
// length of 256 the length prefix takes 2 bytes (256 + 2 = 258). Memo, Blob, Date, TimeStamp and
// Link keep no null byte even when nullable, and Char at level 3 never gets one.
TEST(RecordLayout, ColumnSizesAndNullBytes) {
  struct Case {
    const char* name;
    const TTdbDataType* type;
    int size;
    bool nullByte;
  } cases[] = {
      {"String(20) null L6", GetStringType(ctString, true, 6, "", 20), 22, true},
      {"String(20) null L5", GetStringType(ctString, true, 5, "", 20), 22, true},
      {"String(255)", GetStringType(ctString, false, 6, "", 255), 256, false},
      {"String(256)", GetStringType(ctString, false, 6, "", 256), 258, false},
      {"String(255) null", GetStringType(ctString, true, 6, "", 255), 257, true},
      {"String(32764)", GetStringType(ctString, false, 6, "", 32764), 32766, false},
      {"WideString(10) null", GetStringType(ctWideString, true, 6, "", 10), 23, true},
      {"Memo", GetStringType(ctMemo, true, 6, "", 1), 4, false},
      {"WideMemo", GetStringType(ctWideMemo, true, 6, "", 1), 4, false},
      {"Blob", GetBinaryType(ctBlob, true, 6, 0), 4, false},
      {"Binary(10) null", GetBinaryType(ctBoundedBinary, true, 6, 10), 15, true},
      {"SmallInt null", GetDataType(ctSmallInt, true, 6), 3, true},
      {"SmallInt", GetDataType(ctSmallInt, false, 6), 2, false},
      {"Integer null", GetDataType(ctInteger, true, 6), 5, true},
      {"AutoInc", GetDataType(ctRecordId, true, 6), 4, false},
      {"Link null", GetDataType(ctLink, true, 6), 4, false},
      {"Float null", GetFloatType(true, 6, 2), 9, true},
      {"Date null L6", GetDataType(ctDate, true, 6), 4, false},
      {"Date null L5", GetDataType(ctDate, true, 5), 4, false},
      {"TimeStamp null", GetDataType(ctTimeStamp, true, 6), 8, false},
      {"Time min null", GetDateTimeType(ctTime, true, 6, -1, 2), 3, true},
      {"Time ms null", GetDateTimeType(ctTime, true, 6, -1, 4), 5, true},
      {"BigInt", GetDataType(ctBigInt, false, 6), 8, false},
      {"Guid null", GetDataType(ctGuid, true, 6), 17, true},
      {"Char null", GetDataType(ctChar, true, 6), 2, true},
      {"Char null L3 (never nullable)", GetDataType(ctChar, true, 3), 1, false},
      {"Enum", GetEnumType(true, 6, "E", 0, {{"A", 1}}), 1, false},
      {"Relation", GetDataType(ctRelation, true, 6), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type->GetSize(), c.size);
    EXPECT_EQ(c.type->GetHasNullByte(), c.nullByte);
    // The column definition must copy size and null-byte flag from its type, since the record
    // layout reads them from the column.
    auto col = NewColumnDef(u"c", c.type);
    EXPECT_EQ(col->Size, c.size);
    EXPECT_EQ(col->HasNullByte(), c.nullByte);
  }
  // A record id asked for as nullable still comes back not nullable, which is also why its column
  // above has no null byte.
  EXPECT_FALSE(GetDataType(ctRecordId, true, 6)->GetNullable());
}

TEST(RecordLayout, NullByteFirstAtLevel6LastBelow) {
  for (int level : {5, 6}) {
    SCOPED_TRACE(level);
    const TTdbDataType* t = GetStringType(ctString, true, level, "", 20);
    auto f = FieldOf(t);
    EXPECT_TRUE(t->IsNull(f.data()));
    t->SetAnsiString(f.data(), "Abc");
    // At level 6 the null byte leads and the length follows; at level 5 the length leads and the
    // null byte sits after 1 + 20 bytes, at 21.
    const int nullAt = level >= 6 ? 0 : 21;
    const int lengthAt = level >= 6 ? 1 : 0;
    // Setting a value writes 1 into the null byte and SetNull writes 0, so IsNull reads that byte.
    EXPECT_EQ(f[nullAt], 1);
    EXPECT_EQ(f[lengthAt], 3);
    EXPECT_EQ(f[lengthAt + 1], 'A');
    EXPECT_EQ(t->GetAnsiString(f.data()), "Abc");
    t->SetNull(f.data());
    EXPECT_EQ(f[nullAt], 0);
    EXPECT_TRUE(t->IsNull(f.data()));
  }
}

TEST(RecordLayout, PositionsFollowOrderAndSizes) {
  std::vector<std::unique_ptr<TTdbColumnDef>> owned;
  owned.push_back(NewColumnDef(u"ID", GetDataType(ctRecordId, false, 6)));
  owned.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, "", 20)));
  owned.push_back(NewColumnDef(u"Zahl", GetDataType(ctSmallInt, true, 6)));
  owned.push_back(NewColumnDef(u"Datum", GetDataType(ctDate, true, 6)));
  std::vector<TTdbColumnDef*> cols;
  for (auto& c : owned) cols.push_back(c.get());
  // Positions run in the given order: ID 0 (4 bytes), Name 4 (22), Zahl 26 (3), Datum 29 (4), a
  // total of 33.
  EXPECT_EQ(LayoutColumns(cols), 4 + 22 + 3 + 4);
  EXPECT_EQ(cols[1]->Position, 4);
  EXPECT_EQ(cols[2]->Position, 26);
  EXPECT_EQ(cols[3]->Position, 29);
  // The column class is picked from the type: a record id type gets the record-id column and a
  // string type gets the text column.
  EXPECT_NE(dynamic_cast<TTdbRecordIdColumnDef*>(cols[0]), nullptr);
  EXPECT_NE(dynamic_cast<TTdbTextColumnDef*>(cols[1]), nullptr);
}

TEST(RecordLayout, StoredColumnsComeBack) {
  // Every string length round-trips through size and CalcMaxLength, with and without
  // null byte, including the prefix change at 256.
  for (int n : {1, 20, 254, 255, 256, 257, 1000, 32764}) {
    for (bool nullable : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (nullable ? " nullable" : ""));
      const TTdbDataType* t = GetStringType(ctString, nullable, 6, "", n);
      // CalcMaxLength must invert GetSize exactly, including the extra length byte from 256 on and
      // the null byte.
      EXPECT_EQ(CalcMaxLength(ctString, t->GetSize(), nullable), n);
      TTdbStoredColumn s;
      s.Code = ctString;
      s.Options = nullable ? (kColumnNullable | kColumnHasNullByte) : 0;
      s.Size = t->GetSize();
      // Rebuilding from the stored code, options and size must find the same shared object, not an
      // equal copy.
      EXPECT_EQ(StoredColumnType(s), t);  // the shared object
    }
  }
  // 23 bytes with a null byte give back 10 wide characters, matching the WideString(10) row above.
  EXPECT_EQ(CalcMaxLength(ctWideString, 23, true), 10);
  // The stored option 0x08 decides, even for a nullable column without null byte.
  TTdbStoredColumn s;
  s.Code = ctInteger;
  s.Options = kColumnNullable;
  s.Size = 4;
  // Nullable without kColumnHasNullByte keeps 4 bytes and no null byte, so a stored zero reads as
  // NULL.
  const TTdbDataType* t = StoredColumnType(s);
  EXPECT_FALSE(t->GetHasNullByte());
  auto f = FieldOf(t);
  EXPECT_TRUE(t->IsNull(f.data()));  // value 0 is NULL here
  // 5 bytes do not match an integer without a null byte, so the stored column is refused.
  s.Size = 5;
  EXPECT_EQ(EngineCode([&] { StoredColumnType(s); }), 134);
  // An unknown stored code is refused with the same code as the size mismatch.
  s.Code = 14;
  EXPECT_EQ(EngineCode([&] { StoredColumnType(s); }), 134);
}

TEST(RecordLayout, TypeDefinitionErrors) {
  // Both ends of the 1..32764 range are checked; the wide string is already refused at 16383.
  EXPECT_EQ(EngineCode([] { GetStringType(ctString, false, 6, "", 32765); }), 189);
  EXPECT_EQ(EngineCode([] { GetStringType(ctString, false, 6, "", 0); }), 189);
  EXPECT_EQ(EngineCode([] { GetStringType(ctWideString, false, 6, "", 16383); }), 189);
  EXPECT_EQ(test::EngineMessage([] { GetStringType(ctString, false, 6, "", 40000); }),
            "String type has a length of 40000, which is outside the allowed range of 1 to 32764");
  EXPECT_EQ(EngineCode([] { GetDataType(15, false, 6); }), 144);
  // A string type with an unknown collation fails with the same code as GetCollation.
  EXPECT_EQ(EngineCode([] { GetStringType(ctString, false, 6, "Klingonisch", 5); }), 138);
}

TEST(RecordLayout, SharedTypeObjects) {
  EXPECT_EQ(GetDataType(ctInteger, true, 6), GetDataType(ctInteger, true, 6));
  EXPECT_NE(GetDataType(ctInteger, true, 6), GetDataType(ctInteger, false, 6));
  EXPECT_EQ(GetStringType(ctString, true, 6, "", 20), GetStringType(ctString, true, 6, "", 20));
  EXPECT_NE(GetStringType(ctString, true, 6, "", 20), GetStringType(ctString, true, 6, "", 21));
  const TTdbDataType* s = GetStringType(ctString, true, 6, "", 20);
  // Changing nullability or level returns another shared object, equal by pointer to one asked for
  // directly.
  EXPECT_EQ(s->GetNullableType(false), GetStringType(ctString, false, 6, "", 20));
  EXPECT_EQ(s->GetLevelType(5), GetStringType(ctString, true, 5, "", 20));
  EXPECT_EQ(s->GetSqlName(), "VARCHAR(20)");
  EXPECT_EQ(GetDataType(ctSmallInt, true, 6)->GetSqlName(), "SmallInt");
  // TPL names differ from SQL names for the same type, so both getters are pinned.
  EXPECT_EQ(GetDataType(ctFloat, true, 6)->GetTplName(), "Real");
  EXPECT_EQ(GetDataType(ctTimeStamp, true, 6)->GetTplName(), "DateTime");
  EXPECT_EQ(GetNullType()->GetSqlName(), "<null type>");
}

TEST(RecordLayout, CalculationKinds) {
  auto c = NewColumnDef(u"x", GetDataType(ctInteger, true, 6));
  EXPECT_EQ(c->CalculationKind(), ckNone);
  for (auto kind : {ckKind1, ckKind2, ckKind4}) {
    c->SetCalculation(u"a + 1", kind);
    EXPECT_EQ(c->CalculationKind(), kind);
    // Setting any calculation makes the column nullable.
    EXPECT_TRUE(c->Nullable());
  }
  // The kind is read back from the option bits, not stored on its own, so changing the bits after
  // ckKind4 yields ckKind1.
  c->Options |= kColumnCalcBit2;
  c->Options &= ~kColumnCalcBit0;
  EXPECT_EQ(c->CalculationKind(), ckKind1);
}

}  // namespace
}  // namespace tdb
