// Printing a slip through the print dialog into a PDF and reading the crosses back:
// every cross must lie within one device pixel of its configured position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <optional>

#include "output/form_druck.h"
#include "output/spielschein_druck.h"
#include "tests/output/ausgabe_fixture.h"
#include "tests/support/temp_dir.h"

namespace toto::output::test {
namespace {

// The slip of these tests: 12 row columns (the first 40 from the left edge, then 30
// apart), boxes 8 apart, a 13-game pool on lines 1 … 13 (100 from the top, then 30
// apart); lines 14 and 15 are switched off although the rows read a draw there.
Toto_Einstellungen Schein_13_Spiele(const char* folge_102) {
  Toto_Einstellungen e;
  e.Anzahl_Spiele = 13;
  for (int k = 0; k < 12; ++k) e.Reihe_Ab_links[k] = k == 0 ? 40 : 30;
  for (int g = 0; g < 13; ++g) e.Tipp_Ab_oben[g] = g == 0 ? 100 : 30;
  e.Abstand_102 = 8;
  e.Folge_102 = folge_102;
  e.Schriftgroesse = 10;
  return e;
}

// Where the cross of a tip lands in row column `spalte` (from 0) on game line `spiel`.
Marke Erwartete_Marke(int spalte, int spiel, int tipp, bool folge_102) {
  const int versatz = tipp == 1 ? 0 : (tipp == 0) == folge_102 ? 8 : 16;
  return {40 + 30 * spalte + versatz, 100 + 30 * (spiel - 1)};
}

// Compares the crosses read back with the expected ones, as sets, within one pixel.
void Marken_vergleichen(std::vector<Gelesene_Marke> gelesen, std::vector<Marke> erwartet,
                        double pixel_je_einheit_x, double pixel_je_einheit_y) {
  ASSERT_EQ(gelesen.size(), erwartet.size());
  auto nach_lage = [](auto a, auto b) { return std::pair(a.Y, a.X) < std::pair(b.Y, b.X); };
  std::sort(gelesen.begin(), gelesen.end(), nach_lage);
  std::sort(erwartet.begin(), erwartet.end(), nach_lage);
  for (std::size_t i = 0; i < erwartet.size(); ++i) {
    EXPECT_NEAR(gelesen[i].X, erwartet[i].X * pixel_je_einheit_x, 1.0) << "cross " << i;
    EXPECT_NEAR(gelesen[i].Y, erwartet[i].Y * pixel_je_einheit_y, 1.0) << "cross " << i;
  }
}

// Chooses a slip as the user does: the selection moves, then the key is released.
void Spielschein_waehlen(TForm_Druck& dialog, int index) {
  dialog.ListBox_Spielschein->setCurrentRow(index);
  QKeyEvent los(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(dialog.ListBox_Spielschein, &los);
}

struct Druckfall {
  const char* Name;
  int Gespeicherte_Reihen;
  int Spielschein;               // list index
  const char* Reihe_von;         // the row fields after choosing the slip
  const char* Reihe_bis;
  const char* Neue_Reihe_bis;    // what the user types into the end row, or null
  const char* Folge_102;
  std::optional<std::pair<int, int>> Spiel_77;  // S77_Ab_links (may be null), S77_Ab_oben
  int Erste_Reihe, Letzte_Reihe;  // rows whose crosses are printed
};

void PrintTo(const Druckfall& fall, std::ostream* os) { *os << fall.Name; }

class Spielschein_Druck : public ::testing::TestWithParam<Druckfall> {};

TEST_P(Spielschein_Druck, KreuzeLiegenAufIhrenKaesten) {
  const Druckfall& fall = GetParam();
  toto::test::TempDir dir;
  Feste_Quelle quelle;
  quelle.FEinstellungen = Schein_13_Spiele(fall.Folge_102);
  if (fall.Spiel_77) {
    if (fall.Spiel_77->first >= 0) quelle.FEinstellungen.S77_Ab_links = fall.Spiel_77->first;
    quelle.FEinstellungen.S77_Ab_oben = fall.Spiel_77->second;
  }
  quelle.FReihen = Reihen_erzeugen(fall.Gespeicherte_Reihen, 13);
  Aufzeichnende_Umgebung umgebung;
  umgebung.FPDF_Datei = QString::fromStdString(dir.File("schein.pdf"));

  TForm_Druck dialog(quelle, &umgebung);
  dialog.show();
  Spielschein_waehlen(dialog, fall.Spielschein);
  EXPECT_EQ(dialog.Edit_Reihe_von->text(), QString::fromLatin1(fall.Reihe_von));
  EXPECT_EQ(dialog.Edit_Reihe_bis->text(), QString::fromLatin1(fall.Reihe_bis));
  ASSERT_TRUE(dialog.BitBtn_PDF->isEnabled());
  if (fall.Neue_Reihe_bis) dialog.Edit_Reihe_bis->setText(QString::fromLatin1(fall.Neue_Reihe_bis));
  dialog.BitBtn_PDF->click();
  ASSERT_TRUE(umgebung.FMeldungen.empty()) << umgebung.FMeldungen.front().toStdString();

  std::vector<Marke> erwartet;
  const bool folge_102 = std::string(fall.Folge_102) == "t";
  for (int reihe = fall.Erste_Reihe; reihe <= fall.Letzte_Reihe; ++reihe) {
    for (int spiel = 1; spiel <= 13; ++spiel) {
      erwartet.push_back(Erwartete_Marke(reihe - fall.Erste_Reihe, spiel, Tipp_von(reihe, spiel), folge_102));
    }
  }
  if (fall.Spiel_77 && fall.Spiel_77->first >= 0) {
    erwartet.push_back({fall.Spiel_77->first, fall.Spiel_77->second});
  }
  const double pixel = PDF_Aufloesung / 72.0 * 595 / 420;  // the floor below is exact here
  ASSERT_EQ(std::floor(pixel), 50);
  Marken_vergleichen(Marken_lesen(umgebung.FPDF_Datei, PDF_Aufloesung), erwartet, 50, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Spielschein_Druck,
    ::testing::Values(
        Druckfall{"ErsterSchein", 40, 0, "   1", "  12", nullptr, "t", {}, 1, 12},
        Druckfall{"ZweiterScheinMit12Reihen", 40, 1, "  13", "  24", nullptr, "t", {}, 13, 24},
        Druckfall{"LetzterScheinEndetNachReihe20", 20, 1, "  13", "  24", nullptr, "t", {}, 13, 20},
        Druckfall{"LetzterScheinTrotzGrosserEndreihe", 20, 1, "  13", "  24", "  99", "t", {}, 13, 20},
        Druckfall{"VerkuerzteEndreihe", 40, 1, "  13", "  24", "  15", "t", {}, 13, 15},
        Druckfall{"EndreiheJenseitsDesScheins", 40, 0, "   1", "  12", "20", "t", {}, 1, 12},
        Druckfall{"Folge120", 40, 0, "   1", "  12", nullptr, "f", {}, 1, 12},
        Druckfall{"Spiel77LinksNull", 12, 0, "   1", "  12", nullptr, "t", std::pair(-1, 50), 1, 12},
        Druckfall{"Spiel77ObenLinks", 12, 0, "   1", "  12", nullptr, "t", std::pair(0, 0), 1, 12}),
    [](const auto& info) { return std::string(info.param.Name); });

// The worked slip of the layout header and a printer whose resolution is no multiple:
// at 600 dpi one unit is 11 pixels (4958 / 420 and 7016 / 594 rounded down).
TEST(Spielschein_Geraet, EinheitIstGanzeZahlVonPixeln) {
  Toto_Einstellungen e;
  e.Reihe_Ab_links[0] = 40;
  e.Reihe_Ab_links[1] = 30;
  e.Abstand_102 = 8;
  e.Folge_102 = "t";
  e.Tipp_Ab_oben[0] = 100;
  e.Tipp_Ab_oben[1] = 9;
  Gespeicherte_Reihe erste, zweite;
  erste.Reihe = 1;
  zweite.Reihe = 2;
  erste.Tipp_Spiel[0] = 1;
  zweite.Tipp_Spiel[0] = 1;
  zweite.Tipp_Spiel[1] = 2;  // the other tips read as draws on unprinted lines
  const std::vector<Gespeicherte_Reihe> reihen{erste, zweite};
  const Spielschein_Seite seite = Spielschein_Seite_berechnen(e, reihen);
  ASSERT_NE(std::find(seite.Marken.begin(), seite.Marken.end(), Marke{86, 109}), seite.Marken.end());

  for (const int aufloesung : {600, 300, PDF_Aufloesung}) {
    SCOPED_TRACE(aufloesung);
    toto::test::TempDir dir;
    const QString datei = QString::fromStdString(dir.File("schein.pdf"));
    QPrinter drucker(QPrinter::HighResolution);
    PDF_Drucker_einrichten(drucker, datei);
    drucker.setResolution(aufloesung);
    ASSERT_TRUE(Spielschein_drucken(drucker, seite));
    const int x = drucker.width() / 420, y = drucker.height() / 594;
    if (aufloesung == 600) {
      EXPECT_EQ(std::pair(x, y), std::pair(11, 11));
    }
    Marken_vergleichen(Marken_lesen(datei, aufloesung), seite.Marken, x, y);
  }
}

// Rules at the edges of the layout, on the computed crosses: a line after a switched-off
// one is counted from -1; a tip that is no outcome code and a column left of the page
// get no cross; the extra crosses need both coordinates set and not negative.
TEST(Spielschein_Layout, Randregeln) {
  Toto_Einstellungen e;
  e.Reihe_Ab_links[0] = 20;
  e.Reihe_Ab_links[1] = -40;  // column 2 starts left of the page
  e.Reihe_Ab_links[2] = 50;
  e.Abstand_102 = 5;
  e.Folge_102 = "t";
  e.Tipp_Ab_oben[0] = 100;
  e.Tipp_Ab_oben[14] = 10;  // lines 2 ... 14 off
  e.S77_Ab_links = 5;
  e.S77_Ab_oben = -1;
  e.S6_Ab_links = 0;
  e.S6_Ab_oben = 7;
  std::vector<Gespeicherte_Reihe> reihen(3);
  for (int r = 0; r < 3; ++r) {
    reihen[r].Reihe = r + 1;
    reihen[r].Tipp_Spiel[0] = 2;
    reihen[r].Zusatzspiel = 0;
  }
  reihen[2].Tipp_Spiel[0] = 7;
  const Spielschein_Seite seite = Spielschein_Seite_berechnen(e, reihen);
  EXPECT_EQ(seite.Marken, (std::vector<Marke>{{30, 100}, {25, 9}, {35, 9}, {0, 7}}));
}

// "Drucken" hands the same page to the print preview, then shows the slip's range
// again; a printer that cannot be started is reported.
TEST(Spielschein_Dialog, DruckenZeigtSeiteInVorschau) {
  Feste_Quelle quelle;
  quelle.FEinstellungen = Schein_13_Spiele("t");
  quelle.FReihen = Reihen_erzeugen(30, 13);
  Aufzeichnende_Umgebung umgebung;
  TForm_Druck dialog(quelle, &umgebung);
  dialog.show();
  Spielschein_waehlen(dialog, 1);
  dialog.Edit_Reihe_bis->setText(QStringLiteral("14"));
  dialog.BitBtn_Druck->click();
  ASSERT_EQ(umgebung.FGedruckt.size(), 1u);
  EXPECT_EQ(umgebung.FGedruckt[0].Marken.size(), 2u * 13);
  EXPECT_EQ(umgebung.FGedruckt[0].Marken.front(), Erwartete_Marke(0, 1, Tipp_von(13, 1), true));
  EXPECT_EQ(umgebung.FGedruckt[0].Schriftgroesse, 10);
  EXPECT_EQ(dialog.Edit_Reihe_bis->text(), QStringLiteral("  24"));
  EXPECT_TRUE(umgebung.FMeldungen.empty());

  umgebung.FDrucker_bereit = false;
  dialog.BitBtn_Druck->click();
  ASSERT_EQ(umgebung.FMeldungen.size(), 1u);
  EXPECT_EQ(umgebung.FMeldungen[0], QStringLiteral("Der Drucker konnte nicht gestartet werden."));
}

// Row fields that give no range print nothing and say so; a slip whose first row is
// missing or empty, or a layout without row columns, cannot be printed.
TEST(Spielschein_Dialog, UngueltigeReihenDruckenNichts) {
  Feste_Quelle quelle;
  quelle.FEinstellungen = Schein_13_Spiele("t");
  quelle.FReihen = Reihen_erzeugen(30, 13);
  quelle.FReihen[24].Tipp_Spiel[0].reset();  // row 25 is empty
  Aufzeichnende_Umgebung umgebung;
  umgebung.FPDF_Datei = QStringLiteral("/nonexistent/schein.pdf");
  TForm_Druck dialog(quelle, &umgebung);
  dialog.show();

  for (const char* bis : {"", "abc", "12 ", "0", "99999999999"}) {
    SCOPED_TRACE(bis);
    Spielschein_waehlen(dialog, 0);
    dialog.Edit_Reihe_bis->setText(QString::fromLatin1(bis));
    dialog.BitBtn_Druck->click();
    ASSERT_EQ(umgebung.FMeldungen.size(), 1u);
    EXPECT_EQ(umgebung.FMeldungen[0], QStringLiteral("Bitte Anzahl der Reihen eingeben!"));
    umgebung.FMeldungen.clear();
  }
  EXPECT_TRUE(umgebung.FGedruckt.empty());

  Spielschein_waehlen(dialog, 0);
  dialog.BitBtn_PDF->click();  // a PDF that cannot be written
  ASSERT_EQ(umgebung.FMeldungen.size(), 1u);
  EXPECT_TRUE(umgebung.FMeldungen[0].startsWith(QStringLiteral("Die PDF-Datei"))) << umgebung.FMeldungen[0].toStdString();

  Spielschein_waehlen(dialog, 2);  // rows 25 … 36 start with the empty row
  EXPECT_FALSE(dialog.BitBtn_Druck->isEnabled());
  Spielschein_waehlen(dialog, 3);  // rows 37 … do not exist
  EXPECT_FALSE(dialog.BitBtn_Druck->isEnabled());
  Spielschein_waehlen(dialog, 1);  // rows 13 … 24, printed up to the empty row
  EXPECT_TRUE(dialog.BitBtn_Druck->isEnabled());
  quelle.FEinstellungen.Reihe_Ab_links.fill(std::nullopt);
  Spielschein_waehlen(dialog, 0);
  EXPECT_EQ(dialog.Edit_Reihe_bis->text(), QStringLiteral("   0"));
  EXPECT_FALSE(dialog.BitBtn_Druck->isEnabled());
}

}  // namespace
}  // namespace toto::output::test
