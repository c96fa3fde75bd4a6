/*
 * Creates a container database in a temporary directory with two tables, Kopf and Pos, and opens
 * one session with a cursor on each. Each table has a record-id column Nr, then a key column (KNr
 * or KopfNr), then Wert. Size and Cols are read from Pos alone; both tables come from Table with
 * the same column types, so Append and Values use them for either cursor. Append fills a new row's
 * work record and posts it. Values reads Wert of every row the cursor can reach.
 */
#pragma once
// Set-up of the cursor tests of the handle interface: a database with two tables of
// two integer columns, Kopf (KNr, Wert) and Pos (KopfNr, Wert), and a cursor on each.
#include <gtest/gtest.h>

#include <vector>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

inline const TTdbDataType* IntType() { return GetDataType(ctInteger, true, 6); }

// Column order fixes the indexes the helpers use: Cols[1] is the key column and Cols[2] is Wert.
inline TTdbTableDefinition Table(const std::u16string& name, const std::u16string& column) {
  TTdbTableDefinition def;
  def.Name = name;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(column, IntType()));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Wert", IntType()));
  return def;
}

struct ApiFixture {
  toto::test::TempDir Dir;
  // Handles filled in by the API calls; 0 is never a valid handle, and the tests expect -101 for
  // it.
  int Session = 0, Master = 0, Detail = 0;
  std::vector<TdbColumnInfo> Cols;
  std::int32_t Size = 0;

  ApiFixture() {
    TTdbLocalSession::CreateDatabase(Dir.File("Toto.tdbd"), true);
    EXPECT_EQ(TdbSessionCreate(Session), 0);
    EXPECT_EQ(TdbDatabaseOpen(Session, Dir.File("Toto.tdbd"), 0, u"", 4096), 0);
    for (auto [name, column] : {std::pair{u"Kopf", u"KNr"}, std::pair{u"Pos", u"KopfNr"}}) {
      TTdbTableDefinition def = Table(name, column);
      EXPECT_EQ(TdbTableCreate(Session, def), 0);
    }
    // rel is reused, so after the second open it names Pos, and Pos is the relation that GetInfo
    // and GetColumns describe.
    int rel = 0;
    EXPECT_EQ(TdbRelationOpen(Session, u"Kopf", u"", kTdbAllRights, rel), 0);
    EXPECT_EQ(TdbCursorOpen(rel, Master), 0);
    EXPECT_EQ(TdbRelationOpen(Session, u"Pos", u"", kTdbAllRights, rel), 0);
    EXPECT_EQ(TdbCursorOpen(rel, Detail), 0);
    std::int32_t count = 0;
    // Only Size, the record length in bytes, is kept; count is discarded.
    TdbRelationGetInfo(rel, Size, count);
    TdbRelationGetColumns(rel, Cols);
  }
  ~ApiFixture() { TdbSessionDelete(Session); }

  // Appends (key, value) through the cursor; returns the record number.
  std::int32_t Append(int cursor, int key, int value) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Size));
    EXPECT_EQ(TdbCursorAppend(cursor), 0);
    // The work record is copied out first so the fields not set here keep the values the cursor
    // gave the new row.
    EXPECT_EQ(TdbCursorGetWork(cursor, rec.data(), rec.size()), 0);
    // A key of 0 leaves the key column as the work record has it; under a link the detail then
    // takes the master's key.
    if (key != 0) IntType()->SetInteger(rec.data() + Cols[1].Position, key);
    IntType()->SetInteger(rec.data() + Cols[2].Position, value);
    EXPECT_EQ(TdbCursorSetWork(cursor, rec.data(), rec.size()), 0);
    std::int32_t recNo = 0;
    // recNo receives the number the posted record was given; numbers count from 1 in append order.
    EXPECT_EQ(TdbCursorPost(cursor, recNo), 0);
    return recNo;
  }
  std::vector<std::int64_t> Values(int cursor) {
    std::vector<std::int64_t> out;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Size));
    std::int32_t recNo = 0;
    // First puts the cursor before the first row, so each MoveBy of 1 reaches the next row. The
    // loop ends on the first non-zero result, -11 past the end, and gives an empty list for no
    // rows.
    EXPECT_EQ(TdbCursorFirst(cursor), 0);
    while (TdbCursorMoveBy(cursor, 1) == 0) {
      EXPECT_EQ(TdbCursorGetRecord(cursor, rec.data(), rec.size(), recNo), 0);
      out.push_back(IntType()->GetInteger(rec.data() + Cols[2].Position));
    }
    return out;
  }
};

}  // namespace tdb::test
