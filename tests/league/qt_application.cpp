// The dialogs' tests need one QApplication, on the offscreen platform; data errors the
// controls report are kept for the tests instead of being shown.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/offscreen_application.h"

#include "app/widgets/data_error.h"
#include "tests/league/dialog_support.h"

namespace toto::league::test {
namespace {

class QtApplication : public toto::test::TOffscreenApplication {
  void Prepare(QApplication&) override {
    widgets::SetDataErrorHandler([](QWidget*, const QString& message) { Datenfehler().push_back(message); });
  }
  void Release() override {
    widgets::SetDataErrorHandler(nullptr);
  }
};

[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace

std::vector<QString>& Datenfehler() {
  static std::vector<QString> fehler;
  return fehler;
}

}  // namespace toto::league::test
