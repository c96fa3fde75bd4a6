#pragma once
// A single-file database in a temporary directory with a master table Kopf and a detail
// table Pos, and a TTdbDatabase "Toto" pointing at it (not yet connected).
//
//   Kopf: Nr (AutoInc, primary key), KNr Integer (unique index "Index_KNr"), Name String(20),
//         Notiz Memo
//   Pos:  Nr (AutoInc, primary key), KNr Integer, Wert Integer (index "Index_Wert"),
//         Text String(20)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/dataset/tdb_query.h"
#include "engine/access/dataset/tdb_table.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/data_type.h"
#include "tests/engine/access/tdb_dataset/container_maker.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

// A level-6 table whose first column is the record id Nr.
inline TTdbTableDefinition TableWithRecordId(const std::u16string& name) {
  TTdbTableDefinition def;
  def.Name = name;
  def.Level = 6;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  return def;
}

inline TTdbTableDefinition KopfDefinition(const std::u16string& password = u"") {
  TTdbTableDefinition def;
  def.Name = u"Kopf";
  def.Level = 6;
  if (!password.empty()) {
    def.OwnEncryption = true;
    def.Method = emRijndael;
    def.Password = password;
  }
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"KNr", GetDataType(ctInteger, true, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, {}, 20)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Notiz", GetStringType(ctMemo, true, 6, {}, 1)));
  def.Defs.KeyDefs.push_back({true, u"", u"Nr"});
  def.Indexes.push_back({u"Index_KNr", u"KNr", true});
  return def;
}

inline TTdbTableDefinition PosDefinition() {
  TTdbTableDefinition def;
  def.Name = u"Pos";
  def.Level = 6;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"KNr", GetDataType(ctInteger, true, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Wert", GetDataType(ctInteger, true, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Text", GetStringType(ctString, true, 6, {}, 20)));
  def.Defs.KeyDefs.push_back({true, u"", u"Nr"});
  def.Indexes.push_back({u"Index_Wert", u"Wert", false});
  return def;
}

class TdbFixture {
 public:
  explicit TdbFixture(const std::u16string& kopfPassword = u"") {
    Location = Dir.File("Toto.tdbd");
    CreateContainerDatabase(Location);
    CreateTable(KopfDefinition(kopfPassword));
    CreateTable(PosDefinition());
    Db = std::make_unique<TTdbDatabase>("Toto");
    Db->SetLocation(Location);
  }

  // Creates a table in the database through a session of its own.
  void CreateTable(TTdbTableDefinition def) {
    int session = 0;
    EXPECT_EQ(TdbSessionCreate(session), 0);
    EXPECT_EQ(TdbDatabaseOpen(session, Location, 0, u"", 4096), 0);
    EXPECT_EQ(TdbTableCreate(session, def), 0);
    TdbSessionDelete(session);
  }

  // Deletes a table of the database through a session of its own.
  void DeleteTable(const std::u16string& name) {
    int session = 0;
    EXPECT_EQ(TdbSessionCreate(session), 0);
    EXPECT_EQ(TdbDatabaseOpen(session, Location, 0, u"", 4096), 0);
    EXPECT_EQ(TdbTableDelete(session, name), 0);
    TdbSessionDelete(session);
  }

  // A table component of the database, opened.
  std::unique_ptr<TTdbTable> Table(const std::string& name, bool open = true) {
    auto t = std::make_unique<TTdbTable>();
    t->Name = "Table_" + name;
    t->SetDatabaseName("Toto");
    t->SetTableName(name);
    if (open) t->Open();
    return t;
  }

  // Kopf records 1, 2, 3 ("Eins" …); Pos records (KNr, Wert): (1,30) (1,10) (1,20)
  // (3,50) (3,40); Kopf 2 has no details.
  void Fill() {
    auto kopf = Table("Kopf");
    kopf->AppendRecord({Unassigned, std::int64_t{1}, std::string("Eins")});
    kopf->AppendRecord({Unassigned, std::int64_t{2}, std::string("Zwei")});
    kopf->AppendRecord({Unassigned, std::int64_t{3}, std::string("Drei")});
    auto pos = Table("Pos");
    for (auto [k, w] : std::vector<std::pair<int, int>>{{1, 30}, {1, 10}, {1, 20}, {3, 50}, {3, 40}})
      pos->AppendRecord({Unassigned, std::int64_t{k}, std::int64_t{w}, "W" + std::to_string(w)});
  }

  toto::test::TempDir Dir;
  std::string Location;
  std::unique_ptr<TTdbDatabase> Db;
};

// The values of one field over the visible set, from First to Eof.
inline std::vector<std::int32_t> Column(TDataSet& ds, const std::string& field) {
  std::vector<std::int32_t> out;
  ds.First();
  while (!ds.Eof()) {
    out.push_back(ds.FieldByName(field)->AsInteger());
    ds.Next();
  }
  return out;
}

using Ints = std::vector<std::int32_t>;

// The message of the EDatabaseError an action raises, or "accepted".
inline std::string Refusal(const std::function<void()>& action) {
  try {
    action();
    return "accepted";
  } catch (const EDatabaseError& e) {
    return e.what();
  }
}

}  // namespace tdb::test
