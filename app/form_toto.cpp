// The main window's handlers that work on the controls: the view switch, the enabled
// states, the commands, help, the status bar hint, showing and closing.
#include "app/form_toto.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTimer>

#include "app/data/data_module_toto.h"
#include "app/messages.h"
#include "app/shell_open.h"
#include "app/status_clock.h"

namespace toto::app {

// Resetting the data module's hooks to a default set drops every lambda BindData stored there,
// each of which captures this.
TForm_Toto::~TForm_Toto() {
  // Hiding the controls while the window is torn down closes the lists' pop-ups, which
  // must not reach the handlers of a window that is half gone; nor may the data module
  // call into it afterwards.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  if (FData) FData->Hooks = {};
}

// Several triggers share one handler: the Fixtura button and menu item both call
// BitBtn_FixturaClick, the rows button and both row menu items call BitBtn_ReihenkuerzungClick,
// and the print button and print menu item call MenuItem_DruckClick.
void TForm_Toto::ConnectHandlers() {
  connect(SpeedButton_Fixtura, &QToolButton::clicked, this, &TForm_Toto::BitBtn_FixturaClick);
  connect(SpeedButton_Spielpaarungen_Reihen, &QToolButton::clicked, this,
          &TForm_Toto::SpeedButton_Spielpaarungen_ReihenClick);
  connect(SpeedButton_Systemreihen_Reihenkuerzung, &QToolButton::clicked, this,
          &TForm_Toto::BitBtn_ReihenkuerzungClick);
  connect(SpeedButton_Drucken, &QToolButton::clicked, this, &TForm_Toto::MenuItem_DruckClick);
  connect(Checkbox_Sortierung_Spiele, &QCheckBox::clicked, this, &TForm_Toto::Checkbox_Sortierung_SpieleClick);
  connect(MenuItem_Fixtura, &QAction::triggered, this, &TForm_Toto::BitBtn_FixturaClick);
  connect(MenuItem_Spiele_sortieren, &QAction::triggered, this, &TForm_Toto::MenuItem_Spiele_SortierenClick);
  connect(MenuItem_Systemreihen, &QAction::triggered, this, &TForm_Toto::BitBtn_ReihenkuerzungClick);
  connect(MenuItem_Reihenkuerzung, &QAction::triggered, this, &TForm_Toto::BitBtn_ReihenkuerzungClick);
  connect(MenuItem_Gewinnermittlung, &QAction::triggered, this, &TForm_Toto::MenuItem_GewinnermittlungClick);
  connect(MenuItem_Drucken_Spielscheine, &QAction::triggered, this, &TForm_Toto::MenuItem_DruckClick);
  connect(MenuItem_Reihen_ASCII, &QAction::triggered, this, &TForm_Toto::MenuItem_TextdateiClick);
  connect(MenuItem_Optionen_Allgemein, &QAction::triggered, this, &TForm_Toto::MenuItem_Optionen_AllgemeinClick);
  connect(MenuItem_Optionen_Druck, &QAction::triggered, this, &TForm_Toto::MenuItem_Optionen_DruckClick);
  connect(MenuItem_Hilfe, &QAction::triggered, this, &TForm_Toto::MenuItem_HilfeClick);
  connect(MenuItem_Copyright, &QAction::triggered, this, &TForm_Toto::MenuItem_CopyrightClick);
  for (widgets::TDBLookupComboBox* list : {DBLookupComboBox_Ziehung, DBLookupComboBox_Spielwoche,
                                           DBLookupComboBox_Jahr, DBLookupComboBox_Verband, DBLookupComboBox_Gruppe}) {
    // The list also reports a close-up when it is disabled or hidden without having
    // been open; only the close-up of a list the user opened is a choice.
    list->view()->installEventFilter(this);
    // FPopupShown is set in eventFilter when the list's view gets a Show event. Clearing it here
    // means a second close-up without a new Show is ignored.
    connect(list, &widgets::TDBLookupComboBox::CloseUp, this, [this] {
      if (!FPopupShown) return;
      FPopupShown = false;
      DBLookupComboBox_Wahl_Auswahllisten();
    });
    // Key releases run the same selection handler. Its FSelectionRunning guard keeps a round from
    // starting inside another.
    connect(list, &widgets::TDBLookupComboBox::KeyReleased, this,
            &TForm_Toto::DBLookupComboBox_Wahl_Auswahllisten);
  }
  // F1 anywhere in the window opens the help, whichever control has the focus.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &TForm_Toto::MenuItem_HilfeClick);
  // The homepage panel and its label are a frame and a label, which have no clicked signal, so
  // their mouse releases are caught in eventFilter.
  Panel_Software_fuer->installEventFilter(this);
  Label_Software_fuer->installEventFilter(this);
  ConnectMatchHandlers();
}

// isHidden is used rather than isVisible, so the answer holds even while the main window itself is
// not shown yet.
bool TForm_Toto::MatchViewVisible() const { return !Panel_Spielpaarungen->isHidden(); }

// A submenu's own entry is hidden only when none of its commands is available. For example, with
// Form_Druck null and Form_ASCII set, the print menu stays with only the text file entry.
void TForm_Toto::ShowAvailableCommands() {
  const bool fixtura = Form_Fixtura != nullptr;
  SpeedButton_Fixtura->setVisible(fixtura);
  MenuItem_Fixtura->setVisible(fixtura);
  const bool rows = static_cast<bool>(Reihenkuerzung);
  SpeedButton_Systemreihen_Reihenkuerzung->setVisible(rows);
  MenuItem_Systemreihen->setVisible(rows);
  MenuItem_Reihenkuerzung->setVisible(rows);
  MenuItem_Gewinnermittlung->setVisible(static_cast<bool>(Gewinnermittlung));
  MenuItem_Reihen->menuAction()->setVisible(rows || Gewinnermittlung);
  SpeedButton_Drucken->setVisible(Form_Druck != nullptr);
  MenuItem_Drucken_Spielscheine->setVisible(Form_Druck != nullptr);
  MenuItem_Reihen_ASCII->setVisible(Form_ASCII != nullptr);
  MenuItem_Drucken->menuAction()->setVisible(Form_Druck || Form_ASCII);
  MenuItem_Optionen_Allgemein->setVisible(Form_Option != nullptr);
  MenuItem_Optionen_Druck->setVisible(Form_Option_Druck != nullptr);
  MenuItem_Optionen->menuAction()->setVisible(Form_Option || Form_Option_Druck);
  MenuItem_Copyright->setVisible(Form_Copyright != nullptr);
}

// The enabled states follow two dimensions: sorted or unsorted match list, match or
// rows view. In sorted mode the selection lists stay as the sort switch left them.
void TForm_Toto::Bedienelemente_aktualisieren() {
  // In sorted mode Fixtura is off, and Systemreihen is enabled only before counting while
  // Reihenkuerzung is enabled only after it, so at most one of the two is enabled.
  const bool sorted = Checkbox_Sortierung_Spiele->isChecked();
  const bool matchView = !Panel_Spielpaarungen->isHidden();
  if (sorted) {
    MenuItem_Fixtura->setEnabled(false);
    SpeedButton_Fixtura->setEnabled(false);
    const bool counted = Counted();
    MenuItem_Systemreihen->setEnabled(!counted);
    MenuItem_Reihenkuerzung->setEnabled(counted);
  } else {
    // Unsorted in the rows view leaves Fixtura untouched here; the rows view branch further down
    // disables it anyway.
    if (matchView) {
      MenuItem_Fixtura->setEnabled(true);
      SpeedButton_Fixtura->setEnabled(true);
    }
    MenuItem_Systemreihen->setEnabled(false);
    MenuItem_Reihenkuerzung->setEnabled(false);
  }
  widgets::TDBLookupComboBox* const selection[] = {DBLookupComboBox_Ziehung, DBLookupComboBox_Spielwoche,
                                                   DBLookupComboBox_Jahr, DBLookupComboBox_Verband};
  if (matchView) {
    Checkbox_Sortierung_Spiele->setEnabled(true);
    MenuItem_Spiele_sortieren->setEnabled(true);
    if (!sorted)
      for (auto* list : selection) EnableList(list, true);
  } else {
    MenuItem_Fixtura->setEnabled(false);
    SpeedButton_Fixtura->setEnabled(false);
    Checkbox_Sortierung_Spiele->setEnabled(false);
    MenuItem_Spiele_sortieren->setEnabled(false);
    // The group list is not in this array, so switching views leaves its state as it was.
    for (auto* list : selection) EnableList(list, false);
  }
}

// Setting the holder's state reaches the list and anything else in the same holder, because a
// disabled parent disables all its children.
void TForm_Toto::EnableList(widgets::TDBLookupComboBox* list, bool enabled) {
  list->parentWidget()->setEnabled(enabled);
}

// The toggle reads the match panel's hidden flag, so after each click exactly one of the two
// panels is visible.
void TForm_Toto::SpeedButton_Spielpaarungen_ReihenClick() {
  const bool showMatches = Panel_Spielpaarungen->isHidden();
  Panel_Spielpaarungen->setVisible(showMatches);
  Panel_Reihen->setVisible(!showMatches);
  Bedienelemente_aktualisieren();
}

// The menu item flips the check box and then calls the same handler the box's clicked signal
// reaches, because setChecked emits no clicked.
void TForm_Toto::MenuItem_Spiele_SortierenClick() {
  Checkbox_Sortierung_Spiele->setChecked(!Checkbox_Sortierung_Spiele->isChecked());
  Checkbox_Sortierung_SpieleClick();
}

// Printing and the text file need stored rows. RowsPresent is false while the rows grid is bound
// to the dummy source or the table is empty.
void TForm_Toto::MenuItem_DruckClick() {
  if (RowsPresent())
    ShowDialog(Form_Druck);
  else
    ShowInformation(this, "Bitte erst Reihenkürzung vornehmen.");
}

void TForm_Toto::MenuItem_TextdateiClick() {
  if (RowsPresent())
    ShowDialog(Form_ASCII);
  else
    ShowInformation(this, "Bitte erst Reihenkürzung vornehmen.");
}

// exec blocks until the option window closes, and its close has already posted the Toto record, so
// the game count and enabled states read the stored values.
void TForm_Toto::MenuItem_Optionen_AllgemeinClick() {
  ShowDialog(Form_Option);
  ShowGameCount();
  Bedienelemente_aktualisieren();
}

void TForm_Toto::MenuItem_Optionen_DruckClick() {
  ShowDialog(Form_Option_Druck);
  Bedienelemente_aktualisieren();
}

void TForm_Toto::MenuItem_HilfeClick() {
  if (!AskYesNo(this, QString("Die vollständige Hilfe liegt als pdf (doc) -Datei im Installationsverzeichnis vor!") +
                          "\r" + "Starten (pdf-Reader erforderlich)? "))
    return;
  // The pdf is tried first; the doc file is opened only when ShellOpenFile reports a failure for
  // the pdf.
  if (!ShellOpenFile(Programmverzeichnis + "Hilfe_Toto.pdf")) ShellOpenFile(Programmverzeichnis + "Hilfe_Toto.doc");
}

void TForm_Toto::MenuItem_CopyrightClick() { ShowDialog(Form_Copyright); }

void TForm_Toto::BitBtn_FixturaClick() { ShowDialog(Form_Fixtura); }

// An unset command function does nothing here, and ShowAvailableCommands also hides its button and
// menu items.
void TForm_Toto::BitBtn_ReihenkuerzungClick() {
  if (Reihenkuerzung) Reihenkuerzung();
}

void TForm_Toto::MenuItem_GewinnermittlungClick() {
  if (Gewinnermittlung) Gewinnermittlung();
}

// exec runs the dialog modally, so each caller's following steps wait until it is closed. A null
// dialog is skipped.
void TForm_Toto::ShowDialog(QDialog* dialog) {
  if (dialog) dialog->exec();
}

// Example: on a 1920 × 1080 screen a 1024 × 768 window is moved to 448, 156.
void TForm_Toto::Centre() {
  QRect screen = this->screen()->geometry();
  move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
}

void TForm_Toto::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs on the first show only; later shows, for example after minimising, skip it.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TForm_Toto::closeEvent(QCloseEvent* event) {
  // Pending cell edits and records are stored before the base class handles the close.
  FormClose();
  QMainWindow::closeEvent(event);
}


bool TForm_Toto::event(QEvent* event) {
  // The hint of the control under the mouse goes to the first status panel, which
  // keeps the other three panels in view (the status bar's own message would hide them).
  if (event->type() == QEvent::StatusTip) {
    StatusPanel[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    // Returning true keeps QMainWindow from also putting the tip into the status bar.
    return true;
  }
  return QMainWindow::event(event);
}

bool TForm_Toto::eventFilter(QObject* watched, QEvent* event) {
  // The only item views filtered here are the five lists' pop-up views, so a Show of one marks an
  // opened pop-up. The event is not consumed and goes on to the view.
  if (event->type() == QEvent::Show && qobject_cast<QAbstractItemView*>(watched)) FPopupShown = true;
  if ((watched == Panel_Software_fuer || watched == Label_Software_fuer) &&
      event->type() == QEvent::MouseButtonRelease) {
    Panel_Software_fuerClick();
    // The release is consumed after the click handler, so neither the panel nor the label
    // processes it further.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace toto::app
