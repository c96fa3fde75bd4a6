#pragma once
// Fills records of an open table column by column (by name) and appends them. Texts
// are given as UTF-8 and stored in Windows-1252, the engine's 8-bit code page.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/catalog/catalog.h"
#include "engine/storage/types/date_time.h"

namespace toto::provision {

class RecordWriter {
 public:
  // Starts the first record (every column cleared, a record id drawn when the table has one).
  explicit RecordWriter(tdb::TTdbBaseTable& table);

  RecordWriter& Int(const std::string& column, std::int64_t value);
  RecordWriter& Float(const std::string& column, double value);
  RecordWriter& Text(const std::string& column, const std::string& utf8);
  RecordWriter& Date(const std::string& column, const tdb::TTdbDate& value);
  // The record id drawn for the current record (0 when the table has no record-id column).
  std::int32_t RecordId() const;
  // Appends the current record and starts the next one.
  void Append();

 private:
  const tdb::TTdbColumnDef& Column(const std::string& name) const;

  tdb::TTdbBaseTable& FTable;
  std::vector<std::uint8_t> FRecord;
};

// Opens a table of the session's catalog by name with its password.
tdb::TTdbBaseTable& OpenTable(tdb::TTdbCatalog& catalog, const std::string& name, const std::u16string& password);

}  // namespace toto::provision
