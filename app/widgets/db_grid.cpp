#include "app/widgets/db_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include "app/widgets/data_error.h"

namespace toto::widgets {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), FModel(new TDBGridModel(this)) {
  setModel(FModel);
  verticalHeader()->hide();  // no indicator column
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  connect(FModel, &TDBGridModel::ActiveRowChanged, this, &TDBGrid::FollowDataSet);
  connect(FModel, &QAbstractItemModel::modelReset, this, &TDBGrid::ApplyWidths);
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
  if (FFocused && !IsInside(this, QApplication::focusWidget())) {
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
