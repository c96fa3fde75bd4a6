// The main window on a provisioned database: the two views and the enabled states,
// the refusal of print and export without computed rows, the status bar, the country
// list and an association without valid settings, help.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusTipEvent>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "tests/app/program_fixture.h"

namespace toto::app::test {
namespace {

// The status bar checks expect this moment's date and minutes, 10.12.26 and 14:07, with the 42
// seconds dropped.
const QDateTime kNow(QDate(2026, 12, 10), QTime(14, 7, 42));  // a Thursday

// Each test gets fresh message and shell recorders from Reset and a started program. FRun is
// built, with the same day as kNow, before SetUp starts it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset(kNow);
    ASSERT_TRUE(FRun.Start());
  }
  TForm_Toto& Main() { return FRun.Main(); }
  // The controls whose use the view decides on: selection lists, sort switch, import.
  std::vector<bool> ViewControlsEnabled() {
    TForm_Toto& m = Main();
    // Eight controls in a fixed order, compared as one vector against all-true or all-false.
    return {m.DBLookupComboBox_Ziehung->isEnabled(), m.DBLookupComboBox_Spielwoche->isEnabled(),
            m.DBLookupComboBox_Jahr->isEnabled(),    m.DBLookupComboBox_Verband->isEnabled(),
            m.Checkbox_Sortierung_Spiele->isEnabled(), m.MenuItem_Spiele_sortieren->isEnabled(),
            m.MenuItem_Fixtura->isEnabled(),         m.SpeedButton_Fixtura->isEnabled()};
  }
  // Chooses the list item showing `text` as the user does (choose, then close the list).
  void Choose(widgets::TDBLookupComboBox* list, const QString& text) {
    int item = list->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    list->setCurrentIndex(item);
    // setCurrentIndex only changes the shown item. Qt emits activated only for a user's choice, so
    // it is sent here to run the same handler.
    emit list->activated(item);
    list->hidePopup();
  }

  TProgramRun FRun{tdb::TTdbDate{2026, 12, 10}};
};

TEST_F(MainWindowTest, TheRowsViewLocksSelectionSortAndImportUntilSwitchedBack) {
  const std::vector<bool> all(8, true), none(8, false);
  EXPECT_FALSE(Main().Panel_Spielpaarungen->isHidden());
  EXPECT_TRUE(Main().Panel_Reihen->isHidden());
  EXPECT_EQ(ViewControlsEnabled(), all);

  // The same button toggles between the two views; the second click below restores the matches
  // view.
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  EXPECT_TRUE(Main().Panel_Spielpaarungen->isHidden());
  EXPECT_FALSE(Main().Panel_Reihen->isHidden());
  EXPECT_EQ(ViewControlsEnabled(), none);
  // The rows are outdated or missing: the rows grid shows nothing.
  EXPECT_EQ(Main().DBGrid_Reihen->DataSource(), &FRun.Program().Data().DataSource_Dummy);

  Main().SpeedButton_Spielpaarungen_ReihenClick();
  EXPECT_EQ(ViewControlsEnabled(), all);
}

TEST_F(MainWindowTest, PrintAndExportRefuseWithoutComputedRows) {
  struct Command {
    const char* Name;
    // A pointer to a member handler, so both commands run under identical expectations.
    void (TForm_Toto::*Handler)();
  } const commands[] = {{"Spielscheine", &TForm_Toto::MenuItem_DruckClick},
                        {"Reihen -> ASCII", &TForm_Toto::MenuItem_TextdateiClick}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.Name);
    // Cleared per command, so each command must show exactly one message itself.
    Messages().Shown.clear();
    (Main().*c.Handler)();
    ASSERT_EQ(Messages().Shown.size(), 1u);
    EXPECT_EQ(Messages().Shown[0].Kind, TMessageKind::Information);
    EXPECT_EQ(Messages().Shown[0].Text, "Bitte erst Reihenkürzung vornehmen.");
  }
}

TEST_F(MainWindowTest, StatusBarShowsGamesDateAndTimeWithoutSeconds) {
  // Panel 1 shows the game count of the start association, panel 2 the date as dd.MM.yy and panel
  // 3 the time in minutes only.
  EXPECT_EQ(Main().StatusPanel[1]->text(), "13 Spiele");  // Deutschland
  EXPECT_EQ(Main().StatusPanel[2]->text(), "10.12.26");
  EXPECT_EQ(Main().StatusPanel[3]->text(), "14:07");
  // The hint of the control under the mouse goes to the first panel.
  QStatusTipEvent tip(Main().DBLookupComboBox_Jahr->statusTip());
  QApplication::sendEvent(&Main(), &tip);
  EXPECT_EQ(Main().StatusPanel[0]->text(), "Wahl der Spielwoche / Jahr");
  EXPECT_EQ(Main().windowTitle().isEmpty(), false);
}

