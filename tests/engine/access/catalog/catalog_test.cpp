// Opening tables by name, index choice, temporary names, data definition and system
// tables of the catalog.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/access/catalog/catalog.h"
#include "engine/storage/types/win1252.h"
#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// Every test starts from an open, empty catalog: the constructor opens it before any table is
// created, on the Env and Dir that RelationFixture supplies.
struct CatalogFixture : RelationFixture {
  TTdbCatalog Catalog{Env, TTdbCatalogOptions{}};
  CatalogFixture() { Catalog.Open(); }

  // The names are sorted so that two listings compare equal whatever order the directory iterator
  // yields; the tests use this to show that a refused call left no file behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The record numbers of a table in the order of one of its indexes.
std::vector<std::int32_t> IndexOrder(TTdbBaseTable& t, int indexNo, bool reverse = false) {
  std::vector<std::int32_t> order;
  TTdbItemBytes item;
  // The walk starts at the first item, or the last when reverse is set, and steps until a move
  // returns nonzero, which ends the index.
  TTdbIndexFile& f = *t.GetIndex(indexNo).File();
  for (int rc = reverse ? f.Letzter_Index(item) : f.Erster_Index(item); rc == 0;
       rc = reverse ? f.Vorheriger_Index(item) : f.Naechster_Index(item))
    order.push_back(ItemRecordNo(item.data()));
  return order;
}

TEST(Catalog, OpensTablesByNameOnce) {
  CatalogFixture fx;
  { TTdbTableDefinition def = ProbeDefinition(); fx.Catalog.CreateTable(def); }
  const int idx = fx.Catalog.OpenTable(u"Probe", {});
  // Table numbers start at 1, because 0 is what FindRltnIdx returns for a table that is not open.
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(fx.Catalog.OpenTable(u"PROBE", {}), idx);
  // Names match without regard to case and with or without the .tdbt extension; any other
  // extension, as with Probe.dat, does not match.
  EXPECT_EQ(fx.Catalog.OpenTable(u"Probe.tdbt", {}), idx);
  EXPECT_EQ(fx.Catalog.FindRltnIdx(u"probe"), idx);
  EXPECT_EQ(fx.Catalog.FindRltnIdx(u"Probe.dat"), 0);
  TTdbTableDefinition again = ProbeDefinition();
  EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.CreateTable(again); }), 35);
  EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.OpenTable(u"Fehlt", {}); }), 37);
  const auto before = fx.Files();
  // Relative paths, drive prefixes, ".." and the empty name are all refused with 58 before any
  // file is touched, as the listing comparison below confirms.
  for (const char16_t* bad : {u"../Probe", u"sub/Probe", u"..\\Probe", u"C:Probe", u"..", u""})
    EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.OpenTable(bad, {}); }), 58) << WideToUtf8(bad);
  EXPECT_EQ(fx.Files(), before);
  fx.Catalog.AddUse(idx);
  // CloseUnneededTables returns how many tables it closed; a table with an added use stays open
  // until that use is released.
  EXPECT_EQ(fx.Catalog.CloseUnneededTables(false, false), 0);
  fx.Catalog.ReleaseUse(idx);
  EXPECT_EQ(fx.Catalog.CloseUnneededTables(false, false), 1);
  EXPECT_EQ(fx.Catalog.FindRltnIdx(u"Probe"), 0);
}

TEST(Catalog, SysPrimarySelectsANamedPrimaryKey) {
  CatalogFixture fx;
  TTdbTableDefinition def = ProbeDefinition();
  def.Defs.KeyDefs[0].Name = u"Schluessel";
  fx.Catalog.CreateTable(def);
  const int idx = fx.Catalog.OpenTable(u"Probe", {});
  TTdbBaseTable& t = *fx.Catalog.GetRelation(idx);
  // The name sys_primary stands for the table's primary key under whatever name the key definition
  // gives it.
  const int primary = fx.Catalog.ResolveIndexName(idx, u"sys_primary");
  EXPECT_EQ(t.GetIndex(primary).Name(), u"Schluessel");
  EXPECT_EQ(primary, t.GetPrimaryIndexNo());
  EXPECT_EQ(fx.Catalog.ResolveIndexName(idx, u"SCHLUESSEL"), primary);
  try {
    fx.Catalog.ResolveIndexName(idx, u"Index_Fehlt");
    ADD_FAILURE();
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 36);
    EXPECT_EQ(e.Message(), "Index \"Index_Fehlt\" was not found or is invalid");
  }
}

