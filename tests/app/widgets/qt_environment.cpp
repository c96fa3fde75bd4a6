// One QApplication for the binding's tests, on the offscreen platform, and a data-error
// handler that records instead of showing message boxes.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/offscreen_application.h"

#include "tests/app/widgets/widget_fixture.h"

namespace toto::widgets::test {
namespace {

class QtEnvironment : public toto::test::TOffscreenApplication {
  void Prepare(QApplication&) override {
    SetDataErrorHandler([](QWidget*, const QString& message) { Errors().push_back(message); });
  }
  void Release() override {
    SetDataErrorHandler(nullptr);
  }
};

[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

std::vector<QString>& Errors() {
  static std::vector<QString> errors;
  return errors;
}

void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
  QApplication::processEvents();  // editors commit through queued calls
}

void TypeText(QWidget* target, const QString& text) {
  for (QChar c : text) SendKey(target, 0, QString(c));
}

}  // namespace toto::widgets::test
