#pragma once
// Set-up of the query tests: a container database with the application's tables as
// far as the queries read them, and helpers that run statements and read results.
//   Spielpaarung  ID_Sportart SmallInt, ID_Wettbewerb Integer, Datum Date,
//                 ID_Spielpaarung AutoInc, Heimtore SmallInt
//   Estimations   ID_Spielpaarung Integer, Estimations_Quote String(1), Heimsieg Float
//   System        ID_Verband, Jahr, Woche, ID_Ziehung, ID_Tendenz, ID_Gruppe (SmallInt),
//                 Tipp_1_Min SmallInt; index over the first five
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/access/query/query_command.h"
#include "engine/access/query/result_set.h"
#include "engine/access/query/statement.h"
#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/access/session/session_list.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/win1252.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

using Rows = std::vector<std::vector<std::string>>;

inline const TTdbDataType* Small() { return GetDataType(ctSmallInt, true, 6); }
inline const TTdbDataType* Int() { return GetDataType(ctInteger, true, 6); }

// Prepares a statement for a static result and runs it; returns the rows written.
inline std::int32_t RunStatic(TTdbStatement& st, const std::u16string& sql) {
  st.SetText(sql);
  st.Prepare(tctStatic);
  return st.Execute();
}

struct QueryFixture {
  toto::test::TempDir Dir;
  int Session = 0;

  explicit QueryFixture(bool withTables = true) {
    TTdbLocalSession::CreateDatabase(Dir.File("Fixtura.tdbd"), true);
    EXPECT_EQ(TdbSessionCreate(Session), 0);
    EXPECT_EQ(TdbDatabaseOpen(Session, Dir.File("Fixtura.tdbd"), 0, u"", 4096), 0);
    if (!withTables) return;
    Create(u"Spielpaarung", {{u"ID_Sportart", Small()},
                             {u"ID_Wettbewerb", Int()},
                             {u"Datum", GetDataType(ctDate, true, 6)},
                             {u"ID_Spielpaarung", GetDataType(ctRecordId, false, 6)},
                             {u"Heimtore", Small()}});
    Create(u"Estimations", {{u"ID_Spielpaarung", Int()},
                            {u"Estimations_Quote", GetStringType(ctString, true, 6, "", 1)},
                            {u"Heimsieg", GetDataType(ctFloat, true, 6)}});
    Create(u"System", {{u"ID_Verband", Small()},
                       {u"Jahr", Small()},
                       {u"Woche", Small()},
                       {u"ID_Ziehung", Small()},
                       {u"ID_Tendenz", Small()},
                       {u"ID_Gruppe", Small()},
                       {u"Tipp_1_Min", Small()}});
    AddIndex(u"System", u"ixSystem", {1, 2, 3, 4, 5}, false);
  }
  ~QueryFixture() { TdbSessionDelete(Session); }

  TTdbLocalSession& SessionObject() { return *TTdbSessionList::Instance().Get(Session); }
  TTdbCatalog& Catalog() { return SessionObject().Catalog(); }

  void Create(const std::u16string& name, const std::vector<std::pair<std::u16string, const TTdbDataType*>>& cols) {
    TTdbTableDefinition def;
    def.Name = name;
    for (const auto& [c, t] : cols) def.Defs.ColumnDefs.push_back(NewColumnDef(c, t));
    def.Defs.Capacity = 1000000;
    ASSERT_EQ(TdbTableCreate(Session, def), 0);
  }
  // A lasting index over 1-based column numbers.
  int AddIndex(const std::u16string& table, const std::u16string& name, const std::vector<int>& columns, bool unique) {
    int idx = Catalog().FindRltnIdx(table);
    if (idx == 0) idx = Catalog().OpenTable(table, {});
    TTdbIndexSpec spec;
    for (int c : columns) spec.Parts.push_back({c, 0, false});
    return Catalog().GetRelation(idx)->AddIndex(name, spec, unique, false);
  }
  TTdbBaseTable& Table(const std::u16string& name) {
    int idx = Catalog().FindRltnIdx(name);
    if (idx == 0) idx = Catalog().OpenTable(name, {});
    return *Catalog().GetRelation(idx);
  }

  // Runs statements; returns the rows written.
  std::int32_t Exec(const std::u16string& sql) {
    TTdbStatement st(Catalog());
    return RunStatic(st, sql);
  }
  // The rows of a query, each column as text.
  std::vector<std::vector<std::string>> Select(const std::u16string& sql);
  // The engine error of preparing and running a statement, 0 when it passes.
  int StatementError(const std::u16string& sql);
};

// A field's value as text ("NULL" for none).
inline std::string FieldText(const TTdbColumnDef& c, const std::uint8_t* record) {
  if (c.DataType->IsNull(c.Field(record))) return "NULL";
  return c.DataType->ConvertToString(c.Field(record));
}

// Every row of a result, each column as text.
inline Rows ReadRows(TTdbRelation& r) {
  Rows rows;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
  for (std::int32_t n = 1; n <= r.GetRecordCount(); ++n) {
    r.ReadRecord(n, rec.data());
    std::vector<std::string> row;
    for (const auto& c : r.GetDefs().ColumnDefs) row.push_back(FieldText(*c, rec.data()));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each row as one line, its columns joined by "|".
inline std::vector<std::string> Flat(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    std::string line;
    for (const auto& v : r) line += (line.empty() ? "" : "|") + v;
    out.push_back(line);
  }
  return out;
}

// The engine error code of a call, 0 when it passes.
template <typename F>
int ErrorOf(F&& f) {
  try {
    f();
  } catch (const ETdbEngine& e) {
    return e.ErrorCode();
  }
  return 0;
}

inline Rows QueryFixture::Select(const std::u16string& sql) {
  TTdbStatement st(Catalog());
  RunStatic(st, sql);
  return ReadRows(*st.Result());
}

inline int QueryFixture::StatementError(const std::u16string& sql) {
  return ErrorOf([&] { Exec(sql); });
}

// One column of the rows.
inline std::vector<std::string> Column(const Rows& rows, std::size_t i) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.at(i));
  return out;
}

inline std::vector<std::string> Names(TTdbRelation& r) {
  std::vector<std::string> out;
  for (const auto& c : r.GetDefs().ColumnDefs) out.push_back(WideToUtf8(c->Name));
  return out;
}

}  // namespace tdb::test
