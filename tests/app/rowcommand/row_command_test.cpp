// The row command through the main window against a provisioned database: counting,
// the limits, the reduction with its security, Escape, and the rows hidden again when
// a tendency changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <memory>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/row_command.h"
#include "tests/app/data/data_module_fixture.h"
#include "tests/app/program_fixture.h"
#include "tests/app/rowcommand/row_fixture.h"

namespace toto::app::test {
namespace {

using data::test::Datensaetze;
using data::test::Zahl;

// 13 games; the first `fest` positions form a group that must hold basic tips only,
// so the system has 3^(13 - fest) rows.
rows::Systemdefinition Feste_Grundtipps(int fest) {
  // With Tipp_1_Min set to fest at position fest, the first fest positions can only hold basic
  // tips, leaving three choices for each of the remaining positions. For fest = 7 that is 3^6 =
  // 729 rows; fest = 0 sets no bound and gives 3^13 = 1594323.
  rows::Systemdefinition s;
  s.Anzahl_Spiele = 13;
  s.Gruppe_setzen(1, 1, 13);
  if (fest > 0) s.Grenze_setzen(1, fest, rows::Grenze::Tipp_1_Min, fest);
  return s;
}

// Each test gets a freshly provisioned database and a started program, with every confirmation
// question of the row command recorded in Fragen and answered with Antwort.
class RowCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset(QDateTime(QDate(2026, 12, 10), QTime(12, 0)));
    FRun = std::make_unique<TProgramRun>(tdb::TTdbDate{2026, 12, 10});
    ASSERT_TRUE(FRun->Start());
    ASSERT_NE(Befehl(), nullptr);
    Befehl()->Frage = [this](const QString& text) {
      Fragen.push_back(text);
      return Antwort;
    };
    // The match list sorted by tendency (association 3: 13 games and an additional one).
    Main().Checkbox_Sortierung_Spiele->setChecked(true);
    // Each of the 13 positions gets a game from the seed-7 ranking; without a game at every
    // position the reduction refuses to run, as the last tests show.
    Rangfolge_setzen(Dm(), Positionen(13, 7));
  }
  // Only the program run is destroyed here, without closing the main window first.
  void TearDown() override { FRun.reset(); }

  TForm_Toto& Main() { return FRun->Main(); }
  data::TDataModule_Toto& Dm() { return FRun->Program().Data(); }
  TRow_Command* Befehl() { return Main().findChild<TRow_Command*>(); }
  // The same button counts on its first press and reduces on the next.
  void Druecken() { Main().BitBtn_ReihenkuerzungClick(); }
  // Counts and reduces `system` as the user does with two presses.
  void Kuerzen(const rows::Systemdefinition& system) {
    System_schreiben(Dm(), system);
    Druecken();
    Druecken();
  }
  // The rows count as shown only while the rows grid is bound to the rows data source; hiding
  // rebinds it elsewhere.
  bool Zeilen_angezeigt() { return Main().DBGrid_Reihen->DataSource() == &Dm().DataSource_Reihen; }
  // Reihen_Wo is the scratch table of system rows, written only by a reduction and not by
  // counting.
  std::size_t Systemreihen_in_Tabelle() { return Datensaetze("Reihen_Wo").size(); }

  std::unique_ptr<TProgramRun> FRun;
  std::vector<QString> Fragen;
  bool Antwort = true;
};

