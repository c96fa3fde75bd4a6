/*
 * Lays out the print-position options dialog and binds it to the Toto record. Three grids show
 * that single record as one row, each built by PositionGrid from a list of columns. Every cell
 * edits through TDistanceDelegate, which limits input to whole half-millimetres up to
 * kLargestDistance. The edits for distance and font size and the order check box sit beside the
 * first grid. BindData, called by the base window on the first show, gives the grids the data
 * source and the other controls their field names.
 */
#include "app/form_option_druck.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/ui_style.h"

namespace toto::app {

namespace {

// This is the largest value accepted by every grid cell and by the "Abstand 102" edit.
constexpr int kLargestDistance = 999;  // half-millimetres: more than the long side of A4
// Both the data row and the title row use this height, so a grid is two rows tall plus its frame.
constexpr int kRowHeight = 22;

// The cell editor of a print-position grid takes a distance only.
class TDistanceDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only a line-edit editor gets the validator, and any other editor is returned unchanged.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The validator is a child of the editor and is destroyed with it. With zero decimals it
    // refuses any comma.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setValidator(new TOptionNumberValidator(0, kLargestDistance, 0, line));
    return editor;
  }
};

// A column of a distance: number right-aligned under a centred title.
widgets::TDBGridColumn Column(const std::string& field, const QString& title, int width) {
  widgets::TDBGridColumn column;
  column.FieldName = field;
  column.Title = title;
  column.Width = width;
  column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
  column.TitleAlignment = Qt::AlignCenter;
  return column;
}

// A grid that shows the single `Toto` record as one row under its titles.
widgets::TDBGrid* PositionGrid(QWidget* parent, const char* name, QRect geometry,
                               std::vector<widgets::TDBGridColumn> columns, const QString& hint) {
  auto* grid = new widgets::TDBGrid(parent);
  grid->setObjectName(name);
  grid->setGeometry(geometry);
  // The delegate is owned by its grid.
  grid->setItemDelegate(new TDistanceDelegate(grid));
  // Three digits must fit the narrow columns of 28 pixels.
  grid->setFont(SansSerifFont(11));
  grid->horizontalHeader()->setFont(SansSerifFont(11, true));
  // ElideNone keeps a value whole rather than cutting it to an ellipsis.
  grid->setTextElideMode(Qt::ElideNone);
  // Without scroll bars, the grid widths below are computed to fit their columns exactly.
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid->horizontalHeader()->setFixedHeight(kRowHeight);
  grid->horizontalHeader()->setStretchLastSection(false);
  // Tab moves between cells instead of leaving the grid.
  grid->setTabKeyNavigation(true);
  grid->SetColumns(std::move(columns));
  SetHint(grid, hint);
  return grid;
}

// Fifteen columns "1" … "15" of the fields prefix + "01" + suffix … prefix + "15" + suffix.
std::vector<widgets::TDBGridColumn> FifteenColumns(const char* prefix, const char* suffix) {
  std::vector<widgets::TDBGridColumn> columns;
  for (int i = 1; i <= 15; ++i) {
    // For example, i = 7 gives "07", so the field is prefix + "07" + suffix under the title "7".
    // The first column is 40 pixels wide and the other fourteen are 28.
    const QString two = QString("%1").arg(i, 2, 10, QChar('0'));
    columns.push_back(Column(prefix + two.toStdString() + suffix, QString::number(i), i == 1 ? 40 : 28));
  }
  return columns;
}

// Frame of a grid around its columns and the title row.
constexpr int kGridHeight = 2 * kRowHeight + 4;
// Worked out, the height is 2·22 + 4 = 48 and the width is 40 + 14·28 + 4 = 436 pixels.
constexpr int kFifteenWidth = 40 + 14 * 28 + 4;

}  // namespace

