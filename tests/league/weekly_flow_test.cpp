// The week as the user works it, through the program's own windows, from a freshly
// provisioned program directory (Toto database and the sample league database in its
// "Fixtura" subfolder) and nothing made by hand: the import opened from the main
// window, 13 matches numbered and taken over, the list sorted by tendency, a system
// typed into the system grid, the row command pressed twice, the rows stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTimer>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/messages.h"
#include "app/program_clock.h"
#include "app/program_start.h"
#include "app/row_command.h"
#include "app/widgets/db_grid.h"
#include "engine/access/dataset/tdb_table.h"
#include "league/form_fixtura.h"
#include "tests/support/temp_dir.h"
#include "tools/totodb/provision/provision.h"

namespace toto::league::test {
namespace {

// What the program told the user: its own message boxes and the import's.
struct TMeldungen {
  std::vector<QString> Texte;
  std::string Zeilen() const {
    std::string s;
    for (const QString& t : Texte) s += t.toStdString() + "\n";
    return s;
  }
};

class WeeklyFlowTest : public ::testing::Test {
 protected:
  // A Saturday: week 50 of 2026, draw 1; the sample league has matches around it.
  const tdb::TTdbDate Heute{2026, 12, 12};

  void SetUp() override {
    const std::string liga = FDir.Path() + "/" + provision::kDefaultLeagueSubdirectory + "/";
    provision::CreateTotoDatabase(FDir.Path(), {liga, Heute});
    provision::CreateLeagueDatabase(liga, {Heute, 1});
    app::SetClock([this] { return QDateTime(QDate(Heute.Year, Heute.Month, Heute.Day), QTime(10, 0)); });
    app::SetMessageHandler([this](app::TMessageKind, const QString& text) {
      FMeldungen.Texte.push_back(text);
      return true;
    });
    FProgramm = std::make_unique<app::TProgram>(QString::fromStdString(FDir.Path() + "/"));
    ASSERT_TRUE(FProgramm->Start()) << FMeldungen.Zeilen();
  }
  void TearDown() override {
    if (FProgramm) {
      FProgramm->Main().close();
      FProgramm->Shutdown();
      FProgramm.reset();
    }
    app::SetMessageHandler(nullptr);
    app::SetClock(nullptr);
  }

  app::TForm_Toto& Main() { return FProgramm->Main(); }
  data::TDataModule_Toto& Dm() { return FProgramm->Data(); }

  toto::test::TempDir FDir;
  TMeldungen FMeldungen;
  std::unique_ptr<app::TProgram> FProgramm;
};

TEST_F(WeeklyFlowTest, ImportThirteenMatchesSortByTendencyAndStoreRows) {
  // 1. The import, opened from the main window's button; while it is shown (modally),
  //    the first 13 matches of the list get the game numbers 1 to 13 and are taken over.
  auto* dialog = qobject_cast<TForm_Fixtura*>(Main().Form_Fixtura);
  ASSERT_NE(dialog, nullptr);
  dialog->Meldung = [this](QWidget*, const QString& text, const QString&) { FMeldungen.Texte.push_back(text); };
  ASSERT_TRUE(Main().SpeedButton_Fixtura->isEnabled()) << "the import is offered in game-number order";
  std::vector<std::int64_t> gewaehlt;
  bool gezeigt = false;
  QTimer::singleShot(0, dialog, [&] {
    gezeigt = dialog->isVisible();
    auto* modell = dialog->DBGrid_Spielpaarungen->GridModel();
    for (int zeile = 0; zeile < 13 && zeile < modell->rowCount(); ++zeile) {
      modell->setData(modell->index(zeile, 0), zeile + 1, Qt::EditRole);
      gewaehlt.push_back(Dm().Table_Spiele_FX.FieldByName("ID_Spielpaarung")->AsInteger());
    }
    dialog->BitBtn_Uebernahme->click();
    if (dialog->isVisible()) dialog->reject();  // the take-over failed: do not hang
  });
  Main().SpeedButton_Fixtura->click();
  ASSERT_TRUE(gezeigt);
  ASSERT_EQ(gewaehlt.size(), 13u) << FMeldungen.Zeilen();
  EXPECT_TRUE(FMeldungen.Texte.empty()) << FMeldungen.Zeilen();
  for (int nr = 1; nr <= 13; ++nr) {
    ASSERT_TRUE(Dm().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{nr}, 0)) << nr;
    EXPECT_EQ(Dm().Feld("Table_SpieleID_Spielpaarung").AsInteger(), gewaehlt[static_cast<std::size_t>(nr - 1)]) << nr;
    EXPECT_GT(Dm().Feld("Table_SpieleTendenz_1").AsInteger(), 0) << nr;
  }

