// Index specifications, engine index names and definition forms.
#include <gtest/gtest.h>

#include "engine/access/schema/index_names.h"
#include "engine/access/schema/index_specification.h"
#include "engine/access/schema/table_definition.h"
#include "engine/access/schema/table_name.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/win1252.h"

#include <functional>

namespace tdb {
namespace {

// Columns by position 1 to 5. "2" is a name that looks like a position and "a,b" holds the list
// separator, so the tests can check the position-first rule and quoting.
const std::vector<std::u16string> kColumns = {u"ID", u"Name", u"Wert", u"2", u"a,b"};

// Runs fn and returns the engine error code it throws, or 0 if it returns normally; exceptions of
// other types are not caught.
std::int16_t ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ETdbEngine& e) {
    return e.ErrorCode();
  }
  return 0;
}

TEST(IndexSpec, DescendingPrefixThenPositionalColumn) {
  // The final argument also bounds how many parts are accepted, as the Errors test shows with 6
  // and 4.
  TTdbIndexSpec indexSpec = ParseIndexSpec(u"-Name:10, 2", kColumns, false, 6);
  ASSERT_EQ(indexSpec.Parts.size(), 2u);
  // A part is (column position, prefix length, descending): "-Name:10" gives column 2, prefix 10,
  // descending.
  EXPECT_EQ(indexSpec.Parts[0], (TTdbIndexPart{2, 10, true}));
  // The number 2 is a position (it wins over the column named "2").
  EXPECT_EQ(indexSpec.Parts[1], (TTdbIndexPart{2, 0, false}));
  // The text form writes each column by name, so the positional 2 comes back as Name.
  EXPECT_EQ(IndexSpecText(indexSpec, kColumns), u"-Name:10, Name");
}

TEST(IndexSpec, ItemsInBracketsQuotesAndDollar) {
  struct Case {
    std::u16string text;
    std::vector<TTdbIndexPart> parts;
  };
  // Names match regardless of case ("name" is column 2). Brackets, braces, quotes and a leading $
  // only enclose a name: "a,b" in quotes is column 5, and a minus inside quotes still means
  // descending. A bare 5 is a position.
  const Case cases[] = {
      {u"name", {{2, 0, false}}},
      {u"$Wert, -ID", {{3, 0, false}, {1, 0, true}}},
      {u"(Wert), [ID]", {{3, 0, false}, {1, 0, false}}},
      {u"\"a,b\", {-Name:3}", {{5, 0, false}, {2, 3, true}}},
      {u"'-Wert'", {{3, 0, true}}},
      {u"5", {{5, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    TTdbIndexSpec indexSpec = ParseIndexSpec(c.text, kColumns, false, 6);
    EXPECT_EQ(indexSpec.Parts, c.parts);
    // The text form reads back as the same specification.
    EXPECT_EQ(ParseIndexSpec(IndexSpecText(indexSpec, kColumns), kColumns, false, 6), indexSpec);
  }
  // With the third argument true, the same plain name that succeeds above is refused with 98.
  EXPECT_EQ(ErrorOf([] { ParseIndexSpec(u"name", kColumns, true, 6); }), 98);
}

TEST(IndexSpec, Errors) {
  // Each text fails differently: empty, unknown name, trailing comma, non-numeric or zero prefix,
  // unclosed bracket, a lone minus, and position 6 beyond the five columns. All give 98 with the
  // same message.
  for (const char16_t* text : {u"", u"Nope", u"ID,", u"Name:x", u"Name:0", u"(Name", u"-", u"6"}) {
    SCOPED_TRACE(WideToUtf8(text));
    try {
      ParseIndexSpec(text, kColumns, false, 6);
      ADD_FAILURE() << "accepted";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 98);
      EXPECT_NE(e.Message().find("Invalid index specification"), std::string::npos);
    }
  }
  std::u16string many;
  // Builds "ID" followed by 256 more ", ID", 257 parts in all.
  for (int i = 0; i < 257; ++i) many += i == 0 ? u"ID" : u", ID";
  // Too many parts gives 61, not 98. With 6 as the last argument, 257 parts exceed the limit; with
  // 4, eleven parts already do.
  EXPECT_EQ(ErrorOf([&] { ParseIndexSpec(many, kColumns, false, 6); }), 61);
  EXPECT_EQ(ErrorOf([&] { ParseIndexSpec(u"ID,ID,ID,ID,ID,ID,ID,ID,ID,ID,ID", kColumns, false, 4); }), 61);
}

TEST(IndexSpec, MatchPrefixReversedExact) {
  auto indexSpec = [](const char16_t* t) { return ParseIndexSpec(t, kColumns, false, 6); };
  const TTdbIndexSpec index = indexSpec(u"Name, -Wert");
  // A leading prefix of the index matches Forward while the third argument is false; with it true,
  // only the full specification matches.
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Name"), false, true), TTdbIndexMatch::Forward);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Name, -Wert"), true, true), TTdbIndexMatch::Forward);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Name"), true, true), TTdbIndexMatch::None);
  // Flipping every part matches Reverse, but only when the fourth argument is true. Flipping one
  // part, adding a prefix length the index lacks, or starting with a column other than the first
  // never match.
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"-Name, Wert"), false, true), TTdbIndexMatch::Reverse);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"-Name, Wert"), false, false), TTdbIndexMatch::None);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Name, Wert"), false, true), TTdbIndexMatch::None);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Name:4"), false, true), TTdbIndexMatch::None);
  EXPECT_EQ(MatchIndexSpec(index, indexSpec(u"Wert"), false, true), TTdbIndexMatch::None);
}

