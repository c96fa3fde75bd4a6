// The Toto database as made by the provisioning code, read back through the catalog:
// every table, column, type, width, required flag, key and named index against the
// expected schema held below as a table of cases; the password of `Wahl`; the lookup
// data and the one `Wahl` record; the schema check.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/access/session/api.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/totodb/database_reader.h"
#include "tools/totodb/provision/provision.h"

namespace {

namespace pv = toto::provision;
using toto::test::DatabaseReader;
using toto::test::TempDir;

// One column, or a run of numbered columns when `Pattern` holds "%d"/"%02d" (First … Last).
struct ColumnCase {
  const char* Table;
  const char* Pattern;
  // Both are 0 for a single column. Otherwise the inclusive range is substituted into Pattern.
  int First, Last;
  int Type;  // engine type code
  int Width;  // text width, 0 otherwise
  // A required column must come back as not nullable.
  bool Required;
};

// Short aliases for the engine type codes, so each row of the table fits on a line.
constexpr int I16 = tdb::ctSmallInt, I32 = tdb::ctInteger, F64 = tdb::ctFloat, TXT = tdb::ctString,
              MEMO = tdb::ctMemo, DATE = tdb::ctDate;

// Expands to the four required columns ID_Verband, Jahr, Woche and ID_Ziehung that open the column
// list of every table using it. This is why Gewinn's Rang lands at column index 4.
#define POOL(t) {t, "ID_Verband", 0, 0, I16, 0, true}, {t, "Jahr", 0, 0, I16, 0, true}, \
                {t, "Woche", 0, 0, I16, 0, true}, {t, "ID_Ziehung", 0, 0, I16, 0, true}

// Within a table, rows must follow the stored column order, because the test compares definitions
// by position. A range row expands in place, so Toto holds Rang_1 to Rang_7 before Rang_1_Zs to
// Rang_7_Zs.
const ColumnCase kColumns[] = {
    {"Verband", "ID_Verband", 0, 0, I16, 0, true}, {"Verband", "Verband", 0, 0, TXT, 35, false},
    {"Verband", "Kuerzel", 0, 0, TXT, 5, false}, {"Verband", "Information", 0, 0, MEMO, 0, false},
    {"Jahr", "ID_Jahr", 0, 0, I32, 0, true}, {"Jahr", "Jahr", 0, 0, TXT, 4, false},
    {"Woche", "ID_Woche", 0, 0, I16, 0, true}, {"Woche", "Woche", 0, 0, TXT, 9, true},
    {"Ziehung", "ID_Ziehung", 0, 0, I16, 0, true}, {"Ziehung", "Ziehung", 0, 0, TXT, 5, true},
    {"Gruppe", "ID_Gruppe", 0, 0, I16, 0, true}, {"Gruppe", "Gruppe", 0, 0, TXT, 5, true},

    {"Wahl", "ID_Verband", 0, 0, I16, 0, true}, {"Wahl", "Jahr_aktuell", 0, 0, I16, 0, true},
    {"Wahl", "Woche_aktuell", 0, 0, I16, 0, true}, {"Wahl", "ID_Ziehung", 0, 0, I16, 0, true},
    {"Wahl", "ID_Tendenz", 0, 0, I16, 0, true}, {"Wahl", "ID_Allgorithmus", 0, 0, I16, 0, true},
    {"Wahl", "ID_Gruppe", 0, 0, I16, 0, true}, {"Wahl", "ID_Spp_aktuell", 0, 0, I32, 0, false},
    {"Wahl", "Verzeichnis_FX", 0, 0, TXT, 250, false}, {"Wahl", "Anwendung_Caption", 0, 0, TXT, 150, false},
    {"Wahl", "powered_by", 0, 0, TXT, 150, false}, {"Wahl", "Software_fuer", 0, 0, TXT, 150, false},
    {"Wahl", "Web_Portal", 0, 0, TXT, 25, false}, {"Wahl", "Web_Partner", 0, 0, TXT, 25, false},

    {"Toto", "ID_Verband", 0, 0, I16, 0, true}, {"Toto", "Einsatz_pro_Reihe", 0, 0, F64, 0, false},
    {"Toto", "Waehrung", 0, 0, TXT, 7, false}, {"Toto", "Anzahl_Spiele", 0, 0, I16, 0, false},
    {"Toto", "Zusatzspiel", 0, 0, TXT, 1, false}, {"Toto", "Rang_%d", 1, 7, I16, 0, false},
    {"Toto", "Rang_%d_Zs", 1, 7, TXT, 1, false}, {"Toto", "S77_Ab_links", 0, 0, I16, 0, false},
    {"Toto", "S77_Ab_oben", 0, 0, I16, 0, false}, {"Toto", "S6_Ab_links", 0, 0, I16, 0, false},
    {"Toto", "S6_Ab_oben", 0, 0, I16, 0, false}, {"Toto", "Reihe_%02d_Ab_links", 1, 15, I16, 0, false},
    {"Toto", "Tipp_%02d_Ab_oben", 1, 15, I16, 0, false}, {"Toto", "Abstand_102", 0, 0, I16, 0, false},
    {"Toto", "Folge_102", 0, 0, TXT, 1, false}, {"Toto", "Schriftgroesse", 0, 0, I16, 0, false},
    {"Toto", "Reihenbegrenzung", 0, 0, I32, 0, false}, {"Toto", "Zeitbegrenzung", 0, 0, I32, 0, false},
    {"Toto", "Sicherheit", 0, 0, TXT, 1, false},

    POOL("Spiele"), {"Spiele", "Nr_Spiel_Toto", 0, 0, I16, 0, true}, {"Spiele", "Nr_Reihenfolge", 0, 0, I16, 0, false},
    {"Spiele", "ID_Spielpaarung", 0, 0, I32, 0, false}, {"Spiele", "ID_Heimmannschaft", 0, 0, I32, 0, false},
    {"Spiele", "Heimmannschaft", 0, 0, TXT, 35, false}, {"Spiele", "ID_Auswmannschaft", 0, 0, I32, 0, false},
    {"Spiele", "Auswmannschaft", 0, 0, TXT, 35, false}, {"Spiele", "Tendenz_1", 0, 0, I16, 0, false},
    {"Spiele", "Tendenz_0", 0, 0, I16, 0, false}, {"Spiele", "Tendenz_2", 0, 0, I16, 0, false},
    {"Spiele", "Tendenz_Sortierung", 0, 0, I16, 0, false}, {"Spiele", "Totoergebnis", 0, 0, I16, 0, false},

    POOL("System"), {"System", "ID_Tendenz", 0, 0, I16, 0, true}, {"System", "ID_Gruppe", 0, 0, I16, 0, true},
    {"System", "Nr_Reihenfolge", 0, 0, I16, 0, true}, {"System", "Nr_Spiel_Toto", 0, 0, I16, 0, true},
    {"System", "Tipp_1_Min", 0, 0, I16, 0, false}, {"System", "Tipp_2_Max", 0, 0, I16, 0, false},
    {"System", "Tipp_3_Max", 0, 0, I16, 0, false},

    POOL("System_Gr"), {"System_Gr", "ID_Tendenz", 0, 0, I16, 0, true}, {"System_Gr", "ID_Gruppe", 0, 0, I16, 0, true},
    {"System_Gr", "Gruppe_von_Spiel", 0, 0, I16, 0, true}, {"System_Gr", "Gruppe_bis_Spiel", 0, 0, I16, 0, true},
    {"System_Gr", "Fehler", 0, 0, TXT, 1, false},

    POOL("Anzahl"), {"Anzahl", "ID_Tendenz", 0, 0, I16, 0, true}, {"Anzahl", "ID_Allgorithmus", 0, 0, I16, 0, true},
    {"Anzahl", "Anzahl_Reihen", 0, 0, I32, 0, false}, {"Anzahl", "Anzeige_Reihen", 0, 0, TXT, 1, false},

    POOL("Reihen"), {"Reihen", "ID_Tendenz", 0, 0, I16, 0, true}, {"Reihen", "ID_Allgorithmus", 0, 0, I16, 0, true},
    {"Reihen", "Reihe", 0, 0, I32, 0, true}, {"Reihen", "Tipp_Spiel_%02d", 1, 14, I16, 0, false},
    {"Reihen", "Zusatzspiel", 0, 0, I16, 0, false}, {"Reihen", "Richtige", 0, 0, I16, 0, false},

    POOL("Sicherheit"), {"Sicherheit", "ID_Tendenz", 0, 0, I16, 0, true},
    {"Sicherheit", "ID_Allgorithmus", 0, 0, I16, 0, true}, {"Sicherheit", "Reihe", 0, 0, I32, 0, true},
    {"Sicherheit", "Rang", 0, 0, I16, 0, true}, {"Sicherheit", "Sicherheit", 0, 0, F64, 0, false},
    {"Sicherheit", "Treffer_Min", 0, 0, I32, 0, false}, {"Sicherheit", "Treffer_Max", 0, 0, I32, 0, false},

    POOL("Gewinn"), {"Gewinn", "Rang", 0, 0, TXT, 2, true}, {"Gewinn", "Anzahl", 0, 0, I32, 0, false},
    {"Gewinn", "Gewinn", 0, 0, F64, 0, false},

    {"Reihen_Wo", "Reihe", 0, 0, I32, 0, true}, {"Reihen_Wo", "Anzahl_Grundtipp", 0, 0, I16, 0, true},
    {"Reihen_Wo", "Anzahl_2_Tipp", 0, 0, I16, 0, true}, {"Reihen_Wo", "Tipp_Spiel_%02d", 1, 14, I16, 0, false},
    {"Reihen_Wo", "Zusatzspiel", 0, 0, I16, 0, false}, {"Reihen_Wo", "Richtige_%02d", 7, 14, I32, 0, false},
    {"Reihen_Wo", "Richtige_Max", 0, 0, I16, 0, false}, {"Reihen_Wo", "Tipp_Abdeckung", 0, 0, I32, 0, false},

    {"Reihen_Ku", "Reihe", 0, 0, I32, 0, true}, {"Reihen_Ku", "Tipp_Spiel_%02d", 1, 14, I16, 0, false},

    {"Spiele_FX", "Spielnummer_sortiert", 0, 0, I16, 0, true}, {"Spiele_FX", "Spielnummer", 0, 0, I16, 0, false},
    {"Spiele_FX", "Datum", 0, 0, DATE, 0, false}, {"Spiele_FX", "ID_Spielpaarung", 0, 0, I32, 0, false},
    {"Spiele_FX", "ID_Heimmannschaft", 0, 0, I32, 0, false}, {"Spiele_FX", "Heimmannschaft", 0, 0, TXT, 25, false},
    {"Spiele_FX", "Trennstrich", 0, 0, TXT, 1, false}, {"Spiele_FX", "ID_Auswmannschaft", 0, 0, I32, 0, false},
    {"Spiele_FX", "Auswmannschaft", 0, 0, TXT, 25, false}, {"Spiele_FX", "Tendenz_1", 0, 0, I16, 0, false},
    {"Spiele_FX", "Tendenz_0", 0, 0, I16, 0, false}, {"Spiele_FX", "Tendenz_2", 0, 0, I16, 0, false},
    {"Spiele_FX", "Totoergebnis", 0, 0, I16, 0, false},
};
#undef POOL

// Named indexes as the engine writes their specification ("" for Wahl's primary key:
// it has none).
struct IndexCase {
  const char* Table;
  const char* Index;
  // The specification exactly as IndexText writes it: comma-separated column names, with a leading
  // minus kept as the engine writes it.
  const char* Spec;
};

// Each sys_primary row must be the table's primary index and unique. Every other named index must
// be non-unique.
const IndexCase kIndexes[] = {
    {"Verband", "sys_primary", "ID_Verband"},
    {"Jahr", "sys_primary", "ID_Jahr"},
    {"Woche", "sys_primary", "ID_Woche"},
    {"Ziehung", "sys_primary", "ID_Ziehung"},
    {"Gruppe", "sys_primary", "ID_Gruppe"},
    {"Wahl", "sys_primary", ""},
    {"Toto", "sys_primary", "ID_Verband"},
    {"Spiele", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, Nr_Spiel_Toto"},
    {"Spiele", "Index_Sortierung_Tendenz", "ID_Verband, Jahr, Woche, ID_Ziehung, -Tendenz_Sortierung, Nr_Spiel_Toto"},
    {"System", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Gruppe, Nr_Reihenfolge"},
    {"System_Gr", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Gruppe"},
    {"Anzahl", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Allgorithmus"},
    {"Reihen", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Allgorithmus, Reihe"},
    {"Sicherheit", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Allgorithmus, Reihe, Rang"},
    {"Gewinn", "sys_primary", "ID_Verband, Jahr, Woche, ID_Ziehung, Rang"},
    {"Reihen_Wo", "sys_primary", "Reihe"},
    {"Reihen_Wo", "Index_Anzahl", "-Anzahl_Grundtipp, -Anzahl_2_Tipp, Reihe"},
    {"Reihen_Ku", "sys_primary", "Reihe"},
    {"Spiele_FX", "sys_primary", "Spielnummer_sortiert"},
};

// One column after pattern expansion, in the form compared against the catalog.
struct ExpectedColumn {
  std::string Name;
  int Type, Width;
  bool Required;
};

// Groups kColumns by table and expands the numbered runs. For example, {"Reihen",
// "Tipp_Spiel_%02d", 1, 14} appends Tipp_Spiel_01 to Tipp_Spiel_14 in that order. The 64-character
// buffer is ample for every pattern in the table.
std::map<std::string, std::vector<ExpectedColumn>> ExpectedTables() {
  std::map<std::string, std::vector<ExpectedColumn>> tables;
  for (const ColumnCase& c : kColumns) {
    if (c.First == 0) {
      tables[c.Table].push_back({c.Pattern, c.Type, c.Width, c.Required});
      continue;
    }
    for (int i = c.First; i <= c.Last; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, c.Pattern, i);
      tables[c.Table].push_back({name, c.Type, c.Width, c.Required});
    }
  }
  return tables;
}

// Among the expected tables only Wahl opens with a password. Every other table is opened with an
// empty one.
std::u16string Wahl(const std::string& name) { return tdb::Utf8ToWide(name) == u"Wahl" ? pv::WahlPassword() : u""; }

// Each test gets a fresh directory and database. dir is declared before path, so it is constructed
// before CreateTotoDatabase runs in path's initialiser.
class TotoDatabase : public ::testing::Test {
 protected:
  TempDir dir;
  const tdb::TTdbDate today{2026, 12, 10};  // a Thursday of ISO week 50
  std::string path = pv::CreateTotoDatabase(dir.Path(), {"", today});
};

TEST_F(TotoDatabase, EveryTableHasTheColumnsTypesWidthsAndRequiredFlagsOfTheSchema) {
  DatabaseReader db(path);
  const auto expected = ExpectedTables();
  // The catalog returns all table names as one string separated by semicolons.
  std::u16string names = db.Catalog().GetTableNames();
  for (const auto& [table, columns] : expected) {
    SCOPED_TRACE(table);
    tdb::TTdbBaseTable& t = db.Table(table, Wahl(table));
    EXPECT_EQ(t.GetLevel(), 6);
    const auto& defs = t.GetDefs().ColumnDefs;
    // ASSERT returns from the whole test, so a column count mismatch stops here before either
    // vector is indexed past its end.
    ASSERT_EQ(defs.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const tdb::TTdbColumnDef& col = *defs[i];
      SCOPED_TRACE(columns[i].Name);
      EXPECT_EQ(tdb::WideToUtf8(col.Name), columns[i].Name);
      EXPECT_EQ(col.GetColumnType(), columns[i].Type);
      // The width is checked only where the expected type is text, the only case with a width.
      if (columns[i].Type == TXT) {
        EXPECT_EQ(static_cast<const tdb::TTdbStringType*>(col.DataType)->GetMaxLength(), columns[i].Width);
      }
      EXPECT_EQ(col.Nullable(), !columns[i].Required);
    }
  }
  // No table beyond the expected ones.
  int count = 0;
  // Splits on ";" and skips empty pieces, so a trailing or doubled separator is not counted. For
  // example, "A;B;" counts 2.
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(u';', start);
    if (end == std::u16string::npos) end = names.size();
    if (end > start) {
      ++count;
      EXPECT_TRUE(expected.count(tdb::WideToUtf8(names.substr(start, end - start))))
          << tdb::WideToUtf8(names.substr(start, end - start));
    }
    start = end + 1;
  }
  // Every listed name must be expected, and their number must equal the expected count.
  EXPECT_EQ(count, static_cast<int>(expected.size()));
}

TEST_F(TotoDatabase, KeysAndNamedIndexesGiveTheProgramsOrders) {
  DatabaseReader db(path);
  for (const IndexCase& c : kIndexes) {
    SCOPED_TRACE(std::string(c.Table) + " " + c.Index);
    const int rel = db.RelationIndex(c.Table, Wahl(c.Table));
    tdb::TTdbBaseTable& t = *db.Catalog().GetRelation(rel);
    // An empty spec marks Wahl, which must have no primary index (number -1) and no key
    // definitions.
    if (*c.Spec == '\0') {
      EXPECT_EQ(t.GetPrimaryIndexNo(), -1);
      EXPECT_TRUE(t.GetDefs().KeyDefs.empty());
      continue;
    }
    // ResolveIndexName turns the index name into its number within the relation, and IndexText
    // writes its fields back in the comma form held in kIndexes.
    const int no = db.Catalog().ResolveIndexName(rel, tdb::Utf8ToWide(c.Index));
    EXPECT_EQ(tdb::WideToUtf8(t.IndexText(no)), c.Spec);
    if (std::string(c.Index) == "sys_primary") {
      EXPECT_EQ(no, t.GetPrimaryIndexNo());
      EXPECT_TRUE(t.GetIndex(no).Unique());
    } else {
      EXPECT_FALSE(t.GetIndex(no).Unique());
    }
  }
}

// Uses the session API, which reports failures as result codes, instead of the catalog, which
// throws.
TEST_F(TotoDatabase, WahlOpensOnlyWithItsPasswordAndIsStoredEncrypted) {
  int session = 0;
  ASSERT_EQ(tdb::TdbSessionCreate(session), 0);
  ASSERT_EQ(tdb::TdbDatabaseOpen(session, path, 0, u"", 0), 0);
  // An empty password, an arbitrary string and the other database's password must each give -12,
  // which the API describes as "Wrong password".
  for (const std::u16string& wrong : {std::u16string(), std::u16string(u"ozW-ozW"), pv::MannschaftPassword()}) {
    int rel = 0;
    const tdb::TdbResult rc = tdb::TdbRelationOpen(session, u"Wahl", wrong, tdb::kTdbAllRights, rel);
    EXPECT_EQ(rc, -12);
    EXPECT_STREQ(tdb::TdbApiMessage(rc), "Wrong password");
  }
  int rel = 0;
  // Only Wahl's own password opens it, and the relation handle it returns is positive.
  EXPECT_EQ(tdb::TdbRelationOpen(session, u"Wahl", pv::WahlPassword(), tdb::kTdbAllRights, rel), 0);
  EXPECT_GT(rel, 0);
  EXPECT_EQ(tdb::TdbSessionDelete(session), 0);

  // The caption of Wahl is nowhere in the file as plain text; a lookup name is.
  std::ifstream in(path, std::ios::binary);
  // The file is read as raw bytes so a plain-text search shows which table contents are stored
  // unencrypted.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("Tschechien"), std::string::npos);
  EXPECT_EQ(bytes.find("Systemtipps"), std::string::npos);
  EXPECT_EQ(bytes.find("fixtura.example"), std::string::npos);
}

TEST_F(TotoDatabase, LookupDataSettingsAndTheSelectionAreDelivered) {
  DatabaseReader db(path);
  // Maps each id to its name and short form, both as stored bytes.
  std::map<std::int64_t, std::pair<std::string, std::string>> verband;
  for (const auto& r : db.Records("Verband")) verband[r.Int("ID_Verband")] = {r.Text("Verband"), r.Text("Kuerzel")};
  ASSERT_TRUE(verband.count(1) && verband.count(2));
  // 0xD6 is "Ö" in Windows-1252.
  const std::pair<int, std::string> offered[] = {{3, "Deutschland"}, {4, "\xD6sterreich"}, {5, "Schweiz"},
                                                 {6, "Spanien"},     {7, "Italien"},      {8, "England"}};
  for (const auto& [id, name] : offered) {
    EXPECT_EQ(verband[id].first, name);  // Windows-1252 bytes
    EXPECT_FALSE(verband[id].second.empty());
  }
  EXPECT_GT(verband.size(), 8u);

  // Reads the key column of every record in record order, so equal vectors also prove ascending,
  // gap-free ids.
  auto keys = [&](const std::string& table, const std::string& key) {
    std::vector<std::int64_t> out;
    for (const auto& r : db.Records(table)) out.push_back(r.Int(key));
    return out;
  };
  // Both bounds are inclusive, so range(1, 2) is {1, 2}.
  auto range = [](int first, int last) {
    std::vector<std::int64_t> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  };
  EXPECT_EQ(keys("Jahr", "ID_Jahr"), range(2000, 2040));
  EXPECT_EQ(keys("Woche", "ID_Woche"), range(1, 53));
  EXPECT_EQ(keys("Ziehung", "ID_Ziehung"), range(1, 2));
  EXPECT_EQ(keys("Gruppe", "ID_Gruppe"), range(1, 10));

  bool germany = false;
  // Only the record with ID_Verband 3 is checked. The flag makes the test fail if that record is
  // absent.
  for (const auto& r : db.Records("Toto")) {
    if (r.Int("ID_Verband") != 3) continue;
    germany = true;
    EXPECT_EQ(r.Int("Anzahl_Spiele"), 13);
    EXPECT_EQ(r.Text("Zusatzspiel"), "t");
    EXPECT_EQ(r.Int("Rang_1"), 13);
    EXPECT_EQ(r.Int("Rang_4"), 10);
    EXPECT_EQ(r.Int("Rang_5"), 0);
    EXPECT_GT(r.Int("Reihenbegrenzung"), 0);
  }
  EXPECT_TRUE(germany);

  // Wahl must have exactly one record. Its year and week are the ISO year and week of the
  // fixture's date.
  const auto wahl = db.Records("Wahl", pv::WahlPassword());
  ASSERT_EQ(wahl.size(), 1u);
  EXPECT_EQ(wahl[0].Int("ID_Verband"), 3);
  EXPECT_EQ(wahl[0].Int("Jahr_aktuell"), 2026);
  EXPECT_EQ(wahl[0].Int("Woche_aktuell"), 50);
  EXPECT_EQ(wahl[0].Int("ID_Ziehung"), 1);  // Thursday
  EXPECT_EQ(wahl[0].Int("ID_Gruppe"), 1);
  // Here Verzeichnis_FX is the database directory plus "Fixtura/", with its closing separator.
  EXPECT_EQ(wahl[0].Text("Verzeichnis_FX"), dir.Path() + "/Fixtura/");
  // Searches for the Windows-1252 bytes of "für" inside the stored text.
  EXPECT_NE(wahl[0].Text("Software_fuer").find("f\xFCr"), std::string::npos);
}

TEST_F(TotoDatabase, TheCheckFindsNoDifferenceAndReportsEveryChangedDefinition) {
  EXPECT_EQ(pv::CheckDatabase(path, pv::TotoSchema()), std::vector<std::string>{});

  std::vector<pv::TableSchema> changed = pv::TotoSchema();
  // Returns a reference so edits land in `changed`. An unknown name throws, so a typo fails the
  // test instead of changing nothing.
  auto table = [&](const std::string& name) -> pv::TableSchema& {
    for (auto& t : changed)
      if (t.Name == name) return t;
    throw std::logic_error(name);
  };
  // Each edit below should produce the matching message in `expected`. Columns[1] of Woche is the
  // Woche text column, whose stored width is 9.
  table("Woche").Columns[1].Width = 10;
  // Gewinn's four pool columns come first, so Columns[4] is Rang, which is stored as required.
  table("Gewinn").Columns[4].Required = false;
  // Toto's fourth column, Columns[3], is Anzahl_Spiele.
  table("Toto").Columns[3].Kind = pv::ColumnKind::Int32;
  // Drops the minus signs from Index_Anzahl, so the stored index no longer matches the schema.
  table("Reihen_Wo").Indexes[0].Spec = "Anzahl_Grundtipp, Anzahl_2_Tipp, Reihe";
  // Leaving out ID_Ziehung is reported twice: once for the primary key and once for the
  // sys_primary index.
  table("Spiele").PrimaryKey = "ID_Verband, Jahr, Woche, Nr_Spiel_Toto";
  // Without protection the check tries to open Wahl without its password, which fails.
  table("Wahl").Protection = pv::TableProtection::None;
  table("Jahr").Columns.push_back({"Extra", pv::ColumnKind::Int16, 0, false});
  // Removes Ziehung's last column, so the stored column is reported as not in the schema.
  table("Ziehung").Columns.pop_back();
  // Relies on Gruppe being fifth in the schema list. Its stored table is then reported as not in
  // the schema.
  changed.erase(changed.begin() + 4);  // Gruppe
  // A table the database lacks is reported as one that cannot be opened.
  changed.push_back({"Fehlt", {{"ID", pv::ColumnKind::Int16, 0, true}}, "ID", {}, pv::TableProtection::None});

  const std::vector<std::string> found = pv::CheckDatabase(path, changed);
  const char* expected[] = {"Woche.Woche: width 9, expected 10",
                            "Gewinn.Rang: required, expected not required",
                            "Toto.Anzahl_Spiele: type code 2, expected int32",
                            "Reihen_Wo: index Index_Anzahl is (-Anzahl_Grundtipp, -Anzahl_2_Tipp, Reihe)",
                            "Spiele: primary key (",
                            "Spiele: index sys_primary is (",
                            "Wahl: cannot be opened",
                            "Jahr.Extra: column missing",
                            "Ziehung.Ziehung: column not in the schema",
                            "Gruppe: table not in the schema",
                            "Fehlt: cannot be opened"};
  // rfind(e, 0) == 0 is a starts-with test, so the messages ending in "(" need only match their
  // opening text.
  for (const char* e : expected) {
    bool hit = false;
    for (const std::string& f : found) hit = hit || f.rfind(e, 0) == 0;
    EXPECT_TRUE(hit) << e;
  }
  // With exactly eleven findings, no difference beyond those expected may be reported.
  EXPECT_EQ(found.size(), std::size(expected)) << ::testing::PrintToString(found);
}

}  // namespace
