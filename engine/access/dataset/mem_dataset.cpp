/*
 * Implements TMemDataSet's storage. FRows holds every row with its id, FVisible holds the ids that
 * pass the master filter in appending order, and FPos is the cursor as an index into FVisible. The
 * framework drives it through GetRecord and the Internal* hooks. ApplyMasterLink and
 * RemoveMasterLink rebuild FVisible and set FPos back to before the first record. Rows and visible
 * positions are found by linear search.
 */
#include "engine/access/dataset/mem_dataset.h"

#include <algorithm>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/storage/errors/format.h"

namespace tdb {

TMemDataSet::TMemDataSet() : FMasterLink(*this) {}

TMemDataSet::~TMemDataSet() {
  CloseForDestroy();  // first: leaving the master must not run events any more
  FMasterLink.SetDataSource(nullptr);
}

void TMemDataSet::AddColumn(const std::string& name, TFieldType type, int size, bool required) {
  // Columns can change only while closed, because InternalOpen copies FColumns into the field
  // definitions.
  CheckInactive();
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  // AutoInc columns are always read-only, whatever the caller asks.
  def.ReadOnly = type == ftAutoInc;
  FColumns.push_back(def);
}

void TMemDataSet::SetMasterSource(TDataSource* source) {
  FMasterLink.SetMasterSource(source);
}

void TMemDataSet::SetMasterFields(const std::string& names) {
  FMasterLink.FieldNames = names;
  // While open, a new field list re-filters the rows at once through the framework's master hook.
  if (Active()) MasterChanged();
}

void TMemDataSet::InternalOpen() {
  FieldDefsRef() = FColumns;
  FPos = -1;
  // The master filter decides the visible set at each open. Without an active master, every stored
  // row is visible.
  if (FMasterLink.Active()) ApplyMasterLink();
  else RemoveMasterLink();
}

TMemDataSet::TRow* TMemDataSet::FindRow(TBookmark id) {
  auto it = std::find_if(FRows.begin(), FRows.end(), [&](const TRow& r) { return r.Id == id; });
  return it == FRows.end() ? nullptr : &*it;
}

int TMemDataSet::VisibleIndex(TBookmark id) const {
  auto it = std::find(FVisible.begin(), FVisible.end(), id);
  return it == FVisible.end() ? -1 : static_cast<int>(it - FVisible.begin());
}

TGetResult TMemDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
  int n = static_cast<int>(FVisible.size());
  if (mode == gmNext) {
    // Stepping past the end parks FPos at n, the after-last position. With 3 visible rows and FPos
    // 2, gmNext sets FPos to 3 and returns grEOF.
    if (FPos + 1 >= n) {
      FPos = n;
      return grEOF;
    }
    ++FPos;
  } else if (mode == gmPrior) {
    if (FPos - 1 < 0) {
      FPos = -1;
      return grBOF;
    }
    // From the after-last position, FPos n, the step lands on n-1, the last row.
    FPos = std::min(FPos, n) - 1;
  } else if (FPos < 0 || FPos >= n) {
    // gmCurrent on a before-first or after-last cursor returns grError instead of reading a row.
    return grError;
  }
  const TRow* row = FindRow(FVisible[FPos]);
  // Only the stored cells are copied. Any further buffer cells keep what they had.
  for (std::size_t i = 0; i < row->Values.size(); ++i) buffer.Values[i] = row->Values[i];
  buffer.Bookmark = row->Id;
  return grOK;
}

bool TMemDataSet::BookmarkValid(TBookmark bookmark) { return VisibleIndex(bookmark) >= 0; }

void TMemDataSet::InternalGotoBookmark(TBookmark bookmark) {
  int i = VisibleIndex(bookmark);
  if (i < 0) RaiseError(FormatMessage(dataset_message::kRecordNotFound, {Arg(bookmark)}));
  FPos = i;
}

void TMemDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  TDataSet::InternalInitRecord(buffer);
  if (!FMasterLink.Active()) return;
  // The detail fields take the master's values; a value that does not fit is skipped.
  std::vector<TField*> master = FMasterLink.Fields();
  std::vector<int> detail = DetailColumns();
  for (std::size_t i = 0; i < master.size() && i < detail.size(); ++i)
    buffer.Values[detail[i]] = master[i]->CellOf(master[i]->DataSet()->ActiveBuffer());
}

void TMemDataSet::InternalEdit() {
  if (!FindRow(ActiveBuffer().Bookmark)) RaiseError(framework_message::kRecordDeleted);
}

