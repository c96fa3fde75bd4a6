/*
 * Builds the text export dialog on Ausgabe_Dialog's frame and list, adding a "bis Reihe" field, a
 * separator field and a button. Showing the dialog clears the separator, creates the Arbeit
 * directory and fixes the week's file name. Choosing a slip puts that slip's last row into the
 * field. The button reads that row, asks before replacing a non-empty file, builds the text from
 * the source's rows and writes it in one step. Every piece of work that reads the source runs
 * inside Geschuetzt, so a source failure becomes a message.
 */
#include "output/form_ascii.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "output/reihen_export.h"
#include "output/spielschein_auswahl.h"

namespace toto::output {

TForm_ASCII::TForm_ASCII(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung, QWidget* hauptfenster)
    : Ausgabe_Dialog(quelle, umgebung, hauptfenster) {
  setObjectName(QStringLiteral("Form_ASCII"));
  setWindowTitle(QStringLiteral("  Konvertierung"));
  setToolTip(QStringLiteral("Konvertierung"));
  ListBox_Spielschein->setToolTip(QStringLiteral("Wahl der zu konvertierenden Reihen"));

  const QString reihen_hinweis = QStringLiteral("Reihenangabe (von/bis) der zu konvertierenden Reihen");
  Label_Reihen = Beschriftung("Label_Reihen", QStringLiteral("bis Reihe"), reihen_hinweis, {160, 8, 150, 18});
  Edit_Reihe_bis = Eingabefeld("Edit_Reihe_bis", reihen_hinweis, {160, 28, 70, 24});
  Edit_Trennzeichen = Eingabefeld("Edit_Trennzeichen", QStringLiteral("Eingabe eines Trennzeichen"), {240, 28, 15, 24});
  BitBtn_Textdatei = Knopf("BitBtn_Textdatei", QStringLiteral("Text - Datei"),
                           QStringLiteral("Konvertierung der angegebenen Reihen in eine Textdatei (Woche.txt)"),
                           QStyle::SP_FileIcon, {160, 64, 150, 28});

  connect(BitBtn_Textdatei, &QPushButton::clicked, this, [this] { BitBtn_TextdateiClick(); });
}

void TForm_ASCII::showEvent(QShowEvent* event) {
  // The base runs first: it places the dialog, selects the first slip and fills the row field, and
  // the steps below come after that.
  Ausgabe_Dialog::showEvent(event);
  Edit_Trennzeichen->clear();
  Geschuetzt([this] {
    // The directory is made here already so the user finds it; a failure is reported
    // when the file is written.
    QDir(FProgrammverzeichnis).mkpath(Arbeitsverzeichnis_Name);
    // The name is fixed at show time, so a week changed while the dialog is open is used only
    // after the dialog is shown again.
    FDateiname = output::Dateiname(FQuelle.Woche_aktuell(), FQuelle.Jahr_aktuell());
  });
}

void TForm_ASCII::Reihenbereich_setzen() {
  // Example: with R = 12 and the third slip chosen (index 2), the range is 25 … 36 and the field
  // shows "  36"; with no configured row column R is 0 and the field shows "   0".
  const int reihen_pro_spielschein = Reihen_pro_Spielschein(FQuelle.Einstellungen());
  Edit_Reihe_bis->setText(Reihenangabe(
      Reihenbereich_des_Spielscheins(Gewaehlter_Spielschein(), reihen_pro_spielschein).Bis));
}

void TForm_ASCII::BitBtn_TextdateiClick() {
  Geschuetzt([this] {
    // Only the end row is read; the export always starts at the first stored row, and an end below
    // the first stored row number writes an empty file.
    const std::optional<int> bis = Reihenangabe_lesen(Edit_Reihe_bis->text());
    if (!bis) {
      FUmgebung.Information(this, Meldung_Reihen_eingeben);
      return;
    }
    const QString datei = Exportdatei(FProgrammverzeichnis, FDateiname);
    const QString angezeigt = QDir::toNativeSeparators(datei);
    const QFileInfo vorhanden(datei);
    // An existing empty file is replaced without asking; any other existing file is replaced only
    // after a Yes.
    if (vorhanden.isFile() && vorhanden.size() > 0 &&
        !FUmgebung.Frage_Ja_Nein(this, QStringLiteral("Die Datei \"%1\" ist bereits vorhanden.\n"
                                                      "Soll sie ersetzt werden?")
                                           .arg(angezeigt))) {
      return;
    }
    // Settings and rows are read at click time; an empty separator puts the codes directly next to
    // each other.
    const QByteArray inhalt = Exporttext(FQuelle.Reihen(), *bis, Anzahl_Werte(FQuelle.Einstellungen()),
                                         Edit_Trennzeichen->text());
    // A reason comes back only on failure, so a successful write shows no message.
    if (const std::optional<QString> grund = Textdatei_schreiben(datei, inhalt)) {
      FUmgebung.Information(this, QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.\n%2")
                                      .arg(angezeigt, *grund));
    }
  });
}

}  // namespace toto::output
