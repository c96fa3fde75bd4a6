#pragma once
// TDataModule_Toto: the program's data module. It owns the database components, one
// table component and one data source per table of the Toto database, the field
// components, the master/detail links of the selection `Wahl`, the filters and
// calculated fields, the system queries, and the handlers that keep the chosen pool's
// records complete. It holds no widget: what it asks of the main window goes through
// THauptfenster_Hooks, and the window binds its grids and edits to the data sources.
//
//   toto::data::TDataModule_Toto dm;              // created once; touches no file yet
//   dm.Programmverzeichnis = "/opt/toto/";        // with trailing separator
//   dm.Passwort_Wahl = ...;                       // the run-time table passwords
//   dm.Passwort_Mannschaft = ...;
//   dm.Hooks.DBGrid_System_binden = [&](tdb::TDataSource* s) { grid.SetDataSource(s); };
//   dm.Datenbank_Open_7();                        // connect, open the tables in order
//   dm.Startauswahl();                            // today's week unless 2020/8/1 is stored
//   ... the window posts Wahl after each selection list change:
//   dm.Table_Wahl.Post(); dm.Table_Wahl.Edit();   // the pool's records are completed
//   ...
//   dm.Datenbank_Close_7();                       // posts edits, closes, empties scratch
//
// Handlers run synchronously inside the dataset operations that fire them. The
// selection handler records a failure in Letzter_Fehler instead of raising it, so a
// pool whose records cannot be created stays partly empty without a message.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/data/start_selection.h"
#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/dataset/tdb_query.h"
#include "engine/access/dataset/tdb_table.h"
#include "rows/progress.h"
#include "rows/reduction.h"
#include "rows/system_definition.h"
#include "rows/tip_ranking.h"

namespace toto::data {

// What the data module asks of the main window. Every hook may stay empty (tests,
// tools); an empty query hook answers false.
struct THauptfenster_Hooks {
  // Binds DBGrid_System to a data source (DataSource_Dummy while the system is rebuilt).
  std::function<void(tdb::TDataSource*)> DBGrid_System_binden;
  // Binds DBGrid_Reihen and DBGrid_Sicherheit (both to DataSource_Dummy when the stored
  // rows are outdated) and repaints them.
  std::function<void(tdb::TDataSource* reihen, tdb::TDataSource* sicherheit)> Reihen_Gitter_binden;
  // Enables or disables the work area (the options of the association are complete).
  std::function<void(bool vollstaendig)> Arbeitsbereich_freigeben;
  // Status panel 1: the game count of the association, e.g. "13 Spiele" (UTF-8).
  std::function<void(const std::string& text)> Statusanzeige_Spiele;
  // Whether Checkbox_Sortierung_Spiele is checked.
  std::function<bool()> Sortierung_Spiele;
  // Enabled state of MenuItem_Systemreihen and MenuItem_Reihenkuerzung.
  std::function<void(bool)> Systemreihen_freigeben;
  std::function<void(bool)> Reihenkuerzung_freigeben;
  // Whether DBGrid_Gewinn has the focus (the rank filter follows the winnings grid).
  std::function<bool()> DBGrid_Gewinn_hat_Fokus;
};

class TDataModule_Toto {
 public:
  TDataModule_Toto();
  ~TDataModule_Toto();
  TDataModule_Toto(const TDataModule_Toto&) = delete;
  TDataModule_Toto& operator=(const TDataModule_Toto&) = delete;

  // Set by the main window before the database is opened.
  std::string Programmverzeichnis;  // with trailing separator
  std::string Passwort_Wahl;        // table password of `Wahl` (Windows-1252)
  std::string Passwort_Mannschaft;  // the league import's password of `Mannschaft`
  THauptfenster_Hooks Hooks;
  // True while the match list is sorted by tendency; the system state handlers mark
  // the stored rows as outdated only then. The main window sets it.
  bool Systemmodus = false;
  // The number of correct tips the rows view shows while the winnings grid has the
  // focus (the rank filter of `Reihen`).
  std::int32_t Table_ReihenFilter_Rang = 0;
  // Today's date for the start-up selection; tests replace it.
  std::function<std::chrono::year_month_day()> Heute = Heute_lokal;
  // The message of the last failure a handler swallowed (empty: none), and how many.
  std::string Letzter_Fehler;
  int Fehleranzahl = 0;

