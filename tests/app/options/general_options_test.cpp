// The general options window: completing a new association's settings enables the
// work area, settings outside the working range keep it disabled, check boxes write
// "t"/"f", and input that does not fit is refused where it is typed or when the
// window is to close, with nothing stored damaged.
#include <QMenu>
#include <QScreen>

#include "tests/app/options/option_fixture.h"

namespace toto::app::test {
namespace {

TEST_F(OptionWindowsTest, ANewAssociationIsEnabledOnceItsGamesAndRanksAreEntered) {
  Choose(Main().DBLookupComboBox_Verband, "Spanien");  // no settings yet
  ASSERT_EQ(Data().Table_Toto.RecordCount(), 1);
  EXPECT_TRUE(Toto("Anzahl_Spiele").IsNull());
  EXPECT_FALSE(WorkAreaEnabled());
  EXPECT_TRUE(Main().DBLookupComboBox_Verband->isEnabled());
  EXPECT_TRUE(Main().MenuItem_Optionen->isEnabled());
  EXPECT_TRUE(Main().MenuItem_Optionen_Allgemein->isEnabled() && Main().MenuItem_Optionen_Allgemein->isVisible());

  ThroughMenu(FOption, &TForm_Toto::MenuItem_Optionen_AllgemeinClick, [&] {
    EXPECT_EQ(FOption->windowTitle(), "  Optionen Spanien");
    const QSize screen = Main().screen()->size();
    const QPoint offset = screen.width() >= 1024 && screen.height() >= 768 ? QPoint(10, 98) : QPoint(9, 88);
    EXPECT_EQ(FOption->pos(), Main().pos() + offset);
    EXPECT_TRUE(FOption->DBEdit_Reihenanzahl->text().isEmpty());
    Type(FOption->DBEdit_Reihenanzahl, "13");
    Type(FOption->DBEdit_Rang[0], "13");
    Type(FOption->DBEdit_Rang[1], "12");
    Type(FOption->DBEdit_Rang[2], "11");
    FOption->DBCheckBox_Zusatztipp->click();             // null -> "t"
    FOption->DBCheckBox_Sicherheit->click();             // null -> "t"
    FOption->DBCheckBox_Sicherheit->click();             //  "t" -> "f"
    FOption->DBCheckBox_Rang_Zusatztipp[6]->click();     // null -> "t"
    FOption->BitBtn_OK->click();
  });
  EXPECT_TRUE(Messages().Shown.empty());
  EXPECT_EQ(Data().Table_Toto.State(), tdb::dsBrowse);
  EXPECT_TRUE(WorkAreaEnabled());
  EXPECT_EQ(Main().StatusPanel[1]->text(), "13 Spiele");
  EXPECT_EQ(Toto("Anzahl_Spiele").AsInteger(), 13);
  EXPECT_EQ(Toto("Rang_3").AsInteger(), 11);
  EXPECT_EQ(Toto("Zusatzspiel").AsString(), "t");
  EXPECT_EQ(Toto("Sicherheit").AsString(), "f");
  EXPECT_EQ(Toto("Rang_7_Zs").AsString(), "t");
  EXPECT_TRUE(Toto("Rang_4").IsNull());

  // The week's matches come with the next selection change: 13 games and the extra one.
  EXPECT_TRUE(Data().Table_Spiele.IsEmpty());
  Choose(Main().DBLookupComboBox_Ziehung, Main().DBLookupComboBox_Ziehung->currentText() == "1" ? "2" : "1");
  EXPECT_EQ(Data().Table_Spiele.RecordCount(), 14);
  EXPECT_EQ(Data().Table_Toto.RecordCount(), 1);

  // Stored in the database: a new start finds them.
  FRun.Close();
  ASSERT_TRUE(FRun.Start());
  EXPECT_EQ(Data().Feld("Table_WahlID_Verband").AsInteger(), 6);
  EXPECT_EQ(Toto("Rang_2").AsInteger(), 12);
  EXPECT_TRUE(WorkAreaEnabled());
}

TEST_F(OptionWindowsTest, TheWorkAreaFollowsTheGamesAndTheFirstThreeRanks) {
  struct Case {
    const char* Games;
    const char* Rang3;  // empty: the rank is cleared (null)
    bool Enabled;
  } const kCases[] = {
      {"15", "11", false}, {"10", "9", false}, {"13", "", false}, {"13", "0", false},
      {"11", "9", true},   {"14", "12", true},
  };
  ASSERT_TRUE(WorkAreaEnabled());
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("games ") + c.Games + ", rank 3 '" + c.Rang3 + "'");
    ThroughMenu(FOption, &TForm_Toto::MenuItem_Optionen_AllgemeinClick, [&] {
      Retype(FOption->DBEdit_Reihenanzahl, c.Games);
      Retype(FOption->DBEdit_Rang[2], c.Rang3);
      Key(FOption, Qt::Key_Escape);  // any close stores the settings
    });
    EXPECT_EQ(WorkAreaEnabled(), c.Enabled);
    EXPECT_EQ(Main().DBGrid_Gewinn->isEnabled(), c.Enabled);
    EXPECT_EQ(Toto("Anzahl_Spiele").AsInteger(), QString(c.Games).toInt());
    EXPECT_EQ(Toto("Rang_3").IsNull(), *c.Rang3 == '\0');
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

// Each case empties one edit and types keys into it; keys that do not fit are refused
// as they are typed. A value below the smallest refuses the close with a message; the
// fix is typed then. Every other column keeps its stored value.
TEST_F(OptionWindowsTest, InputThatDoesNotFitIsRefusedAndNothingElseChanges) {
  struct Case {
    const char* Column;
    std::function<widgets::TDBEdit*(TForm_Option&)> Edit;
    const char* Keys;
    const char* Shown;    // the edit's text after typing
    const char* Message;  // shown when closing; empty: the window closes
    const char* Fix;      // typed after the message
    const char* Stored;   // the column afterwards
  };
  auto games = [](TForm_Option& f) { return f.DBEdit_Reihenanzahl; };
  auto rank1 = [](TForm_Option& f) { return f.DBEdit_Rang[0]; };
  auto limit = [](TForm_Option& f) { return f.DBEdit_Reihen_Systemkuerzung; };
  auto stake = [](TForm_Option& f) { return f.DBEdit_Einsatz_pro_Reihe; };
  const Case kCases[] = {
      {"Anzahl_Spiele", games, "1a3", "13", "", "", "13"},
      {"Anzahl_Spiele", games, "-12", "12", "", "", "12"},
      {"Anzahl_Spiele", games, "16", "1", "", "", "1"},
      {"Rang_1", rank1, "99", "9", "", "", "9"},
      {"Reihenbegrenzung", limit, "7512", "75", "", "", "75"},
      {"Reihenbegrenzung", limit, "0", "0", "Bitte für „Reihen Systemkürzung“ eine Zahl von 1 bis 750 eingeben.", "750",
       "750"},
      {"Einsatz_pro_Reihe", stake, "1,255", "1,25", "", "", "1,25"},
      {"Einsatz_pro_Reihe", stake, "2,", "2,", "Bitte für „Einsatz pro Reihe“ eine Zahl von 0,00 bis 9.999,99 eingeben.",
       "1,5", "1,5"},
      {"Anzahl_Spiele", games, "", "", "", "", ""},  // emptied: stored as null
  };
  auto snapshot = [&] {
    std::map<std::string, std::string> values;
    for (const auto& field : Data().Table_Toto.Fields()) values[field->FieldName()] = field->AsString();
    return values;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.Column) + " typed '" + c.Keys + "'");
    Messages() = {};
    std::map<std::string, std::string> before = snapshot();
    ThroughMenu(FOption, &TForm_Toto::MenuItem_Optionen_AllgemeinClick, [&] {
      widgets::TDBEdit* edit = c.Edit(*FOption);
      Retype(edit, c.Keys);
      EXPECT_EQ(edit->text(), c.Shown);
      FOption->BitBtn_OK->click();
      if (*c.Message == '\0') return;
      EXPECT_TRUE(FOption->isVisible());
      ASSERT_EQ(Messages().Shown.size(), 1u);
      EXPECT_EQ(Messages().Shown[0].Text, c.Message);
      Retype(edit, c.Fix);
      FOption->BitBtn_OK->click();
    });
    std::map<std::string, std::string> after = snapshot();
    EXPECT_EQ(after[c.Column], c.Stored);
    before.erase(c.Column);
    after.erase(c.Column);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Messages().Shown.size(), *c.Message ? 1u : 0u);
  }
}

}  // namespace
}  // namespace toto::app::test
