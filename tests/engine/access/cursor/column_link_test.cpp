// Master/detail links that the tables' link columns define ("$Detail[]=$Master[]").
#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

std::unique_ptr<TTdbColumnDef> LinkColumn(const std::u16string& name, const std::u16string& table, int code = ctLink) {
  auto column = NewColumnDef(name, GetDataType(code, true, 6));
  dynamic_cast<TTdbAdlColumnDef&>(*column).LinkedTable = table;
  return column;
}

std::u16string ByColumns(const std::u16string& detail, const std::u16string& master) {
  return u"$" + detail + u"[]=$" + master + u"[]";
}

// Firma: Acme (1), Bolt (2). Mitarbeiter: Nr, Firma (link to Firma), Chef (link to
// Mitarbeiter), Name — Anna (Acme), Bert (Acme, Chef Anna), Cora (Bolt, Chef Anna),
// Dora (Bolt, Chef Cora).
struct StaffFixture : CursorFixture {
  int Firma = 0, Staff = 0;
  StaffFixture() {
    TTdbTableDefinition f = TableDef(u"Firma", {{u"Name", Text20()}});
    TTdbTableDefinition m = TableDef(u"Mitarbeiter", {});
    m.Defs.ColumnDefs.push_back(LinkColumn(u"Firma", u"Firma"));
    m.Defs.ColumnDefs.push_back(LinkColumn(u"Chef", u"Mitarbeiter"));
    m.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", Text20()));
    Catalog.CreateTable(f);
    Catalog.CreateTable(m);
    Firma = Catalog.OpenTable(u"Firma", {});
    Staff = Catalog.OpenTable(u"Mitarbeiter", {});
    Add(Firma, {"Acme"});
    Add(Firma, {"Bolt"});
    const std::string acme = Id(Firma, 1), bolt = Id(Firma, 2);
    Add(Staff, {acme, "0", "Anna"});
    const std::string anna = Id(Staff, 1);
    Add(Staff, {acme, anna, "Bert"});
    Add(Staff, {bolt, anna, "Cora"});
    Add(Staff, {bolt, Id(Staff, 3), "Dora"});
  }
  std::string Id(int idx, std::int32_t recNo) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Rel(idx).GetRecordSize()));
    Rel(idx).ReadRecord(recNo, rec.data());
    return Value(Rel(idx), rec.data(), 0);
  }
};

TEST(ColumnLink, DetailSetsThroughLinkColumns) {
  StaffFixture fx;
  TTdbAdlModel& model = fx.Catalog.AdlModel();
  struct Case {
    const char* Name;
    int MasterTable, DetailTable;
    std::int32_t MasterRecord;
    std::size_t Column;  // the detail's name column
    Texts Detail;
  } cases[] = {
      {"the detail's link column refers to the master", fx.Firma, fx.Staff, 2, 3, {"Cora", "Dora"}},
      {"the master's link column refers to the detail", fx.Staff, fx.Firma, 3, 1, {"Bolt"}},
      {"a table linked to itself", fx.Staff, fx.Staff, 1, 3, {"Bert", "Cora"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TTdbCursor master(fx.Catalog, k.MasterTable);
    TTdbCursor detail(fx.Catalog, k.DetailTable);
    master.Accessor().GotoRecord(k.MasterRecord);
    detail.SetLink(&master, ByColumns(fx.Rel(k.DetailTable).GetName(), fx.Rel(k.MasterTable).GetName()));
    EXPECT_EQ(Walk(detail, k.Column), k.Detail);
    // The links made for the evaluation are gone again, the alias closed.
    EXPECT_TRUE(model.ColumnLinks().empty());
    EXPECT_EQ(model.PrimaryRltnIdx(), 0);
    EXPECT_EQ(fx.Catalog.FindRltnIdx(u"Alias"), 0);
  }

  // Appending into a detail set: the link column takes the master's record id; a
  // detail reached through the master's link column keeps its own record id.
  TTdbCursor firma(fx.Catalog, fx.Firma);
  TTdbCursor staff(fx.Catalog, fx.Staff);
  firma.Accessor().GotoRecord(1);
  staff.SetLink(&firma, ByColumns(u"Mitarbeiter", u"Firma"));
  staff.Append();
  CursorFixture::SetValues(fx.Rel(fx.Staff), staff.Accessor().WorkBuffer(), {fx.Id(fx.Firma, 1), "0", "Emil"});
  staff.Post();
  EXPECT_EQ(Walk(staff, 3), (Texts{"Anna", "Bert", "Emil"}));
  staff.Accessor().Last();
  TTdbCursor back(fx.Catalog, fx.Firma);
  back.SetLink(&staff, ByColumns(u"Firma", u"Mitarbeiter"));
  back.Append();
  const std::int32_t added = back.Post();
  EXPECT_EQ(fx.Id(fx.Firma, added), "3");

  // A relation column pairs records through its relation table: Projekt 1 with Anna
  // and Cora, Projekt 2 with Cora.
  TTdbTableDefinition p = TableDef(u"Projekt", {{u"Titel", Text20()}});
  p.Defs.ColumnDefs.push_back(LinkColumn(u"Leute", u"Mitarbeiter", ctRelation));
  fx.Catalog.CreateTable(p);
  const int projekt = fx.Catalog.OpenTable(u"Projekt", {});
  fx.Add(projekt, {"Bau"});
  fx.Add(projekt, {"Dach"});
  TTdbCursor projects(fx.Catalog, projekt);
  // The catalog makes the relation table with its table; without it the link fails.
  fx.Catalog.DeleteTable(RelationTableName(u"Projekt", u"Leute"));
  EXPECT_EQ(ErrorCodeOf([&] { projects.SetLink(&staff, ByColumns(u"Projekt", u"Mitarbeiter")); }), 154);
  TTdbTableDefinition pairs = RelationTableDefinition(u"Projekt", u"Leute", u"Mitarbeiter");
  fx.Catalog.CreateTable(pairs);
  const int paired = fx.Catalog.OpenTable(pairs.Name, {});
  for (auto [project, person] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 3}})
    fx.Add(paired, {fx.Id(projekt, project), fx.Id(fx.Staff, person)});
  TTdbCursor people(fx.Catalog, fx.Staff);
  TTdbCursor team(fx.Catalog, projekt);
  team.Accessor().GotoRecord(1);
  people.SetLink(&team, ByColumns(u"Mitarbeiter", u"Projekt"));
  EXPECT_EQ(Walk(people, 3), (Texts{"Anna", "Cora"}));
  staff.SetLink(nullptr, {});
  staff.Accessor().GotoRecord(3);  // Cora
  projects.SetLink(&staff, ByColumns(u"Projekt", u"Mitarbeiter"));
  EXPECT_EQ(Walk(projects, 1), (Texts{"Bau", "Dach"}));
  EXPECT_EQ(model.LinkTypeOf(projekt), ltNone);  // the links were for the evaluation only

  // Tables without a link between them.
  TTdbCursor kunde(fx.Catalog, fx.Kunde);
  TTdbCursor auftrag(fx.Catalog, fx.Auftrag);
  EXPECT_EQ(ErrorCodeOf([&] { auftrag.SetLink(&kunde, ByColumns(u"Auftrag", u"Kunde")); }), 146);
  EXPECT_FALSE(auftrag.Linked());
}

}  // namespace
}  // namespace tdb::test
