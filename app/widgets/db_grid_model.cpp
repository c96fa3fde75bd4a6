/*
 * Mirrors the link's dataset as a table: Reload reads the visible records into FRows and finds the
 * active record by bookmark, while the link's callbacks choose between a full reload, moving the
 * active row, or refreshing its buffer. FActiveRow and FInsertRow index FRows and are reset on
 * every reload. Edits go the other way, moving the dataset to a row's record by bookmark and
 * writing through the field; ActiveRowChanged tells the view where the active record now is.
 */
#include "app/widgets/db_grid_model.h"

#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"
#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/number_format.h"

namespace toto::widgets {

using namespace tdb;

TDBGridModel::TDBGridModel(QObject* parent) : QAbstractTableModel(parent) {
  FLink.OnActiveChanged = [this] { Reload(); };
  // Entering or leaving an edit changes only the active row; an insert adds or removes
  // its row.
  FLink.OnEditingChanged = [this] {
    // Example: Insert from browse finds FInsertRow at -1, so a reload adds the new record's row; a
    // post or cancel of that insert finds FInsertRow set and reloads without it.
    if ((FLink.DataSet()->State() == dsInsert) != (FInsertRow >= 0)) return Reload();
    RefreshActiveRow(nullptr);
  };
  FLink.OnDataSetChanged = [this] { Reload(); };
  FLink.OnScrolled = [this] { FollowScroll(); };
  FLink.OnRecordChanged = [this](TField* field) { RefreshActiveRow(field); };
}

void TDBGridModel::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  Reload();
}

void TDBGridModel::SetColumns(std::vector<TDBGridColumn> columns) {
  beginResetModel();
  FColumns = std::move(columns);
  endResetModel();
  // A model reset drops the view's current index; the signal lets the grid select the active row
  // again.
  emit ActiveRowChanged(FActiveRow);
}

TField* TDBGridModel::FieldOf(int column) const {
  if (!FLink.Active() || column < 0 || column >= static_cast<int>(FColumns.size())) return nullptr;
  const std::string& name = FColumns[column].FieldName;
  // A spacer column has no field; data shows it empty and flags leaves it uneditable.
  return name.empty() ? nullptr : FLink.DataSet()->FindField(name);
}

int TDBGridModel::RowOfBookmark(TBookmark bookmark) const {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (static_cast<int>(i) != FInsertRow && FRows[i].Bookmark == bookmark) return static_cast<int>(i);
  return -1;
}

void TDBGridModel::SetActiveRow(int row) {
  FActiveRow = row;
  emit ActiveRowChanged(row);
}

void TDBGridModel::Reload() {
  beginResetModel();
  // Kept so a new insert row can take the place of the record that was active.
  int previousActive = FActiveRow;
  FRows.clear();
  FActiveRow = FInsertRow = -1;
  if (FLink.Active()) {
    TDataSet* ds = FLink.DataSet();
    // A read failure is reported with no control, and the reload goes on with FRows as the read
    // left it.
    GuardDataOperation(nullptr, [&] { ds->ReadVisibleRecords(FRows); });
    if (ds->State() == dsInsert) {
      // Example: with five rows read and row 2 active before, Insert puts the new record at 2;
      // Append, or no active row, puts it at 5; a previous row 7 is clamped to 5.
      int at = ds->InsertingByAppend() || previousActive < 0
                   ? static_cast<int>(FRows.size())
                   : std::min(previousActive, static_cast<int>(FRows.size()));
      FRows.insert(FRows.begin() + at, ds->ActiveBuffer());
      FInsertRow = FActiveRow = at;
    } else if (!ds->IsEmpty()) {
      FActiveRow = RowOfBookmark(ds->Bookmark());
      // The active row takes the active buffer, so it shows the values being edited; a bookmark
      // outside the read rows leaves no active row.
      if (FActiveRow >= 0) FRows[FActiveRow] = ds->ActiveBuffer();
    }
  }
  endResetModel();
  emit ActiveRowChanged(FActiveRow);
}

void TDBGridModel::FollowScroll() {
  TDataSet* ds = FLink.DataSet();
  int row = ds->IsEmpty() ? -1 : RowOfBookmark(ds->Bookmark());
  // An empty dataset, a record outside the read rows, or an insert row still shown needs the rows
  // re-read; otherwise only the active row moves.
  if (row < 0 || FInsertRow >= 0) return Reload();
  SetActiveRow(row);
}

// A field of the active record changed (or it was re-read for an edit).
void TDBGridModel::RefreshActiveRow(TField*) {
  if (FActiveRow < 0 || FActiveRow >= static_cast<int>(FRows.size())) return Reload();
  // The field argument is not used: the whole buffer is copied and every column of the row is
  // repainted.
  FRows[FActiveRow] = FLink.DataSet()->ActiveBuffer();
  emit dataChanged(index(FActiveRow, 0), index(FActiveRow, columnCount() - 1));
}