  // 2. The list sorted by tendency.
  Main().Checkbox_Sortierung_Spiele->click();
  ASSERT_TRUE(Main().Checkbox_Sortierung_Spiele->isChecked());
  ASSERT_TRUE(Main().SpeedButton_Systemreihen_Reihenkuerzung->isEnabled()) << FMeldungen.Zeilen();
  ASSERT_NE(Dm().Rangfolge.Spiel_an_Position[0], 0) << "the sort switch ranks the games by position";

  // 3. The system typed into the system grid at the last position (bounds count over
  //    the positions up to it): at most 3 second tips, no third tip, so 1 + 13 + 78 +
  //    286 = 378 system rows.
  auto* system = Main().DBGrid_System->GridModel();
  ASSERT_EQ(system->rowCount(), 13);
  const auto spalte = [system](const char* titel) {
    for (int i = 0; i < system->columnCount(); ++i)
      if (system->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == titel) return i;
    ADD_FAILURE() << "no column " << titel;
    return 0;
  };
  ASSERT_TRUE(system->setData(system->index(12, spalte("2.T")), 3, Qt::EditRole));
  ASSERT_TRUE(system->setData(system->index(12, spalte("3.T")), 0, Qt::EditRole));

  // 4. The row command: the first press counts the system rows, the second picks and
  //    stores rows (confirmed when asked).
  auto* befehl = Main().findChild<app::TRow_Command*>();
  ASSERT_NE(befehl, nullptr);
  befehl->Frage = [this](const QString& text) {
    FMeldungen.Texte.push_back(text);
    return true;
  };
  Main().SpeedButton_Systemreihen_Reihenkuerzung->click();
  ASSERT_EQ(Dm().Feld("Table_AnzahlAnzahl_Reihen").AsInteger(), 378) << FMeldungen.Zeilen();
  Main().SpeedButton_Systemreihen_Reihenkuerzung->click();
  QApplication::processEvents();
  ASSERT_EQ(Dm().Fehleranzahl, 0) << Dm().Letzter_Fehler;

  // The rows count as valid, the rows view shows the rows grid on them.
  EXPECT_EQ(Dm().Feld("Table_AnzahlAnzeige_Reihen").AsString(), "t") << FMeldungen.Zeilen();
  EXPECT_FALSE(Main().MatchViewVisible());
  EXPECT_EQ(Main().DBGrid_Reihen->DataSource(), &Dm().DataSource_Reihen);
  // Up to the association's row limit (100 as provisioned), numbered from 1, each with
  // an outcome code for each of the 13 games, read from the table itself.
  tdb::TTdbTable reihen;
  reihen.SetDatabaseName(Dm().TdbDatabase_Toto.DatabaseName());
  reihen.SetTableName("Reihen");
  reihen.Open();
  std::int64_t gespeichert = 0;
  for (reihen.First(); !reihen.Eof(); reihen.Next()) {
    bool der_Woche = true;
    for (auto [spalte, wahl] : {std::pair{"ID_Verband", "ID_Verband"}, {"Jahr", "Jahr_aktuell"},
                                {"Woche", "Woche_aktuell"}, {"ID_Ziehung", "ID_Ziehung"}, {"ID_Tendenz", "ID_Tendenz"},
                                {"ID_Allgorithmus", "ID_Allgorithmus"}})
      der_Woche = der_Woche && reihen.FieldByName(spalte)->AsInteger() ==
                                   Dm().Feld(std::string("Table_Wahl") + wahl).AsInteger();
    if (!der_Woche) continue;
    ++gespeichert;
    EXPECT_EQ(reihen.FieldByName("Reihe")->AsInteger(), gespeichert);
    for (int spiel = 1; spiel <= 13; ++spiel) {
      tdb::TField& tipp = *reihen.FieldByName((spiel < 10 ? "Tipp_Spiel_0" : "Tipp_Spiel_") + std::to_string(spiel));
      EXPECT_TRUE(!tipp.IsNull() && tipp.AsInteger() >= 0 && tipp.AsInteger() <= 2)
          << "row " << gespeichert << ", game " << spiel << ": " << tipp.AsString();
    }
  }
  reihen.Close();
  EXPECT_GT(gespeichert, 0) << FMeldungen.Zeilen();
  EXPECT_LE(gespeichert, 100);
  EXPECT_EQ(Main().DBGrid_Reihen->GridModel()->rowCount(), gespeichert);
}

}  // namespace
}  // namespace toto::league::test
