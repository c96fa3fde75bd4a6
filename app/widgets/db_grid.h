#pragma once
// TDBGrid: a table view over a data source with a column list. The selected row follows
// the dataset's active record and the dataset follows the selected row. Editing a cell
// writes the field and leaves the dataset in edit state; leaving the row posts (a
// refused post keeps the row selected and reports the error), Escape cancels the edit
// (while a cell editor is open, the first Escape only closes it). Entered and Exited
// report the grid gaining and losing the focus (not to its own cell editor; Exited also
// when the focus leaves from an open cell editor), ColumnEntered a move to another
// column.
//
// Typing into a cell puts its record into edit state at once. A column with a Range
// takes only whole numbers of that range: other keys are refused as they are typed,
// and a number left unfinished (below the range) is not stored but reported. In row
// selection mode the grid selects whole rows and edits nothing.
#include <QTableView>
#include <vector>

#include "app/widgets/db_grid_model.h"

namespace toto::widgets {

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSource(tdb::TDataSource* source);
  tdb::TDataSource* DataSource() const { return FModel->DataSource(); }
  void SetColumns(std::vector<TDBGridColumn> columns);
  TDBGridModel* GridModel() const { return FModel; }
  // Whole-row selection, always shown, and no cell editing (on); cell selection and
  // editing (off, the default).
  void SetRowSelect(bool on);
  bool RowSelect() const { return FModel->ReadOnly(); }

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
  void FocusChanged(QWidget* now);

  TDBGridModel* FModel;
  bool FSyncing = false;
  bool FFocused = false;
  QMetaObject::Connection FFocusConnection;  // the application's focus changes
};

}  // namespace toto::widgets
