#pragma once
// TDBGridModel: a table model over a data source, one row per record of the visible set
// and one column per entry of the column list. The rows are read through the dataset
// without moving it (ReadVisibleRecords) whenever the records may have changed; a
// scroll only moves the active row. While the dataset edits, the active row shows the
// edited values; while it inserts, the new record shows as an extra row (at the end
// after Append, at the active row's place after Insert).
//
// Writing a cell (setData) makes the cell's record the active one (posting a pending
// edit of another record), puts the dataset into edit state and writes the field's
// text; the grid posts when the user leaves the row and cancels on Escape.
//
// The model keeps every visible record: it is meant for the short lists a window shows,
// not for tables of millions of rows.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/callback_data_link.h"
#include "app/widgets/int_range_validator.h"

namespace toto::widgets {

struct TDBGridColumn {
  std::string FieldName;  // empty: a spacer column without data
  QString Title;
  int Width = 64;
  std::optional<Qt::Alignment> Alignment;  // none: from the field
  Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool ReadOnly = false;
  std::string DisplayFormat;  // floating-point fields: replaces the field's display mask
  std::optional<QColor> Color;  // cell and title
  std::optional<QFont> Font;    // cell and title
  std::optional<QColor> TitleColor;  // the title only, instead of Color
  std::optional<QFont> TitleFont;    // the title only, instead of Font
  // A whole-number cell: the editor takes only numbers of this range (see
  // TIntRangeValidator); none: any text, the field decides.
  std::optional<TIntRange> Range;
};

class TDBGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDBGridModel(QObject* parent = nullptr);

  void SetDataSource(tdb::TDataSource* source);
  tdb::TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetColumns(std::vector<TDBGridColumn> columns);
  const std::vector<TDBGridColumn>& Columns() const { return FColumns; }
  // The row of the active record, -1 when there is none.
  int ActiveRow() const { return FActiveRow; }
  // Makes the record of a row the active one (posting a pending edit first); false when
  // the dataset refused.
  bool GotoRow(int row);
  tdb::TField* FieldOf(int column) const;
  // A read-only model offers no cell for editing, whatever the columns say.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }
  // The user started typing into a cell of the row: its record becomes the active one
  // and the dataset enters edit state at once, as it does for a typed field value.
  bool StartEdit(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The dataset's active record moved to another row (or the rows were reloaded).
  void ActiveRowChanged(int row);

 private:
  void Reload();
  void FollowScroll();
  void RefreshActiveRow(tdb::TField* field);
  int RowOfBookmark(tdb::TBookmark bookmark) const;
  const tdb::TRecordBuffer* RowBuffer(int row) const;
  void SetActiveRow(int row);

  TCallbackDataLink FLink;
  std::vector<TDBGridColumn> FColumns;
  std::vector<tdb::TRecordBuffer> FRows;
  int FActiveRow = -1;
  int FInsertRow = -1;  // row of the record being inserted, -1 when none
  bool FReadOnly = false;
};

}  // namespace toto::widgets
