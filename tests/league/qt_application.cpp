// The dialogs' tests need one QApplication, on the offscreen platform; data errors the
// controls report are kept for the tests instead of being shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/widgets/data_error.h"
#include "tests/league/dialog_support.h"

namespace toto::league::test {
namespace {

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_league";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
    widgets::SetDataErrorHandler([](QWidget*, const QString& message) { Datenfehler().push_back(message); });
  }
  void TearDown() override {
    widgets::SetDataErrorHandler(nullptr);
    delete FApp;
  }

 private:
  QApplication* FApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace

std::vector<QString>& Datenfehler() {
  static std::vector<QString> fehler;
  return fehler;
}

}  // namespace toto::league::test
