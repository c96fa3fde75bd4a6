// Master/detail without MasterFields: a TTdbTable master is followed along the link the
// two tables' link columns define.
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

std::unique_ptr<TTdbColumnDef> LinkColumn(const std::u16string& name, const std::u16string& table,
                                          int code = ctLink) {
  auto column = NewColumnDef(name, GetDataType(code, true, 6));
  dynamic_cast<TTdbAdlColumnDef&>(*column).LinkedTable = table;
  return column;
}

// Firma: Acme (1), Bolt (2). Mitarbeiter: Nr, Firma (link to Firma), Chef (link to
// Mitarbeiter), Name: Anna (Acme), Bert (Acme, Chef Anna), Cora (Bolt, Chef Anna),
// Dora (Bolt, Chef Cora).
struct StaffFixture : TdbFixture {
  StaffFixture() {
    TTdbTableDefinition firma = TableWithRecordId(u"Firma");
    firma.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, {}, 20)));
    TTdbTableDefinition staff = TableWithRecordId(u"Mitarbeiter");
    staff.Defs.ColumnDefs.push_back(LinkColumn(u"Firma", u"Firma"));
    staff.Defs.ColumnDefs.push_back(LinkColumn(u"Chef", u"Mitarbeiter"));
    staff.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, {}, 20)));
    CreateTable(std::move(firma));
    CreateTable(std::move(staff));
    auto f = Table("Firma");
    f->AppendRecord({Unassigned, std::string("Acme")});
    f->AppendRecord({Unassigned, std::string("Bolt")});
    auto m = Table("Mitarbeiter");
    const std::int64_t acme = 1, bolt = 2, anna = 1, cora = 3;
    m->AppendRecord({Unassigned, acme, Null, std::string("Anna")});
    m->AppendRecord({Unassigned, acme, anna, std::string("Bert")});
    m->AppendRecord({Unassigned, bolt, anna, std::string("Cora")});
    m->AppendRecord({Unassigned, bolt, cora, std::string("Dora")});
  }
};

Texts Names(TDataSet& ds, const std::string& field) {
  Texts out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field)->AsString());
  return out;
}

TEST(TdbColumnLink, DetailFollowsTheLinkColumnsWithoutMasterFields) {
  StaffFixture fx;
  const struct {
    const char* Name;
    const char *MasterTable, *DetailTable, *MasterName, *DetailName;
    Texts Detail;  // of the master record MasterName
  } cases[] = {
      {"the detail's link column refers to the master", "Firma", "Mitarbeiter", "Bolt", "Name", {"Cora", "Dora"}},
      {"the master's link column refers to the detail", "Mitarbeiter", "Firma", "Cora", "Name", {"Bolt"}},
      {"a table linked to itself", "Mitarbeiter", "Mitarbeiter", "Anna", "Name", {"Bert", "Cora"}},
      {"tables whose columns define no link: all records", "Firma", "Pos", "Acme", "Wert",
       {"30", "10", "20", "50", "40"}},
  };
  fx.Fill();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto master = fx.Table(c.MasterTable);
    TDataSource source(master.get());
    auto detail = fx.Table(c.DetailTable, false);
    detail->SetMasterSource(&source);
    detail->Open();
    EXPECT_EQ(detail->MasterFields(), "");
    ASSERT_TRUE(master->Locate("Name", std::string(c.MasterName), 0));
    EXPECT_EQ(Names(*detail, c.DetailName), c.Detail);
  }

  // A relation column whose relation table is missing: the link fails with its text.
  TTdbTableDefinition project = TableWithRecordId(u"Projekt");
  project.Defs.ColumnDefs.push_back(LinkColumn(u"Leute", u"Mitarbeiter", ctRelation));
  fx.CreateTable(std::move(project));
  fx.DeleteTable(u"Projekt!rel_Leute");  // made with its table; taken away here
  auto staff = fx.Table("Mitarbeiter");
  TDataSource source(staff.get());
  auto projects = fx.Table("Projekt", false);
  projects->SetMasterSource(&source);
  const std::string message = Refusal([&] { projects->Open(); });
  EXPECT_EQ(message.rfind("Linking to master table$Projekt[]=$Mitarbeiter[]: Invalid equate join. "
                          "Relation table for \"",
                          0),
            0u)
      << message;
  EXPECT_FALSE(projects->Active());
}

TEST(TdbColumnLink, ScrollAppendAndMasterEditsFollowTheLink) {
  StaffFixture fx;
  auto firma = fx.Table("Firma");
  TDataSource source(firma.get());
  auto staff = fx.Table("Mitarbeiter");
  staff->SetMasterSource(&source);  // on an open table: linked at once
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Anna", "Bert"}));
  firma->Next();
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Cora", "Dora"}));

  // A new detail record takes the master's record id into its link column.
  staff->Append();
  staff->FieldByName("Name")->SetAsString("Emil");
  staff->Post();
  EXPECT_EQ(staff->FieldByName("Firma")->AsInteger(), 2);
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Cora", "Dora", "Emil"}));

  // Every master field counts as a link field: changing one while the master is edited
  // re-executes the link, and the detail posts its pending edit first.
  staff->First();
  staff->Edit();
  staff->FieldByName("Name")->SetAsString("Corinna");
  firma->Edit();
  firma->FieldByName("Name")->SetAsString("Bolt AG");
  EXPECT_EQ(staff->State(), dsBrowse);
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Corinna", "Dora", "Emil"}));
  firma->Post();
  firma->Refresh();
  EXPECT_EQ(firma->FieldByName("Name")->AsString(), "Bolt AG");
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Corinna", "Dora", "Emil"}));

  // Unlinking shows all records; naming fields links by them instead.
  staff->SetMasterSource(nullptr);
  EXPECT_EQ(staff->RecordCount(), 5);
  firma->First();  // Acme, Nr 1
  staff->SetMasterSource(&source);
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Anna", "Bert"}));
  staff->SetMasterFields("Nr");
  staff->SetDetailFields("Chef");
  EXPECT_EQ(Names(*staff, "Name"), (Texts{"Bert", "Corinna"}));
}

}  // namespace
}  // namespace tdb::test
