#include "app/widgets/db_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "app/widgets/data_error.h"

namespace toto::widgets {

namespace {

// The cell editors of a grid: a range check for whole-number columns, and the record
// put into edit state with the first key typed.
class TDBGridDelegate : public QStyledItemDelegate {
 public:
  TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return editor;
    const auto& columns = FGrid->GridModel()->Columns();
    if (index.column() < static_cast<int>(columns.size()) && columns[index.column()].Range)
      line->setValidator(new TIntRangeValidator(*columns[index.column()].Range, line));
    const int row = index.row();
    QObject::connect(line, &QLineEdit::textEdited, FGrid, [grid = FGrid, row] { grid->GridModel()->StartEdit(row); });
    return editor;
  }

  // Return on an unfinished number (below the range) keeps the editor open; the user
  // is told what the cell takes.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      auto* line = qobject_cast<QLineEdit*>(object);
      auto* range = line ? qobject_cast<const TIntRangeValidator*>(line->validator()) : nullptr;
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && range && !Fits(*range, line->text())) {
        ReportDataError(FGrid, range->RangeMessage());
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

  // The row is refreshed when its record enters edit state; what the user has typed
  // stays in the editor.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isModified()) return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    auto* range = line ? qobject_cast<const TIntRangeValidator*>(line->validator()) : nullptr;
    if (range && !Fits(*range, line->text())) {
      ReportDataError(FGrid, range->RangeMessage());
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  // An empty cell is stored as null; any other text must be a number of the range.
  static bool Fits(const TIntRangeValidator& range, QString text) {
    int pos = 0;
    return text.trimmed().isEmpty() || range.validate(text, pos) == QValidator::Acceptable;
  }

  TDBGrid* FGrid;
};

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), FModel(new TDBGridModel(this)) {
  setModel(FModel);
  setItemDelegate(new TDBGridDelegate(this));
  verticalHeader()->hide();  // no indicator column
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  connect(FModel, &TDBGridModel::ActiveRowChanged, this, &TDBGrid::FollowDataSet);
  connect(FModel, &QAbstractItemModel::modelReset, this, &TDBGrid::ApplyWidths);
  // The focus may leave from the cell editor, which the grid's own focus-out does not see.
  FFocusConnection =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

// The focus moves while the widget part is torn down, after the grid part is gone.
TDBGrid::~TDBGrid() { disconnect(FFocusConnection); }

void TDBGrid::SetRowSelect(bool on) {
  FModel->SetReadOnly(on);
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  // The selection stays in the active colour while another control has the focus.
  QPalette p = palette();
  const QPalette original = QApplication::palette(this);
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Inactive, role, original.color(on ? QPalette::Active : QPalette::Inactive, role));
  setPalette(p);
  FollowDataSet(FModel->ActiveRow());
}

void TDBGrid::SetDataSource(tdb::TDataSource* source) { FModel->SetDataSource(source); }

void TDBGrid::SetColumns(std::vector<TDBGridColumn> columns) {
  FModel->SetColumns(std::move(columns));
  ApplyWidths();
}

void TDBGrid::ApplyWidths() {
  const auto& columns = FModel->Columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    setColumnWidth(static_cast<int>(i), columns[i].Width);
}

// The dataset moved: select its row, keeping the column.
void TDBGrid::FollowDataSet(int row) {
  if (FSyncing) return;
  FSyncing = true;
  int column = currentIndex().isValid() ? currentIndex().column() : 0;
  if (row >= 0 && FModel->columnCount() > 0)
    setCurrentIndex(FModel->index(row, std::min(column, FModel->columnCount() - 1)));
  else
    selectionModel()->clearCurrentIndex();
  FSyncing = false;
}

// The user selected another cell: on another row the dataset follows, posting first.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid() && (!previous.isValid() || current.column() != previous.column()))
    emit ColumnEntered(current.column());
  if (FSyncing || !current.isValid() || current.row() == FModel->ActiveRow()) return;
  if (!FModel->GotoRow(current.row())) FollowDataSet(FModel->ActiveRow());
}

// Focus passing between the grid and its own cell editor is neither entering nor
// leaving.
static bool IsInside(const QWidget* grid, const QWidget* w) {
  return w && (w == grid || grid->isAncestorOf(w));
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  if (!FFocused) {
    FFocused = true;
    emit Entered();
  }
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  FocusChanged(QApplication::focusWidget());
}

void TDBGrid::FocusChanged(QWidget* now) {
  if (FFocused && !IsInside(this, now)) {
    FFocused = false;
    emit Exited();
  }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  tdb::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && ds &&
      (ds->State() == tdb::dsEdit || ds->State() == tdb::dsInsert)) {
    GuardDataOperation(this, [&] { ds->Cancel(); });
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace toto::widgets
