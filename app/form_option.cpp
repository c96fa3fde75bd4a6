/*
 * Lays out the general options dialog and binds its controls to fields of the Toto record. The
 * constructor places each label, edit and check box on numbered lines of the left box. Each number
 * edit comes from option_window::NumberEdit with its allowed range. BindData, which the base
 * window calls on the first show, links every control to a field named as in the table
 * declarations. Optionen_gepflegt forwards to the data module while the main window's four
 * selection lists have their signals blocked.
 */
#include "app/form_option.h"

#include <QSignalBlocker>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/ui_style.h"

namespace toto::app {

namespace {

const char kHintRang[] = "Anzeige (Eingabe) Richtige des Ranges mit Zusatztipp (-spiel)";
const char kHintSpiele[] = "Anzeige (Eingabe) Anzahl Spiele des Wettbewerbes mit Zusatztipp (-spiel)";

// A check box shares its hint with the edit on the same line, for example the rank edits and their
// additional-game boxes.
widgets::TDBCheckBox* CheckBox(QWidget* parent, const QString& text, QRect geometry, const QString& hint) {
  auto* box = new widgets::TDBCheckBox(parent);
  box->setText(text);
  box->setGeometry(geometry);
  SetHint(box, hint);
  return box;
}

// One line of the left box: label at 10, edit at 134, the box or currency at 200.
constexpr int kLineTop = 16;
constexpr int kLineStep = 26;
QRect LabelPlace(int line) { return {10, kLineTop + line * kLineStep + 3, 122, 18}; }
QRect EditPlace(int line) { return {134, kLineTop + line * kLineStep, 58, 22}; }
QRect BesidePlace(int line, int width) { return {200, kLineTop + line * kLineStep, width, 22}; }

}  // namespace

TForm_Option::TForm_Option(TForm_Toto* main) : TOptionWindow(main, "Form_Option", QSize(517, 281), true) {

  GroupBox_Einsatz_Raenge = new QGroupBox(this);
  GroupBox_Einsatz_Raenge->setGeometry(8, 6, 306, 267);
  QWidget* left = GroupBox_Einsatz_Raenge;

  Label_Einsatz_pro_Reihe = option_window::Label(left, "Einsatz pro Reihe", LabelPlace(0));
  // The stake runs from 0 to 9999.99 with two decimals, typed with a comma.
  DBEdit_Einsatz_pro_Reihe = option_window::NumberEdit(left, EditPlace(0), "Einsatz pro Reihe", 0, 9999.99, 2);
  SetHint(DBEdit_Einsatz_pro_Reihe, "Einsatz pro Reihe des Wettbewerbes");
  DBEdit_Waehrung = new widgets::TDBEdit(left);
  DBEdit_Waehrung->setGeometry(BesidePlace(0, 64));
  DBEdit_Waehrung->setMaxLength(7);
  SetHint(DBEdit_Waehrung, "Einsatz pro Reihe (Währung) des Wettbewerbes");
  QPalette currency = DBEdit_Waehrung->palette();
  currency.setColor(QPalette::Base, kTeal);
  currency.setColor(QPalette::Text, Qt::white);
  DBEdit_Waehrung->setPalette(currency);

  Label_Anzahl_Spiele = option_window::Label(left, "Anzahl Spiele", LabelPlace(1));
  // At most 15 games, matching the fifteen print columns of the Toto record.
  DBEdit_Reihenanzahl = option_window::NumberEdit(left, EditPlace(1), "Anzahl Spiele", 1, 15);
  SetHint(DBEdit_Reihenanzahl, kHintSpiele);
  DBCheckBox_Zusatztipp = CheckBox(left, "Zusatzspiel", BesidePlace(1, 104), kHintSpiele);

  // Index r stands for rank r + 1, which BindData maps to Rang_(r+1) and Rang_(r+1)_Zs.
  for (int r = 0; r < 7; ++r) {
    const QString name = QString("%1.Rang").arg(r + 1);
    Label_Rang[r] = option_window::Label(left, name, LabelPlace(2 + r));
    DBEdit_Rang[r] = option_window::NumberEdit(left, EditPlace(2 + r), name, 0, 15);
    SetHint(DBEdit_Rang[r], kHintRang);
    DBCheckBox_Rang_Zusatztipp[r] = CheckBox(left, "Zusatzspiel", BesidePlace(2 + r, 104), kHintRang);
  }

  GroupBox_Reihen_Systemkuerzung = new QGroupBox("Reihen Systemkürzung", this);
  GroupBox_Reihen_Systemkuerzung->setGeometry(320, 6, 189, 92);
  // The limit is 1 to 750, the same range the hint names.
  DBEdit_Reihen_Systemkuerzung =
      option_window::NumberEdit(GroupBox_Reihen_Systemkuerzung, {14, 26, 70, 22}, "Reihen Systemkürzung", 1, 750);
  SetHint(DBEdit_Reihen_Systemkuerzung,
          "Maximale Anzahl an zu berechnenden Reihen für die Reihenkürzung (1-750)");
  DBCheckBox_Sicherheit =
      CheckBox(GroupBox_Reihen_Systemkuerzung, "Sicherheit", {14, 58, 160, 22}, "Angabe Sicherheit (ja/nein)");

  BitBtn_OK = option_window::OkButton(this, {372, 237, 96, 30});
}

void TForm_Option::BindData(tdb::TDataSource* toto) {
  // A generic lambda, so the same code binds both number edits and check boxes through their
  // shared SetDataSource/SetDataField calls.
  auto bind = [toto](auto* control, const std::string& field) {
    control->SetDataSource(toto);
    control->SetDataField(field);
  };
  bind(DBEdit_Einsatz_pro_Reihe, "Einsatz_pro_Reihe");
  bind(DBEdit_Waehrung, "Waehrung");
  bind(DBEdit_Reihenanzahl, "Anzahl_Spiele");
  bind(DBCheckBox_Zusatztipp, "Zusatzspiel");
  for (int r = 0; r < 7; ++r) {
    // Gives Rang_1 … Rang_7, and with "_Zs" appended the matching flags, the names the Toto table
    // declares.
    const std::string rang = "Rang_" + std::to_string(r + 1);
    bind(DBEdit_Rang[r], rang);
    bind(DBCheckBox_Rang_Zusatztipp[r], rang + "_Zs");
  }
  bind(DBEdit_Reihen_Systemkuerzung, "Reihenbegrenzung");
  bind(DBCheckBox_Sicherheit, "Sicherheit");
}

bool TForm_Option::Optionen_gepflegt() {
  toto::data::TDataModule_Toto* data = FMain->DataModule();
  // Without a data module or an open database it reports incomplete and leaves the selection lists
  // untouched.
  if (!data || !FMain->DatabaseOpen()) return false;
  // Disabling a selection list makes it report a closed drop-down list, which the main
  // window answers with a selection update that enables the lists again: without the
  // block, disabling the work area from here never ends.
  const QSignalBlocker ziehung(FMain->DBLookupComboBox_Ziehung), woche(FMain->DBLookupComboBox_Spielwoche),
      jahr(FMain->DBLookupComboBox_Jahr), gruppe(FMain->DBLookupComboBox_Gruppe);
  // The four blockers release the lists' signals when they go out of scope, after the data
  // module's check has returned.
  return data->Optionen_gepflegt();
}

}  // namespace toto::app
