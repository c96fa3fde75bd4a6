#pragma once
// TForm_Druck ("  Druck"): prints one betting slip per click. The user chooses the slip
// in the list; the row fields show its first row (fixed) and last row (editable, to
// print fewer rows). "Drucken" shows the page in a print preview on the current
// printer, "Als PDF speichern" writes the same page to a PDF file.
#include <optional>

#include "output/ausgabe_dialog.h"
#include "output/spielschein_layout.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace toto::output {

class TForm_Druck : public Ausgabe_Dialog {
  Q_OBJECT

 public:
  explicit TForm_Druck(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung = nullptr,
                       QWidget* hauptfenster = nullptr);

  QLabel* Label_Reihen = nullptr;
  QLineEdit* Edit_Reihe_von = nullptr;
  QLineEdit* Edit_Reihe_bis = nullptr;
  QPushButton* BitBtn_Druck = nullptr;
  QPushButton* BitBtn_PDF = nullptr;

 protected:
  void Reihenbereich_setzen() override;

 private:
  void BitBtn_DruckClick();
  void BitBtn_PDFClick();
  // The page of the rows in the row fields; a message and nothing when the fields hold
  // no usable range or the start row cannot be printed.
  std::optional<Spielschein_Seite> Seite_erstellen();
};

}  // namespace toto::output