bool TDBGridModel::GotoRow(int row) {
  if (!FLink.Active() || row < 0 || row >= static_cast<int>(FRows.size())) return false;
  // The same row leaves the dataset untouched, so a pending edit is not posted.
  if (row == FActiveRow) return true;
  TDataSet* ds = FLink.DataSet();
  TBookmark target = FRows[row].Bookmark;
  bool wasInserting = FInsertRow >= 0;
  return GuardDataOperation(nullptr, [&] {
    if (wasInserting) ds->CheckBrowseMode();  // rows are re-read; find the target again
    ds->GotoBookmark(target);
  });
}

void TDBGridModel::SetReadOnly(bool readOnly) {
  if (FReadOnly == readOnly) return;
  beginResetModel();
  FReadOnly = readOnly;
  endResetModel();
  emit ActiveRowChanged(FActiveRow);
}

bool TDBGridModel::StartEdit(int row) {
  if (FReadOnly || !FLink.Active() || row < 0 || row >= static_cast<int>(FRows.size())) return false;
  if (row == FInsertRow) return true;
  if (row != FActiveRow && !GotoRow(row)) return false;
  TDataSet* ds = FLink.DataSet();
  if (ds->State() != dsBrowse) return true;
  return GuardDataOperation(nullptr, [&] { ds->Edit(); });
}

const TRecordBuffer* TDBGridModel::RowBuffer(int row) const {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return nullptr;
  return &FRows[row];
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  const TRecordBuffer* buffer = RowBuffer(index.row());
  if (!buffer || index.column() >= static_cast<int>(FColumns.size())) return {};
  const TDBGridColumn& column = FColumns[index.column()];
  TField* field = FieldOf(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      if (!field) return QString();
      const TCellValue& cell = field->CellOf(*buffer);
      // The column's mask applies only to floating-point cells holding a value; null cells and
      // other types use the field's display text.
      if (!column.DisplayFormat.empty() && field->DataType() == ftFloat &&
          !std::holds_alternative<std::monostate>(cell))
        return ToQString(FormatFloatMask(column.DisplayFormat, std::get<double>(cell)));
      return ToQString(field->DisplayTextOf(cell));
    }
    case Qt::EditRole: {
      if (!field) return QString();
      // The active row reads the field itself, so an editor opens with the record's current
      // editing text rather than the buffered display text.
      if (index.row() == FActiveRow) return ToQString(field->Text());
      return ToQString(field->DisplayTextOf(field->CellOf(*buffer)));
    }
    case Qt::TextAlignmentRole: {
      if (column.Alignment) return QVariant::fromValue(*column.Alignment);
      Qt::Alignment a = Qt::AlignLeft;
      if (field && field->Alignment == TAlignment::taRightJustify) a = Qt::AlignRight;
      if (field && field->Alignment == TAlignment::taCenter) a = Qt::AlignHCenter;
      return QVariant::fromValue(a | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
      if (column.Color) return *column.Color;
      return {};
    case Qt::FontRole:
      if (column.Font) return *column.Font;
      return {};
    default:
      return {};
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
    return {};
  const TDBGridColumn& column = FColumns[section];
  if (role == Qt::DisplayRole) return column.Title;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(column.TitleAlignment);
  if (role == Qt::ForegroundRole) {
    if (column.TitleColor) return *column.TitleColor;
    if (column.Color) return *column.Color;
  }
  if (role == Qt::FontRole) {
    if (column.TitleFont) return *column.TitleFont;
    if (column.Font) return *column.Font;
  }
  return {};
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  TField* field = FieldOf(index.column());
  // Every condition must hold; if any one fails, the cell is only selectable.
  if (field && !FReadOnly && !FColumns[index.column()].ReadOnly && !field->ReadOnly && !field->Calculated() &&
      FLink.DataSet()->CanModify())
    f |= Qt::ItemIsEditable;
  return f;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  TField* field = FieldOf(index.column());
  TDataSet* ds = FLink.DataSet();
  // Compare by bookmark: moving may re-read the rows.
  TBookmark target = FRows[index.row()].Bookmark;
  bool isInsertRow = index.row() == FInsertRow;
  if (!isInsertRow && index.row() != FActiveRow && !GotoRow(index.row())) return false;
  // A reload during the move can leave index.row() on another record; unless the dataset stands on
  // the cell's own record, nothing is written.
  if (!isInsertRow && (ds->IsEmpty() || ds->Bookmark() != target)) return false;
  std::string text = FromQString(value.toString());
  // A confirmed editor with unchanged text leaves a browsing dataset out of edit state.
  if (ds->State() == dsBrowse && field->Text() == text) return true;  // nothing changed
  return GuardDataOperation(nullptr, [&] {
    // A failed Edit or SetText is reported with no control and gives false, so the view keeps the
    // old value.
    if (ds->State() == dsBrowse) ds->Edit();
    field->SetText(text);
  });
}

}  // namespace toto::widgets