  // The database file inside Programmverzeichnis.
  static constexpr char kDatenbankdatei[] = "Vozudedev_Ider.ozer";

  // Connects TdbDatabase_Toto to Programmverzeichnis + "Vozudedev_Ider.ozer" and opens
  // the tables: Verband, Woche, Jahr, then (with the password of Wahl) Wahl, Ziehung,
  // Gruppe, Toto, Anzahl, Spiele, Reihen, Reihen_Wo, Reihen_Ku, Gewinn, Sicherheit,
  // System, System_Gr. Engine failures (missing file, wrong password) propagate.
  void Datenbank_Open_7();
  // Posts pending edits, closes every table in the opening order, empties Reihen_Wo and
  // Reihen_Ku, closes the two system queries. The connection stays.
  void Datenbank_Close_7();

  // The start-up selection: unless 2020 / week 8 / draw 1 is stored, writes today's
  // year, ISO week and draw into Wahl and posts it (which completes the pool).
  void Startauswahl();

  // Marks the stored rows of the selection as outdated: Anzahl_Reihen null,
  // Anzeige_Reihen "f" (a missing Anzahl record is created with the key of Wahl).
  void Reihenstand_zuruecksetzen();
  // Binds the rows and security grids to their data, or to DataSource_Dummy when the
  // rows are outdated (Anzeige_Reihen "f"). Returns whether the rows are shown.
  bool Reihen_anzeigen();
  // Whether the association's options are complete (games 11 to 14, ranks 1 to 3 set);
  // tells the main window to enable or disable its work area accordingly.
  bool Optionen_gepflegt();
  // The enabled-state input "counted": Anzahl.Anzahl_Reihen is not null.
  bool Reihen_gezaehlt() const;
  // Status panel 1: Toto.Anzahl_Spiele + " Spiele".
  std::string Statustext_Spiele() const;

  // Handlers, bound to the components by the constructor.
  void DataSource_WahlDataChange();
  void DataSource_VerbandDataChange();
  void Table_VerbandFilterRecord(bool& accept);
  void DataSource_JahrDataChange();
  void DataSource_Einstellungen_DataChange();
  void DataSource_TotoDataChange();
  void DataSource_SystemStateChange();
  void DataSource_System_GrStateChange();
  void DataSource_GewinnDataChange();
  void Table_GewinnCalcFields();
  void Table_ReihenFilterRecord(bool& accept);
  void Table_SpieleBeforeEdit();
  void Table_SpieleBeforePost();
  void Table_SpieleCalcFields();
  void Table_SpieleFilterRecord(bool& accept);
  void Table_SystemFilterRecord(bool& accept);

  // The outcome ranking per position, set up while the match list is sorted by
  // tendency: for the current `Spiele` record (game `Spiel`) placed at `Position`
  // (1..Anzahl_Spiele), reads its three tendencies (null reads 0) into Rangfolge.
  // The row command turns tip ranks back into outcomes and positions into game
  // numbers through it; it lives as long as the data module.
  void Tipp_Rangfolge(int Spiel, int Position);
  rows::Rangfolge Rangfolge;

  // The two orders of the match list. By tendency: index "Index_Sortierung_Tendenz",
  // every game numbered with its position (Nr_Reihenfolge, written by edit and post)
  // and each position up to Anzahl_Spiele ranked by Tipp_Rangfolge; the additional
  // game, last, gets its position but no ranking. By number: index "sys_primary"; the
  // positions stay. Both leave the group filter of `Spiele` off.
  void Spiele_nach_Tendenz_ordnen();
  void Spiele_nach_Nummer_ordnen();