TEST_F(RowCommandTest, FirstPressCountsSecondReducesAndStoresTheLibrarysRowsAndSecurity) {
  // 13 minus 7 free positions: 3^6 = 729 rows.
  const rows::Systemdefinition system = Feste_Grundtipps(7);  // 729 rows
  System_schreiben(Dm(), system);
  Druecken();
  EXPECT_EQ(Anzahl_Reihen(Dm()), 729);
  EXPECT_TRUE(Gespeicherte_Reihen(Dm()).empty());
  EXPECT_EQ(Systemreihen_in_Tabelle(), 0u) << "counting leaves the system rows unwritten";
  EXPECT_TRUE(Main().MatchViewVisible()) << "counting does not switch the view";
  EXPECT_TRUE(Main().MenuItem_Reihenkuerzung->isEnabled());
  EXPECT_FALSE(Main().MenuItem_Systemreihen->isEnabled());

  Druecken();
  const TEinstellungen e = Einstellungen_lesen(Dm());
  // These are the provisioned database's settings: a limit of 100 picked rows with security on.
  ASSERT_EQ(e.Reihenbegrenzung, 100);
  ASSERT_TRUE(e.Sicherheit);
  const rows::Kuerzungsergebnis bibliothek = Bibliothek_kuerzen(system, e);
  // The library's picked rows are mapped through the current ranking into the form the stored rows
  // are read in.
  const std::vector<TGespeichert> erwartet = Erwartet(bibliothek, Dm().Rangfolge, e);
  const std::vector<TGespeichert> gespeichert = Gespeicherte_Reihen(Dm());
  ASSERT_EQ(gespeichert.size(), 100u);
  for (std::size_t i = 0; i < erwartet.size(); ++i)
    EXPECT_EQ(gespeichert[i], erwartet[i]) << "row " << i + 1 << "\n stored   " << Beschreiben(gespeichert[i])
                                           << "\n expected " << Beschreiben(erwartet[i]);
  // Row 1 alone reaches 13 correct tips on itself only: 100 / 729 truncated is 0.
  ASSERT_FALSE(gespeichert[0].Sicherheit.empty());
  EXPECT_EQ(gespeichert[0].Sicherheit[0], (std::vector<double>{1, 0, 0, 1}));
  // Confirmation is asked only above some size: 729 and 2187 rows run straight away, 6561 rows
  // ask.
  EXPECT_EQ(Fragen.size(), 0u) << "729 rows need no confirmation";

  // The scratch tables: every system row with its coverage, the picked rows by rank.
  const auto wo = Datensaetze("Reihen_Wo");
  ASSERT_EQ(wo.size(), bibliothek.Abdeckung.size());
  std::map<std::int64_t, const rows::Abdeckung_Systemreihe*> abdeckung;
  for (const auto& a : bibliothek.Abdeckung) abdeckung[a.Reihe] = &a;
  for (const auto& z : wo) {
    const rows::Abdeckung_Systemreihe& a = *abdeckung.at(*Zahl(z, "Reihe"));
    // Column names pad the count to two digits, so n = 7 reads Richtige_07 and n = 13 reads
    // Richtige_13.
    for (int n = 7; n <= 13; ++n)
      ASSERT_EQ(Zahl(z, "Richtige_" + std::string(n < 10 ? "0" : "") + std::to_string(n)), a.Richtige_Spalte(n));
    ASSERT_EQ(Zahl(z, "Richtige_Max"), a.Richtige_Max_Spalte());
    ASSERT_EQ(Zahl(z, "Tipp_Abdeckung"), a.Tipp_Abdeckung);
  }
  const auto ku = Datensaetze("Reihen_Ku");
  ASSERT_EQ(ku.size(), 100u);
  EXPECT_EQ(Zahl(ku[1], "Reihe"), 2);
  // A picked row stores, for each position, the rank found at that position in the library row.
  EXPECT_EQ(Zahl(ku[1], "Tipp_Spiel_08"), rows::Rang_an(bibliothek.Reihen[1].Tipps, 8));

  EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
  EXPECT_TRUE(Zeilen_angezeigt());
  EXPECT_FALSE(Main().MatchViewVisible()) << "the reduction shows the rows view";
  // After the run the wait cursor is gone, idle waiting is on again and the count field replaces
  // the progress field.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Main().Leerlauf_warten);
  EXPECT_TRUE(Main().DBEdit_Anzahl_Reihen->isVisibleTo(&Main()));
  EXPECT_FALSE(Main().Edit_Reihenkuerzung_mitlaufend->isVisibleTo(&Main()));
  EXPECT_EQ(Dm().Fehleranzahl, 0) << Dm().Letzter_Fehler;
}