TEST(Catalog, DescendingPrefixOrder) {
  CatalogFixture fx;
  TTdbTableDefinition def = ProbeDefinition();
  // The key sorts descending on the first 10 characters of Name, then on column 2, which IndexText
  // reports as Code. The prefixes are Zeta (record 3), then Alpha-Beta three times (records 1, 2,
  // 4), then Alpha (record 5). Ties are broken by ascending Code: 10 (record 2), 20 (record 4), 30
  // (record 1). That gives 3, 2, 4, 1, 5.
  def.Indexes[0] = {u"Index_Name", u"-Name:10, 2", false};
  fx.Catalog.CreateTable(def);
  TTdbBaseTable& t = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Probe", {}));
  // Records 1 … 5; the first 10 characters decide before Code does.
  Append(t, {30, "Alpha-Beta-1", 0});
  Append(t, {10, "Alpha-Beta-2", 0});
  Append(t, {5, "Zeta", 0});
  Append(t, {20, "Alpha-Beta", 0});
  Append(t, {1, "Alpha", 0});
  const int no = t.FindIndexByName(u"Index_Name");
  EXPECT_EQ(t.IndexText(no), u"-Name:10, Code");
  EXPECT_EQ(IndexOrder(t, no), (std::vector<std::int32_t>{3, 2, 4, 1, 5}));
  EXPECT_EQ(t.VerifyIndexes(), "");
}

TEST(Catalog, IndexForAnOrder) {
  CatalogFixture fx;
  { TTdbTableDefinition def = ProbeDefinition(); fx.Catalog.CreateTable(def); }
  const int idx = fx.Catalog.OpenTable(u"Probe", {});
  TTdbBaseTable& t = *fx.Catalog.GetRelation(idx);
  for (int i = 1; i <= 20; ++i) Append(t, {i, "N" + std::to_string(100 - i), i % 4});
  const int wert = t.FindIndexByName(u"Index_Wert");  // -Wert, Name:3

  // The order "-Wert" is a leading part of Index_Wert, so the index is used forwards. "Wert,
  // -Name:3" is the index's key with every direction flipped, so the same index is used with
  // Reverse set.
  auto choice = fx.Catalog.FindIndex(idx, u"-Wert", tifoCreate);
  EXPECT_EQ(choice.IndexNo, wert);
  EXPECT_FALSE(choice.Reverse);
  choice = fx.Catalog.FindIndex(idx, u"Wert, -Name:3", tifoCreate);
  EXPECT_EQ(choice.IndexNo, wert);
  EXPECT_TRUE(choice.Reverse);
  // tifoNoReverse rules out the reversed use, and tifoExact rules out a match on a leading part
  // only, so each of these finds no index and returns -1.
  EXPECT_EQ(fx.Catalog.FindIndex(idx, u"Wert", tifoNoReverse).IndexNo, -1);
  EXPECT_EQ(fx.Catalog.FindIndex(idx, u"-Wert", tifoExact).IndexNo, -1);
  EXPECT_EQ(fx.Catalog.FindIndex(idx, u"Code", 0).IndexNo, t.GetPrimaryIndexNo());

  // Uncovered orders make tmp001, then tmp002 while the first exists.
  choice = fx.Catalog.FindIndex(idx, u"Name, Code", tifoCreate);
  ASSERT_GE(choice.IndexNo, 0);
  EXPECT_EQ(t.GetIndex(choice.IndexNo).Name(), u"tmp001");
  EXPECT_TRUE(t.IsTemporaryIndex(choice.IndexNo));
  EXPECT_EQ(fx.Catalog.FindIndex(idx, u"Name, Code", tifoCreate).IndexNo, choice.IndexNo);
  // An order that an existing index covers reuses that index, here sys_Unique1, instead of making
  // a temporary one.
  EXPECT_EQ(fx.Catalog.FindIndex(idx, u"Name", tifoCreate).IndexNo, t.FindIndexByName(u"sys_Unique1"));
  auto second = fx.Catalog.FindIndex(idx, u"-Nr", tifoCreate);
  EXPECT_EQ(t.GetIndex(second.IndexNo).Name(), u"tmp002");
  std::vector<std::int32_t> byName = IndexOrder(t, choice.IndexNo);
  std::vector<std::int32_t> expected;
  for (int i = 20; i >= 1; --i) expected.push_back(i);
  // Names are N(100 - i), so record 20 has N80 and record 1 has N99; ascending by name is
  // therefore records 20 down to 1. The "-Nr" index gives the same order.
  EXPECT_EQ(byName, expected);  // names N80 … N99
  EXPECT_EQ(IndexOrder(t, second.IndexNo), expected);
  EXPECT_EQ(t.VerifyIndexes(), "");
  // The name "A" sorts before every "N" name, so record 21 must come first if appends update
  // temporary indexes as well.
  Append(t, {21, "A", 0});  // temporary indexes are kept current too
  EXPECT_EQ(IndexOrder(t, choice.IndexNo).front(), 21);
  // Each temporary index is a file named as the table, then "!", then the index name, with the
  // .tdbi extension.
  EXPECT_TRUE(std::filesystem::exists(fx.Dir.File("Probe!tmp001.tdbi")));

  // Temporary indexes go when the table closes; they are not part of its definition.
  fx.Catalog.CloseRelation(idx);
  EXPECT_FALSE(std::filesystem::exists(fx.Dir.File("Probe!tmp001.tdbi")));
  EXPECT_FALSE(std::filesystem::exists(fx.Dir.File("Probe!tmp002.tdbi")));
  TTdbBaseTable& reopened = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Probe", {}));
  // The reopened table has only the 3 indexes of its definition.
  EXPECT_EQ(reopened.GetIndexCount(), 3);
  EXPECT_EQ(reopened.VerifyIndexes(), "");
}

