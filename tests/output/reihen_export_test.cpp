// The row text file written through the export dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <csignal>
#include <sys/resource.h>

#include "output/form_ascii.h"
#include "tests/output/ausgabe_fixture.h"
#include "tests/support/temp_dir.h"

namespace toto::output::test {
namespace {

QByteArray Lesen(const QString& datei) {
  QFile f(datei);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The export dialog over a program directory in a temporary folder.
struct Export_Aufbau {
  explicit Export_Aufbau(int anzahl_spiele = 13, const char* zusatzspiel = "t", int reihen = 25,
                         int tipps_je_reihe = 14) {
    quelle.FEinstellungen.Anzahl_Spiele = anzahl_spiele;
    quelle.FEinstellungen.Zusatzspiel = zusatzspiel;
    for (int k = 0; k < 12; ++k) quelle.FEinstellungen.Reihe_Ab_links[k] = 30;
    quelle.FReihen = Reihen_erzeugen(reihen, tipps_je_reihe, tipps_je_reihe == 14);
    if (!quelle.FReihen.empty()) quelle.FReihen[0].Zusatzspiel = 1;
    dialog.SetProgrammverzeichnis(QString::fromStdString(dir.Path()) + "/");
    dialog.show();
  }
  QString Datei() const { return QString::fromStdString(dir.File("Arbeit/8_2020.txt")); }
  void Spielschein_waehlen(int index) {
    dialog.ListBox_Spielschein->setCurrentRow(index);
    QKeyEvent los(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(dialog.ListBox_Spielschein, &los);
  }
  // The files left in "Arbeit" (a temporary file would show here).
  QStringList Arbeit() const {
    return QDir(QString::fromStdString(dir.File("Arbeit"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  toto::test::TempDir dir;
  Feste_Quelle quelle;
  Aufzeichnende_Umgebung umgebung;
  TForm_ASCII dialog{quelle, &umgebung};
};

struct Exportfall {
  const char* Name;
  int Anzahl_Spiele;
  const char* Zusatzspiel;
  int Tipps_je_Reihe;   // tips stored per row (14: all games and the additional game)
  int Gespeicherte_Reihen;
  int Spielschein;
  const char* Vorschlag;        // end row proposed for the slip
  const char* Reihe_bis;        // typed end row, or null
  const char* Trennzeichen;
  int Zeilen;
  const char* Erste_Zeile;
};
void PrintTo(const Exportfall& fall, std::ostream* os) { *os << fall.Name; }

class Reihen_Export : public ::testing::TestWithParam<Exportfall> {};

TEST_P(Reihen_Export, Zeilen) {
  const Exportfall& fall = GetParam();
  Export_Aufbau a(fall.Anzahl_Spiele, fall.Zusatzspiel, fall.Gespeicherte_Reihen, fall.Tipps_je_Reihe);
  a.Spielschein_waehlen(fall.Spielschein);
  EXPECT_EQ(a.dialog.Edit_Reihe_bis->text(), QString::fromLatin1(fall.Vorschlag));
  if (fall.Reihe_bis) a.dialog.Edit_Reihe_bis->setText(QString::fromLatin1(fall.Reihe_bis));
  a.dialog.Edit_Trennzeichen->setText(QString::fromLatin1(fall.Trennzeichen));
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_TRUE(a.umgebung.FMeldungen.empty());
  EXPECT_TRUE(a.umgebung.FFragen.empty());

  const QByteArray text = Lesen(a.Datei());
  ASSERT_TRUE(text.endsWith("\r\n")) << text.toStdString();
  QList<QByteArray> zeilen = text.split('\n');
  zeilen.removeLast();
  ASSERT_EQ(zeilen.size(), fall.Zeilen);
  EXPECT_EQ(zeilen[0], QByteArray(fall.Erste_Zeile) + "\r");
  for (const QByteArray& zeile : zeilen) {
    EXPECT_EQ(zeile.size(), zeilen[0].size()) << zeile.toStdString();
    EXPECT_TRUE(zeile.endsWith('\r'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Reihen_Export,
    ::testing::Values(
        // Row 1 carries 2, 1, 0, 2, 1, 0, … by game; its additional game is 1.
        Exportfall{"Spiele13MitZusatzspielSemikolon", 13, "t", 14, 25, 0, "  12", nullptr, ";", 12,
                   "2;1;0;2;1;0;2;1;0;2;1;0;2;1"},
        Exportfall{"Spiele14MitZusatzspiel", 14, "t", 14, 25, 0, "  12", nullptr, "", 12,
                   "210210210210211"},
        Exportfall{"Spiele11OhneZusatzspiel", 11, "f", 11, 25, 0, "  12", nullptr, "", 12, "21021021021"},
        Exportfall{"UnbekannteSpielzahlGibt11", 10, "f", 11, 25, 0, "  12", nullptr, "", 12, "21021021021"},
        Exportfall{"Endreihe30Bei25Reihen", 13, "t", 14, 25, 0, "  12", "30", "", 25, "21021021021021"},
        Exportfall{"Endreihe10", 13, "t", 14, 25, 0, "  12", "  10", "", 10, "21021021021021"},
        Exportfall{"ZweiterScheinSchlaegt24Vor", 13, "t", 14, 40, 1, "  24", nullptr, "", 24, "21021021021021"},
        Exportfall{"TrennzeichenWieGetippt", 12, "f", 14, 3, 0, "  12", nullptr, ", ", 3,
                   "2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Empty rows are skipped without ending the export; a null tip is written as "0".
TEST(Reihen_Export_Datei, LeereReihenUndNullTipps) {
  Export_Aufbau a(13, "f", 6, 13);
  a.quelle.FReihen[2].Tipp_Spiel.fill(std::nullopt);  // row 3 is empty
  a.quelle.FReihen[3].Tipp_Spiel[12].reset();          // row 4 misses its last tip
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_EQ(Lesen(a.Datei()), QByteArray("2102102102102\r\n"
                                         "1021021021021\r\n"
                                         "2102102102100\r\n"
                                         "1021021021021\r\n"
                                         "0210210210210\r\n"));
}

// A file that holds rows is replaced only when the user says yes; showing the dialog
// makes the "Arbeit" directory and the week's name.
TEST(Reihen_Export_Datei, VorhandeneDateiNurNachRueckfrage) {
  Export_Aufbau a(13, "t", 3);
  EXPECT_TRUE(QDir(QString::fromStdString(a.dir.File("Arbeit"))).exists());
  EXPECT_EQ(a.dialog.Dateiname(), QStringLiteral("8_2020.txt"));
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_TRUE(a.umgebung.FFragen.empty());
  const QByteArray erster = Lesen(a.Datei());

  a.dialog.Edit_Trennzeichen->setText(QStringLiteral(";"));
  a.umgebung.FAntwort = false;
  a.dialog.BitBtn_Textdatei->click();
  ASSERT_EQ(a.umgebung.FFragen.size(), 1u);
  EXPECT_TRUE(a.umgebung.FFragen[0].contains(QStringLiteral("8_2020.txt")));
  EXPECT_TRUE(a.umgebung.FFragen[0].contains(QStringLiteral("Soll sie ersetzt werden?")));
  EXPECT_EQ(Lesen(a.Datei()), erster);

  a.umgebung.FAntwort = true;
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_EQ(a.umgebung.FFragen.size(), 2u);
  EXPECT_TRUE(Lesen(a.Datei()).startsWith("2;1;0;"));

  QFile(a.Datei()).resize(0);  // an empty file holds nothing to lose
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_EQ(a.umgebung.FFragen.size(), 2u);
  EXPECT_TRUE(Lesen(a.Datei()).startsWith("2;1;0;"));
  EXPECT_EQ(a.Arbeit(), QStringList{QStringLiteral("8_2020.txt")});
  EXPECT_TRUE(a.umgebung.FMeldungen.empty());
}

// A failed write is reported in German and leaves the earlier file as it was, with no
// temporary file beside it: a full disk (a file-size limit in this process), a target
// that is a directory, an "Arbeit" that is a file, an end row that is no number.
TEST(Reihen_Export_Datei, FehlerLassenNichtsHalbGeschriebenes) {
  Export_Aufbau a(14, "t", 400);
  QDir().mkpath(QString::fromStdString(a.dir.File("Arbeit")));
  {
    QFile alt(a.Datei());
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt\r\n");
  }
  a.dialog.Edit_Reihe_bis->setText(QStringLiteral("400"));
  {
    rlimit vorher{};
    getrlimit(RLIMIT_FSIZE, &vorher);
    const auto signal_vorher = std::signal(SIGXFSZ, SIG_IGN);
    rlimit klein = vorher;
    klein.rlim_cur = 4096;  // the export is 400 × 17 bytes
    setrlimit(RLIMIT_FSIZE, &klein);
    a.dialog.BitBtn_Textdatei->click();
    setrlimit(RLIMIT_FSIZE, &vorher);
    std::signal(SIGXFSZ, signal_vorher);
  }
  ASSERT_EQ(a.umgebung.FMeldungen.size(), 1u);
  EXPECT_TRUE(a.umgebung.FMeldungen[0].startsWith(QStringLiteral("Die Datei \"")));
  EXPECT_TRUE(a.umgebung.FMeldungen[0].contains(QStringLiteral("konnte nicht geschrieben werden")));
  EXPECT_EQ(Lesen(a.Datei()), QByteArray("alt\r\n"));
  EXPECT_EQ(a.Arbeit(), QStringList{QStringLiteral("8_2020.txt")});

  a.umgebung.FMeldungen.clear();
  a.dialog.Edit_Reihe_bis->setText(QStringLiteral("zwölf"));
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_EQ(a.umgebung.FMeldungen, std::vector<QString>{QStringLiteral("Bitte Anzahl der Reihen eingeben!")});
  EXPECT_EQ(Lesen(a.Datei()), QByteArray("alt\r\n"));

  a.umgebung.FMeldungen.clear();
  a.dialog.Edit_Reihe_bis->setText(QStringLiteral("12"));
  ASSERT_TRUE(QFile::remove(a.Datei()));
  ASSERT_TRUE(QDir().mkpath(a.Datei()));  // the week's name is taken by a directory
  a.dialog.BitBtn_Textdatei->click();
  EXPECT_EQ(a.umgebung.FMeldungen.size(), 1u);
  EXPECT_EQ(a.Arbeit(), QStringList{QStringLiteral("8_2020.txt")});

  a.umgebung.FMeldungen.clear();
  ASSERT_TRUE(QDir(QString::fromStdString(a.dir.File("Arbeit"))).removeRecursively());
  QFile kein_verzeichnis(QString::fromStdString(a.dir.File("Arbeit")));
  ASSERT_TRUE(kein_verzeichnis.open(QIODevice::WriteOnly));
  kein_verzeichnis.close();
  a.dialog.BitBtn_Textdatei->click();
  ASSERT_EQ(a.umgebung.FMeldungen.size(), 1u);
  EXPECT_TRUE(a.umgebung.FMeldungen[0].contains(QStringLiteral("kann nicht angelegt werden")))
      << a.umgebung.FMeldungen[0].toStdString();
}

}  // namespace
}  // namespace toto::output::test