TEST_F(RowCommandTest, LargeSystemsAreRefusedOrConfirmedAndNothingChangesUnlessTheyRun) {
  struct Fall {
    const char* name;
    int fest;       // 3^(13 - fest) system rows
    bool antwort;   // to "Reihenkürzung wirklich berechnen?"
    bool frage;     // asked
    const char* meldung;
    bool gekuerzt;
  };
  // 1594323 rows exceed the 50000-row cap and are refused with a message before any question; 6561
  // rows ask and run only on Yes; 2187 rows run without asking.
  const Fall faelle[] = {
      {"1594323 rows", 0, true, false, "System auf <= 50000 Reihen reduzieren!", false},
      {"6561 rows, No", 5, false, true, nullptr, false},
      {"6561 rows, Yes", 5, true, true, nullptr, true},
      {"2187 rows", 6, true, false, nullptr, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Rows of an earlier reduction, then the system changed and counted.
    Kuerzen(Feste_Grundtipps(9));
    const auto vorher = Gespeicherte_Reihen(Dm());
    ASSERT_FALSE(vorher.empty());
    Main().SpeedButton_Spielpaarungen_ReihenClick();  // back to the matches
    System_schreiben(Dm(), Feste_Grundtipps(f.fest));
    // The new system is counted before the recorders are cleared, so only the reducing press is
    // judged.
    Druecken();
    Messages() = {};
    Fragen.clear();
    Antwort = f.antwort;
    const int fehler = Dm().Fehleranzahl;

    Druecken();
    EXPECT_EQ(Fragen.size(), f.frage ? 1u : 0u);
    if (f.frage && !Fragen.empty()) {
      EXPECT_EQ(Fragen[0], "Reihenkürzung wirklich berechnen?");
    }
    ASSERT_EQ(Messages().Shown.size(), f.meldung ? 1u : 0u);
    if (f.meldung) {
      EXPECT_EQ(Messages().Shown[0].Text, f.meldung);
    }
    EXPECT_EQ(Dm().Fehleranzahl, fehler) << Dm().Letzter_Fehler;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Main().Leerlauf_warten);
    // A run stores different rows, marks them valid, switches to the rows view and fills the
    // system-row table.
    if (f.gekuerzt) {
      EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
      EXPECT_NE(Gespeicherte_Reihen(Dm()), vorher);
      EXPECT_FALSE(Main().MatchViewVisible());
      EXPECT_GT(Systemreihen_in_Tabelle(), 0u);
    } else {
      // A refused or declined run leaves the earlier rows in place but marked "f", hidden, and the
      // system-row table empty.
      EXPECT_EQ(Anzeige_Reihen(Dm()), "f");
      EXPECT_EQ(Gespeicherte_Reihen(Dm()), vorher);
      EXPECT_FALSE(Zeilen_angezeigt());
      EXPECT_TRUE(Main().MatchViewVisible());
      EXPECT_EQ(Systemreihen_in_Tabelle(), 0u);
    }
    // Back to the matches so that the next case starts from the same view.
    if (!Main().MatchViewVisible()) Main().SpeedButton_Spielpaarungen_ReihenClick();
  }
}

