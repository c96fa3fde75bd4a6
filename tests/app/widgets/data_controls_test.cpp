// Edit, check box and lookup combo box bound to data sources.
#include <gtest/gtest.h>

#include "app/widgets/db_check_box.h"
#include "app/widgets/db_edit.h"
#include "app/widgets/db_lookup_combo_box.h"
#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/mem_dataset.h"
#include "tests/app/widgets/widget_fixture.h"

namespace toto::widgets::test {
namespace {

using namespace tdb;

// The combo box lists the Verband names of one dataset and writes the chosen key into ID_Verband
// of another. Wahl starts with key 1, so the first item is shown.
TEST(LookupComboBoxTest, ChoosingAnItemWritesTheKeyField) {
  TMemDataSet verband, wahl;
  verband.AddColumn("ID_Verband", ftInteger);
  verband.AddColumn("Verband", ftString, 30);
  verband.Open();
  verband.AppendRecord({std::int64_t{1}, "Deutschland"});
  // This item's text holds an escaped single-byte character. The check below compares it with the
  // UTF-8 literal, which shows it is converted for display.
  verband.AppendRecord({std::int64_t{2}, "\xD6sterreich"});
  verband.AppendRecord({std::int64_t{3}, "Schweiz"});
  wahl.AddColumn("ID_Verband", ftInteger);
  wahl.Open();
  wahl.AppendRecord({std::int64_t{1}});
  TDataSource verbandSource(&verband), wahlSource(&wahl);

  TDBLookupComboBox combo;
  combo.SetListSource(&verbandSource);
  combo.SetKeyField("ID_Verband");
  combo.SetListField("Verband");
  combo.SetDataSource(&wahlSource);
  combo.SetDataField("ID_Verband");
  combo.show();
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(1), QString::fromUtf8("Österreich"));
  EXPECT_EQ(combo.currentText(), "Deutschland");
  int keyReleases = 0;
  QObject::connect(&combo, &TDBLookupComboBox::KeyReleased, [&] { ++keyReleases; });

