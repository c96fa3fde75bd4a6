// Every item of the definition area comes back from the file as it was written.
#include <gtest/gtest.h>

#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/types/date_time_type.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/string_type.h"
#include "tests/engine/storage/datafile/datafile_fixture.h"

namespace tdb::test {
namespace {

// Each TEST_P below runs once for every value of EachFileSystem().
class DefinitionArea : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, DefinitionArea, toto::test::EachFileSystem(), toto::test::FileSystemName);


// Builds one column of each listed type plus collation, capacity, keys, checks and foreign keys,
// so every kind of definition item is written.
TTdbTableDefs EveryItem(int level) {
  TTdbTableDefs d;
  auto add = [&](std::u16string name, const TTdbDataType* type) -> TTdbColumnDef& {
    d.ColumnDefs.push_back(NewColumnDef(std::move(name), type));
    return *d.ColumnDefs.back();
  };
  auto& id = add(u"ID", GetDataType(ctRecordId, false, level));
  static_cast<TTdbRecordIdColumnDef&>(id).IndexSpec = u"Name;Wert";
  static_cast<TTdbRecordIdColumnDef&>(id).UniqueId = 1;
  add(u"Zeichen", GetStringType(ctChar, true, level, "", 1));
  add(u"Name", GetStringType(ctString, true, level, "", 20));
  add(u"Klein", GetDataType(ctSmallInt, true, level));
  add(u"Quote", GetFloatType(true, level, 2));
  add(u"Byte", GetDataType(ctByte, true, level));
  add(u"Flag", GetDataType(ctBoolean, true, level));
  add(u"Datum", GetDataType(ctDate, true, level));
  add(u"Notiz", GetStringType(ctMemo, true, level, "", 1));
  // An enumeration's items come from its value list, on reading too.
  auto& en = add(u"Art", EnumColumnType(true, level, u"Art", u"Heim,Remis,Gast"));
  static_cast<TTdbEnumColumnDef&>(en).ValueList = u"Heim,Remis,Gast";
  auto& self = add(u"Vorgaenger", GetDataType(ctLink, true, level));
  // "@" reads back as "Spiele", the name of the table file it is written to.
  static_cast<TTdbAdlColumnDef&>(self).LinkedTable = u"@";
  auto& other = add(u"Verband", GetDataType(ctLink, true, level));
  static_cast<TTdbAdlColumnDef&>(other).LinkedTable = u"Verband";
  add(u"Bild", GetBinaryType(ctBlob, true, level, 1));
  add(u"Zeit", GetDateTimeType(ctTime, true, level, -1, 3));
  auto& calc = add(u"Summe", GetDataType(ctInteger, true, level));
  // The two calculations use different kinds so CalculationKind is compared for both.
  calc.SetCalculation(u"Klein + Byte", ckKind1);
  auto& calc2 = add(u"Anzeige", GetDataType(ctInteger, true, level));
  calc2.SetCalculation(u"Klein * 2", ckKind2);
  add(u"Stempel", GetDataType(ctTimeStamp, true, level));
  add(u"Breit", GetStringType(ctWideString, true, level, "", 10));
  add(u"BreitNotiz", GetStringType(ctWideMemo, true, level, "", 1));
  add(u"Gross", GetDataType(ctBigInt, true, level));
  add(u"Kennung", GetDataType(ctGuid, true, level));
  add(u"Roh", GetBinaryType(ctBoundedBinary, true, level, 8));
  d.CollationName = u"Orvane";
  d.Capacity = 123456;
  d.KeyDefs = {{true, u"PK", u"ID"}, {false, u"UK_Name", u"Name,Wert"}};
  d.CheckDefs = {{u"Positiv", u"Klein >= 0"}, {u"Quote", u"Quote <= 100"}};
  d.ForeignKeyDefs = {{u"FK_Verband", u"Verband", u"Verband", u"ID", traCascade, traSetNull},
                      {u"FK_Self", u"Vorgaenger", u"Spiele", u"ID", traNone, traSetDefault}};
  return d;
}

// Written with an emFast key, then opened with emNone and the same key, at levels 5 and 6.
TEST_P(DefinitionArea, EveryItemRoundTrips) {
  for (int level : {5, 6}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    DataFileFixture fx;
    TdwCryptor cryptor(emFast, u"Schluessel");
    TTdbTableDefs written = EveryItem(level);
    std::int32_t recordSize;
    {
      auto file = fx.File("Spiele.tdbt");
      ASSERT_EQ(file->NewFile(level, cryptor, written), 0) << file->LastErrorMessage();
      recordSize = file->GetRecordSize();
      ASSERT_EQ(file->Flush(), 0);
    }
    TdwCryptor opener(emNone, u"Schluessel");
    TTdbTableDefs read;
    auto file = fx.File("Spiele.tdbt");
    ASSERT_EQ(file->Open(true, false, read, opener), 0) << file->LastErrorMessage();
    EXPECT_EQ(file->GetLevel(), level);
    EXPECT_EQ(file->GetRecordSize(), recordSize);
    EXPECT_EQ(read.CollationName, written.CollationName);
    EXPECT_EQ(read.Capacity, written.Capacity);
    EXPECT_EQ(read.KeyDefs, written.KeyDefs);
    EXPECT_EQ(read.CheckDefs, written.CheckDefs);
    EXPECT_EQ(read.ForeignKeyDefs, written.ForeignKeyDefs);
    // Reading fills no entries into Types.
    EXPECT_TRUE(read.Types.empty());
    ASSERT_EQ(read.ColumnDefs.size(), written.ColumnDefs.size());
    for (std::size_t i = 0; i < read.ColumnDefs.size(); ++i) {
      const TTdbColumnDef& r = *read.ColumnDefs[i];
      const TTdbColumnDef& w = *written.ColumnDefs[i];
      SCOPED_TRACE(testing::Message() << "column " << i);
      EXPECT_EQ(r.Name, w.Name);
      // Pointers are compared: the type getters return shared objects, so equal pointers mean
      // reading found the same type object.
      EXPECT_EQ(r.DataType, w.DataType);  // the same shared type object
      EXPECT_EQ(r.Options, w.Options);
      EXPECT_EQ(r.Size, w.Size);
      EXPECT_EQ(r.Position, w.Position);
      EXPECT_EQ(r.FCalculation, w.FCalculation);
      EXPECT_EQ(r.CalculationKind(), w.CalculationKind());
    }
    // Indices follow the order of add: 9 is Art, 10 Vorgaenger and 11 Verband.
    auto& rid = static_cast<const TTdbRecordIdColumnDef&>(*read.ColumnDefs[0]);
    EXPECT_EQ(rid.IndexSpec, u"Name;Wert");
    EXPECT_EQ(rid.UniqueId, 1);
    EXPECT_EQ(static_cast<const TTdbEnumColumnDef&>(*read.ColumnDefs[9]).ValueList, u"Heim,Remis,Gast");
    EXPECT_EQ(static_cast<const TTdbAdlColumnDef&>(*read.ColumnDefs[10]).LinkedTable, u"Spiele");
    EXPECT_EQ(static_cast<const TTdbAdlColumnDef&>(*read.ColumnDefs[11]).LinkedTable, u"Verband");
    // The record id is the first column, so its position is 0.
    EXPECT_EQ(file->GetRecordIdPosition(), 0);
  }
}

}  // namespace
}  // namespace tdb::test