TEST(Catalog, TemporaryTableNames) {
  CatalogFixture fx;
  // A name that is not taken comes back unchanged. A taken name gets a longer name that keeps it
  // as its start.
  EXPECT_EQ(fx.Catalog.CalcTemporaryTableName(u"Alias"), u"Alias");
  { TTdbTableDefinition def = ProbeDefinition(u"Alias"); fx.Catalog.CreateTable(def); }
  std::u16string other = fx.Catalog.CalcTemporaryTableName(u"Alias");
  EXPECT_NE(other, u"Alias");
  EXPECT_EQ(other.rfind(u"Alias", 0), 0u);
  EXPECT_GT(other.size(), 5u);
}

TEST(Catalog, CreateRenameAlterDelete) {
  CatalogFixture fx;
  { TTdbTableDefinition def = ProbeDefinition(); fx.Catalog.CreateTable(def); }
  {
    TTdbBaseTable& t = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Probe", {}));
    for (int i = 1; i <= 50; ++i) Append(t, {i, "N" + std::to_string(i), i * 2});
    // Renaming is refused with 175 while the table is open, so the table is closed first.
    EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.RenameTable(u"Probe", u"Neu"); }), 175);
    fx.Catalog.CloseRelation(fx.Catalog.FindRltnIdx(u"Probe"));
  }
  EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.RenameTable(u"Probe", u"../Neu"); }), 58);
  fx.Catalog.RenameTable(u"Probe", u"Neu");
  EXPECT_EQ(fx.Catalog.GetTableNames(), u"Neu");

  // Alter: Wert dropped, Extra added, Name longer; records and ids kept.
  TTdbTableDefinition changed;
  changed.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  changed.Defs.ColumnDefs.push_back(NewColumnDef(u"Code", GetDataType(ctInteger, true, 6)));
  changed.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, "", 30)));
  changed.Defs.ColumnDefs.push_back(NewColumnDef(u"Extra", GetDataType(ctSmallInt, true, 6)));
  changed.Defs.KeyDefs.push_back({true, u"", u"Code"});
  changed.Indexes.push_back({u"Index_Name", u"Name", false});
  fx.Catalog.AlterTable(u"Neu", changed);
  {
    TTdbBaseTable& t = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Neu", {}));
    ASSERT_EQ(t.GetRecordCount(), 50);
    EXPECT_EQ(t.GetDefs().ColumnDefs.size(), 4u);
    EXPECT_EQ(t.VerifyIndexes(), "");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
    t.ReadRecord(7, rec.data());
    const auto& c = t.GetDefs().ColumnDefs;
    // Columns are matched by name, so record 7 keeps its Nr and Name, and the new Extra column
    // starts as null.
    EXPECT_EQ(c[0]->DataType->GetInteger(c[0]->Field(rec.data())), 7);
    EXPECT_EQ(c[2]->DataType->GetAnsiString(c[2]->Field(rec.data())), "N7");
    EXPECT_TRUE(c[3]->DataType->IsNull(c[3]->Field(rec.data())));
    // The record-id counter continues after the old table's.
    t.InitRecord(rec.data());
    // After 50 records the next record id is 51. CancelRecordId hands the id back, so drawing it
    // here has no lasting effect.
    EXPECT_EQ(c[0]->DataType->GetInteger(c[0]->Field(rec.data())), 51);
    t.CancelRecordId(rec.data());
    fx.Catalog.CloseRelation(fx.Catalog.FindRltnIdx(u"Neu"));
  }
  fx.Catalog.DeleteTable(u"Neu");
  // The message after << is only evaluated when the check fails, and then the list is not empty,
  // so front() is valid there.
  EXPECT_TRUE(fx.Files().empty()) << fx.Files().front();
  EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.DeleteTable(u"Neu"); }), 37);
}