TForm_Option_Druck::TForm_Option_Druck(TForm_Toto* main)
    : TOptionWindow(main, "Form_Option_Druck", QSize(517, 256), false) {
  const QString hintRand = "Eingabe der Abstände vom linken und oberen Rand";

  Label_Druckereinstellung = option_window::Label(this, "Druckereinstellungen", {10, 8, 200, 18});
  QPalette navy = Label_Druckereinstellung->palette();
  navy.setColor(QPalette::WindowText, kNavy);
  Label_Druckereinstellung->setPalette(navy);
  Label_Druckereinstellung->setFont(SansSerifFont(13, true));
  SetHint(Label_Druckereinstellung, hintRand);

  // Four 40-pixel columns plus a 4-pixel frame make 164, so the grid ends at x 174, left of the
  // "Abstand 102" label at 196.
  DBGrid_Spiel_77_6 = PositionGrid(this, "DBGrid_Spiel_77_6", {10, 28, 4 * 40 + 4, kGridHeight},
                                   {Column("S77_Ab_links", "S77", 40), Column("S77_Ab_oben", "S77", 40),
                                    Column("S6_Ab_links", "S6", 40), Column("S6_Ab_oben", "S6", 40)},
                                   "Eingabe der Abstände vom linken und oberen Rand (Spiel 77, Super 6 - Deutschland)");

  Label_Abstand_102 = option_window::Label(this, "Abstand 102", {196, 31, 90, 18});
  // The distance within a row uses the same 0 to 999 range as the grid cells.
  DBEdit_Abstand_102 = option_window::NumberEdit(this, {290, 28, 48, 22}, "Abstand 102", 0, kLargestDistance);
  SetHint(DBEdit_Abstand_102, "Abstand der Tototipps innerhalb einer Reihe");
  DBCheckBox_Folge_102 = new widgets::TDBCheckBox(this);
  DBCheckBox_Folge_102->setText("Folge 102");
  DBCheckBox_Folge_102->setGeometry(356, 28, 120, 22);
  SetHint(DBCheckBox_Folge_102, "Folge der Spielausgänge auf dem Totoschein (102/120)");
  Label_Schriftgroesse = option_window::Label(this, "Schriftgröße", {196, 57, 90, 18});
  // The font size runs from 1 to 72.
  DBEdit_Schriftgroesse = option_window::NumberEdit(this, {290, 54, 48, 22}, "Schriftgröße", 1, 72);
  SetHint(DBEdit_Schriftgroesse, "Angabe der Schrifthöhe");

  Label_Tippzeichen = option_window::Label(this, "Tippzeichen (Abstände)", {10, 88, 240, 18});
  SetHint(Label_Tippzeichen, hintRand);
  DBGrid_Abstand_links = PositionGrid(this, "DBGrid_Abstand_links", {10, 108, kFifteenWidth, kGridHeight},
                                      FifteenColumns("Reihe_", "_Ab_links"),
                                      "Eingabe der Abstände (Reihen) vom linken Rand");
  // This grid starts at 108 + 48 + 8 = 164 and ends at 212, just above the OK button at 216.
  DBGrid_Abstand_oben = PositionGrid(this, "DBGrid_Abstand_oben", {10, 108 + kGridHeight + 8, kFifteenWidth, kGridHeight},
                                     FifteenColumns("Tipp_", "_Ab_oben"),
                                     "Eingabe der Abstände (Spiele) vom oberen Rand");

  BitBtn_OK = option_window::OkButton(this, {411, 216, 96, 30});
}

void TForm_Option_Druck::BindData(tdb::TDataSource* toto) {
  // The grids already hold their field names from SetColumns, so they only need the data source.
  for (widgets::TDBGrid* grid : {DBGrid_Spiel_77_6, DBGrid_Abstand_links, DBGrid_Abstand_oben})
    grid->SetDataSource(toto);
  DBEdit_Abstand_102->SetDataSource(toto);
  DBEdit_Abstand_102->SetDataField("Abstand_102");
  DBCheckBox_Folge_102->SetDataSource(toto);
  DBCheckBox_Folge_102->SetDataField("Folge_102");
  DBEdit_Schriftgroesse->SetDataSource(toto);
  DBEdit_Schriftgroesse->SetDataField("Schriftgroesse");
}

}  // namespace toto::app
