#pragma once
// Helpers of the program's window tests: one offscreen QApplication for the test
// program, message boxes and shell requests recorded instead of shown, the clock set
// by the test, and a program started on a database provisioned into a temp dir.
#include <QDateTime>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/program_start.h"
#include "engine/storage/types/date_time.h"
#include "tests/support/temp_dir.h"

namespace toto::app::test {

struct TRecordedMessage {
  TMessageKind Kind;
  QString Text;
};
// Message boxes since the last Reset(); confirmations are answered with Answer.
struct TMessages {
  std::vector<TRecordedMessage> Shown;
  bool Answer = true;
};
TMessages& Messages();
// Targets the shell was asked to open; OpenSucceeds decides what it reports.
struct TShell {
  std::vector<QString> Opened;
  bool (*OpenSucceeds)(const QString& target) = nullptr;  // nullptr: always
};
TShell& Shell();
// Clears the records and sets the program's clock to a fixed moment.
void Reset(const QDateTime& now);

// A Toto database provisioned into a temp dir whose `Wahl` record holds the year, ISO
// week and draw of `created`, and the program started on it.
class TProgramRun {
 public:
  explicit TProgramRun(tdb::TTdbDate created);
  ~TProgramRun();

  // Starts (again) on the same directory; the previous run is shut down first.
  bool Start();
  // Closes the main window as the user does, then shuts the program down.
  void Close();
  TProgram& Program() { return *FProgram; }
  TForm_Toto& Main();
  const std::string& Dir() const { return FDir.Path(); }

 private:
  toto::test::TempDir FDir;
  std::unique_ptr<TProgram> FProgram;
};

// The integer value of a field component of the data module ("Table_WahlJahr_aktuell").
int FieldValue(TProgram& program, const char* component);

}  // namespace toto::app::test