TEST_F(MainWindowTest, CountryListOffersNeitherAssociationOneNorTwo) {
  widgets::TDBLookupComboBox* list = Main().DBLookupComboBox_Verband;
  ASSERT_GT(list->count(), 0);
  EXPECT_EQ(list->itemText(0), "Deutschland");
  EXPECT_EQ(list->findText("Alle Verbände"), -1);
  EXPECT_EQ(list->findText("International"), -1);
  EXPECT_EQ(list->currentText(), "Deutschland");
}

TEST_F(MainWindowTest, AnAssociationWithoutValidGamesGetsADisabledWorkArea) {
  ASSERT_TRUE(Main().DBGrid_Spielpaarungen->isEnabled());
  EXPECT_GT(Main().DBGrid_Spielpaarungen->GridModel()->rowCount(), 0);

  // The list is driven like a user's choice, and the selection must take association 6 and show no
  // matches.
  Choose(Main().DBLookupComboBox_Verband, "Spanien");  // no settings yet
  data::TDataModule_Toto& data = FRun.Program().Data();
  EXPECT_EQ(data.Feld("Table_WahlID_Verband").AsInteger(), 6);
  EXPECT_TRUE(data.Table_Spiele.IsEmpty());
  EXPECT_EQ(Main().DBGrid_Spielpaarungen->GridModel()->rowCount(), 0);
  // Each widget's tooltip names it in a failure message.
  for (QWidget* w : std::initializer_list<QWidget*>{Main().DBGrid_Spielpaarungen, Main().DBGrid_System,
                                                    Main().DBLookupComboBox_Spielwoche, Main().DBLookupComboBox_Jahr,
                                                    Main().DBLookupComboBox_Ziehung, Main().Checkbox_Sortierung_Spiele,
                                                    Main().DBEdit_Gruppe_von_Spiel, Main().DBGrid_Gewinn})
    EXPECT_FALSE(w->isEnabled()) << w->toolTip().toStdString();
  EXPECT_FALSE(Main().MenuItem_Spiele_sortieren->isEnabled());
  EXPECT_EQ(Main().StatusPanel[1]->text(), "0 Spiele");
  // The country list stays usable, so another association can be chosen.
  EXPECT_TRUE(Main().DBLookupComboBox_Verband->isEnabled());

  // Going back to an association with valid settings enables the grid and lists again.
  Choose(Main().DBLookupComboBox_Verband, "Deutschland");
  EXPECT_TRUE(Main().DBGrid_Spielpaarungen->isEnabled());
  EXPECT_TRUE(Main().DBLookupComboBox_Jahr->isEnabled());
  EXPECT_GT(Main().DBGrid_Spielpaarungen->GridModel()->rowCount(), 0);
}

TEST_F(MainWindowTest, HelpAsksFirstThenOpensThePdfElseTheDoc) {
  struct Case {
    const char* Name;
    bool Yes;
    bool PdfOpens;
    std::vector<QString> Opened;
  };
  // The help files are looked for in the program directory, which carries a trailing slash.
  const QString dir = QString::fromStdString(FRun.Dir() + "/");
  // Answering no opens nothing. Yes opens the pdf, and if the pdf fails to open, the doc is tried
  // next.
  const Case cases[] = {{"No", false, true, {}},
                        {"Yes", true, true, {dir + "Hilfe_Toto.pdf"}},
                        {"Yes, no pdf", true, false, {dir + "Hilfe_Toto.pdf", dir + "Hilfe_Toto.doc"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset(kNow);
    Messages().Answer = c.Yes;
    // The unary plus turns the captureless lambda into a function pointer, so both branches of the
    // conditional share one type. The lambda lets every open succeed except a pdf.
    Shell().OpenSucceeds = c.PdfOpens ? nullptr : +[](const QString& t) { return !t.endsWith(".pdf"); };
    Main().MenuItem_HilfeClick();
    ASSERT_EQ(Messages().Shown.size(), 1u);
    EXPECT_EQ(Messages().Shown[0].Kind, TMessageKind::Confirmation);
    // The text separates its two sentences with a carriage return and ends with a space; both are
    // part of the exact comparison.
    EXPECT_EQ(Messages().Shown[0].Text,
              "Die vollständige Hilfe liegt als pdf (doc) -Datei im Installationsverzeichnis vor!\r"
              "Starten (pdf-Reader erforderlich)? ");
    EXPECT_EQ(Shell().Opened, c.Opened);
  }
}

}  // namespace
}  // namespace toto::app::test
