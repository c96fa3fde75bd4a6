#pragma once
// What both option windows share: their frame and look, the placement beside the main
// window with the association in the caption, the number input of the `Toto` record's
// values, and the closing that checks the typed numbers and stores the record.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QValidator>

#include "app/widgets/db_edit.h"
#include "engine/access/dataset/data_source.h"

namespace toto::app {

class TForm_Toto;

// A number typed into an option edit or cell: digits only (with Decimals > 0 also a
// decimal comma and that many decimals), never more than Maximum. Values below Minimum
// and unfinished numbers ("5,") are intermediate: they may be typed on the way to a
// valid one, but the window refuses to close on them. An empty text stores null.
class TOptionNumberValidator : public QValidator {
  Q_OBJECT

 public:
  TOptionNumberValidator(double minimum, double maximum, int decimals, QObject* parent);
  State validate(QString& input, int& pos) const override;
  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }
  int Decimals() const { return FDecimals; }

 private:
  double FMinimum, FMaximum;
  int FDecimals;
};

// An option window: a teal dialog over the `Toto` record of the chosen association. On
// the first show (the data module exists by then) it binds its controls; every show
// places it at main window left + 9, top + 88, or + 10, + 98 on a screen of at least
// 1024 × 768, with the caption "  Optionen " + the association shown in the main
// window. Any close (OK, Escape, the frame) first checks the typed numbers (a wrong
// one keeps the window open), then posts the record if it is being edited.
class TOptionWindow : public QDialog {
  Q_OBJECT

 public:
  TOptionWindow(TForm_Toto* main, const char* objectName, QSize clientSize, bool bold);

 protected:
  // Binds the controls to DataSource_Toto.
  virtual void BindData(tdb::TDataSource* toto) = 0;
  // Runs when the window closes, after the record was posted.
  virtual void Closed() {}
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

  TForm_Toto* FMain;

 private:
  // The first number edit whose typed text is no valid value gets a German message and
  // the focus; false then.
  bool NumbersValid();
  // Writes an open cell editor, posts the record if it is being edited. A refused post
  // is reported and the edit cancelled, so that the stored record stays as it was.
  void PostSettings();

  bool FBound = false;
};

// Controls of the option windows.
namespace option_window {

// A label at a place of the window.
QLabel* Label(QWidget* parent, const QString& text, QRect geometry);
// An edit for a number of the `Toto` record; `what` names the value in messages.
widgets::TDBEdit* NumberEdit(QWidget* parent, QRect geometry, const QString& what, double minimum, double maximum,
                             int decimals = 0);
// The OK button (closes the window, which stores the settings).
QPushButton* OkButton(QDialog* window, QRect geometry);

}  // namespace option_window

}  // namespace toto::app
