// The two dialogs as the user meets them: captions, controls, hints, the slip list,
// the row fields and where they open; pictures of both and of a printed slip.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "output/form_ascii.h"
#include "output/form_druck.h"
#include "output/spielschein_auswahl.h"
#include "output/spielschein_druck.h"
#include "tests/output/ausgabe_fixture.h"
#include "tests/support/temp_dir.h"

namespace toto::output::test {
namespace {

// One expected control of a dialog: its object name, the text it must show (null skips the text
// check, as for the slip list), its tooltip and whether it is enabled.
struct Bedienelement {
  const char* Name;
  const char* Text;  // shown text, or null for a field
  const char* Hinweis;
  bool Aktiv;
};

// Looks up each expected control among the dialog's children and checks its text, tooltip, enabled
// state and placement. It then checks what both dialogs share: the fixed 321 × 190 size, a bold
// font and the teal window colour. A missing control ends the helper at the ASSERT, so the
// controls after it and the dialog-wide checks are skipped.
void Bedienelemente_pruefen(const QDialog& dialog, std::initializer_list<Bedienelement> erwartet) {
  for (const Bedienelement& e : erwartet) {
    SCOPED_TRACE(e.Name);
    const QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(e.Name));
    ASSERT_NE(w, nullptr);
    if (e.Text) {
      // Reads the generic "text" property, so labels, line edits and buttons are all checked the
      // same way.
      EXPECT_EQ(w->property("text").toString(), QString::fromUtf8(e.Text));
    }
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(e.Hinweis));
    EXPECT_EQ(w->isEnabled(), e.Aktiv);
    // geometry() is in the parent's coordinates, so for a control placed directly on the dialog
    // this checks that it lies wholly inside the client area.
    EXPECT_TRUE(dialog.rect().contains(w->geometry())) << "outside the client area";
  }
  EXPECT_EQ(dialog.size(), QSize(321, 190));
  EXPECT_TRUE(dialog.font().bold());
  EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0, 128, 128));
}

// Saves a picture under $TOTO_SCREENSHOT_DIR when set (the build's screenshots folder).
void Bild_ablegen(const QString& quelle, const QString& name) {
  // When the variable is unset, nothing is copied and the picture stays only in the temporary
  // folder.
  const char* ziel = std::getenv("TOTO_SCREENSHOT_DIR");
  if (!ziel) return;
  QDir().mkpath(QString::fromLocal8Bit(ziel));
  const QString datei = QDir(QString::fromLocal8Bit(ziel)).filePath(name);
  // QFile::copy does not overwrite an existing file, so the picture from an earlier run is removed
  // first.
  QFile::remove(datei);
  EXPECT_TRUE(QFile::copy(quelle, datei));
}

class Dialoge : public ::testing::Test {
 protected:
  Dialoge() {
    // The first row column starts 40 from the left edge and the other eleven 30 further each.
    for (int k = 0; k < 12; ++k) quelle.FEinstellungen.Reihe_Ab_links[k] = k == 0 ? 40 : 30;
    // 30 rows of 13 tips each, so the first slip (rows 1 … 12) is full and its end row is proposed
    // as 12.
    quelle.FReihen = Reihen_erzeugen(30, 13);
  }
  toto::test::TempDir dir;
  Feste_Quelle quelle;
  Aufzeichnende_Umgebung umgebung;
};

TEST_F(Dialoge, Druckfenster) {
  TForm_Druck dialog(quelle, &umgebung);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("  Druck"));
  EXPECT_EQ(dialog.toolTip(), QStringLiteral("Drucken der Spielscheine"));
  const char* reihen = "Reihenangabe (von/bis) des Spielscheins ";
  Bedienelemente_pruefen(dialog, {
      {"ListBox_Spielschein", nullptr, "Wahl des zu druckenden Spielscheins", true},
      {"Label_Reihen", "Reihen", reihen, true},
      {"Edit_Reihe_von", "   1", reihen, false},
      {"Edit_Reihe_bis", "  12", reihen, true},
      {"BitBtn_Druck", "Drucken", "Drucken des aktuellen Spielscheins", true},
      {"BitBtn_PDF", "Als PDF speichern", "Speichern des aktuellen Spielscheins als PDF-Datei", true},
      {"BitBtn_OK", "OK", "Beenden des Dialoges", true}});
  // The first slip is preselected when the dialog opens.
  EXPECT_EQ(dialog.ListBox_Spielschein->currentRow(), 0);

  const QString bild = QString::fromStdString(dir.File("form_druck.png"));
  ASSERT_TRUE(dialog.grab().save(bild));
  Bild_ablegen(bild, QStringLiteral("form_druck.png"));
}

