// Toto: the program. The database "Vozudedev_Ider.ozer" and the help manual lie in the
// program file's directory.
#include <QApplication>

#include "app/program_start.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  toto::app::PrepareApplication(application);
  toto::app::TProgram program;
  return program.Run();
}