TEST(IndexNames, KindsAndSpecialNames) {
  struct Case {
    std::u16string name;
    TTdbIndexKind kind;
  };
  const Case cases[] = {
      {u"sys_Id", tikAdl},        {u"SYS_INR", tikAdl},           {u"sys_In3", tikAdl},
      {u"sys_In0", tikConstraint}, {u"sys_Primary", tikConstraint}, {u"sys_Unique0", tikConstraint},
      {u"tmp001", tikTemporary},  {u"Index_Anzahl", tikUser},     {u"tmp.x", tikUser},
  };
  // The kind follows the name regardless of case. sys_Id, sys_Inr and sys_In3 are ADL indexes, but
  // sys_In0 is a constraint index like sys_Primary and sys_Unique0. "tmp" with digits is
  // temporary, while "tmp.x" falls to user.
  for (const Case& c : cases) EXPECT_EQ(IndexKindOfName(c.name), c.kind) << WideToUtf8(c.name);
  EXPECT_EQ(SpecialIndexOfName(u"sys_primary"), TTdbSpecialIndex::Primary);
  EXPECT_EQ(SpecialIndexOfName(u"SYS_ID"), TTdbSpecialIndex::RecordId);
  EXPECT_EQ(SpecialIndexOfName(u"sys_Inr"), TTdbSpecialIndex::AutoNumber);
  EXPECT_EQ(SpecialIndexOfName(u"Index_Anzahl"), TTdbSpecialIndex::None);
  // Temporary names pad the number to three digits.
  EXPECT_EQ(TemporaryIndexName(1), u"tmp001");
  EXPECT_EQ(TemporaryIndexName(99), u"tmp099");
  EXPECT_EQ(SysUniqueIndexName(0), u"sys_Unique0");
  EXPECT_EQ(SysLinkIndexName(9), u"sys_In9");
  // The foreign-key index name is sys_FK followed by the constraint name as given.
  EXPECT_EQ(SysForeignKeyIndexName(u"FK1"), u"sys_FKFK1");
}

TEST(TableName, PathTricksAreRefused) {
  // Each name is refused with 58: empty, any "..", either path separator, a drive colon, a bare
  // extension, a line break and a wildcard.
  for (const char16_t* bad : {u"", u"..", u"../Wahl", u"a/b", u"a\\b", u"c:Wahl", u"x..y",
                              u".tdbt", u"Wa\nhl", u"*"}) {
    EXPECT_EQ(ErrorOf([&] { CheckTableName(bad); }), 58) << WideToUtf8(bad);
  }
  // Accepted names may carry the .tdbt extension, an underscore or a space.
  for (const char16_t* good : {u"Wahl", u"Reihen_Wo.tdbt", u"sys_UserTables", u"Spiele FX"}) {
    EXPECT_EQ(ErrorOf([&] { CheckTableName(good); }), 0) << WideToUtf8(good);
  }
  EXPECT_EQ(StandardTableName(u"Reihen_Wo.tdbt"), u"Reihen_Wo");
  EXPECT_EQ(TableNameExtension(u"Reihen_Wo.tdbt"), u".tdbt");
}

TEST(TableDefinition, NamingAndDuplicates) {
  auto make = [] {
    TTdbTableDefinition def;
    def.Name = u"T";
    // Level 9 is set so that normalization can be seen lowering it to 6.
    def.Level = 9;
    def.Defs.ColumnDefs.push_back(NewColumnDef(u"ID", GetDataType(ctInteger, false, 6)));
    def.Defs.CheckDefs.push_back({u"", u"ID > 0"});
    def.Defs.CheckDefs.push_back({u"Mine", u"ID < 9"});
    def.Defs.ForeignKeyDefs.push_back({u"", u"ID", u"P", u"ID", traNone, traCascade});
    return def;
  };
  TTdbTableDefinition def = make();
  // Normalization gives the unnamed check and the unnamed foreign key the names Check1 and FK1,
  // which the text forms below then quote.
  NormalizeTableDefinition(def);
  EXPECT_EQ(def.Level, 6);
  EXPECT_EQ(def.Defs.CheckDefs[0].Name, u"Check1");
  EXPECT_EQ(def.Defs.ForeignKeyDefs[0].Name, u"FK1");
  EXPECT_EQ(CheckConstraintText(def.Defs.CheckDefs[0]), u"CONSTRAINT \"Check1\" CHECK (ID > 0)");
  EXPECT_EQ(ForeignKeyText(def.Defs.ForeignKeyDefs[0]),
            u"CONSTRAINT \"FK1\" FOREIGN KEY (ID) REFERENCES P (ID) ON UPDATE NO ACTION ON DELETE CASCADE");
  // An unnamed primary key is written under the name sys_Primary.
  EXPECT_EQ(CandidateKeyText({true, u"", u"ID"}), u"PRIMARY KEY \"sys_Primary\" (ID)");

  TTdbTableDefinition dupCheck = make();
  // Names are compared regardless of case, so "check1" clashes with the generated Check1, and
  // column "id" with "ID"; both give 71.
  dupCheck.Defs.CheckDefs[1].Name = u"check1";
  EXPECT_EQ(ErrorOf([&] { NormalizeTableDefinition(dupCheck); }), 71);
  TTdbTableDefinition dupColumn = make();
  dupColumn.Defs.ColumnDefs.push_back(NewColumnDef(u"id", GetDataType(ctInteger, true, 6)));
  EXPECT_EQ(ErrorOf([&] { NormalizeTableDefinition(dupColumn); }), 71);
  TTdbTableDefinition none;
  none.Name = u"Leer";
  // A definition with no columns is refused with 117.
  EXPECT_EQ(ErrorOf([&] { NormalizeTableDefinition(none); }), 117);
}

}  // namespace
}  // namespace tdb
