/*
 * Drives two league dialogs through Qt: the directory dialog that stores where the league database
 * lives, and the Fixtura import dialog that lists the chosen week's estimated matches for
 * numbering and taking over. File, folder and message boxes are replaced through the dialogs'
 * OpenDialog, Verzeichnisdialog and Meldung members, so no modal window opens and the tests see
 * what was asked. Results are checked in the LeagueTest fixture's data module, in table states,
 * and in the directory read back from the program's database file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "app/widgets/db_edit.h"
#include "app/widgets/db_grid.h"
#include "league/form_fixtura.h"
#include "league/form_verzeichnis.h"
#include "league/league_directory.h"
#include "tests/league/dialog_support.h"
#include "tests/league/league_fixture.h"
#include "tools/totodb/provision/provision.h"

namespace toto::league::test {
namespace {

// Reads the directory from the Toto database file on disk, so a check passes only after the dialog
// has posted it.
std::string Gespeichertes_Verzeichnis(data::TDataModule_Toto& dm) {
  return provision::ReadLeagueDirectory(dm.Programmverzeichnis + provision::kTotoDatabaseFile);
}

// Each character is sent as a KeyPress carrying its text. Pending events are then processed so the
// edit's changes reach the table before the caller checks it.
void Tippe(QWidget* ziel, const QString& text) {
  for (QChar c : text) {
    QKeyEvent druck(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(ziel, &druck);
  }
  QApplication::processEvents();
}

TEST(Verzeichnis_der_Datei, KeepsTheTrailingSeparator) {
  const std::pair<const char*, const char*> faelle[] = {{"D:\\Liga\\Daten\\DB_Fixtura.tdbd", "D:\\Liga\\Daten\\"},
                                                        {"/home/liga/daten/DB_Fixtura.tdbd", "/home/liga/daten/"},
                                                        {"/DB_Fixtura.tdbd", "/"},
                                                        {"DB_Fixtura.tdbd", "./"}};
  // The directory keeps its trailing separator, slash or backslash as in the path, and a bare file
  // name gives ./.
  for (auto [datei, verzeichnis] : faelle) EXPECT_EQ(Verzeichnis_der_Datei(datei), verzeichnis) << datei;
}

using DirectoryDialogTest = LeagueTest;

TEST_F(DirectoryDialogTest, ChosenFileStoresItsDirectoryCancelKeepsIt) {
  TForm_Verzeichnis dialog(Dm());
  EXPECT_EQ(dialog.windowTitle(), "  Verzeichnis Ligaverwaltung");
  QString titel, filter, start;
  QString antwort = "/daten/liga/DB_Fixtura.tdbd";
  // The replaced open dialog records its title, start directory and filter and returns antwort; an
  // empty answer means the user cancelled.
  dialog.OpenDialog = [&](QWidget*, const QString& t, const QString& v, const QString& f) {
    titel = t, start = v, filter = f;
    return antwort;
  };
  dialog.show();
  dialog.BitBtn_Ligaverwaltung_Datenbank->click();
  EXPECT_EQ(titel, "  Verzeichnis wählen");
  EXPECT_EQ(filter, "Datenbank (*.tdbd)");
  EXPECT_EQ(start, QCoreApplication::applicationDirPath());
  // Only the chosen file's directory is stored, with its trailing slash, and the edit shows the
  // same text.
  EXPECT_EQ(Gespeichertes_Verzeichnis(Dm()), "/daten/liga/");
  EXPECT_EQ(dialog.DBEdit_Ligaverwaltung_Datenbank->text(), "/daten/liga/");

  antwort.clear();  // cancelled
  dialog.BitBtn_Ligaverwaltung_Datenbank->click();
  // Cancelling keeps the stored directory and leaves Table_Wahl in browse state, so OK closes
  // without a pending edit.
  EXPECT_EQ(Gespeichertes_Verzeichnis(Dm()), "/daten/liga/");
  EXPECT_EQ(Dm().Table_Wahl.State(), tdb::dsBrowse);
  dialog.BitBtn_OK->click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DirectoryDialogTest, TypedDirectoryIsPostedOnClose) {
  TForm_Verzeichnis dialog(Dm());
  dialog.show();
  widgets::TDBEdit* edit = dialog.DBEdit_Ligaverwaltung_Datenbank;
  edit->selectAll();
  // Typing into the data-aware edit puts Table_Wahl into edit state. Closing the dialog posts it,
  // which is why the directory is read back only afterwards.
  Tippe(edit, "/getippt/");
  EXPECT_EQ(Dm().Table_Wahl.State(), tdb::dsEdit);
  dialog.close();
  EXPECT_EQ(Dm().Table_Wahl.State(), tdb::dsBrowse);
  EXPECT_EQ(Gespeichertes_Verzeichnis(Dm()), "/getippt/");
}

class ImportDialogTest : public LeagueTest {
 protected:
  ImportDialogTest() { Heute = {2026, 12, 12}; }  // a Saturday: week 50 of 2026, draw 1

  // Shows the dialog and returns the messages it gave.
  std::vector<QString> Zeigen(TForm_Fixtura& dialog) {
    std::vector<QString> meldungen;
    // Every message is collected. A detail text is expected exactly for the set-directory message
    // and for no other.
    dialog.Meldung = [&meldungen](QWidget*, const QString& text, const QString& detail) {
      meldungen.push_back(text);
      EXPECT_EQ(text == TForm_Fixtura::kVerzeichnis_festlegen, !detail.isEmpty()) << detail.toStdString();
    };
    dialog.show();
    // Processing events lets messages raised after showing arrive before the list is returned.
    QApplication::processEvents();
    return meldungen;
  }
  int Zeilen(TForm_Fixtura& dialog) { return dialog.DBGrid_Spielpaarungen->GridModel()->rowCount(); }
};

TEST_F(ImportDialogTest, ControlsCaptionsAndColumns) {
  TForm_Fixtura dialog(Dm());
  EXPECT_EQ(dialog.windowTitle(), "  Ligaverwaltung  Fixtura");
  EXPECT_EQ(dialog.BitBtn_Uebernahme->text(), "Übernahme");
  EXPECT_EQ(dialog.SpeedButton_Verzeichnis->text(), "Vz");
  EXPECT_EQ(dialog.CheckBox_Tendenz->text(), "Tendenzen");
  EXPECT_TRUE(dialog.CheckBox_Tendenz->isChecked());
  auto* modell = dialog.DBGrid_Spielpaarungen->GridModel();
  const QStringList titel = {"Nr", " Heimteam", "-", " Auswärtsteam", "1%", "0%", "2%", "", "T"};
  ASSERT_EQ(modell->columnCount(), titel.size());
  for (int i = 0; i < titel.size(); ++i)
    EXPECT_EQ(modell->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titel[i]) << i;
  Zeigen(dialog);
  ASSERT_GT(Zeilen(dialog), 0);
  // Row 0 is checked column by column: only the number column accepts edits.
  for (int i = 0; i < titel.size(); ++i)
    EXPECT_EQ(bool(modell->flags(modell->index(0, i)) & Qt::ItemIsEditable), i == 0) << "only Nr is editable";
}

// A directory without the league database, and a week without estimated matches: the
// message, a still usable dialog, and the directory set through "Vz" used at the next
// opening.
TEST_F(ImportDialogTest, UnusableDirectoryOrEmptyWeekGivesTheMessageAndTheDialogStaysUsable) {
  // An empty folder saved as the league directory makes opening report the set-directory message
  // while the dialog stays open. The replaced folder dialog then stores the real league directory,
  // as pressing Vz would.
  const std::string leer = FDir.File("leer/");
  std::filesystem::create_directories(leer);
  Verzeichnis_speichern(Dm(), leer);
  {
    TForm_Fixtura dialog(Dm());
    EXPECT_EQ(Zeigen(dialog), std::vector<QString>{TForm_Fixtura::kVerzeichnis_festlegen});
    EXPECT_TRUE(dialog.isVisible());
    dialog.Verzeichnisdialog = [&](QWidget*) { Verzeichnis_speichern(Dm(), Ligaverzeichnis()); };
    dialog.SpeedButton_Verzeichnis->click();
    dialog.BitBtn_OK->click();
    EXPECT_FALSE(dialog.isVisible());
  }
  {
    // The next dialog reads the stored directory, opens without messages and lists more than 13
    // matches.
    TForm_Fixtura dialog(Dm());
    EXPECT_TRUE(Zeigen(dialog).empty());
    EXPECT_GT(Zeilen(dialog), 13);
    dialog.BitBtn_OK->click();
  }
  Waehle(2026, 20, 1);  // before the generated season
  TForm_Fixtura dialog(Dm());
  // A week with no estimated matches gives only kKeine_Estimations and an empty grid.
  EXPECT_EQ(Zeigen(dialog), std::vector<QString>{TForm_Fixtura::kKeine_Estimations});
  EXPECT_EQ(Zeilen(dialog), 0);
}

// From a freshly provisioned program directory: 13 matches numbered in the grid, taken
// over, and listed first with their numbers at the next opening.
TEST_F(ImportDialogTest, WeeklyFlowNumberThirteenMatchesAndTakeThemOver) {
  std::vector<std::int32_t> gewaehlt;
  {
    TForm_Fixtura dialog(Dm());
    ASSERT_TRUE(Zeigen(dialog).empty());
    auto* modell = dialog.DBGrid_Spielpaarungen->GridModel();
    ASSERT_GE(modell->rowCount(), 13);
    for (int zeile = 0; zeile < 13; ++zeile) {
      // Writing the number through the grid model also moves Table_Spiele_FX to that row, so the
      // ID read next belongs to the match numbered zeile + 1.
      ASSERT_TRUE(modell->setData(modell->index(zeile, 0), zeile + 1, Qt::EditRole)) << zeile;
      gewaehlt.push_back(Dm().Table_Spiele_FX.FieldByName("ID_Spielpaarung")->AsInteger());
    }
    // A picture of the filled dialog is saved under screenshots above the application directory,
    // and the save must succeed.
    const QString bilder = QCoreApplication::applicationDirPath() + "/../../screenshots";
    QDir().mkpath(bilder);
    dialog.resize(760, 520);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(bilder + "/league_import.png"));
    // Taking over closes the dialog as accepted.
    dialog.BitBtn_Uebernahme->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // No data-aware control has reported an error since the test program started.
  EXPECT_TRUE(Datenfehler().empty());
  // Each game 1 to 13 of the week now holds its chosen match, a team name of at least 3 characters
  // and a positive home tendency.
  for (int nr = 1; nr <= 13; ++nr) {
    Gehe_zu_Spiel(nr);
    EXPECT_EQ(Dm().Feld("Table_SpieleID_Spielpaarung").AsInteger(), gewaehlt[nr - 1]) << nr;
    EXPECT_GE(Dm().Feld("Table_SpieleHeimmannschaft").AsString().size(), 3u) << nr;
    EXPECT_GT(Dm().Feld("Table_SpieleTendenz_1").AsInteger(), 0) << nr;
  }
  TForm_Fixtura dialog(Dm());
  Zeigen(dialog);
  // On reopening, the first 13 list entries are the taken-over matches in game order, each paired
  // with its number.
  std::vector<std::pair<int, int>> erwartet;
  for (int nr = 1; nr <= 13; ++nr) erwartet.emplace_back(nr, gewaehlt[nr - 1]);
  const auto liste = Liste();
  ASSERT_GE(liste.size(), 13u);
  EXPECT_EQ(std::vector(liste.begin(), liste.begin() + 13), erwartet);
}

}  // namespace
}  // namespace toto::league::test
