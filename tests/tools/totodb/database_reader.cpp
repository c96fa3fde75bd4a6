/*
 * Gives tests read access to a database the provisioning code made. The constructor opens a scoped
 * session on the path, and tables are opened through that session's catalog by name and password.
 * Records copies every record of a table into a byte buffer of its own. The Record accessors look
 * a column up by name in the record's table and decode that column's field from the buffer through
 * the column's data type.
 */
#include "tests/tools/totodb/database_reader.h"

#include <stdexcept>

#include "engine/storage/types/win1252.h"

namespace toto::test {

DatabaseReader::DatabaseReader(const std::string& path) : FSession(path, 0) {}

int DatabaseReader::RelationIndex(const std::string& name, const std::u16string& password) {
  return Catalog().OpenTable(tdb::Utf8ToWide(name), password);
}

tdb::TTdbBaseTable& DatabaseReader::Table(const std::string& name, const std::u16string& password) {
  return *Catalog().GetRelation(RelationIndex(name, password));
}

std::vector<DatabaseReader::Record> DatabaseReader::Records(const std::string& name, const std::u16string& password) {
  tdb::TTdbBaseTable& table = Table(name, password);
  std::vector<Record> out;
  // Record numbers run from 1 up to and including GetRecordCount, so an empty table gives an empty
  // vector.
  for (std::int32_t n = 1; n <= table.GetRecordCount(); ++n) {
    // The buffer is sized to the table's record size before ReadRecord fills it.
    Record r{&table, std::vector<std::uint8_t>(static_cast<std::size_t>(table.GetRecordSize()))};
    table.ReadRecord(n, r.Bytes.data());
    out.push_back(std::move(r));
  }
  return out;
}

namespace {
// ColumnNo gives 1-based numbers and 0 for an unknown name, hence the throw and the minus one. A
// misspelled column name in a test fails loudly instead of reading some other column.
const tdb::TTdbColumnDef& ColumnOf(const tdb::TTdbBaseTable& table, const std::string& name) {
  const int no = table.ColumnNo(tdb::Utf8ToWide(name));
  if (no == 0) throw std::logic_error("no column " + name);
  return *table.GetDefs().ColumnDefs[static_cast<std::size_t>(no - 1)];
}
}  // namespace

bool DatabaseReader::Record::IsNull(const std::string& column) const {
  const auto& c = ColumnOf(*Table, column);
  return c.DataType->IsNull(c.Field(Bytes.data()));
}
std::int64_t DatabaseReader::Record::Int(const std::string& column) const {
  const auto& c = ColumnOf(*Table, column);
  return c.DataType->GetInteger(c.Field(Bytes.data()));
}
double DatabaseReader::Record::Float(const std::string& column) const {
  const auto& c = ColumnOf(*Table, column);
  return c.DataType->GetDouble(c.Field(Bytes.data()));
}
std::string DatabaseReader::Record::Text(const std::string& column) const {
  const auto& c = ColumnOf(*Table, column);
  return c.DataType->GetAnsiString(c.Field(Bytes.data()));
}
tdb::TTdbDate DatabaseReader::Record::Date(const std::string& column) const {
  const auto& c = ColumnOf(*Table, column);
  return c.DataType->GetDate(c.Field(Bytes.data()));
}

}  // namespace toto::test
