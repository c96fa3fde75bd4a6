#pragma once
// The rows view on a program started on a provisioned database (Germany: 13 games and
// an additional game, ranks 13, 12, 11, 10), with stored rows, security records and
// results written straight into the tables, as a finished row command and the league
// import leave them.
#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <optional>
#include <vector>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "tests/app/program_fixture.h"

namespace toto::app::test {

// Tips of games 1 … 14 and the additional game column; nullopt is a null column.
using TTipps = std::array<std::optional<int>, 15>;

// Tips of games 1 … n from a text of outcome codes ("1021…"); the rest null.
inline TTipps Tipps(const char* codes) {
  TTipps tipps;
  for (int i = 0; codes[i] != '\0' && i < 15; ++i) tipps[i] = codes[i] - '0';
  return tipps;
}

class RowsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset(QDateTime(QDate(2026, 12, 10), QTime(14, 7)));
    ASSERT_TRUE(FRun.Start());
    Main().show();
    QApplication::setActiveWindow(&Main());
  }
  TForm_Toto& Main() { return FRun.Main(); }
  data::TDataModule_Toto& Data() { return *Main().DataModule(); }
  tdb::TField& F(const std::string& component) { return Data().Feld(component); }

  std::vector<tdb::TFieldValue> Auswahl() {
    std::vector<tdb::TFieldValue> keys;
    for (const char* f : {"Table_WahlID_Verband", "Table_WahlJahr_aktuell", "Table_WahlWoche_aktuell",
                          "Table_WahlID_Ziehung", "Table_WahlID_Tendenz", "Table_WahlID_Allgorithmus"})
      keys.emplace_back(std::int64_t{F(f).AsInteger()});
    return keys;
  }
  static tdb::TFieldValue Wert(std::optional<int> v) {
    return v ? tdb::TFieldValue(std::int64_t{*v}) : tdb::TFieldValue(tdb::Null);
  }

  // Replaces the selection's stored rows by rows 1 … n with these tips and counts.
  void StoreRows(const std::vector<TTipps>& rows, const std::vector<std::optional<int>>& richtige = {}) {
    tdb::TTdbTable& reihen = Data().Table_Reihen;
    if (reihen.Filtered()) Data().Rangfilter_schalten(false);
    while (!reihen.IsEmpty()) {
      reihen.First();
      reihen.Delete();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<tdb::TFieldValue> values = Auswahl();
      values.emplace_back(std::int64_t(i + 1));
      for (const std::optional<int>& tip : rows[i]) values.push_back(Wert(tip));
      values.push_back(Wert(i < richtige.size() ? richtige[i] : std::nullopt));
      reihen.AppendRecord(values);
    }
    reihen.First();
  }

  // Security records of one stored row: (rank, security) pairs.
  void StoreSecurity(int reihe, const std::vector<std::pair<int, std::optional<double>>>& werte) {
    ASSERT_TRUE(Data().Table_Reihen.Locate("Reihe", tdb::TFieldValue(std::int64_t{reihe}), {}));
    for (const auto& [rang, sicherheit] : werte) {
      std::vector<tdb::TFieldValue> values = Auswahl();
      values.emplace_back(std::int64_t{reihe});
      values.emplace_back(std::int64_t{rang});
      values.push_back(sicherheit ? tdb::TFieldValue(*sicherheit) : tdb::TFieldValue(tdb::Null));
      values.emplace_back(std::int64_t{rang});       // Treffer_Min
      values.emplace_back(std::int64_t{rang + 10});  // Treffer_Max
      Data().Table_Sicherheit.AppendRecord(values);
    }
  }

  // Results of games 1 … 15 (nullopt: no result yet).
  void SetResults(const TTipps& results) {
    tdb::TTdbTable& spiele = Data().Table_Spiele;
    for (spiele.First(); !spiele.Eof(); spiele.Next()) {
      const int game = F("Table_SpieleNr_Spiel_Toto").AsInteger();
      spiele.Edit();
      if (const std::optional<int> r = game >= 1 && game <= 15 ? results[game - 1] : std::nullopt)
        F("Table_SpieleTotoergebnis").SetAsInteger(*r);
      else
        F("Table_SpieleTotoergebnis").Clear();
      spiele.Post();
    }
    spiele.First();
  }

  // The state a finished row command leaves: counted and shown (or outdated).
  void MarkRows(bool shown) {
    tdb::TTdbTable& anzahl = Data().Table_Anzahl;
    if (anzahl.IsEmpty()) {
      std::vector<tdb::TFieldValue> values = Auswahl();
      values.emplace_back(std::int64_t{729});
      values.emplace_back(std::string(shown ? "t" : "f"));
      anzahl.AppendRecord(values);
    } else {
      anzahl.Edit();
      F("Table_AnzahlAnzahl_Reihen").SetAsInteger(729);
      F("Table_AnzahlAnzeige_Reihen").SetAsString(shown ? "t" : "f");
      anzahl.Post();
    }
    Main().Reihen_anzeigen();
  }

  // Reihe -> Richtige of all stored rows (-1 for null), read without the rank filter.
  std::vector<int> Richtige() {
    tdb::TTdbTable& reihen = Data().Table_Reihen;
    const bool filtered = reihen.Filtered();
    if (filtered) Data().Rangfilter_schalten(false);
    std::vector<int> out;
    for (reihen.First(); !reihen.Eof(); reihen.Next())
      out.push_back(F("Table_ReihenRichtige").IsNull() ? -1 : F("Table_ReihenRichtige").AsInteger());
    if (filtered) Data().Rangfilter_schalten(true);
    reihen.First();
    return out;
  }

  // The row numbers the rows grid shows.
  std::vector<int> ShownRows() {
    const widgets::TDBGridModel* model = Main().DBGrid_Reihen->GridModel();
    std::vector<int> out;
    for (int row = 0; row < model->rowCount(); ++row) out.push_back(model->data(model->index(row, 0), Qt::DisplayRole).toInt());
    return out;
  }

  // Puts the focus into a control as a click does.
  void Focus(QWidget* control) {
    control->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
  }

  TProgramRun FRun{tdb::TTdbDate{2026, 12, 10}};
};

}  // namespace toto::app::test
