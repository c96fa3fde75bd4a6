/*
 * Runs the row command. A first press counts the system rows, and a later press runs the reduction
 * in the data module. During the reduction, an application-wide event filter swallows all input
 * except Escape. Nach_Reihe is called back after each picked row; it updates the progress field,
 * processes events and reports whether to go on. FLaeuft marks the run and FMeldung marks an open
 * message box. The Escape flags link the filter to Escape_gelesen.
 */
#include "app/row_command.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <exception>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/messages.h"

namespace toto::app {

std::optional<QString> Fortschrittstext(std::int32_t naechste_Reihe) {
  int leer = 0;
  if (naechste_Reihe < 10) leer = 10;
  else if (naechste_Reihe < 100) leer = 8;
  else if (naechste_Reihe < 1000) leer = 6;
  else return std::nullopt;
  return QString(leer, ' ') + QString::number(naechste_Reihe);
}

namespace {

// Sets a flag for its lifetime.
class TFlagge {
 public:
  // Clears the flag on every way out of the scope, including early returns and exceptions.
  explicit TFlagge(bool& flag) : FFlag(flag) { flag = true; }
  ~TFlagge() { FFlag = false; }
  TFlagge(const TFlagge&) = delete;
  TFlagge& operator=(const TFlagge&) = delete;

 private:
  bool& FFlag;
};

// The hourglass for its lifetime, or until taken back earlier.
class TSanduhr {
 public:
  TSanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TSanduhr() { Zuruecknehmen(); }
  TSanduhr(const TSanduhr&) = delete;
  TSanduhr& operator=(const TSanduhr&) = delete;
  // Takes back the cursor only once. Override cursors stack, so a later destructor call must not
  // restore a second time.
  void Zuruecknehmen() {
    if (FAktiv) QApplication::restoreOverrideCursor();
    FAktiv = false;
  }

