// The main window's side of the data: binding the controls to the data module's data
// sources, the start-up sequence that opens the database, the selection lists, the
// work area's enabled state and the end of the program.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <chrono>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/messages.h"
#include "app/program_clock.h"
#include "app/shell_open.h"
#include "app/status_clock.h"
#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"
#include "tools/totodb/provision/passwords.h"

namespace toto::app {
namespace {

// The table passwords are plain ASCII; the engine takes 8-bit text.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Reads a field by its component name through the data module and converts its text with the
// widgets conversion.
QString FieldText(toto::data::TDataModule_Toto& data, const char* component) {
  return widgets::ToQString(data.Feld(component).AsString());
}

}  // namespace

// Each lookup list shows Shown of its list source, matches rows by Key, and writes the chosen key
// into Field of the Wahl record. For example, the week list stores the chosen row's ID_Woche into
// Woche_aktuell.
void TForm_Toto::BindData() {
  data::TDataModule_Toto& d = *FData;
  struct Lookup {
    widgets::TDBLookupComboBox* List;
    const char* Field;
    tdb::TDataSource* Source;
    const char* Key;
    const char* Shown;
  };
  for (const Lookup& l : {Lookup{DBLookupComboBox_Ziehung, "ID_Ziehung", &d.DataSource_Ziehung, "ID_Ziehung", "Ziehung"},
                          Lookup{DBLookupComboBox_Spielwoche, "Woche_aktuell", &d.DataSource_Woche, "ID_Woche", "Woche"},
                          Lookup{DBLookupComboBox_Jahr, "Jahr_aktuell", &d.DataSource_Jahr, "ID_Jahr", "Jahr"},
                          Lookup{DBLookupComboBox_Verband, "ID_Verband", &d.DataSource_Verband, "ID_Verband", "Verband"},
                          Lookup{DBLookupComboBox_Gruppe, "ID_Gruppe", &d.DataSource_Gruppe, "ID_Gruppe", "Gruppe"}}) {
    l.List->SetListSource(l.Source);
    l.List->SetKeyField(l.Key);
    l.List->SetListField(l.Shown);
    l.List->SetDataSource(&d.DataSource_Wahl);
    l.List->SetDataField(l.Field);
  }
  DBEdit_Anzahl_Reihen->SetDataSource(&d.DataSource_Anzahl);
  DBEdit_Anzahl_Reihen->SetDataField("Anzahl_Reihen");
  DBEdit_Gruppe_von_Spiel->SetDataSource(&d.DataSource_System_Gr);
  DBEdit_Gruppe_von_Spiel->SetDataField("Gruppe_von_Spiel");
  DBEdit_Gruppe_bis_Spiel->SetDataSource(&d.DataSource_System_Gr);
  DBEdit_Gruppe_bis_Spiel->SetDataField("Gruppe_bis_Spiel");
  DBGrid_Spielpaarungen->SetDataSource(&d.DataSource_Spiele);
  DBGrid_System->SetDataSource(&d.DataSource_System);
  DBGrid_Gewinn->SetDataSource(&d.DataSource_Gewinn);
  // The rows and security grids start on the dummy source; the data module later rebinds them
  // through Reihen_Gitter_binden.
  DBGrid_Reihen->SetDataSource(&d.DataSource_Dummy);
  DBGrid_Sicherheit->SetDataSource(&d.DataSource_Dummy);

  // The hooks let the data module drive the window without knowing its classes. Each captures
  // this, which is why the destructor empties them.
  data::THauptfenster_Hooks& h = d.Hooks;
  h.DBGrid_System_binden = [this](tdb::TDataSource* s) { DBGrid_System->SetDataSource(s); };
  h.Reihen_Gitter_binden = [this](tdb::TDataSource* reihen, tdb::TDataSource* sicherheit) {
    DBGrid_Reihen->SetDataSource(reihen);
    DBGrid_Sicherheit->SetDataSource(sicherheit);
  };
  h.Arbeitsbereich_freigeben = [this](bool complete) { SetWorkArea(complete); };
  h.Statusanzeige_Spiele = [this](const std::string& text) { StatusPanel[1]->setText(QString::fromStdString(text)); };
  h.Sortierung_Spiele = [this] { return Checkbox_Sortierung_Spiele->isChecked(); };
  h.Systemreihen_freigeben = [this](bool on) { MenuItem_Systemreihen->setEnabled(on); };
  h.Reihenkuerzung_freigeben = [this](bool on) { MenuItem_Reihenkuerzung->setEnabled(on); };
  h.DBGrid_Gewinn_hat_Fokus = [this] { return DBGrid_Gewinn->hasFocus(); };
}

bool TForm_Toto::OpenDatabase() {
  const QString file = Programmverzeichnis + toto::data::TDataModule_Toto::kDatenbankdatei;
  // The file is checked first, so a missing database gets its own message instead of the engine's
  // error.
  if (!QFileInfo(file).isFile()) {
    ShowError(this, QString("Die Datenbank \"%1\" wurde nicht gefunden.\n\n"
                            "Sie wird im Programmverzeichnis erwartet:\n%2\n\n"
                            "Das Programm wird beendet.")
                        .arg(toto::data::TDataModule_Toto::kDatenbankdatei, QDir::toNativeSeparators(file)));
    return false;
  }
  try {
    // encodeName converts the path into the file system's 8-bit encoding for the engine.
    FData->Programmverzeichnis = QFile::encodeName(Programmverzeichnis).toStdString();
    FData->Passwort_Wahl = Narrow(toto::provision::WahlPassword());
    FData->Passwort_Mannschaft = Narrow(toto::provision::MannschaftPassword());
    FData->Datenbank_Open_7();
    return true;
  } catch (const std::exception& e) {
    ShowError(this, QString("Die Datenbank \"%1\" kann nicht geöffnet werden; sie ist beschädigt oder "
                            "unvollständig.\n\n%2\n\nDas Programm wird beendet.")
                        .arg(toto::data::TDataModule_Toto::kDatenbankdatei, widgets::MessageToQString(e.what())));
    // Whatever was opened before the failure is closed again.
    try {
      // A failure while closing is not shown a second time; its text is only kept in
      // Letzter_Fehler.
      FData->Datenbank_Close_7();
    } catch (const std::exception& closing) {
      FData->Letzter_Fehler = closing.what();
    }
    return false;
  }
}

// The order matters: the directory must be set before OpenDatabase builds the file path, and
// BindData runs before Startauswahl so the hooks exist when the data module calls them.
void TForm_Toto::FormShow() {
  Centre();
  if (Programmverzeichnis.isEmpty()) Programmverzeichnis = QCoreApplication::applicationDirPath() + "/";
  FClock->Update();
  // Without a data module the window stays empty and DatabaseOpen stays false.
  if (!FData) return;
  BindData();

  // Systemmodus is false while the database opens and while Startauswahl runs, and true after
  // each. SetSystemmodus keeps the window's flag and the data module's flag equal.
  SetSystemmodus(false);
  if (!OpenDatabase()) return;
  FDatabaseOpen = true;
  SetSystemmodus(true);

  setWindowTitle(FieldText(*FData, "Table_WahlAnwendung_Caption"));
  Label_Software_fuer->setText(FieldText(*FData, "Table_WahlSoftware_fuer"));
  ShowGameCount();

  SetSystemmodus(false);
  // Heute gives the data module today's date from the program clock as a year_month_day.
  FData->Heute = [] {
    const QDate today = Now().date();
    return std::chrono::year_month_day{std::chrono::year(today.year()), std::chrono::month(today.month()),
                                       std::chrono::day(today.day())};
  };
  FData->Startauswahl();
  SetSystemmodus(true);
  Optionen_gepflegt();
  // setChecked emits no clicked, so the handler is called directly to apply the unsorted mode.
  Checkbox_Sortierung_Spiele->setChecked(false);
  Checkbox_Sortierung_SpieleClick();
  Reihen_anzeigen();
  BindMatchGrid();
  Bedienelemente_aktualisieren();
  Leerlauf_warten = true;
}

void TForm_Toto::SetSystemmodus(bool on) {
  Systemmodus = on;
  if (FData) FData->Systemmodus = on;
}

// The match grid shows nothing when the pool has no matches (an association without
// valid settings), rather than an empty row to type into.
void TForm_Toto::BindMatchGrid() {
  // An inactive table and an empty one both lead to the dummy source.
  const bool any = FData->Table_Spiele.Active() && !FData->Table_Spiele.IsEmpty();
  DBGrid_Spielpaarungen->SetDataSource(any ? &FData->DataSource_Spiele : &FData->DataSource_Dummy);
}

void TForm_Toto::DBLookupComboBox_Wahl_Auswahllisten() {
  // Enabling and disabling the lists below must not start another round.
  if (!FDatabaseOpen || FSelectionRunning) return;
  FSelectionRunning = true;
  tdb::TTdbTable& wahl = FData->Table_Wahl;
  widgets::GuardDataOperation(this, [&] {
    // A pending edit is posted first and the record is then put into edit again, so the lists keep
    // writing into a Wahl record that is being edited.
    if (wahl.State() == tdb::dsEdit) wahl.Post();
    wahl.Edit();
  });
  // The chosen association's settings decide about the work area and the game count.
  Optionen_gepflegt();
  ShowGameCount();
  BindMatchGrid();
  // The flag is cleared only after the refresh, because Optionen_gepflegt can reach SetWorkArea
  // through the Arbeitsbereich hook and enable or disable the lists.
  FSelectionRunning = false;
}

// This method and the next two forward to the data module only after a successful start-up, so
// calls before that do nothing.
void TForm_Toto::Reihen_anzeigen() {
  if (FDatabaseOpen) FData->Reihen_anzeigen();
}

void TForm_Toto::Optionen_gepflegt() {
  if (FDatabaseOpen) FData->Optionen_gepflegt();
}

void TForm_Toto::ShowGameCount() {
  if (FDatabaseOpen) StatusPanel[1]->setText(QString::fromStdString(FData->Statustext_Spiele()));
}

bool TForm_Toto::Counted() const { return FDatabaseOpen && FData->Reihen_gezaehlt(); }

// All three conditions are needed: the grid bound to DataSource_Reihen, the table open, and at
// least one row.
bool TForm_Toto::RowsPresent() const {
  return FDatabaseOpen && DBGrid_Reihen->DataSource() == &FData->DataSource_Reihen &&
         FData->Table_Reihen.Active() && !FData->Table_Reihen.IsEmpty();
}

// The controls the options check sets, in its order; the country list, the view
// switch and the options stay usable, so that the settings can be completed.
void TForm_Toto::SetWorkArea(bool enabled) {
  for (QAction* action : {MenuItem_Fixtura, MenuItem_Spiele_sortieren, MenuItem_Reihenkuerzung,
                          MenuItem_Gewinnermittlung, MenuItem_Reihen_ASCII})
    action->setEnabled(enabled);
  // Disabling the print submenu as a whole also covers its print entry, which is not in the action
  // list above.
  MenuItem_Drucken->setEnabled(enabled);
  for (QWidget* control : std::initializer_list<QWidget*>{
           DBGrid_Spielpaarungen, Panel_System, DBGrid_System, Checkbox_Sortierung_Spiele, DBEdit_Gruppe_von_Spiel,
           DBEdit_Gruppe_bis_Spiel, SpeedButton_Fixtura, DBEdit_Anzahl_Reihen, Edit_Reihenkuerzung_mitlaufend,
           SpeedButton_Drucken, DBGrid_Reihen, Panel_Sicherheit, DBGrid_Sicherheit, Panel_Gewinn, DBGrid_Gewinn})
    control->setEnabled(enabled);
  for (widgets::TDBLookupComboBox* list :
       {DBLookupComboBox_Spielwoche, DBLookupComboBox_Jahr, DBLookupComboBox_Ziehung, DBLookupComboBox_Gruppe})
    EnableList(list, enabled);
  // An enabled work area keeps what the sort mode allows (no pool change while sorted).
  if (enabled) ApplySortModeStates(Checkbox_Sortierung_Spiele->isChecked());
}

void TForm_Toto::Panel_Software_fuerClick() {
  // Opens the address stored in the Web_Portal field of the Wahl table.
  if (FDatabaseOpen) ShellOpenAddress(FieldText(*FData, "Table_WahlWeb_Portal"));
}

void TForm_Toto::FormClose() {
  if (!FDatabaseOpen) return;
  // A cell being typed into is written into its field first.
  for (widgets::TDBGrid* grid : {DBGrid_Spielpaarungen, DBGrid_System, DBGrid_Gewinn}) {
    // commitData is invoked by name because it is a protected slot of the item view. It writes the
    // open editor's text into the model.
    if (QWidget* editor = grid->indexWidget(grid->currentIndex()))
      QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
  }
  // Pending edits of the selection and of a match row are stored, not lost.
  for (tdb::TTdbTable* table : {&FData->Table_Wahl, &FData->Table_Spiele}) {
    // Both edit and insert state are posted; a record in browse state needs no post.
    if (table->State() == tdb::dsEdit || table->State() == tdb::dsInsert)
      widgets::GuardDataOperation(this, [&] { table->Post(); });
  }
}

void TForm_Toto::Shutdown() {
  // FShutDown is set before the open check, so a second call does nothing even when the database
  // never opened.
  if (FShutDown) return;
  FShutDown = true;
  if (!FDatabaseOpen) return;
  SetSystemmodus(false);
  try {
    FData->Datenbank_Close_7();
  } catch (const std::exception& e) {
    ShowError(this, QString("Die Datenbank konnte nicht ordnungsgemäß geschlossen werden.\n\n%1")
                        .arg(widgets::MessageToQString(e.what())));
  }
  // FDatabaseOpen becomes false even when closing failed, so the forwarding methods stop reaching
  // the data module.
  FDatabaseOpen = false;
}

}  // namespace toto::app