TEST(Catalog, SystemTablesListTheOpenTables) {
  CatalogFixture fx;
  { TTdbTableDefinition def = ProbeDefinition(); fx.Catalog.CreateTable(def); }
  // System tables list only open tables, so sys_UserTables is empty until Probe is opened.
  EXPECT_TRUE(fx.Catalog.SystemTableRows(u"sys_UserTables").empty());
  fx.Catalog.OpenTable(u"Probe", {});
  auto tables = fx.Catalog.SystemTableRows(u"sys_UserTables");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0][0], u"Probe");
  EXPECT_EQ(tables[0][1], u"Probe.tdbt");
  EXPECT_EQ(fx.Catalog.SystemTableRows(u"sys_UserColumns").size(), 4u);
  // System table names also match without regard to case.
  auto indexes = fx.Catalog.SystemTableRows(u"SYS_USERINDEXES");
  ASSERT_EQ(indexes.size(), 3u);
  auto columns = fx.Catalog.SystemTableRows(u"sys_UserIndexColumns");
  EXPECT_EQ(columns.size(), 4u);  // Code; Name; Wert, Name
  auto constraints = fx.Catalog.SystemTableRows(u"sys_UserTableConstraints");
  ASSERT_EQ(constraints.size(), 2u);
  EXPECT_EQ(constraints[0][2], u"PrimaryKey");
  EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.SystemTableRows(u"sys_Nope"); }), 88);
}

TEST(Catalog, LinkModel) {
  CatalogFixture fx;
  { TTdbTableDefinition def = ProbeDefinition(u"Kopf"); fx.Catalog.CreateTable(def); }
  { TTdbTableDefinition def = ProbeDefinition(u"Teil"); fx.Catalog.CreateTable(def); }
  const int kopf = fx.Catalog.OpenTable(u"Kopf", {});
  const int teil = fx.Catalog.OpenTable(u"Teil", {});
  TTdbAdlModel& m = fx.Catalog.AdlModel();
  m.AddLink(u"Kopf[Code]=Teil[Wert]", true);
  // Each link side must name columns that agree in count and type; a link without "=" gives 151,
  // and a table that is not open gives 65.
  EXPECT_EQ(ErrorCodeOf([&] { m.AddLink(u"Kopf[Code, Name]=Teil[Wert]", true); }), 146);
  EXPECT_EQ(ErrorCodeOf([&] { m.AddLink(u"Kopf[Code]=Teil[Name]", true); }), 146);
  EXPECT_EQ(ErrorCodeOf([&] { m.AddLink(u"Kopf[Code]", true); }), 151);
  EXPECT_EQ(ErrorCodeOf([&] { m.AddLink(u"Fehlt[Code]=Teil[Wert]", true); }), 65);
  m.SetPrimaryRltnIdx(kopf);
  m.Recalc();
  // The parent relation is set only by Recalc, which works out the tree from the primary relation
  // set before it.
  EXPECT_EQ(m.ParentOf(teil), kopf);
  EXPECT_EQ(m.LinkTypeOf(teil), ltLink);
  // While a link refers to the two tables, neither one counts as unneeded.
  EXPECT_EQ(fx.Catalog.CloseUnneededTables(false, false), 0);  // links keep them open
  m.RemoveTemporaryLinks();
  m.Recalc();
  // The links were added with true, and RemoveTemporaryLinks followed by Recalc drops them, so
  // Teil has no parent again.
  EXPECT_EQ(m.ParentOf(teil), 0);
  // A table linked to itself goes through an alias.
  const int alias = fx.Catalog.OpenVirtualRelation(kopf, u"Alias");
  EXPECT_EQ(fx.Catalog.GetAnyRelation(alias)->GetName(), u"Alias");
  // The alias holds a use on the table it shows. Closing the alias releases that use, which brings
  // the count back to 0.
  EXPECT_EQ(fx.Catalog.UseCount(kopf), 1);
  m.AddLink(u"Alias[Code]=Kopf[Wert]", true);
  m.SetPrimaryRltnIdx(alias);
  m.Recalc();
  EXPECT_EQ(m.ParentOf(kopf), alias);
  m.RemoveTemporaryLinks();
  fx.Catalog.CloseRelation(alias);
  EXPECT_EQ(fx.Catalog.UseCount(kopf), 0);
}

}  // namespace
}  // namespace tdb::test