void TMemDataSet::InternalPost(TRecordBuffer& buffer, bool inserting) {
  // Only the first FColumns.size() cells are stored. Any further cells in the buffer are not kept.
  std::vector<TCellValue> values(buffer.Values.begin(), buffer.Values.begin() + FColumns.size());
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    if (FColumns[i].DataType == ftAutoInc && inserting &&
        std::holds_alternative<std::monostate>(values[i]))
      values[i] = FNextAutoInc++;
    // The required check runs after the AutoInc fill, so a required AutoInc column passes when
    // left null.
    if (FColumns[i].Required && std::holds_alternative<std::monostate>(values[i]))
      RaiseError(FormatMessage(framework_message::kFieldRequired, {Arg(FColumns[i].Name)}));
  }
  if (inserting) {
    // New rows get the next id and go to the end of the visible list, even when a master filter is
    // active. The cursor moves onto the new row.
    FRows.push_back({FNextId++, std::move(values)});
    FVisible.push_back(FRows.back().Id);
    FPos = static_cast<int>(FVisible.size()) - 1;
    return;
  }
  TRow* row = FindRow(buffer.Bookmark);
  if (!row) RaiseError(framework_message::kRecordDeleted);
  row->Values = std::move(values);
  FPos = VisibleIndex(row->Id);
}

void TMemDataSet::InternalDelete() {
  if (FPos < 0 || FPos >= static_cast<int>(FVisible.size())) return;
  TBookmark id = FVisible[FPos];
  // The row is removed from storage and from the visible list. FPos is not moved here.
  FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [&](const TRow& r) { return r.Id == id; }),
              FRows.end());
  FVisible.erase(FVisible.begin() + FPos);
}

void TMemDataSet::EmptyTable() {
  bool wasActive = Active();
  // The table is opened for the call if needed and closed again afterwards, so EmptyTable works in
  // either state.
  if (!wasActive) Open();
  CheckBrowseMode();
  FRows.clear();
  FVisible.clear();
  // The AutoInc counter restarts at 1, but FNextId does not, so bookmarks of removed rows are
  // never handed out again.
  FNextAutoInc = 1;
  First();
  if (!wasActive) Close();
}

std::vector<int> TMemDataSet::DetailColumns() const {
  // DetailFields falls back to the MasterFields names, so the same names are matched on both
  // sides.
  std::vector<std::string> names = SplitNames(DetailFields.empty() ? MasterFields() : DetailFields);
  std::vector<int> columns;
  for (const std::string& n : names) {
    auto it = std::find_if(FColumns.begin(), FColumns.end(),
                           [&](const TFieldDef& d) { return SameFieldName(d.Name, n); });
    // A name that matches no column, compared without regard to case, raises kFieldNotFound.
    if (it == FColumns.end()) RaiseError(FormatMessage(dataset_message::kFieldNotFound, {Arg(n)}));
    columns.push_back(static_cast<int>(it - FColumns.begin()));
  }
  return columns;
}

// Master and detail cells are equal when both are null, or hold the same value; an
// integer and a floating-point number compare by value.
bool TMemDataSet::MatchesMaster(const TRow& row, const std::vector<TField*>& masterFields,
                                const std::vector<int>& detailColumns) const {
  for (std::size_t i = 0; i < masterFields.size() && i < detailColumns.size(); ++i) {
    const TCellValue& want = masterFields[i]->CellOf(masterFields[i]->DataSet()->ActiveBuffer());
    const TCellValue& have = row.Values[detailColumns[i]];
    if (have == want) continue;
    auto number = [](const TCellValue& c, double& out) {
      // With the lambda, an integer 5 in the row and a master double 5.0 count as equal. A string
      // never matches a number.
      if (auto* n = std::get_if<std::int64_t>(&c)) return out = static_cast<double>(*n), true;
      if (auto* d = std::get_if<double>(&c)) return out = *d, true;
      return false;
    };
    double a = 0, b = 0;
    if (!number(have, a) || !number(want, b) || a != b) return false;
  }
  return true;
}

void TMemDataSet::ApplyMasterLink() {
  // Without an active master or link fields, no filter applies and every row is visible.
  if (!FMasterLink.Active() || MasterFields().empty()) return RemoveMasterLink();
  std::vector<TField*> master = FMasterLink.Fields();
  std::vector<int> detail = DetailColumns();
  FVisible.clear();
  for (const TRow& row : FRows)
    if (MatchesMaster(row, master, detail)) FVisible.push_back(row.Id);
  FPos = -1;
}

void TMemDataSet::RemoveMasterLink() {
  FVisible.clear();
  for (const TRow& row : FRows) FVisible.push_back(row.Id);
  FPos = -1;
}

}  // namespace tdb