 private:
  bool FAktiv = true;
};

// These are the only event types the filter swallows. Paint, timer and similar events still pass,
// so the window keeps redrawing.
bool Ist_Eingabe(QEvent::Type art) {
  switch (art) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

constexpr char kAbgebrochen[] = "Berechnung abgebrochen!";

}  // namespace

TRow_Command::TRow_Command(TForm_Toto& main, toto::data::TDataModule_Toto& data)
    : QObject(&main), FMain(main), FData(data) {
  setObjectName("RowCommand");
  // These defaults can be replaced, for example by tests, with functions that do not need a real
  // key or dialog.
  Escape_gedrueckt = [this] { return Escape_gelesen(); };
  Frage = [this](const QString& text) {
    return QMessageBox::question(&FMain, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes;
  };
}

void TRow_Command::BitBtn_ReihenkuerzungClick() {
  // FLaeuft blocks a second, nested run, which could otherwise start from the event processing
  // inside Nach_Reihe.
  if (FLaeuft || !FMain.DatabaseOpen()) return;
  if (!FMain.Checkbox_Sortierung_Spiele->isChecked() || FData.Table_Reihen.Filtered()) return;
  // This is declared before the hourglass, so the flag stays set until after the cursor has been
  // restored.
  TFlagge laeuft(FLaeuft);
  FMain.Leerlauf_warten = false;
  TSanduhr sanduhr;
  bool gekuerzt = false;
  try {
    // Pending edits of both system tables are posted first, so that the count or the reduction
    // works on stored values.
    for (tdb::TTdbTable* t : {&FData.Table_System, &FData.Table_System_Gr})
      if (t->State() == tdb::dsEdit || t->State() == tdb::dsInsert) t->Post();
    // Until the rows are counted, a press only counts them. Only a later press reduces.
    if (!FData.Reihen_gezaehlt()) {
      FData.Reihen_zaehlen();
    } else {
      const std::int32_t anzahl = FData.Feld("Table_AnzahlAnzahl_Reihen").AsInteger();
      if (anzahl > toto::data::TDataModule_Toto::kHoechstens_Systemreihen) {
        // The cursor is restored before the message, so the user does not see the hourglass over
        // the box.
        sanduhr.Zuruecknehmen();
        FMain.Leerlauf_warten = true;
        // FMeldung lets input through the filter. Without it, the click on the box's button would
        // be swallowed while FLaeuft is set.
        TFlagge meldung(FMeldung);
        ShowInformation(nullptr, "System auf <= 50000 Reihen reduzieren!");
        return;
      }
      if (anzahl > 2500) {
        TFlagge meldung(FMeldung);
        // Frage is true only for Yes, so both No and Cancel end the command.
        if (!Frage("Reihenkürzung wirklich berechnen?")) {
          FMain.Leerlauf_warten = true;
          return;
        }
      }
      // The window is redrawn before the long run, so the closed dialog leaves no traces.
      FMain.repaint();
      Kuerzen();
      gekuerzt = true;
    }
  } catch (const std::exception& e) {
    // The command ends without a message; the failure is kept for the record.
    FData.Letzter_Fehler = std::string("BitBtn_ReihenkuerzungClick: ") + e.what();
    // gekuerzt stays false after an exception, so the view is not switched below.
    ++FData.Fehleranzahl;
  }
  sanduhr.Zuruecknehmen();
  FMain.Leerlauf_warten = true;
  if (gekuerzt && FMain.MatchViewVisible()) {
    FMain.Panel_Spielpaarungen->hide();
    FMain.Panel_Reihen->show();
  }
  FMain.Bedienelemente_aktualisieren();
}

// Swaps the row count field for the progress field and installs the filter for the length of the
// run. The local TZurueck destructor removes the filter and swaps the fields back, even when
// Reihen_kuerzen throws.
void TRow_Command::Kuerzen() {
  QLineEdit* fortschritt = FMain.Edit_Reihenkuerzung_mitlaufend;
  FMain.DBEdit_Anzahl_Reihen->hide();
  fortschritt->show();
  // Fortschrittstext(1) always has a value because 1 is below 10, so the dereference is sound.
  fortschritt->setText(*Fortschrittstext(1));
  fortschritt->repaint();
  // This clears an Escape left over from an earlier run.
  FEscape_gedrueckt = false;
  qApp->installEventFilter(this);
  struct TZurueck {
    TRow_Command& c;
    ~TZurueck() {
      qApp->removeEventFilter(&c);
      c.FMain.DBEdit_Anzahl_Reihen->show();
      c.FMain.Edit_Reihenkuerzung_mitlaufend->hide();
    }
  } zurueck{*this};
  FData.Reihen_kuerzen([this](std::int32_t gewaehlt) { return Nach_Reihe(gewaehlt); });
}

// After each picked row: the count, the pending events, Escape; every second row all
// events and a repaint of the window.
bool TRow_Command::Nach_Reihe(std::int32_t gewaehlt) {
  const std::int32_t naechste = gewaehlt + 1;
  // From row 1000 on the text has no value and the field keeps its last number, but it is still
  // repainted.
  if (auto text = Fortschrittstext(naechste)) FMain.Edit_Reihenkuerzung_mitlaufend->setText(*text);
  FMain.Edit_Reihenkuerzung_mitlaufend->repaint();
  // This delivers queued key events, so an Escape pressed since the last row reaches the filter
  // before it is read.
  QCoreApplication::processEvents();
  if (Escape_gedrueckt()) {
    TFlagge meldung(FMeldung);
    ShowInformation(&FMain, kAbgebrochen);
    return false;
  }
  // For example, gewaehlt = 3 gives naechste = 4, which gets a second round of events and a full
  // window repaint.
  if (naechste % 2 == 0) {
    QCoreApplication::processEvents();
    FMain.repaint();
  }
  return true;
}

// Reading clears only the "pressed" flag. A key still held keeps cancelling until its release
// clears FEscape_unten.
bool TRow_Command::Escape_gelesen() {
  const bool gedrueckt = FEscape_gedrueckt || FEscape_unten;
  FEscape_gedrueckt = false;
  return gedrueckt;
}

bool TRow_Command::eventFilter(QObject* watched, QEvent* event) {
  // Events pass unchanged when no reduction runs, when a message box is open, or when they are not
  // input.
  if (!FLaeuft || FMeldung || !Ist_Eingabe(event->type())) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* taste = static_cast<QKeyEvent*>(event);
    if (taste->key() == Qt::Key_Escape) {
      const bool unten = event->type() == QEvent::KeyPress;
      // A release clears "held" but leaves "pressed", so a quick tap between two readings is still
      // seen.
      FEscape_unten = unten;
      if (unten) FEscape_gedrueckt = true;
    }
  }
  return true;  // no other input while the reduction runs
}

}  // namespace toto::app
