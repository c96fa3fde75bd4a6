#pragma once
// TForm_ASCII ("  Konvertierung"): writes the stored rows 1 … "bis Reihe" of the
// selection into the week's text file "Arbeit/<Woche>_<Jahr>.txt" below the program
// directory. The list proposes the last row of a slip; the separator field is empty
// when the dialog opens. A file that already holds rows is replaced only after the
// user confirms; a failed write is reported and leaves the old file as it was.
#include "output/ausgabe_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace toto::output {

class TForm_ASCII : public Ausgabe_Dialog {
  Q_OBJECT

 public:
  explicit TForm_ASCII(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung = nullptr,
                       QWidget* hauptfenster = nullptr);

  // The file name of the chosen week, set when the dialog is shown.
  const QString& Dateiname() const { return FDateiname; }

  QLabel* Label_Reihen = nullptr;
  QLineEdit* Edit_Reihe_bis = nullptr;
  QLineEdit* Edit_Trennzeichen = nullptr;
  QPushButton* BitBtn_Textdatei = nullptr;

 protected:
  void Reihenbereich_setzen() override;
  void showEvent(QShowEvent* event) override;

 private:
  void BitBtn_TextdateiClick();

  QString FDateiname;
};

}  // namespace toto::output