TEST_F(RowCommandTest, EscapeKeepsThePickedRowsBlanksTheRestAndShowsThem) {
  const rows::Systemdefinition system = Feste_Grundtipps(7);
  Kuerzen(system);
  ASSERT_EQ(Gespeicherte_Reihen(Dm()).size(), 100u);

  // A second reduction of the same counted system, cancelled after the third row.
  struct Beobachtet {
    std::vector<QString> fortschritt;
    std::vector<std::string> anzeige;
    bool sanduhr = true, laeuft = true;
    int tiefe = 0, hoechste_tiefe = 0;
  } b;
  Messages() = {};
  // The command asks this callback between rows whether Escape was pressed; returning true
  // cancels, here on the third ask.
  Befehl()->Escape_gedrueckt = [&] {
    ++b.tiefe;
    b.hoechste_tiefe = std::max(b.hoechste_tiefe, b.tiefe);
    b.fortschritt.push_back(Main().Edit_Reihenkuerzung_mitlaufend->text());
    b.anzeige.push_back(Anzeige_Reihen(Dm()));
    b.sanduhr = b.sanduhr && QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    b.laeuft = b.laeuft && Befehl()->Running() && Main().Edit_Reihenkuerzung_mitlaufend->isVisibleTo(&Main()) &&
               !Main().DBEdit_Anzahl_Reihen->isVisibleTo(&Main());
    Druecken();  // a second press while the reduction runs does nothing
    --b.tiefe;
    return b.fortschritt.size() == 3;
  };
  Druecken();

  EXPECT_EQ(b.hoechste_tiefe, 1);
  // The progress field reads 2, 3 and 4 at the three asks, right-aligned in eleven characters.
  EXPECT_EQ(b.fortschritt, (std::vector<QString>{"          2", "          3", "          4"}));
  EXPECT_EQ(b.anzeige, (std::vector<std::string>{"f", "f", "f"})) << "outdated while the rows change";
  EXPECT_TRUE(b.sanduhr);
  EXPECT_TRUE(b.laeuft);
  ASSERT_EQ(Messages().Shown.size(), 1u);
  EXPECT_EQ(Messages().Shown[0].Text, "Berechnung abgebrochen!");

  TEinstellungen e = Einstellungen_lesen(Dm());
  // Cancelling after three picked rows should store what a reduction limited to three rows stores.
  e.Reihenbegrenzung = 3;
  const auto erwartet = Erwartet(Bibliothek_kuerzen(system, e), Dm().Rangfolge, e);
  const auto gespeichert = Gespeicherte_Reihen(Dm());
  ASSERT_EQ(gespeichert.size(), 100u) << "rows are blanked, not deleted";
  for (std::size_t i = 0; i < gespeichert.size(); ++i) {
    SCOPED_TRACE(i + 1);
    if (i < 3) {
      EXPECT_EQ(gespeichert[i], erwartet[i]) << Beschreiben(gespeichert[i]);
      continue;
    }
    for (const auto& t : gespeichert[i].Tipps) EXPECT_FALSE(t.has_value());
    ASSERT_EQ(gespeichert[i].Sicherheit.size(), 4u);
    // Blanked rows keep their rank and carry -1 in the other three security values.
    for (const auto& s : gespeichert[i].Sicherheit) EXPECT_EQ((std::vector<double>{s[0], -1, -1, -1}), s);
  }
  // The picked-rows table holds only the three rows picked before the cancel.
  EXPECT_EQ(Datensaetze("Reihen_Ku").size(), 3u);
  EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
  EXPECT_TRUE(Zeilen_angezeigt());
  EXPECT_FALSE(Befehl()->Running());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RowCommandTest, TheEscapeKeyPressedWhileTheRowsArePickedCancels) {
  System_schreiben(Dm(), Feste_Grundtipps(7));
  Druecken();
  Messages() = {};
  // Pressed and released at once: the command reads it at its next look.
  QTimer::singleShot(0, &Main(), [this] {
    for (QEvent::Type art : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(Main().DBGrid_Reihen, new QKeyEvent(art, Qt::Key_Escape, Qt::NoModifier));
  });
  // This is the reducing press; the first press above only counted.
  Druecken();
  ASSERT_EQ(Messages().Shown.size(), 1u);
  EXPECT_EQ(Messages().Shown[0].Text, "Berechnung abgebrochen!");
  // The timer and the keys take an event round or two to arrive: a row or three.
  const std::size_t gewaehlt = Datensaetze("Reihen_Ku").size();
  EXPECT_GE(gewaehlt, 1u);
  EXPECT_LE(gewaehlt, 3u);
  EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
}

TEST_F(RowCommandTest, ASystemWithoutRowsBlanksTheEarlierRowsAndStillCountsAsReduced) {
  // 3^3 = 27 rows from a completed reduction, to be blanked by the next one.
  Kuerzen(Feste_Grundtipps(10));  // 27 rows
  ASSERT_FALSE(Gespeicherte_Reihen(Dm()).empty());
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  rows::Systemdefinition keine = Feste_Grundtipps(0);
  keine.Grenze_setzen(1, 13, rows::Grenze::Tipp_3_Max, 0);
  keine.Grenze_setzen(1, 13, rows::Grenze::Tipp_2_Max, 0);
  // A minimum of 13 basic tips within the first 12 positions cannot be met, so the system has no
  // rows at all.
  keine.Grenze_setzen(1, 12, rows::Grenze::Tipp_1_Min, 13);  // more basic tips than positions
  Kuerzen(keine);
  EXPECT_EQ(Anzahl_Reihen(Dm()), 0);
  EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
  for (const auto& r : Gespeicherte_Reihen(Dm()))
    for (const auto& t : r.Tipps) EXPECT_FALSE(t.has_value());
  EXPECT_EQ(Dm().Fehleranzahl, 0) << Dm().Letzter_Fehler;
}

TEST_F(RowCommandTest, AChangedTendencyAfterAReductionHidesTheRowsAtOnce) {
  Kuerzen(Feste_Grundtipps(9));
  ASSERT_TRUE(Zeilen_angezeigt());
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  // Unsorted, game 3 can be located by its number and edited directly.
  Main().Checkbox_Sortierung_Spiele->setChecked(false);  // tendencies are edited unsorted

  ASSERT_TRUE(Dm().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{3}, 0));
  Dm().Table_Spiele.Edit();
  EXPECT_FALSE(Zeilen_angezeigt()) << "hidden as soon as the edit starts";
  // Any new tendency value triggers the hiding; 71 is just a value different from the stored one.
  Dm().Feld("Table_SpieleTendenz_1").SetAsInteger(71);
  Dm().Table_Spiele.Post();

  EXPECT_FALSE(Zeilen_angezeigt());
  // The security grid is unbound as well, pointed at the dummy data source.
  EXPECT_EQ(Main().DBGrid_Sicherheit->DataSource(), &Dm().DataSource_Dummy);
  EXPECT_EQ(Anzeige_Reihen(Dm()), "f");
  // The row count is cleared too, so a new count is needed before printing.
  EXPECT_EQ(Anzahl_Reihen(Dm()), std::nullopt);
  Messages() = {};
  Main().MenuItem_DruckClick();
  ASSERT_EQ(Messages().Shown.size(), 1u);
  EXPECT_EQ(Messages().Shown[0].Text, "Bitte erst Reihenkürzung vornehmen.");
}

