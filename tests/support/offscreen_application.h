#pragma once
// One QApplication on the offscreen platform for a whole GUI test program, made by a
// GoogleTest environment. A program derives and adds its own set-up (message and error
// handlers) in Prepare and its clean-up in Release:
//
//   class Gui : public toto::test::TOffscreenApplication {
//     void Prepare(QApplication&) override { SetDataErrorHandler(...); }
//     void Release() override { SetDataErrorHandler(nullptr); }
//   };
//   [[maybe_unused]] auto* const kQt = ::testing::AddGlobalTestEnvironment(new Gui);
//
// Only test programs that link Qt Widgets include this header.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace toto::test {

class TOffscreenApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "toto_gui_test";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
    Prepare(*FApp);
  }
  void TearDown() override {
    Release();
    delete FApp;
    FApp = nullptr;
  }

 protected:
  virtual void Prepare(QApplication&) {}
  virtual void Release() {}

 private:
  QApplication* FApp = nullptr;
};

}  // namespace toto::test