  // ---- The row command's tables (system_rows.cpp, row_reduction.cpp, row_store.cpp).
  // Empties Reihen_Wo and reads the system of the selection through Query_System and
  // Query_System_Gr (all groups of its tendency set): the bounds per group and
  // position, the group ranges and the game count of `Toto`. Records of a group outside
  // 1..10 or a position outside 1..14 have no place in a system and are skipped. Both
  // queries stay open.
  rows::Systemdefinition System_laden();
  // The number of system rows of the selection. With Schreiben the rows are also
  // appended to Reihen_Wo (Reihe, Anzahl_Grundtipp, Anzahl_2_Tipp, Tipp_Spiel_01..14;
  // the coverage columns null); without, Reihen_Wo is left empty.
  std::int32_t Systemreihen_ermitteln(bool Schreiben);
  // The row command's first press: Anzahl_Reihen := the count, posted (a missing Anzahl
  // record is made with the key of Wahl). Returns the count.
  std::int32_t Reihen_zaehlen();
  // The row command's second press: expands the system, picks rows in memory
  // (rows::Reihenkuerzung_berechnen, `fortschritt` after each picked row, false
  // cancels) and stores what was picked: Reihen_Wo with its coverage columns, Reihen_Ku,
  // the rows of `Reihen` by game number and their `Sicherheit` records (one per rank in
  // use, values null with the option off), rows above the new count blanked. The rows
  // are marked outdated (Anzeige_Reihen "f") before the first of them changes and shown
  // ("t") only once the last is stored, so a failure or a crash in between never leaves
  // a mix that counts as valid. Failures propagate.
  rows::Kuerzungsergebnis Reihen_kuerzen(const rows::Fortschritt& fortschritt);
  // The most system rows the row command reduces.
  static constexpr std::int32_t kHoechstens_Systemreihen = 50000;

  // The field component of that name ("Table_SpieleTendenz_1"); raises for an unknown
  // name.
  tdb::TField& Feld(const std::string& komponente) const;

  // Components. The databases come first so that they outlive their datasets.
  tdb::TTdbDatabase TdbDatabase_Toto{"TdbDatabase_Toto"};
  tdb::TTdbDatabase TdbDatabase_FX{"TdbDatabase_FX"};

  tdb::TTdbTable Table_Verband, Table_Woche, Table_Jahr, Table_Wahl, Table_Ziehung, Table_Gruppe,
      Table_Toto, Table_Anzahl, Table_Spiele, Table_Reihen, Table_Reihen_Wo, Table_Reihen_Ku,
      Table_Gewinn, Table_Sicherheit, Table_System, Table_System_Gr, Table_Spiele_FX;
  tdb::TTdbQuery Query_System, Query_System_Gr;
  // On TdbDatabase_FX; the league import sets their statements.
  tdb::TTdbQuery Query_Spiele_Estimations_FX, Query_Mannschaften_FX;
  tdb::TTdbTable Table_Mannschaft;

  tdb::TDataSource DataSource_Verband, DataSource_Woche, DataSource_Jahr, DataSource_Wahl,
      DataSource_Ziehung, DataSource_Gruppe, DataSource_Toto, DataSource_Anzahl, DataSource_Spiele,
      DataSource_Reihen, DataSource_Reihen_Wo, DataSource_Reihen_Ku, DataSource_Gewinn,
      DataSource_Sicherheit, DataSource_System, DataSource_System_Gr, DataSource_Spiele_FX;
  tdb::TDataSource DataSource_QSystem, DataSource_QSystem_Gr;
  // A data source without a dataset: a grid bound to it shows nothing.
  tdb::TDataSource DataSource_Dummy;

 private:
  void Komponenten_anlegen();
  void Verknuepfungen_setzen();
  void Handler_binden();
  void Spiele_vervollstaendigen();
  void System_vervollstaendigen();
  void Einstellung_anlegen();
  void Gewinnraenge_anlegen();
  void Gruppenbereich_anlegen();
  void System_verknuepfen();
  void Fehler_merken(const std::string& wo, const std::string& meldung);
  bool Gruppenfilter(const tdb::TDataSet& kandidat) const;

  // Sets a flag for its lifetime and restores the previous value.
  class TSperre {
   public:
    explicit TSperre(bool& flag) : FFlag(flag), FVorher(flag) { flag = true; }
    ~TSperre() { FFlag = FVorher; }
    TSperre(const TSperre&) = delete;
    TSperre& operator=(const TSperre&) = delete;

   private:
    bool& FFlag;
    bool FVorher;
  };

  std::map<std::string, tdb::TField*> FFelder;  // component name -> field
  bool FAuswahl_laeuft = false;  // DataSource_WahlDataChange is running
  bool FNummerierung_laeuft = false;  // Spiele_nach_Tendenz_ordnen is numbering the games
};

}  // namespace toto::data
