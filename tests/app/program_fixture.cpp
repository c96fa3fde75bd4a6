#include "tests/app/program_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/program_clock.h"
#include "app/shell_open.h"
#include "app/widgets/data_error.h"
#include "tools/totodb/provision/provision.h"

namespace toto::app::test {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
    PrepareApplication(*FApp);
    SetMessageHandler([](TMessageKind kind, const QString& text) {
      Messages().Shown.push_back({kind, text});
      return Messages().Answer;
    });
    SetShellOpener([](const QString& target) {
      Shell().Opened.push_back(target);
      return Shell().OpenSucceeds ? Shell().OpenSucceeds(target) : true;
    });
    widgets::SetDataErrorHandler([](QWidget*, const QString& message) {
      Messages().Shown.push_back({TMessageKind::Error, message});
    });
  }
  void TearDown() override {
    SetMessageHandler(nullptr);
    SetShellOpener(nullptr);
    SetClock(nullptr);
    widgets::SetDataErrorHandler(nullptr);
    delete FApp;
  }

 private:
  QApplication* FApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

TMessages& Messages() {
  static TMessages messages;
  return messages;
}

TShell& Shell() {
  static TShell shell;
  return shell;
}

void Reset(const QDateTime& now) {
  Messages() = {};
  Shell() = {};
  SetClock([now] { return now; });
}

TProgramRun::TProgramRun(tdb::TTdbDate created) {
  toto::provision::TotoOptions options;
  options.Today = created;
  toto::provision::CreateTotoDatabase(FDir.Path(), options);
}

TProgramRun::~TProgramRun() { FProgram.reset(); }

bool TProgramRun::Start() {
  FProgram.reset();
  FProgram = std::make_unique<TProgram>(QString::fromStdString(FDir.Path() + "/"));
  return FProgram->Start();
}

void TProgramRun::Close() {
  FProgram->Main().close();
  FProgram->Shutdown();
}

TForm_Toto& TProgramRun::Main() { return FProgram->Main(); }

int FieldValue(TProgram& program, const char* component) { return program.Data().Feld(component).AsInteger(); }

}  // namespace toto::app::test