TEST_F(Dialoge, Konvertierungsfenster) {
  TForm_ASCII dialog(quelle, &umgebung);
  // Showing the dialog creates its "Arbeit" directory under this path, so it must point into the
  // temporary folder.
  dialog.SetProgrammverzeichnis(QString::fromStdString(dir.Path()));
  // The separator is set before show() and expected empty afterwards, so opening the dialog must
  // clear it.
  dialog.Edit_Trennzeichen->setText(QStringLiteral(";"));  // left from an earlier opening
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("  Konvertierung"));
  EXPECT_EQ(dialog.toolTip(), QStringLiteral("Konvertierung"));
  const char* reihen = "Reihenangabe (von/bis) der zu konvertierenden Reihen";
  Bedienelemente_pruefen(dialog, {
      {"ListBox_Spielschein", nullptr, "Wahl der zu konvertierenden Reihen", true},
      {"Label_Reihen", "bis Reihe", reihen, true},
      {"Edit_Reihe_bis", "  12", reihen, true},
      {"Edit_Trennzeichen", "", "Eingabe eines Trennzeichen", true},
      {"BitBtn_Textdatei", "Text - Datei", "Konvertierung der angegebenen Reihen in eine Textdatei (Woche.txt)", true},
      {"BitBtn_OK", "OK", "Beenden des Dialoges", true}});
  EXPECT_EQ(dialog.Edit_Trennzeichen->width(), 15);

  const QString bild = QString::fromStdString(dir.File("form_ascii.png"));
  ASSERT_TRUE(dialog.grab().save(bild));
  Bild_ablegen(bild, QStringLiteral("form_ascii.png"));
}

// A slip as it comes out of the printer: the crosses of rows 1 … 12 of a 13-game
// pool, "Spiel 77" and "Super 6", rendered from the PDF.
TEST_F(Dialoge, GedruckterSpielschein) {
  Toto_Einstellungen& e = quelle.FEinstellungen;
  for (int g = 0; g < 13; ++g) e.Tipp_Ab_oben[g] = g == 0 ? 100 : 30;
  e.Abstand_102 = 8;
  // With "t" the boxes of a game lie in the order 1, 0, 2, at offsets 0, 8 and 16 from Abstand_102
  // = 8.
  e.Folge_102 = "t";
  e.Schriftgroesse = 12;
  e.S77_Ab_links = 60;
  e.S77_Ab_oben = 520;
  e.S6_Ab_links = 200;
  e.S6_Ab_oben = 520;
  umgebung.FPDF_Datei = QString::fromStdString(dir.File("spielschein.pdf"));
  TForm_Druck dialog(quelle, &umgebung);
  dialog.show();
  // The PDF goes to umgebung.FPDF_Datei; any failure would appear in FMeldungen.
  dialog.BitBtn_PDF->click();
  ASSERT_TRUE(umgebung.FMeldungen.empty());
  // 12 rows × 13 games give 156 crosses, plus one each for "Spiel 77" and "Super 6": 158.
  EXPECT_EQ(Marken_lesen(umgebung.FPDF_Datei, PDF_Aufloesung).size(), 12u * 13 + 2);

  const QString stamm = QString::fromStdString(dir.File("spielschein"));
  // pdftoppm must be on the path; it renders the single page at 60 dpi into stamm + ".png", and a
  // non-zero exit fails the test.
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                               QStringLiteral("-singlefile"), umgebung.FPDF_Datei, stamm}),
            0);
  Bild_ablegen(stamm + QStringLiteral(".png"), QStringLiteral("spielschein.png"));
}

