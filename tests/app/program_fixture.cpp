/*
 * Registers one global test environment that, once the offscreen application exists, routes
 * message boxes, shell-open requests and data errors into the process-wide Messages() and Shell()
 * records instead of showing them. Releasing the environment removes those hooks and the clock
 * again. Reset() empties both records and pins the clock to one moment. TProgramRun provisions a
 * database into its own temp dir when constructed, and Start() must succeed before Main() or
 * Close() are used.
 */
#include "tests/app/program_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/offscreen_application.h"

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/program_clock.h"
#include "app/shell_open.h"
#include "app/widgets/data_error.h"
#include "tools/totodb/provision/provision.h"

namespace toto::app::test {
namespace {

class QtEnvironment : public toto::test::TOffscreenApplication {
  void Prepare(QApplication& app) override {
    PrepareApplication(app);
    // The handler's return value is the answer to a confirmation, so a test steers yes or no
    // through Messages().Answer.
    SetMessageHandler([](TMessageKind kind, const QString& text) {
      Messages().Shown.push_back({kind, text});
      return Messages().Answer;
    });
    SetShellOpener([](const QString& target) {
      Shell().Opened.push_back(target);
      // Without an OpenSucceeds callback every open is reported as successful.
      return Shell().OpenSucceeds ? Shell().OpenSucceeds(target) : true;
    });
    widgets::SetDataErrorHandler([](QWidget* control, const QString& message) {
      // A given control prefixes the record with its class name and tooltip, so a test can tell
      // which widget raised the error.
      QString where = control ? QString(control->metaObject()->className()) + " " + control->toolTip() + ": " : "";
      Messages().Shown.push_back({TMessageKind::Error, where + message});
    });
  }
  void Release() override {
    SetMessageHandler(nullptr);
    SetShellOpener(nullptr);
    SetClock(nullptr);
    widgets::SetDataErrorHandler(nullptr);
  }
};

// GoogleTest takes ownership of the environment; registering it in a namespace-scope initializer
// runs it before any test.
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
  // Assigning {} also restores Answer to true and OpenSucceeds to nullptr.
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
  // The old program is destroyed before the new one is built, so two programs never hold the same
  // directory at once.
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
