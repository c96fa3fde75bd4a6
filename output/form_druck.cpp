/*
 * Builds the print dialog on Ausgabe_Dialog: a fixed start-row field, an editable end-row field
 * and buttons for a print preview and a PDF file. Choosing a slip fills both fields and enables
 * the buttons only when the slip's start row yields a row. Each click rebuilds the page from the
 * fields through Seite_erstellen, which takes the slip's rows from the source and passes at most
 * von … bis of them to Spielschein_Seite_berechnen. The print button refills the fields
 * afterwards, so an edited end row goes back to the slip's last row.
 */
#include "output/form_druck.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "output/reihen_export.h"
#include "output/spielschein_auswahl.h"
#include "output/spielschein_druck.h"

namespace toto::output {

TForm_Druck::TForm_Druck(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung, QWidget* hauptfenster)
    : Ausgabe_Dialog(quelle, umgebung, hauptfenster) {
  setObjectName(QStringLiteral("Form_Druck"));
  setWindowTitle(QStringLiteral("  Druck"));
  setToolTip(QStringLiteral("Drucken der Spielscheine"));
  ListBox_Spielschein->setToolTip(QStringLiteral("Wahl des zu druckenden Spielscheins"));

  const QString reihen_hinweis = QStringLiteral("Reihenangabe (von/bis) des Spielscheins ");
  Label_Reihen = Beschriftung("Label_Reihen", QStringLiteral("Reihen"), reihen_hinweis, {160, 8, 150, 18});
  Edit_Reihe_von = Eingabefeld("Edit_Reihe_von", reihen_hinweis, {160, 28, 70, 24});
  Edit_Reihe_von->setEnabled(false);  // shows the slip's first row only
  Edit_Reihe_bis = Eingabefeld("Edit_Reihe_bis", reihen_hinweis, {240, 28, 70, 24});
  BitBtn_Druck = Knopf("BitBtn_Druck", QStringLiteral("Drucken"), QStringLiteral("Drucken des aktuellen Spielscheins"),
                       QStyle::SP_FileDialogDetailedView, {160, 64, 150, 28});
  BitBtn_PDF = Knopf("BitBtn_PDF", QStringLiteral("Als PDF speichern"),
                     QStringLiteral("Speichern des aktuellen Spielscheins als PDF-Datei"),
                     QStyle::SP_DialogSaveButton, {160, 98, 150, 28});

  connect(BitBtn_Druck, &QPushButton::clicked, this, [this] { BitBtn_DruckClick(); });
  connect(BitBtn_PDF, &QPushButton::clicked, this, [this] { BitBtn_PDFClick(); });
}

void TForm_Druck::Reihenbereich_setzen() {
  const int reihen_pro_spielschein = Reihen_pro_Spielschein(FQuelle.Einstellungen());
  const Reihenbereich bereich =
      Reihenbereich_des_Spielscheins(Gewaehlter_Spielschein(), reihen_pro_spielschein);
  Edit_Reihe_von->setText(Reihenangabe(bereich.Von));
  Edit_Reihe_bis->setText(Reihenangabe(bereich.Bis));
  // Both buttons are enabled only when at least one row column is configured and
  // Reihen_des_Spielscheins finds a row for the slip's start row; the source's rows are read again
  // on every selection.
  const bool druckbar =
      reihen_pro_spielschein > 0 && !Reihen_des_Spielscheins(FQuelle.Reihen(), bereich.Von, 1).empty();
  BitBtn_Druck->setEnabled(druckbar);
  BitBtn_PDF->setEnabled(druckbar);
}

std::optional<Spielschein_Seite> TForm_Druck::Seite_erstellen() {
  const std::optional<int> von = Reihenangabe_lesen(Edit_Reihe_von->text());
  const std::optional<int> bis = Reihenangabe_lesen(Edit_Reihe_bis->text());
  const Toto_Einstellungen einstellungen = FQuelle.Einstellungen();
  std::vector<Gespeicherte_Reihe> reihen;
  // An unreadable field, an end before the start, or no rows at the start all leave `reihen` empty
  // and lead to the same message.
  if (von && bis && *bis >= *von) {
    reihen = Reihen_des_Spielscheins(FQuelle.Reihen(), *von, Reihen_pro_Spielschein(einstellungen));
  }
  if (reihen.empty()) {
    FUmgebung.Information(this, Meldung_Reihen_eingeben);
    return std::nullopt;
  }
  // An end row inside the slip prints fewer rows; one beyond it (or beyond the last
  // stored row) prints the slip's rows only.
  const std::size_t anzahl = std::min<std::size_t>(reihen.size(), *bis - *von + 1);
  // bis ≥ von was checked above, so the count is at least 1. Example: start 13, end 20 and 12 rows
  // returned for the slip give min(12, 8) = 8, so the first 8 of them are laid out; an end of 30
  // gives min(12, 18) = 12.
  return Spielschein_Seite_berechnen(einstellungen, std::span(reihen).first(anzahl));
}

void TForm_Druck::BitBtn_DruckClick() {
  Geschuetzt([this] {
    if (const std::optional<Spielschein_Seite> seite = Seite_erstellen()) {
      // False means the painter could not start on the printer; closing the preview without
      // printing is not a failure.
      if (!FUmgebung.Drucken_mit_Vorschau(this, *seite)) {
        FUmgebung.Information(this, QStringLiteral("Der Drucker konnte nicht gestartet werden."));
      }
    }
    // Runs after a print, after a refused page and after a printer message: it refills the fields
    // from the chosen slip and checks the buttons again.
    Reihenbereich_setzen();
  });
}

void TForm_Druck::BitBtn_PDFClick() {
  Geschuetzt([this] {
    if (const std::optional<Spielschein_Seite> seite = Seite_erstellen()) {
      // Proposed beside the week's text file.
      const QDir arbeit(QDir(FProgrammverzeichnis).filePath(Arbeitsverzeichnis_Name));
      arbeit.mkpath(QStringLiteral("."));
      const QString vorschlag =
          arbeit.filePath(QStringLiteral("Spielschein_%1.pdf").arg(Gewaehlter_Spielschein() + 1));
      const QString datei = FUmgebung.PDF_Dateiname(this, vorschlag);
      // An empty name means the user cancelled, which stays silent; only a failed PDF write is
      // reported.
      if (!datei.isEmpty() && !Spielschein_als_PDF(*seite, datei)) {
        FUmgebung.Information(this, QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden.")
                                        .arg(QDir::toNativeSeparators(datei)));
      }
    }
  });
}

}  // namespace toto::output
