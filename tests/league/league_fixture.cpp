/*
 * Builds the league tests' program directory and data module. SetUp provisions the Toto database
 * and the league database in the Fixtura folder, opens the data module with the provisioned
 * passwords and a clock fixed to Heute, then posts the selection of Heute's week. Liga_schreiben
 * replaces the league database's teams, matches and estimates through its own connection, and the
 * other helpers move or read the data module's tables. TearDown closes the databases only if the
 * data module was made.
 */
#include "tests/league/league_fixture.h"

#include "engine/access/dataset/tdb_table.h"
#include "tools/totodb/provision/provision.h"

namespace toto::league::test {

namespace {

// Keeps only the low 8 bits of each UTF-16 unit, so the result matches the text only when every
// unit is below 256.
std::string Ansi(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

// An empty optional leaves the field as Append left it, so an unset goal count or estimate is
// never written.
void Setze(tdb::TDataSet& t, const char* spalte, std::optional<double> v) {
  if (v) t.FieldByName(spalte)->SetAsFloat(*v);
}

void Setze(tdb::TDataSet& t, const char* spalte, std::optional<int> v) {
  if (v) t.FieldByName(spalte)->SetAsInteger(*v);
}

// Writes day.month.year zero-padded, for example 07.03.2020; the 16 bytes hold the 10 characters
// and the terminator.
std::string Datumstext(const tdb::TTdbDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.Day, d.Month, d.Year);
  return text;
}

}  // namespace

void LeagueTest::SetUp() {
  provision::CreateTotoDatabase(FDir.Path(), {Ligaverzeichnis(), Heute});
  provision::CreateLeagueDatabase(Ligaverzeichnis(), {Heute, 1});
  FDm = std::make_unique<data::TDataModule_Toto>();
  FDm->Programmverzeichnis = FDir.Path() + "/";
  FDm->Passwort_Wahl = Ansi(provision::WahlPassword());
  FDm->Passwort_Mannschaft = Ansi(provision::MannschaftPassword());
  // The date is copied into a local so the clock captures it by value rather than capturing this,
  // and it keeps the date SetUp saw.
  const tdb::TTdbDate heute = Heute;
  FDm->Heute = [heute] {
    return std::chrono::year_month_day{std::chrono::year{heute.Year}, std::chrono::month(heute.Month),
                                       std::chrono::day(heute.Day)};
  };
  // The data module is opened only after the directory, passwords and clock are set.
  FDm->Datenbank_Open_7();
  // As the program does at start-up: the selection posted, which completes its pool.
  const provision::IsoWeek woche = provision::IsoWeekOf(Heute);
  // An ISO weekday of 4 or later, Thursday to Sunday, selects draw 1 and earlier days select draw
  // 2. Saturday 7 March 2020 is weekday 6, so it gives week 10, draw 1.
  Waehle(Heute.Year, woche.Week, provision::IsoWeekday(Heute) >= 4 ? 1 : 2);
}

void LeagueTest::TearDown() {
  // FDm is null when SetUp stopped before creating it.
  if (FDm) FDm->Datenbank_Close_7();
  FDm.reset();
}

std::vector<std::int32_t> LeagueTest::Liga_schreiben(const std::vector<TMannschaft>& mannschaften,
                                                     const std::vector<TSpiel>& spiele) {
  // A separate connection to the league database file, under its own alias, which the table lambda
  // below names.
  tdb::TTdbDatabase liga("Liga_Test");
  liga.SetDatabaseType(tdb::dbtSingleFile);
  liga.SetLocation(Ligaverzeichnis() + provision::kLeagueDatabaseName);
  liga.SetConnected(true);
  const auto tabelle = [&](tdb::TTdbTable& t, const char* name) {
    t.SetDatabaseName("Liga_Test");
    t.SetTableName(name);
    // Each table is emptied before it is opened, so the given teams and matches replace whatever
    // the generated database held.
    t.EmptyTable();
    t.Open();
  };
  tdb::TTdbTable teams, paarungen, schaetzungen;
  teams.Password = Ansi(provision::MannschaftPassword());
  tabelle(teams, "Mannschaft");
  for (const TMannschaft& m : mannschaften) {
    teams.Append();
    teams.FieldByName("ID_Sportart")->SetAsInteger(1);
    teams.FieldByName("ID_Verband")->SetAsInteger(3);
    teams.FieldByName("ID_Mannschaft")->SetAsInteger(m.Id);
    teams.FieldByName("Mannschaft")->SetAsString(m.Name);
    teams.FieldByName("Mannschaft_2")->SetAsString(m.Kurzname);
    teams.Post();
  }
  tabelle(paarungen, "Spielpaarung");
  tabelle(schaetzungen, "Estimations");
  std::vector<std::int32_t> schluessel;
  for (const TSpiel& s : spiele) {
    paarungen.Append();
    paarungen.FieldByName("ID_Sportart")->SetAsInteger(s.Sportart);
    paarungen.FieldByName("ID_Verband")->SetAsInteger(3);
    paarungen.FieldByName("ID_Wettbewerb")->SetAsInteger(s.Wettbewerb);
    paarungen.FieldByName("Datum")->SetAsString(Datumstext(s.Datum));
    paarungen.FieldByName("ID_Heimmannschaft")->SetAsInteger(s.Heim);
    paarungen.FieldByName("ID_Auswmannschaft")->SetAsInteger(s.Ausw);
    Setze(paarungen, "Heimtore", s.Heimtore);
    Setze(paarungen, "Auswtore", s.Auswtore);
    paarungen.Post();
    // The key is read back from the posted record and written into the estimate, so the two tables
    // join on ID_Spielpaarung as the import's query does.
    const std::int32_t id = paarungen.FieldByName("ID_Spielpaarung")->AsInteger();
    schluessel.push_back(id);
    schaetzungen.Append();
    schaetzungen.FieldByName("ID_Spielpaarung")->SetAsInteger(id);
    schaetzungen.FieldByName("Estimations_Quote")->SetAsString(s.Quote);
    Setze(schaetzungen, "Heimsieg", s.Heimsieg);
    Setze(schaetzungen, "Unentschieden", s.Unentschieden);
    Setze(schaetzungen, "Auswaertssieg", s.Auswaertssieg);
    schaetzungen.Post();
  }
  return schluessel;
}

void LeagueTest::Waehle(int jahr, int woche, int ziehung) {
  Dm().Table_Wahl.Edit();
  Dm().Feld("Table_WahlJahr_aktuell").SetAsInteger(jahr);
  Dm().Feld("Table_WahlWoche_aktuell").SetAsInteger(woche);
  Dm().Feld("Table_WahlID_Ziehung").SetAsInteger(ziehung);
  Dm().Table_Wahl.Post();
}

void LeagueTest::Gehe_zu_Spiel(int nr) {
  // A failed ASSERT here ends only this helper; a caller that must stop has to check
  // HasFatalFailure itself.
  ASSERT_TRUE(Dm().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{nr}, 0)) << "game " << nr;
}