TEST_F(RowCommandTest, WithoutARankingOfEveryPositionTheEarlierRowsStayAndStayShown) {
  Kuerzen(Feste_Grundtipps(9));
  const auto vorher = Gespeicherte_Reihen(Dm());
  // Index 12 is position 13; zero leaves that position without a game.
  Dm().Rangfolge.Spiel_an_Position[12] = 0;  // position 13 without its game
  const int fehler = Dm().Fehleranzahl;
  Druecken();
  // The refusal is logged as exactly one data error that names the position without a game.
  EXPECT_EQ(Dm().Fehleranzahl, fehler + 1);
  EXPECT_NE(Dm().Letzter_Fehler.find("Spiel_an_Position[13]"), std::string::npos) << Dm().Letzter_Fehler;
  EXPECT_EQ(Gespeicherte_Reihen(Dm()), vorher);
  EXPECT_EQ(Anzeige_Reihen(Dm()), "t");
  EXPECT_TRUE(Zeilen_angezeigt());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Main().DBEdit_Anzahl_Reihen->isVisibleTo(&Main()));
}

TEST_F(RowCommandTest, NothingHappensUnsortedOrWhileTheRowsAreFilteredByRank) {
  System_schreiben(Dm(), Feste_Grundtipps(9));
  Main().Checkbox_Sortierung_Spiele->setChecked(false);
  // With the match list unsorted the press neither counts nor reduces.
  Druecken();
  EXPECT_EQ(Anzahl_Reihen(Dm()), std::nullopt);
  Main().Checkbox_Sortierung_Spiele->setChecked(true);
  // A rank filter on the rows table blocks the press the same way.
  Dm().Table_Reihen.SetFiltered(true);
  Druecken();
  EXPECT_EQ(Anzahl_Reihen(Dm()), std::nullopt);
  Dm().Table_Reihen.SetFiltered(false);
  Druecken();
  // Sorted and unfiltered, the press counts again: 3^4 = 81 rows for nine fixed positions.
  EXPECT_EQ(Anzahl_Reihen(Dm()), 81);
}

}  // namespace
}  // namespace toto::app::test
