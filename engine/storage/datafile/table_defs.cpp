/*
 * Computes the record layout from the columns in ColumnDefs order, and finds the first RecordId
 * column, skipping columns that have no data type.
 */
#include "engine/storage/datafile/table_defs.h"

namespace tdb {

std::int32_t TTdbTableDefs::LayoutRecord() {
  std::vector<TTdbColumnDef*> columns;
  columns.reserve(ColumnDefs.size());
  for (auto& c : ColumnDefs) columns.push_back(c.get());
  return LayoutColumns(columns);
}

const TTdbRecordIdColumnDef* TTdbTableDefs::RecordIdColumn() const {
  for (const auto& c : ColumnDefs)
    if (c->DataType != nullptr && c->GetColumnType() == ctRecordId)
      return dynamic_cast<const TTdbRecordIdColumnDef*>(c.get());
  return nullptr;
}

}  // namespace tdb