// Walking the data module's own Spiele_FX leaves its cursor at the end.
std::vector<std::pair<int, int>> LeagueTest::Liste() {
  std::vector<std::pair<int, int>> liste;
  tdb::TTdbTable& fx = Dm().Table_Spiele_FX;
  for (fx.First(); !fx.Eof(); fx.Next())
    liste.emplace_back(fx.FieldByName("Spielnummer_sortiert")->AsInteger(),
                       fx.FieldByName("ID_Spielpaarung")->AsInteger());
  return liste;
}

std::string LeagueTest::Abbild_Toto() {
  std::string abbild;
  for (const char* name : {"Spiele_FX", "Spiele", "Wahl"}) {
    // Each table is opened on its own over the Toto database, so the data module's cursors are not
    // moved; Wahl is opened with its password.
    tdb::TTdbTable t;
    t.SetDatabaseName(Dm().TdbDatabase_Toto.DatabaseName());
    t.SetTableName(name);
    if (std::string(name) == "Wahl") t.Password = Dm().Passwort_Wahl;
    t.Open();
    abbild += std::string(name) + ":\n";
    for (t.First(); !t.Eof(); t.Next()) {
      // Null fields print as ~ and every field is followed by |, so an empty string and a null
      // stay apart.
      for (const auto& f : t.Fields()) abbild += (f->IsNull() ? std::string("~") : f->AsString()) + "|";
      abbild += "\n";
    }
  }
  return abbild;
}

}  // namespace toto::league::test
