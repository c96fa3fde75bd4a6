/*
 * Reads back the league directory: opens the Toto database read-only, reads the first record of
 * the protected table `Wahl` and returns its `Verzeichnis_FX` text converted to UTF-8.
 */
#include "tools/totodb/provision/scoped_session.h"
#include "engine/storage/types/win1252.h"
#include "tools/totodb/provision/provision.h"
#include "tools/totodb/provision/record_writer.h"

namespace toto::provision {

std::string ReadLeagueDirectory(const std::string& path) {
  ScopedSession scoped(path, tdb::tdoReadOnly);
  tdb::TTdbLocalSession& session = scoped.Session();
  tdb::TTdbBaseTable& wahl = OpenTable(session.Catalog(), "Wahl", WahlPassword());
  // Record 1 is read below, so a table without records is rejected first.
  if (wahl.GetRecordCount() < 1) throw std::runtime_error("table Wahl of " + path + " has no record");
  std::vector<std::uint8_t> record(static_cast<std::size_t>(wahl.GetRecordSize()));
  wahl.ReadRecord(1, record.data());
  // ColumnNo counts columns from 1 while ColumnDefs is indexed from 0.
  const tdb::TTdbColumnDef& column = *wahl.GetDefs().ColumnDefs[static_cast<std::size_t>(wahl.ColumnNo(u"Verzeichnis_FX") - 1)];
  return tdb::AnsiToUtf8(column.DataType->GetAnsiString(column.Field(record.data())));
}

}  // namespace toto::provision
