#pragma once
// The program's windows and its data module, made once in their fixed order: the main
// window first, then the dialogs, then the data module (last, so that nothing touches
// the database before the main window is shown). Used by the program's main, by the
// tests and by the start-up benchmark.
//
//   QApplication app(argc, argv);
//   PrepareApplication(app);
//   TProgram program;             // or TProgram program(dir) for another program folder
//   return program.Run();
#include <QString>
#include <memory>

class QApplication;

namespace toto::data {
class TDataModule_Toto;
}

namespace toto::app {

class TForm_Toto;
class TForm_Copyright;

// Style, title and the German language of the application.
void PrepareApplication(QApplication& application);

class TProgram {
 public:
  // programDirectory: where the database and the help files lie, with a trailing
  // separator; empty: the program file's directory.
  explicit TProgram(const QString& programDirectory = QString());
  ~TProgram();

  // Shows the main window (which opens the database); false when the database could
  // not be opened, after the user was told.
  bool Start();
  // Start, the event loop until the main window closes, then the shutdown. The
  // process's exit code.
  int Run();
  // Closes the tables and empties the scratch tables.
  void Shutdown();

  TForm_Toto& Main() { return *FMain; }
  TForm_Copyright& Copyright() { return *FCopyright; }
  toto::data::TDataModule_Toto& Data() { return *FData; }

 private:
  std::unique_ptr<TForm_Toto> FMain;
  TForm_Copyright* FCopyright = nullptr;  // owned by the main window
  std::unique_ptr<toto::data::TDataModule_Toto> FData;
};

}  // namespace toto::app
