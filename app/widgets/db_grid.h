#pragma once
// TDBGrid: a table view over a data source with a column list. The selected row follows
// the dataset's active record and the dataset follows the selected row. Editing a cell
// writes the field and leaves the dataset in edit state; leaving the row posts (a
// refused post keeps the row selected and reports the error), Escape cancels the edit
// (while a cell editor is open, the first Escape only closes it). Entered and Exited
// report the grid gaining and losing the focus (not to its own cell editor),
// ColumnEntered a move to another column.
#include <QTableView>
#include <vector>

#include "app/widgets/db_grid_model.h"

namespace toto::widgets {

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);

  void SetDataSource(tdb::TDataSource* source);
  tdb::TDataSource* DataSource() const { return FModel->DataSource(); }
  void SetColumns(std::vector<TDBGridColumn> columns);
  TDBGridModel* GridModel() const { return FModel; }

 signals:
  void Entered();
  void Exited();
  void ColumnEntered(int column);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FollowDataSet(int row);
  void ApplyWidths();

  TDBGridModel* FModel;
  bool FSyncing = false;
  bool FFocused = false;
};

}  // namespace toto::widgets
