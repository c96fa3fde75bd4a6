#pragma once
// What the two dialogs ask of the user and of the printer: message boxes, a file name
// for the PDF, the print preview. The program uses Qt_Ausgabe_Umgebung; tests put a
// recording one in its place so that no modal window blocks them.
#include <QString>

#include "output/spielschein_layout.h"

class QWidget;

namespace toto::output {

class Ausgabe_Umgebung {
 public:
  virtual ~Ausgabe_Umgebung() = default;
  // Information message with an OK button.
  virtual void Information(QWidget* fenster, const QString& text) = 0;
  // Confirmation with Yes and No; true for Yes.
  virtual bool Frage_Ja_Nein(QWidget* fenster, const QString& text) = 0;
  // The name of the PDF file to write, proposed `vorschlag`; empty when cancelled.
  virtual QString PDF_Dateiname(QWidget* fenster, const QString& vorschlag) = 0;
  // Shows the page in a print preview on the system's current printer, from where the
  // user prints it. False when the printer could not be started.
  virtual bool Drucken_mit_Vorschau(QWidget* fenster, const Spielschein_Seite& seite) = 0;
};

// Message boxes, the file dialog and QPrintPreviewDialog.
class Qt_Ausgabe_Umgebung : public Ausgabe_Umgebung {
 public:
  void Information(QWidget* fenster, const QString& text) override;
  bool Frage_Ja_Nein(QWidget* fenster, const QString& text) override;
  QString PDF_Dateiname(QWidget* fenster, const QString& vorschlag) override;
  bool Drucken_mit_Vorschau(QWidget* fenster, const Spielschein_Seite& seite) override;
};

}  // namespace toto::output
