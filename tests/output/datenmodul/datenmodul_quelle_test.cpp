// The dialogs over the program's data module: settings, week and rows of the chosen
// pool read from a provisioned Toto database, and the export written from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QLineEdit>

#include "output/datenmodul/datenmodul_quelle.h"
#include "output/form_ascii.h"
#include "tests/output/ausgabe_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/totodb/provision/provision.h"

namespace toto::output::test {
namespace {

// Opens a data module over a Toto database provisioned for 10 December 2026, narrowing the
// provisioned passwords to 8 bits as the league fixture does.
class Datenmodul : public ::testing::Test {
 protected:
  void SetUp() override {
    provision::TotoOptions optionen;
    optionen.Today = tdb::TTdbDate{2026, 12, 10};
    provision::CreateTotoDatabase(dir.Path(), optionen);
    dm.Programmverzeichnis = dir.Path() + "/";
    for (char16_t c : provision::WahlPassword()) dm.Passwort_Wahl += static_cast<char>(c);
    for (char16_t c : provision::MannschaftPassword()) dm.Passwort_Mannschaft += static_cast<char>(c);
    dm.Datenbank_Open_7();
  }
  void TearDown() override { dm.Datenbank_Close_7(); }

  // Chooses association 3, year 2030, the given week, draw 1 (the settings record of
  // the association is created with the first choice).
  void Waehle(int woche) {
    dm.Table_Wahl.Edit();
    dm.Feld("Table_WahlID_Verband").SetAsInteger(3);
    dm.Feld("Table_WahlJahr_aktuell").SetAsInteger(2030);
    dm.Feld("Table_WahlWoche_aktuell").SetAsInteger(woche);
    dm.Feld("Table_WahlID_Ziehung").SetAsInteger(1);
    dm.Table_Wahl.Post();
  }
  // Stores a row of the chosen pool; a missing tip stays null.
  void Reihe(int nummer, std::vector<int> tipps) {
    dm.Table_Reihen.Append();
    dm.Feld("Table_ReihenReihe").SetAsInteger(nummer);
    for (std::size_t g = 0; g < tipps.size(); ++g) {
      // Positions 0 to 13 go to Tipp_Spiel_01 to Tipp_Spiel_14 and position 14 to Zusatzspiel; for
      // example, position 8 gives Tipp_Spiel_09 and position 9 gives Tipp_Spiel_10.
      const std::string spalte = g < 14 ? "Table_ReihenTipp_Spiel_" + std::string(g < 9 ? "0" : "") +
                                              std::to_string(g + 1)
                                        : "Table_ReihenZusatzspiel";
      dm.Feld(spalte).SetAsInteger(tipps[g]);
    }
    dm.Table_Reihen.Post();
  }

  toto::test::TempDir dir;
  data::TDataModule_Toto dm;
};

TEST_F(Datenmodul, EinstellungenWocheUndReihenDerAuswahl) {
  Waehle(6);
  // Stored in week 6, so week 5's rows must leave it out.
  Reihe(1, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});  // another week's row
  Waehle(5);
  dm.Table_Toto.Edit();
  dm.Feld("Table_TotoAnzahl_Spiele").SetAsInteger(13);
  dm.Feld("Table_TotoZusatzspiel").SetAsString("t");
  // All row offsets are cleared first, so only rows 1 and 12 carry a value and the others read
  // back empty.
  for (int k = 1; k <= 15; ++k) {
    dm.Feld("Table_TotoReihe_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "_Ab_links").Clear();
  }
  dm.Feld("Table_TotoReihe_01_Ab_links").SetAsInteger(40);
  dm.Feld("Table_TotoReihe_12_Ab_links").SetAsInteger(30);
  // Clearing S77_Ab_links while setting S77_Ab_oben to 0 shows that a null setting and a zero are
  // kept apart; the negative offset of tip 15 lands at index 14.
  dm.Feld("Table_TotoS77_Ab_links").Clear();
  dm.Feld("Table_TotoTipp_15_Ab_oben").SetAsInteger(-3);
  dm.Feld("Table_TotoFolge_102").SetAsString("f");
  dm.Feld("Table_TotoS77_Ab_oben").SetAsInteger(0);
  dm.Table_Toto.Post();
  // Row 2 has 14 tips and no extra game, row 1 has all 15 and row 3 has none; row 1 is stored
  // after row 2 yet read first.
  Reihe(2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1});
  Reihe(1, {1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 2, 0});
  Reihe(3, {});

  Datenmodul_Quelle quelle(dm);
  const Toto_Einstellungen e = quelle.Einstellungen();
  EXPECT_EQ(e.Anzahl_Spiele, 13);
  EXPECT_EQ(e.Zusatzspiel, "t");
  EXPECT_EQ(e.Reihe_Ab_links[0], 40);
  EXPECT_EQ(e.Reihe_Ab_links[1], std::nullopt);
  EXPECT_EQ(e.Reihe_Ab_links[11], 30);
  EXPECT_EQ(e.Tipp_Ab_oben[14], -3);
  EXPECT_EQ(e.Folge_102, "f");
  EXPECT_EQ(e.S77_Ab_links, std::nullopt);
  EXPECT_EQ(e.S77_Ab_oben, 0);
  EXPECT_EQ(quelle.Woche_aktuell(), 5);
  EXPECT_EQ(quelle.Jahr_aktuell(), 2030);

  const std::vector<Gespeicherte_Reihe> reihen = quelle.Reihen();
  ASSERT_EQ(reihen.size(), 3u);
  EXPECT_EQ(reihen[0].Reihe, 1);
  EXPECT_EQ(reihen[0].Tipp_Spiel[13], 2);
  EXPECT_EQ(reihen[0].Zusatzspiel, 0);
  EXPECT_EQ(reihen[1].Reihe, 2);
  EXPECT_EQ(reihen[1].Zusatzspiel, std::nullopt);
  // The row without tips still counts among the three but is empty.
  EXPECT_TRUE(reihen[2].Leer());

  // The export of this week, from the data module to the file.
  Aufzeichnende_Umgebung umgebung;
  TForm_ASCII dialog(quelle, &umgebung);
  dialog.SetProgrammverzeichnis(QString::fromStdString(dm.Programmverzeichnis));
  dialog.show();
  EXPECT_EQ(dialog.Edit_Reihe_bis->text(), QStringLiteral("   2"));  // two row columns
  // This upper bound is above the stored rows, yet the file still holds only rows 1 and 2.
  dialog.Edit_Reihe_bis->setText(QStringLiteral("10"));
  dialog.BitBtn_Textdatei->click();
  EXPECT_TRUE(umgebung.FMeldungen.empty());
  // The file is named week_year under the Arbeit folder of the program directory.
  QFile datei(QString::fromStdString(dir.File("Arbeit/5_2030.txt")));
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  // Each line gives the 14 tips of a row without the extra game and ends in CRLF; the empty row 3
  // and week 6's row are left out.
  EXPECT_EQ(datei.readAll(), QByteArray("10210210210212\r\n01201201201201\r\n"));
}

}  // namespace
}  // namespace toto::output::test
