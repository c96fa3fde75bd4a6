#pragma once
// Reads a made database back through a session's catalog: tables by name with a
// password, their records as buffers, and column values by name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/session/session.h"
#include "tools/totodb/provision/scoped_session.h"
#include "engine/storage/types/date_time.h"

namespace toto::test {

class DatabaseReader {
 public:
  explicit DatabaseReader(const std::string& path);

  tdb::TTdbCatalog& Catalog() { return FSession.Catalog(); }
  // Opens (or finds open) a table; raises tdb::ETdbEngine as the catalog does.
  tdb::TTdbBaseTable& Table(const std::string& name, const std::u16string& password = {});
  int RelationIndex(const std::string& name, const std::u16string& password = {});

  struct Record {
    const tdb::TTdbBaseTable* Table;
    std::vector<std::uint8_t> Bytes;
    bool IsNull(const std::string& column) const;
    std::int64_t Int(const std::string& column) const;
    double Float(const std::string& column) const;
    std::string Text(const std::string& column) const;  // Windows-1252 bytes as stored
    tdb::TTdbDate Date(const std::string& column) const;
  };
  std::vector<Record> Records(const std::string& name, const std::u16string& password = {});

 private:
  toto::provision::ScopedSession FSession;
};

}  // namespace toto::test
