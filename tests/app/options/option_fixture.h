#pragma once
// The two option windows on a program started on a provisioned database (Germany
// chosen, its settings complete), with keyboard input as the user gives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <functional>
#include <string>

#include "app/data/data_module_toto.h"
#include "app/form_option.h"
#include "app/form_option_druck.h"
#include "app/form_toto.h"
#include "tests/app/program_fixture.h"
#include "tests/app/user_input.h"

namespace toto::app::test {

class OptionWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset(QDateTime(QDate(2026, 12, 10), QTime(14, 7)));
    ASSERT_TRUE(FRun.Start());
    // As the program makes them: after the main window, owned by it.
    FOption = new TForm_Option(&Main());
    FDruck = new TForm_Option_Druck(&Main());
    Main().Form_Option = FOption;
    Main().Form_Option_Druck = FDruck;
    Main().ShowAvailableCommands();
    // A selection list that is disabled reports a closed drop-down list, and the main
    // window's answer enables the lists again, without end, when a selection change
    // disables the work area. Until the list reports only a real close, the lists stay
    // quiet while the work area changes.
    auto enable = Data().Hooks.Arbeitsbereich_freigeben;
    Data().Hooks.Arbeitsbereich_freigeben = [this, enable](bool complete) {
      TForm_Toto& m = Main();
      const QSignalBlocker a(m.DBLookupComboBox_Ziehung), b(m.DBLookupComboBox_Spielwoche),
          c(m.DBLookupComboBox_Jahr), d(m.DBLookupComboBox_Gruppe);
      enable(complete);
    };
  }
  // Closed as the user closes the program, so that the windows go while it is hidden.
  void TearDown() override { FRun.Close(); }

  TForm_Toto& Main() { return FRun.Main(); }
  data::TDataModule_Toto& Data() { return FRun.Program().Data(); }
  tdb::TField& Toto(const std::string& column) { return *Data().Table_Toto.FieldByName(column); }
  bool WorkAreaEnabled() { return Main().DBGrid_Spielpaarungen->isEnabled(); }

  // Opens a window modally through its menu entry, as the user does, and runs `use`
  // while it shows; `use` ends with the window closed (OK) unless it was refused.
  void ThroughMenu(QDialog* window, void (TForm_Toto::*menuEntry)(), const std::function<void()>& use) {
    bool ran = false;
    QTimer::singleShot(0, window, [&] {
      ran = true;
      use();
      if (window->isVisible()) {  // a failed expectation must not leave the loop running
        ADD_FAILURE() << "the window is still open";
        window->QDialog::done(QDialog::Rejected);
      }
    });
    (Main().*menuEntry)();
    EXPECT_TRUE(ran);
  }

  TProgramRun FRun{tdb::TTdbDate{2026, 12, 10}};
  TForm_Option* FOption = nullptr;
  TForm_Option_Druck* FDruck = nullptr;
};

}  // namespace toto::app::test