// The program's own environment: the Yes/No question is German and answers as
// clicked; the print preview opens on the current printer and closes again.
TEST(Qt_Umgebung, FrageUndVorschau) {
  Qt_Ausgabe_Umgebung umgebung;
  for (const char* knopf : {"&Ja", "&Nein"}) {
    QStringList texte;
    // Frage_Ja_Nein blocks in the message box's own event loop, so this zero-delay timer runs
    // while the box is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // All button texts are collected before any click, because the click closes the box.
      for (QAbstractButton* b : box->buttons()) texte << b->text();
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QString::fromLatin1(knopf)) b->click();
      }
    });
    const bool ja = umgebung.Frage_Ja_Nein(nullptr, QStringLiteral("Soll sie ersetzt werden?"));
    EXPECT_EQ(ja, std::string(knopf) == "&Ja");
    // Sorting makes the check independent of the order in which the buttons are laid out.
    texte.sort();
    EXPECT_EQ(texte, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
  }

  QString titel;
  // The same approach closes the preview; Drucken_mit_Vorschau is expected to return true after
  // the preview is closed.
  QTimer::singleShot(0, [&] {
    QWidget* vorschau = QApplication::activeModalWidget();
    ASSERT_NE(vorschau, nullptr);
    titel = vorschau->windowTitle();
    vorschau->close();
  });
  Spielschein_Seite seite;
  // A single cross at (86, 109), the same position as in the worked slip of the print tests.
  seite.Marken = {{86, 109}};
  EXPECT_TRUE(umgebung.Drucken_mit_Vorschau(nullptr, seite));
  EXPECT_EQ(titel, QStringLiteral("Druckvorschau"));
}

TEST(Spielscheinliste, EintraegeUndReihenangaben) {
  const std::pair<int, const char*> eintraege[] = {
      {0, "  01.Spielschein"}, {8, "  09.Spielschein"}, {98, "  99.Spielschein"},
      {99, "100.Spielschein"}, {239, "240.Spielschein"}};
  // The index counts from 0. Numbers below 100 have two digits and two leading spaces, e.g. 8 → "
  // 09.Spielschein"; from 100 on there are three digits and no spaces.
  for (const auto& [index, text] : eintraege) EXPECT_EQ(Spielschein_Eintrag(index), QString::fromLatin1(text));
  EXPECT_EQ(Anzahl_Spielscheine, 240);
  // Row numbers are right-aligned to four characters; 3600 fills all four.
  EXPECT_EQ(Reihenangabe(13), QStringLiteral("  13"));
  EXPECT_EQ(Reihenangabe(3600), QStringLiteral("3600"));

  // Leading spaces and a sign are accepted, while a trailing space, letters, a lone sign or an
  // empty field give no value. 2147483647 still parses, but anything past the int32 range is
  // rejected.
  const std::pair<const char*, std::optional<int>> lesen[] = {
      {"  13", 13}, {"13", 13}, {"+7", 7}, {"  -2", -2}, {"2147483647", 2147483647},
      {"", std::nullopt}, {"   ", std::nullopt}, {"13 ", std::nullopt}, {"1a", std::nullopt},
      {"-", std::nullopt}, {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& [text, wert] : lesen) EXPECT_EQ(Reihenangabe_lesen(QString::fromLatin1(text)), wert) << text;
}

TEST(Dialoglage, NebenDemHauptfenster) {
  const QPoint haupt(100, 50);
  // With the flag set, every screen narrower than 1024 gives (109, 138), while 1024 already gives
  // (775, 275); the last case has the flag cleared.
  EXPECT_EQ(Dialogposition(haupt, QSize(800, 600), true), QPoint(109, 138));
  EXPECT_EQ(Dialogposition(haupt, QSize(1023, 768), true), QPoint(109, 138));
  EXPECT_EQ(Dialogposition(haupt, QSize(1024, 768), true), QPoint(775, 275));
  EXPECT_EQ(Dialogposition(haupt, QSize(1920, 1080), false), QPoint(705, 350));
}

}  // namespace
}  // namespace toto::output::test