  // Down moves to the next item, Österreich with key 2. That puts wahl into edit and writes 2. The
  // press and release together count as one KeyReleased.
  SendKey(&combo, Qt::Key_Down);
  EXPECT_EQ(wahl.State(), dsEdit);
  EXPECT_EQ(wahl.FieldByName("ID_Verband")->AsInteger(), 2);
  EXPECT_EQ(keyReleases, 1);
  wahl.Post();
  // Reads the stored buffer, so this checks that the post wrote the key and not only the edit
  // buffer.
  std::vector<TRecordBuffer> rows;
  wahl.ReadVisibleRecords(rows);
  EXPECT_EQ(wahl.FieldByName("ID_Verband")->CellOf(rows[0]), TCellValue{std::int64_t{2}});
  // The shown item follows the field when the program changes it; a key without item
  // shows none.
  wahl.Edit();
  wahl.FieldByName("ID_Verband")->SetAsInteger(3);
  EXPECT_EQ(combo.currentText(), "Schweiz");
  // Key 9 has no list item, so no item is shown, which is index -1.
  wahl.FieldByName("ID_Verband")->SetAsInteger(9);
  EXPECT_EQ(combo.currentIndex(), -1);
  // Cancel brings back the stored key 2, and the combo box follows it to Österreich.
  wahl.Cancel();
  EXPECT_EQ(combo.currentText(), QString::fromUtf8("Österreich"));
}

// Qt hides the list also when the control is disabled or hidden; only closing a list
// that was open counts as the user's close-up.
TEST(LookupComboBoxTest, CloseUpOnlyAfterAnOpenList) {
  TMemDataSet verband;
  verband.AddColumn("ID_Verband", ftInteger);
  verband.AddColumn("Verband", ftString, 30);
  verband.Open();
  verband.AppendRecord({std::int64_t{3}, "Deutschland"});
  TDataSource source(&verband);
  TDBLookupComboBox combo;
  combo.SetListSource(&source);
  combo.SetKeyField("ID_Verband");
  combo.SetListField("Verband");
  combo.show();
  int closeUps = 0;
  QObject::connect(&combo, &TDBLookupComboBox::CloseUp, [&] { ++closeUps; });
  // None of these hides the list after it was opened, so none of them may emit CloseUp.
  combo.hidePopup();
  combo.setEnabled(false);
  combo.setEnabled(true);
  combo.hide();
  EXPECT_EQ(closeUps, 0);
  combo.show();
  // Only a list that was opened and then closed counts as a close-up.
  combo.showPopup();
  combo.hidePopup();
  EXPECT_EQ(closeUps, 1);
}

TEST(CheckBoxTest, WritesTAndF) {
  TMemDataSet toto;
  toto.AddColumn("Zusatzspiel", ftString, 1);
  toto.Open();
  // The three records hold "f", an unrelated value and null. Only "t" shows as checked.
  toto.AppendRecord({"f"});
  toto.AppendRecord({"x"});
  toto.AppendRecord({Null});
  toto.First();
  TDataSource source(&toto);
  TDBCheckBox box;
  box.SetDataSource(&source);
  box.SetDataField("Zusatzspiel");
  box.show();
  EXPECT_FALSE(box.isChecked());
  // Space toggles the box. That puts the dataset into edit and writes "t".
  SendKey(&box, Qt::Key_Space, " ");
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(toto.State(), dsEdit);
  EXPECT_EQ(toto.FieldByName("Zusatzspiel")->AsString(), "t");
  toto.Post();
  EXPECT_TRUE(box.isChecked());
  // Toggling back writes "f".
  SendKey(&box, Qt::Key_Space, " ");
  EXPECT_EQ(toto.FieldByName("Zusatzspiel")->AsString(), "f");
  toto.Post();
  // Any other value and null show unchecked.
  toto.Next();
  EXPECT_FALSE(box.isChecked());
  toto.Next();
  EXPECT_FALSE(box.isChecked());
  // A program change shows at once.
  toto.Edit();
  toto.FieldByName("Zusatzspiel")->SetAsString("t");
  EXPECT_TRUE(box.isChecked());
}

TEST(EditTest, TypingEditsAndThePostTakesTheText) {
  Errors().clear();
  TMemDataSet gruppe;
  gruppe.AddColumn("Gruppe_von_Spiel", ftSmallint);
  gruppe.Open();
  gruppe.AppendRecord({std::int64_t{1}});
  TDataSource source(&gruppe);
  TDBEdit edit;
  edit.SetDataSource(&source);
  edit.SetDataField("Gruppe_von_Spiel");
  edit.show();
  EXPECT_EQ(edit.text(), "1");
  int changes = 0;
  QObject::connect(&edit, &TDBEdit::Changed, [&] { ++changes; });
  // Selecting everything makes the typed text replace "1" instead of adding to it.
  edit.selectAll();
  TypeText(&edit, "12");
  EXPECT_EQ(gruppe.State(), dsEdit);
  EXPECT_TRUE(edit.UserModified());
  // Each typed key counts as one change, so "12" gives 2.
  EXPECT_EQ(changes, 2);
  gruppe.Post();  // the edit writes its text first
  EXPECT_EQ(gruppe.FieldByName("Gruppe_von_Spiel")->AsInteger(), 12);
  EXPECT_FALSE(edit.UserModified());
  // A text the field refuses makes the post fail and keeps the edit.
  edit.selectAll();
  // "x" is not a valid smallint, so the post throws and the dataset stays in edit.
  TypeText(&edit, "x");
  EXPECT_ANY_THROW(gruppe.Post());
  EXPECT_EQ(gruppe.State(), dsEdit);
  // Return with the refused text leaves an entry in Errors().
  SendKey(&edit, Qt::Key_Return);
  ASSERT_FALSE(Errors().empty());
  gruppe.Cancel();
  // Cancel shows the last posted value, 12.
  EXPECT_EQ(edit.text(), "12");
}

}  // namespace
}  // namespace toto::widgets::test
