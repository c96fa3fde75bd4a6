/*
 * Builds one record at a time in a buffer the size of the table's record: each setter finds the
 * column by name and stores the value through that column's data type at its field in the buffer.
 * Append hands the buffer to the table and clears it for the next record. RecordId reads the
 * current buffer, so it has to be called before Append. OpenTable opens a table by name and
 * password and returns the relation.
 */
#include "tools/totodb/provision/record_writer.h"

#include <stdexcept>

#include "engine/access/catalog/catalog.h"
#include "engine/storage/types/win1252.h"

namespace toto::provision {

RecordWriter::RecordWriter(tdb::TTdbBaseTable& table)
    : FTable(table), FRecord(static_cast<std::size_t>(table.GetRecordSize())) {
  FTable.InitRecord(FRecord.data());
}

const tdb::TTdbColumnDef& RecordWriter::Column(const std::string& name) const {
  // A result of 0 means no such column; other numbers count from 1, hence the minus one below.
  const int no = FTable.ColumnNo(tdb::Utf8ToWide(name));
  if (no == 0) throw std::logic_error("table " + tdb::WideToUtf8(FTable.GetName()) + " has no column " + name);
  return *FTable.GetDefs().ColumnDefs[static_cast<std::size_t>(no - 1)];
}

RecordWriter& RecordWriter::Int(const std::string& column, std::int64_t value) {
  const auto& c = Column(column);
  c.DataType->SetInteger(c.Field(FRecord.data()), value);
  return *this;
}

RecordWriter& RecordWriter::Float(const std::string& column, double value) {
  const auto& c = Column(column);
  c.DataType->SetDouble(c.Field(FRecord.data()), value);
  return *this;
}

RecordWriter& RecordWriter::Text(const std::string& column, const std::string& utf8) {
  const auto& c = Column(column);
  c.DataType->SetAnsiString(c.Field(FRecord.data()), tdb::WideToAnsi(tdb::Utf8ToWide(utf8)));
  return *this;
}

RecordWriter& RecordWriter::Date(const std::string& column, const tdb::TTdbDate& value) {
  const auto& c = Column(column);
  c.DataType->SetDate(c.Field(FRecord.data()), value);
  return *this;
}

std::int32_t RecordWriter::RecordId() const {
  const tdb::TTdbRecordIdColumnDef* id = FTable.GetDefs().RecordIdColumn();
  return id == nullptr ? 0 : static_cast<std::int32_t>(id->DataType->GetInteger(id->Field(FRecord.data())));
}

void RecordWriter::Append() {
  FTable.AppendRecord(FRecord.data());
  // Clearing right after each append means every record starts from cleared columns, so a column
  // left unset never inherits the previous record's value.
  FTable.InitRecord(FRecord.data());
}

tdb::TTdbBaseTable& OpenTable(tdb::TTdbCatalog& catalog, const std::string& name, const std::u16string& password) {
  return *catalog.GetRelation(catalog.OpenTable(tdb::Utf8ToWide(name), password));
}

}  // namespace toto::provision
