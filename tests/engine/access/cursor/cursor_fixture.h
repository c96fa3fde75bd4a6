#pragma once
// Set-up of the cursor tests: a catalog over a temporary directory and three tables.
//   Kunde   Nr RecordId, KNr Integer (primary key), Name String(20)
//   Auftrag Nr RecordId, KundeNr BigInt (no index), Betrag Integer, Text String(20)
//   Person  Nr RecordId, PNr Integer (primary key), Eltern Integer, Name String(20)
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/catalog/catalog.h"
#include "engine/access/cursor/cursor.h"
#include "tests/engine/access/relation/relation_fixture.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

inline const TTdbDataType* NullableInt() { return GetDataType(ctInteger, true, 6); }
inline const TTdbDataType* Text20() { return GetStringType(ctString, true, 6, "", 20); }

inline TTdbTableDefinition TableDef(const std::u16string& name,
                                    const std::vector<std::pair<std::u16string, const TTdbDataType*>>& columns,
                                    const std::u16string& key = {}) {
  TTdbTableDefinition def;
  def.Name = name;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  for (const auto& [column, type] : columns) def.Defs.ColumnDefs.push_back(NewColumnDef(column, type));
  if (!key.empty()) def.Defs.KeyDefs.push_back({true, u"", key});
  def.Defs.Capacity = 100000;
  return def;
}

struct CursorFixture : RelationFixture {
  TTdbCatalog Catalog{Env, TTdbCatalogOptions{}};
  int Kunde = 0, Auftrag = 0, Person = 0;

  explicit CursorFixture(bool shared = false) : RelationFixture(shared) {
    Catalog.Open();
    TTdbTableDefinition k = TableDef(u"Kunde", {{u"KNr", NullableInt()}, {u"Name", Text20()}}, u"KNr");
    TTdbTableDefinition a = TableDef(u"Auftrag", {{u"KundeNr", GetDataType(ctBigInt, true, 6)},
                                                  {u"Betrag", NullableInt()},
                                                  {u"Text", Text20()}});
    TTdbTableDefinition p = TableDef(
        u"Person", {{u"PNr", NullableInt()}, {u"Eltern", NullableInt()}, {u"Name", Text20()}}, u"PNr");
    Catalog.CreateTable(k);
    Catalog.CreateTable(a);
    Catalog.CreateTable(p);
    Kunde = Catalog.OpenTable(u"Kunde", {});
    Auftrag = Catalog.OpenTable(u"Auftrag", {});
    Person = Catalog.OpenTable(u"Person", {});
  }

  // Kunde records 1…5: KNr 30 Cora, 10 Anna, 50 Emil, 20 Bert, 40 Dora.
  void AddKunden() {
    for (auto [nr, name] : std::vector<std::pair<int, std::string>>{
             {30, "Cora"}, {10, "Anna"}, {50, "Emil"}, {20, "Bert"}, {40, "Dora"}})
      Add(Kunde, {std::to_string(nr), name});
  }

  TTdbRelation& Rel(int idx) { return *Catalog.GetAnyRelation(idx); }

  // Appends a record whose columns after Nr take the values (integers; a string for
  // text columns).
  std::int32_t Add(int idx, const std::vector<std::string>& values) { return AddTo(Rel(idx), values); }
  static std::int32_t AddTo(TTdbRelation& r, const std::vector<std::string>& values) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
    r.InitRecord(rec.data());
    SetValues(r, rec.data(), values);
    return r.AppendRecord(rec.data());
  }
  // Record recNo with the columns after Nr set to the values, written under an edit lock.
  static void Replace(TTdbRelation& r, std::int32_t recNo, const std::vector<std::string>& values) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
    r.LockRecordForEdit(recNo, &rec);
    r.ReadRecord(recNo, rec.data());
    SetValues(r, rec.data(), values);
    r.ReplaceRecord(recNo, rec.data());
    r.EndEdit(recNo, &rec);
  }

  static void SetValues(const TTdbRelation& r, std::uint8_t* rec, const std::vector<std::string>& values) {
    const auto& c = r.GetDefs().ColumnDefs;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const TTdbColumnDef& col = *c[i + 1];
      if (col.GetColumnType() == ctString)
        col.DataType->SetAnsiString(col.Field(rec), values[i]);
      else
        col.DataType->SetInteger(col.Field(rec), std::stoll(values[i]));
    }
  }

  // Column `column` (1 = first after Nr) of a record buffer, as text.
  static std::string Value(const TTdbRelation& r, const std::uint8_t* rec, std::size_t column) {
    const TTdbColumnDef& col = *r.GetDefs().ColumnDefs[column];
    if (col.DataType->IsNull(col.Field(rec))) return "NULL";
    if (col.GetColumnType() == ctString) return col.DataType->GetAnsiString(col.Field(rec));
    return std::to_string(col.DataType->GetInteger(col.Field(rec)));
  }
};

// A catalog over an existing shared directory (lock files beside the tables), as a
// second process opens it.
struct SharedCatalog : SharedEnvironment {
  std::unique_ptr<TTdbCatalog> Catalog;
  explicit SharedCatalog(const std::string& dir) : SharedEnvironment(dir) {
    Catalog = std::make_unique<TTdbCatalog>(Env, TTdbCatalogOptions{});
    Catalog->Open();
  }
};

// The table Kunde (KNr primary key, Name; with an index on Name when asked) of a
// shared directory, opened by a catalog of this process, with records (KNr, Name).
struct SharedKunde {
  toto::test::TempDir Dir;
  SharedCatalog Shared{Dir.Path()};
  int Idx = 0;
  SharedKunde(const std::vector<std::pair<int, std::string>>& records, bool nameIndex) {
    TTdbTableDefinition def = TableDef(u"Kunde", {{u"KNr", NullableInt()}, {u"Name", Text20()}}, u"KNr");
    if (nameIndex) def.Indexes.push_back({u"Index_Name", u"Name", false});
    Shared.Catalog->CreateTable(def);
    Idx = Shared.Catalog->OpenTable(u"Kunde", {});
    for (const auto& [code, name] : records) CursorFixture::AddTo(Rel(), {std::to_string(code), name});
  }
  TTdbCatalog& Catalog() { return *Shared.Catalog; }
  TTdbRelation& Rel() { return *Shared.Catalog->GetAnyRelation(Idx); }
};

// The exit code of a helper process that changes Kunde of the shared directory `dir`:
// 0, or 1 with the engine error on stderr.
inline int ChangeSharedKunde(const std::string& dir, const std::function<void(TTdbRelation&)>& change) {
  try {
    SharedCatalog shared(dir);
    change(*shared.Catalog->GetAnyRelation(shared.Catalog->OpenTable(u"Kunde", {})));
    return 0;
  } catch (const ETdbEngine& e) {
    std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode(), e.what());
    return 1;
  }
}

// The values of one column along the cursor's visible set (position kept at the end).
inline std::vector<std::string> Walk(TTdbCursor& c, std::size_t column) {
  std::vector<std::string> out;
  TTdbAccessor& a = c.Accessor();
  try {
    for (a.First();; a.Next()) out.push_back(CursorFixture::Value(a.Relation(), a.Record(), column));
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() != 19) throw;
  }
  return out;
}

// The record numbers along the visible set.
inline std::vector<std::int32_t> WalkNumbers(TTdbAccessor& a) {
  std::vector<std::int32_t> out;
  try {
    for (a.First();; a.Next()) out.push_back(a.RecordNo());
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() != 19) throw;
  }
  return out;
}

}  // namespace tdb::test
