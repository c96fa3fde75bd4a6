/*
 * Builds the data module's components, links them, binds their handlers, and opens and closes the
 * Toto database. The constructor runs three steps in order. First, the table declarations become
 * tables, data sources and field components. Second, the detail tables are linked to their master
 * data sources. Third, the member handlers are bound to the components. Each field component is
 * stored in FFelder under its table's component name plus its column, and every handler reads
 * record values through Feld with that key. Opening and closing walk one fixed table order, and
 * the destructor clears the hooks and data source handlers first.
 */
#include "app/data/data_module_toto.h"

#include <stdexcept>

#include "app/data/link_fields.h"
#include "app/data/pool_rules.h"
#include "app/data/table_declarations.h"
#include "engine/access/dataset/field_types.h"

namespace toto::data {

using tdb::TDataSource;
using tdb::TTdbTable;

namespace {

using namespace links;

// Creates the engine field for one declaration; only Text passes the declared size. An Art outside
// the six cases returns an empty pointer.
std::unique_ptr<tdb::TField> Neues_Feld(const TFeld_Deklaration& d) {
  std::unique_ptr<tdb::TField> feld;
  switch (d.Art) {
    case TFeldart::Smallint: feld = std::make_unique<tdb::TSmallintField>(); break;
    case TFeldart::Integer: feld = std::make_unique<tdb::TIntegerField>(); break;
    case TFeldart::Float: feld = std::make_unique<tdb::TFloatField>(); break;
    case TFeldart::Text: feld = std::make_unique<tdb::TStringField>(d.Groesse); break;
    case TFeldart::Memo: feld = std::make_unique<tdb::TMemoField>(); break;
    case TFeldart::Datum: feld = std::make_unique<tdb::TDateField>(); break;
  }
  return feld;
}

// True while the dataset holds an unposted edit or insert; closing uses it to pick the tables that
// must be posted first.
bool In_Bearbeitung(const tdb::TDataSet& t) { return t.State() == tdb::dsEdit || t.State() == tdb::dsInsert; }

}  // namespace

// The components must exist and carry their data sets before master sources and handlers are
// attached to them.
TDataModule_Toto::TDataModule_Toto() {
  Komponenten_anlegen();
  Verknuepfungen_setzen();
  Handler_binden();
}

TDataModule_Toto::~TDataModule_Toto() {
  // Closing the tables fires their data sources' handlers; none may run now.
  Hooks = {};
  // These are the seven data sources that Handler_binden gives data-change or state-change
  // handlers.
  for (tdb::TDataSource* q : {&DataSource_Wahl, &DataSource_Verband, &DataSource_Jahr, &DataSource_Toto,
                              &DataSource_System, &DataSource_System_Gr, &DataSource_Gewinn}) {
    q->OnDataChange = nullptr;
    q->OnStateChange = nullptr;
  }
}

void TDataModule_Toto::Komponenten_anlegen() {
  // Both databases use the single-file type with the same index page and blob block sizes.
  TdbDatabase_Toto.SetDatabaseType(tdb::dbtSingleFile);
  TdbDatabase_FX.SetDatabaseType(tdb::dbtSingleFile);
  TdbDatabase_Toto.SetIndexPageSize(4096);
  TdbDatabase_Toto.SetBlobBlockSize(512);
  TdbDatabase_FX.SetIndexPageSize(4096);
  TdbDatabase_FX.SetBlobBlockSize(512);

  // Maps each declared table name to its components. A declaration whose name has no entry here
  // makes at() throw std::out_of_range in the constructor.
  const std::map<std::string, std::pair<TTdbTable*, TDataSource*>> komponenten = {
      {"Verband", {&Table_Verband, &DataSource_Verband}},     {"Woche", {&Table_Woche, &DataSource_Woche}},
      {"Jahr", {&Table_Jahr, &DataSource_Jahr}},               {"Wahl", {&Table_Wahl, &DataSource_Wahl}},
      {"Ziehung", {&Table_Ziehung, &DataSource_Ziehung}},     {"Gruppe", {&Table_Gruppe, &DataSource_Gruppe}},
      {"Toto", {&Table_Toto, &DataSource_Toto}},               {"Anzahl", {&Table_Anzahl, &DataSource_Anzahl}},
      {"Spiele", {&Table_Spiele, &DataSource_Spiele}},         {"Reihen", {&Table_Reihen, &DataSource_Reihen}},
      {"Reihen_Wo", {&Table_Reihen_Wo, &DataSource_Reihen_Wo}}, {"Reihen_Ku", {&Table_Reihen_Ku, &DataSource_Reihen_Ku}},
      {"Gewinn", {&Table_Gewinn, &DataSource_Gewinn}},         {"Sicherheit", {&Table_Sicherheit, &DataSource_Sicherheit}},
      {"System", {&Table_System, &DataSource_System}},         {"System_Gr", {&Table_System_Gr, &DataSource_System_Gr}},
      {"Spiele_FX", {&Table_Spiele_FX, &DataSource_Spiele_FX}},
  };
  for (const TTabellen_Deklaration& d : Toto_Tabellen()) {
    auto [tabelle, quelle] = komponenten.at(d.Tabelle);
    tabelle->Name = "Table_" + d.Tabelle;
    // Only the database name is set here; the file location is set when the database is opened.
    tabelle->SetDatabaseName(TdbDatabase_Toto.DatabaseName());
    tabelle->SetTableName(d.Tabelle);
    if (!d.Index.empty()) tabelle->SetIndexName(d.Index);
    quelle->Name = "DataSource_" + d.Tabelle;
    quelle->SetDataSet(tabelle);
    for (const TFeld_Deklaration& f : d.Felder) {
      auto feld = Neues_Feld(f);
      tdb::TField* roh = feld.get();
      // The table takes ownership of the field, so the raw pointer kept in FFelder is valid only
      // while the table holds it.
      tabelle->AdoptField(std::move(feld), f.Spalte, f.Berechnet ? tdb::fkCalculated : tdb::fkData);
      // The key joins component name and column with no separator: "Table_Spiele" and "Tendenz_1"
      // give "Table_SpieleTendenz_1".
      FFelder[tabelle->Name + f.Spalte] = roh;
    }
  }
  // The cast relies on Gewinn.Gewinn being declared as Float; Feld throws if that field was never
  // created.
  static_cast<tdb::TFloatField&>(Feld("Table_GewinnGewinn")).DisplayFormat = "0.00";
  DataSource_Dummy.Name = "DataSource_Dummy";

  // Sets up a live, scrollable query on the Toto database and binds it to its data source under
  // the given names.
  const auto abfrage = [&](tdb::TTdbQuery& q, const char* name, TDataSource& quelle, const char* quelle_name,
                           const char* sql) {
    q.Name = name;
    q.SetDatabaseName(TdbDatabase_Toto.DatabaseName());
    q.SQL().Add(sql);
    q.RequestLive = true;
    q.RequestStable = false;
    q.UniDirectional = false;
    quelle.Name = quelle_name;
    quelle.SetDataSet(&q);
  };
  abfrage(Query_System, "Query_System", DataSource_QSystem, "DataSource_QSystem", "SELECT * FROM System");
  abfrage(Query_System_Gr, "Query_System_Gr", DataSource_QSystem_Gr, "DataSource_QSystem_Gr",
          "SELECT * FROM System_Gr");

  // The FX queries get only their database and live mode here; no SQL is added.
  for (auto* q : {&Query_Spiele_Estimations_FX, &Query_Mannschaften_FX}) {
    q->SetDatabaseName(TdbDatabase_FX.DatabaseName());
    q->RequestLive = true;
  }
  Query_Spiele_Estimations_FX.Name = "Query_Spiele_Estimations_FX";
  Query_Mannschaften_FX.Name = "Query_Mannschaften_FX";
  Table_Mannschaft.Name = "Table_Mannschaft";
  Table_Mannschaft.SetDatabaseName(TdbDatabase_FX.DatabaseName());
  Table_Mannschaft.SetTableName("Mannschaft");
}

// Field lists are semicolon-separated and pair by position, so master Jahr_aktuell of Wahl matches
// detail Jahr.
void TDataModule_Toto::Verknuepfungen_setzen() {
  const auto verknuepfen = [&](TTdbTable& t, TDataSource& master, const char* masterfelder,
                               const char* detailfelder) {
    t.SetMasterSource(&master);
    t.SetMasterFields(masterfelder);
    t.SetDetailFields(detailfelder);
  };
  verknuepfen(Table_Toto, DataSource_Wahl, "ID_Verband", "ID_Verband");
  verknuepfen(Table_Spiele, DataSource_Wahl, kPool_Master, kPool_Detail);
  verknuepfen(Table_Gewinn, DataSource_Wahl, kPool_Master, kPool_Detail);
  verknuepfen(Table_Reihen, DataSource_Wahl, kAuswahl_Master, kAuswahl_Detail);
  verknuepfen(Table_Anzahl, DataSource_Wahl, kAuswahl_Master, kAuswahl_Detail);
  // Sicherheit follows the current Reihen record, not Wahl, over the same seven key fields on both
  // sides.
  verknuepfen(Table_Sicherheit, DataSource_Reihen, "ID_Verband;Jahr;Woche;ID_Ziehung;ID_Tendenz;ID_Allgorithmus;Reihe",
              "ID_Verband;Jahr;Woche;ID_Ziehung;ID_Tendenz;ID_Allgorithmus;Reihe");
  // Table_System is linked by its own method, which sets detail fields before master fields.
  System_verknuepfen();
  verknuepfen(Table_System_Gr, DataSource_Wahl, kSystem_Master, kSystem_Detail);
  // Records of these two tables now pass through the filter handlers bound in Handler_binden;
  // Spiele gets a filter handler, but its filtering is not switched on here.
  Table_Verband.SetFiltered(true);
  Table_System.SetFiltered(true);
}

void TDataModule_Toto::System_verknuepfen() {
  Table_System.SetMasterSource(&DataSource_Wahl);
  Table_System.SetDetailFields(kSystem_Detail);
  Table_System.SetMasterFields(kSystem_Master);
}

// Each lambda drops the engine's arguments; the member handlers read the current record through
// Feld instead.
void TDataModule_Toto::Handler_binden() {
  DataSource_Wahl.OnDataChange = [this](TDataSource&, tdb::TField*) { DataSource_WahlDataChange(); };
  DataSource_Verband.OnDataChange = [this](TDataSource&, tdb::TField*) { DataSource_VerbandDataChange(); };
  DataSource_Jahr.OnDataChange = [this](TDataSource&, tdb::TField*) { DataSource_JahrDataChange(); };
  DataSource_Toto.OnDataChange = [this](TDataSource&, tdb::TField*) { DataSource_TotoDataChange(); };
  DataSource_System.OnStateChange = [this](TDataSource&) { DataSource_SystemStateChange(); };
  DataSource_System_Gr.OnStateChange = [this](TDataSource&) { DataSource_System_GrStateChange(); };
  DataSource_Gewinn.OnDataChange = [this](TDataSource&, tdb::TField*) { DataSource_GewinnDataChange(); };

  Table_Verband.SetOnFilterRecord([this](tdb::TDataSet&, bool& a) { Table_VerbandFilterRecord(a); });
  Table_Reihen.SetOnFilterRecord([this](tdb::TDataSet&, bool& a) { Table_ReihenFilterRecord(a); });
  Table_Spiele.SetOnFilterRecord([this](tdb::TDataSet&, bool& a) { Table_SpieleFilterRecord(a); });
  Table_System.SetOnFilterRecord([this](tdb::TDataSet&, bool& a) { Table_SystemFilterRecord(a); });
  Table_Gewinn.OnCalcFields = [this](tdb::TDataSet&) { Table_GewinnCalcFields(); };
  Table_Spiele.OnCalcFields = [this](tdb::TDataSet&) { Table_SpieleCalcFields(); };
  Table_Spiele.BeforeEdit = [this](tdb::TDataSet&) { Table_SpieleBeforeEdit(); };
  Table_Spiele.BeforePost = [this](tdb::TDataSet&) { Table_SpieleBeforePost(); };
}

// Lookup by exact key. A misspelt name throws std::out_of_range with a message naming it rather
// than returning a null field.
tdb::TField& TDataModule_Toto::Feld(const std::string& komponente) const {
  auto it = FFelder.find(komponente);
  if (it == FFelder.end()) throw std::out_of_range("Feldkomponente " + komponente + " fehlt");
  return *it->second;
}

namespace {

// The tables in the order in which the database is opened and closed.
std::vector<TTdbTable*> In_Reihenfolge(TDataModule_Toto& dm) {
  // Wahl opens before its detail tables and Reihen before Sicherheit. Table_Spiele_FX and
  // Table_Mannschaft are not in this list.
  return {&dm.Table_Verband, &dm.Table_Woche,     &dm.Table_Jahr,      &dm.Table_Wahl,
          &dm.Table_Ziehung, &dm.Table_Gruppe,    &dm.Table_Toto,      &dm.Table_Anzahl,
          &dm.Table_Spiele,  &dm.Table_Reihen,    &dm.Table_Reihen_Wo, &dm.Table_Reihen_Ku,
          &dm.Table_Gewinn,  &dm.Table_Sicherheit, &dm.Table_System,   &dm.Table_System_Gr};
}

}  // namespace

void TDataModule_Toto::Datenbank_Open_7() {
  // Disconnecting first lets the new location take effect when the database reconnects.
  TdbDatabase_Toto.SetConnected(false);
  TdbDatabase_Toto.SetLocation(Programmverzeichnis + kDatenbankdatei);
  TdbDatabase_Toto.SetConnected(true);
  TdbDatabase_Toto.RefreshDataSets();
  // The passwords are assigned after connecting and before any table opens; Table_Mannschaft only
  // receives its password here.
  Table_Wahl.Password = Passwort_Wahl;
  Table_Mannschaft.Password = Passwort_Mannschaft;
  for (TTdbTable* t : In_Reihenfolge(*this)) t->Open();
}

void TDataModule_Toto::Datenbank_Close_7() {
  // Cleared first, so the system state handlers fired while closing do not mark the stored rows as
  // outdated.
  Systemmodus = false;
  // An edit in progress is stored, not discarded by closing; a record that cannot be
  // posted is recorded and given up so that the rest still closes.
  for (TTdbTable* t : In_Reihenfolge(*this)) {
    if (!In_Bearbeitung(*t)) continue;
    try {
      // Posts the pending edit or insert; a failure is caught below instead of stopping the close.
      t->CheckBrowseMode();
    } catch (const std::exception& e) {
      Fehler_merken(t->Name, e.what());
      // The table may still be editing after a failed post, so it is cancelled to let Close
      // proceed.
      if (In_Bearbeitung(*t)) t->Cancel();
    }
  }
  for (TTdbTable* t : In_Reihenfolge(*this)) {
    if (t->Active()) t->Close();
    // Reihen_Wo and Reihen_Ku are emptied only after closing and only while connected, so their
    // rows are not kept between sessions.
    if ((t == &Table_Reihen_Wo || t == &Table_Reihen_Ku) && TdbDatabase_Toto.Connected()) t->EmptyTable();
  }
  // The system queries are closed after all the tables.
  for (tdb::TTdbQuery* q : {&Query_System, &Query_System_Gr})
    if (q->Active()) q->Close();
}

void TDataModule_Toto::Startauswahl() {
  const TAuswahl_Woche gespeichert{Feld("Table_WahlJahr_aktuell").AsInteger(),
                                   Feld("Table_WahlWoche_aktuell").AsInteger(),
                                   Feld("Table_WahlID_Ziehung").AsInteger()};
  // An empty result means the stored selection stays unchanged, and Wahl is neither edited nor
  // posted.
  const auto neu = data::Startauswahl(gespeichert, Heute());
  if (!neu) return;
  // The three values are written together; the pool is completed once, for the new
  // week, when Wahl is posted (not for the mixed selections in between).
  {
    // The flag covers only the three writes. It is restored at the closing brace, before Post, so
    // Wahl's data-change handler runs normally on Post.
    TSperre sperre(FAuswahl_laeuft);
    Table_Wahl.Edit();
    Feld("Table_WahlJahr_aktuell").SetAsInteger(neu->Jahr);
    Feld("Table_WahlWoche_aktuell").SetAsInteger(neu->Woche);
    Feld("Table_WahlID_Ziehung").SetAsInteger(neu->Ziehung);
  }
  Table_Wahl.Post();
}

bool TDataModule_Toto::Optionen_gepflegt() {
  bool vollstaendig = false;
  // A closed or empty Toto leaves the result false. For example, 13 games with ranks 10, 11 and 12
  // give true, while 15 games give false.
  if (Table_Toto.Active() && !Table_Toto.IsEmpty())
    vollstaendig = Optionen_vollstaendig(Feld("Table_TotoAnzahl_Spiele").AsInteger(),
                                         {Feld("Table_TotoRang_1").AsInteger(), Feld("Table_TotoRang_2").AsInteger(),
                                          Feld("Table_TotoRang_3").AsInteger()});
  // The hook is told in both cases, so the work area is disabled as well as enabled.
  if (Hooks.Arbeitsbereich_freigeben) Hooks.Arbeitsbereich_freigeben(vollstaendig);
  return vollstaendig;
}

bool TDataModule_Toto::Reihen_gezaehlt() const {
  // A closed Anzahl table counts as not counted.
  return Table_Anzahl.Active() && !Feld("Table_AnzahlAnzahl_Reihen").IsNull();
}

std::string TDataModule_Toto::Statustext_Spiele() const {
  // A closed Toto table yields "0 Spiele".
  const int spiele = Table_Toto.Active() ? Feld("Table_TotoAnzahl_Spiele").AsInteger() : 0;
  return std::to_string(spiele) + " Spiele";
}

// Only the last message is kept, for example "Table_Spiele: ..."; the counter counts every
// recorded failure.
void TDataModule_Toto::Fehler_merken(const std::string& wo, const std::string& meldung) {
  Letzter_Fehler = wo + ": " + meldung;
  ++Fehleranzahl;
}

}  // namespace toto::data
