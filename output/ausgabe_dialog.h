#pragma once
// What the print and the export dialog share: the dialog frame (teal, bold, fixed
// client area 321 × 190), the list of 240 slips, the placement beside the main window
// when shown, and the row range recomputed whenever a key or mouse button is released
// in the list. Messages go through the Ausgabe_Umgebung.
#include <QDialog>
#include <QRect>
#include <QString>
#include <QStyle>
#include <functional>

#include "output/ausgabe_quelle.h"
#include "output/ausgabe_umgebung.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace toto::output {

// Where a dialog opens: main window left + 9, top + 88; on a screen of at least
// 1024 × 768 pixels at left + 675, top + 225 while the match view is visible, else at
// left + 605, top + 300.
QPoint Dialogposition(QPoint hauptfenster, QSize bildschirm, bool spielansicht_sichtbar);

class Ausgabe_Dialog : public QDialog {
  Q_OBJECT

 public:
  // `umgebung` null: Qt's message boxes, file dialog and print preview.
  Ausgabe_Dialog(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung, QWidget* hauptfenster);

  // Home of the "Arbeit" directory; the application's directory until set.
  void SetProgrammverzeichnis(const QString& verzeichnis) { FProgrammverzeichnis = verzeichnis; }
  // Tells whether the main window shows its match view (for the placement).
  void SetSpielansicht_sichtbar(std::function<bool()> abfrage) { FSpielansicht = std::move(abfrage); }

  QListWidget* ListBox_Spielschein = nullptr;
  QPushButton* BitBtn_OK = nullptr;  // closes the dialog

 protected:
  // Shows the range of the chosen slip in the row fields.
  virtual void Reihenbereich_setzen() = 0;
  // Placement, the first list entry and its range; called when the dialog is shown.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objekt, QEvent* event) override;

  // The chosen list entry, counted from 0.
  int Gewaehlter_Spielschein() const;
  // Controls of the dialog, named for the tests and the hints.
  QLabel* Beschriftung(const char* name, const QString& text, const QString& hinweis, QRect lage);
  QLineEdit* Eingabefeld(const char* name, const QString& hinweis, QRect lage);
  QPushButton* Knopf(const char* name, const QString& text, const QString& hinweis,
                     QStyle::StandardPixmap bild, QRect lage);
  // Runs a button's work; a failure of the data source is shown, not thrown into Qt.
  void Geschuetzt(const std::function<void()>& arbeit);

  Ausgabe_Quelle& FQuelle;
  Ausgabe_Umgebung& FUmgebung;
  QString FProgrammverzeichnis;

 private:
  Qt_Ausgabe_Umgebung FQt_Umgebung;
  std::function<bool()> FSpielansicht;
};

// The message of a row field that holds no usable number.
inline const QString Meldung_Reihen_eingeben = QStringLiteral("Bitte Anzahl der Reihen eingeben!");

}  // namespace toto::output
