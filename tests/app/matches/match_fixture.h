#pragma once
// The match view of a program started on a provisioned database (Germany chosen: 13
// games and an additional game), with the week's tendencies set as the league import
// sets them and the user's ways of switching, typing and leaving controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <optional>
#include <string>
#include <vector>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "tests/app/program_fixture.h"

namespace toto::app::test {

struct TTendenzen {
  std::optional<int> Eins, Null, Zwei;
};

inline void Key(QWidget* target, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Types each character as a key of its own.
inline void Type(QWidget* target, const QString& keys) {
  for (QChar c : keys) {
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
                    : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                   : c.unicode();
    Key(target, key, QString(c));
  }
}

// A week of Germany's pool, games 1 to 14 (14 the additional game), one tendency
// missing (game 11) and two games of equal largest tendency (3 and 9).
inline const std::vector<TTendenzen> kWoche = {
    {40, 30, 30}, {70, 20, 10}, {20, 30, 50}, {10, 25, 65}, {35, 35, 30}, {45, 30, 25}, {30, 60, 10},
    {55, 25, 20}, {25, 50, 25}, {33, 33, 34}, {std::nullopt, 38, 20}, {80, 10, 10}, {20, 42, 38}, {90, 5, 5}};
// Its games in descending order of the largest tendency; the additional game last.
inline const std::vector<int> kWoche_sortiert = {12, 2, 4, 7, 8, 3, 9, 6, 13, 1, 11, 5, 10, 14};

class MatchViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset(QDateTime(QDate(2026, 12, 10), QTime(14, 7)));
    ASSERT_TRUE(FRun.Start());
    Main().activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &Main());
    // The commands whose dialogs or computations other parts supply: shown, so that
    // the window decides their enabled state.
    Main().Reihenkuerzung = [] {};
    Main().Gewinnermittlung = [] {};
    Main().ShowAvailableCommands();
    Main().Bedienelemente_aktualisieren();
  }
  void TearDown() override { FRun.Close(); }

  TForm_Toto& Main() { return FRun.Main(); }
  data::TDataModule_Toto& Data() { return FRun.Program().Data(); }
  int Value(const std::string& component) { return Data().Feld(component).AsInteger(); }
  bool IsNull(const std::string& component) { return Data().Feld(component).IsNull(); }

  // Writes the tendencies of games 1, 2, … (by number) as the league import does.
  void SetTendencies(const std::vector<TTendenzen>& games) {
    tdb::TTdbTable& spiele = Data().Table_Spiele;
    for (std::size_t i = 0; i < games.size(); ++i) {
      ASSERT_TRUE(spiele.Locate("Nr_Spiel_Toto", std::int64_t(i + 1), 0)) << "game " << i + 1;
      spiele.Edit();
      Data().Feld("Table_SpieleHeimmannschaft").SetAsString("Heim " + std::to_string(i + 1));
      Data().Feld("Table_SpieleAuswmannschaft").SetAsString("Gast " + std::to_string(i + 1));
      const std::optional<int> t[] = {games[i].Eins, games[i].Null, games[i].Zwei};
      const char* columns[] = {"Table_SpieleTendenz_1", "Table_SpieleTendenz_0", "Table_SpieleTendenz_2"};
      for (int k = 0; k < 3; ++k) {
        if (t[k])
          Data().Feld(columns[k]).SetAsInteger(*t[k]);
        else
          Data().Feld(columns[k]).Clear();
      }
      spiele.Post();
    }
    spiele.First();
  }

  // Chooses the list item showing `text` as the user does (choose, then close the list).
  void Choose(widgets::TDBLookupComboBox* list, const QString& text) {
    const int item = list->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    list->showPopup();
    list->setCurrentIndex(item);
    emit list->activated(item);
    list->hidePopup();
  }

  // Clicks the sort switch as the user does.
  void SetSorted(bool sorted) {
    if (Main().Checkbox_Sortierung_Spiele->isChecked() != sorted) Main().Checkbox_Sortierung_Spiele->click();
    ASSERT_EQ(Main().Checkbox_Sortierung_Spiele->isChecked(), sorted);
  }

  // The texts a grid shows in one column, top to bottom.
  static std::vector<QString> Column(widgets::TDBGrid* grid, int column) {
    std::vector<QString> texts;
    QAbstractItemModel* m = grid->model();
    for (int row = 0; row < m->rowCount(); ++row) texts.push_back(m->data(m->index(row, column)).toString());
    return texts;
  }
  static std::vector<QString> Titles(widgets::TDBGrid* grid) {
    std::vector<QString> titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      titles.push_back(grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return titles;
  }
  static std::vector<QString> Numbers(std::initializer_list<int> values) {
    std::vector<QString> texts;
    for (int v : values) texts.push_back(QString::number(v));
    return texts;
  }

  // Stored rows as a finished reduction leaves them: counted, shown, one row.
  void StoreReducedRows() {
    data::TDataModule_Toto& d = Data();
    d.Table_Anzahl.Edit();
    d.Feld("Table_AnzahlAnzahl_Reihen").SetAsInteger(729);
    d.Feld("Table_AnzahlAnzeige_Reihen").SetAsString("t");
    d.Table_Anzahl.Post();
    d.Table_Reihen.AppendRecord({tdb::TFieldValue{std::int64_t{Value("Table_WahlID_Verband")}},
                                 std::int64_t{Value("Table_WahlJahr_aktuell")},
                                 std::int64_t{Value("Table_WahlWoche_aktuell")},
                                 std::int64_t{Value("Table_WahlID_Ziehung")}, std::int64_t{1}, std::int64_t{1},
                                 std::int64_t{1}});
    d.Reihen_anzeigen();
    ASSERT_EQ(Main().DBGrid_Reihen->DataSource(), &d.DataSource_Reihen);
    ASSERT_FALSE(Main().DBEdit_Anzahl_Reihen->text().isEmpty());
  }
  bool RowsHidden() {
    return IsNull("Table_AnzahlAnzahl_Reihen") && Main().DBEdit_Anzahl_Reihen->text().isEmpty() &&
           Main().DBGrid_Reihen->DataSource() == &Data().DataSource_Dummy;
  }

  // Opens the cell editor of a grid cell with F2 and types into it (the key stays
  // pending until Return or leaving commits it).
  QLineEdit* TypeIntoCell(widgets::TDBGrid* grid, int row, int column, const QString& keys) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    Key(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    if (!editor) return nullptr;
    editor->selectAll();
    Type(editor, keys);
    return editor;
  }

  TProgramRun FRun{tdb::TTdbDate{2026, 12, 10}};
};

}  // namespace toto::app::test
