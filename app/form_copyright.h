#pragma once
// TForm_Copyright: the about window. The product picture, the product's name and the
// two homepage addresses (`Wahl.Web_Portal`, `Wahl.Web_Partner`) as links that the
// shell opens. It sits beside the main window, where it leaves the work area readable.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace toto::app {

class TForm_Toto;

class TForm_Copyright : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_Copyright(TForm_Toto* main);

  // Gives the two addresses when the window is shown; OnClose runs when it closes.
  std::function<std::pair<QString, QString>()> Links;
  std::function<void()> OnClose;

  QLabel* Image_Produkt;
  QLabel* Label_Produkt;
  QLabel* Label_Web_Portal;
  QLabel* Label_Web_Partner;
  QPushButton* BitBtn_OK;

  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TForm_Toto* FMain;
};

}  // namespace toto::app
