#pragma once
// TRow_Command: the main window's row command ("Systemreihen" / "Reihenkürzung"). The
// first press counts the system rows of the selection; the second expands the system,
// picks rows with a running count in the top bar, the hourglass and Escape to cancel,
// stores them and switches to the rows view. The data side is the data module's
// Reihen_zaehlen and Reihen_kuerzen.
//
//   auto* command = new TRow_Command(main, data);      // a child of the main window
//   main.Reihenkuerzung = [command] { command->BitBtn_ReihenkuerzungClick(); };
//   main.ShowAvailableCommands();
//
// While a reduction runs the window stays responsive (events are processed between
// picked rows) but takes no input besides Escape, so that neither the selection nor
// another command changes what is being stored; a second press does nothing.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace toto::data {
class TDataModule_Toto;
}

namespace toto::app {

class TForm_Toto;

// The running count in the progress field: the next row number right-aligned by
// leading spaces (ten before 1..9, eight before 10..99, six before 100..999); from 1000
// on the field is left as it is (nothing).
std::optional<QString> Fortschrittstext(std::int32_t naechste_Reihe);

class TRow_Command : public QObject {
  Q_OBJECT

 public:
  TRow_Command(TForm_Toto& main, toto::data::TDataModule_Toto& data);

  void BitBtn_ReihenkuerzungClick();
  bool Running() const { return FLaeuft; }

  // Read after each picked row: true cancels the reduction. Default: Escape was
  // pressed since the last reading or is still held.
  std::function<bool()> Escape_gedrueckt;
  // The confirmation with Yes, No and Cancel; true only for Yes. Default: a message box.
  std::function<bool(const QString& text)> Frage;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Kuerzen();
  bool Nach_Reihe(std::int32_t gewaehlt);
  bool Escape_gelesen();

  TForm_Toto& FMain;
  toto::data::TDataModule_Toto& FData;
  bool FLaeuft = false;
  bool FMeldung = false;       // a message box is open: input goes through
  bool FEscape_unten = false;  // the key is held
  bool FEscape_gedrueckt = false;  // pressed since the last reading
};

}  // namespace toto::app
