// Memo transfer through the handle interface: the transfer states and their codes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A database with the table Notiz (Nr AutoInc, Text Memo), opened with a cursor on it.
void OpenNotiz(const toto::test::TempDir& dir, int& session, int& rel, int& cursor) {
  TTdbLocalSession::CreateDatabase(dir.File("Toto.tdbd"), true);
  ASSERT_EQ(TdbSessionCreate(session), 0);
  ASSERT_EQ(TdbDatabaseOpen(session, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
  TTdbTableDefinition def;
  def.Name = u"Notiz";
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Text", GetStringType(ctMemo, true, 6, "", 1)));
  ASSERT_EQ(TdbTableCreate(session, def), 0);
  ASSERT_EQ(TdbRelationOpen(session, u"Notiz", u"", kTdbAllRights, rel), 0);
  ASSERT_EQ(TdbCursorOpen(rel, cursor), 0);
}

TEST(CursorApiBlob, MemoRoundTripAndTransferStates) {
  toto::test::TempDir dir;
  int session = 0, rel = 0, cursor = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNotiz(dir, session, rel, cursor));

  const std::string text = std::string(300, 'x') + "\r\nEnde";
  std::int64_t size = 0;
  std::size_t read = 0;
  std::uint8_t buffer[256];
  EXPECT_EQ(TdbCursorInitSetBlob(cursor, 2), -57);  // not editing
  EXPECT_EQ(TdbCursorSetBlobChunk(cursor, Bytes(text), 1), -56);
  EXPECT_EQ(TdbCursorAppend(cursor), 0);
  EXPECT_EQ(TdbCursorInitSetBlob(cursor, 2), 0);
  EXPECT_EQ(TdbCursorInitSetBlob(cursor, 2), -55);
  EXPECT_EQ(TdbCursorInitGetBlob(cursor, 2, size), -55);
  EXPECT_EQ(TdbCursorSetBlob(cursor, Bytes("verworfen"), 9), 0);
  EXPECT_EQ(TdbCursorSetBlob(cursor, Bytes(text), 200), 0);  // replaces the first value
  EXPECT_EQ(TdbCursorSetBlobChunk(cursor, Bytes(text) + 200, text.size() - 200), 0);
  EXPECT_EQ(TdbCursorPerformGetBlob(cursor, 0, buffer, sizeof buffer, read), -56);
  EXPECT_EQ(TdbCursorDoneSetBlob(cursor), 0);
  EXPECT_EQ(TdbCursorDoneSetBlob(cursor), -56);
  std::int32_t recNo = 0;
  EXPECT_EQ(TdbCursorPost(cursor, recNo), 0);

  EXPECT_EQ(TdbCursorInitGetBlob(cursor, 1, size), -100);  // the record id is no memo
  std::int16_t code = 0;
  std::string message;
  TdbGetLastError(session, code, message);
  EXPECT_EQ(code, 168);
  EXPECT_EQ(TdbCursorInitGetBlob(cursor, 2, size), 0);
  EXPECT_EQ(size, static_cast<std::int64_t>(text.size()));
  std::string back;
  while (TdbCursorPerformGetBlob(cursor, static_cast<std::int64_t>(back.size()), buffer, sizeof buffer, read) == 0 &&
         read > 0)
    back.append(reinterpret_cast<const char*>(buffer), read);
  EXPECT_EQ(back, text);
  EXPECT_EQ(TdbCursorDoneGetBlob(cursor), 0);
  EXPECT_EQ(TdbCursorDoneGetBlob(cursor), -56);
  EXPECT_EQ(TdbSessionDelete(session), 0);
}

// The memo of the record the cursor stands on ("<none>" without record or value).
std::string MemoAt(int cursor, std::int32_t recNo) {
  if (TdbCursorSetRecordNo(cursor, recNo) != 0) return "<none>";
  std::int64_t size = 0;
  if (TdbCursorInitGetBlob(cursor, 2, size) != 0) return "<none>";
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t read = 0;
  TdbCursorPerformGetBlob(cursor, 0, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), read);
  TdbCursorDoneGetBlob(cursor);
  return text.substr(0, read);
}

// A record buffer read from one record and written as another refers to the first
// record's memo chain; the written record gets a copy of its own, so that changing or
// deleting either record leaves the other's value intact.
TEST(CursorApiBlob, RecordBuffersWrittenAsOtherRecordsCopyTheirMemos) {
  toto::test::TempDir dir;
  int session = 0, rel = 0, cursor = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNotiz(dir, session, rel, cursor));
  auto append = [&](const std::string& text) {
    std::int32_t recNo = 0;
    EXPECT_EQ(TdbCursorAppend(cursor), 0);
    EXPECT_EQ(TdbCursorInitSetBlob(cursor, 2), 0);
    EXPECT_EQ(TdbCursorSetBlob(cursor, Bytes(text), text.size()), 0);
    EXPECT_EQ(TdbCursorDoneSetBlob(cursor), 0);
    EXPECT_EQ(TdbCursorPost(cursor, recNo), 0);
  };
  const std::string eins = "Eins " + std::string(600, 'e');
  append(eins);
  append("Zwei");
  std::int32_t size = 0, count = 0;
  ASSERT_EQ(TdbRelationGetInfo(rel, size, count), 0);
  std::vector<std::uint8_t> first(static_cast<std::size_t>(size)), second(first.size());
  ASSERT_EQ(TdbRelationRead(rel, 1, first.data(), first.size()), 0);
  ASSERT_EQ(TdbRelationRead(rel, 2, second.data(), second.size()), 0);
  std::vector<TdbColumnInfo> columns;
  ASSERT_EQ(TdbRelationGetColumns(rel, columns), 0);
  const TdbColumnInfo& id = columns[0];
  const TdbColumnInfo& memo = columns[1];
  // Record 2 takes record 1's text, twice: the second time its own chain stays.
  std::memcpy(second.data() + memo.Position, first.data() + memo.Position, static_cast<std::size_t>(memo.Size));
  ASSERT_EQ(TdbRelationReplace(rel, 2, second.data(), second.size()), 0);
  ASSERT_EQ(TdbRelationRead(rel, 2, second.data(), second.size()), 0);
  ASSERT_EQ(TdbRelationReplace(rel, 2, second.data(), second.size()), 0);
  std::memset(first.data() + id.Position, 0, static_cast<std::size_t>(id.Size));  // a record id of its own
  std::int32_t copy = 0;
  ASSERT_EQ(TdbRelationAppend(rel, first.data(), first.size(), copy), 0);
  // Record 1 goes; its blocks are reused by a new record.
  ASSERT_EQ(TdbRelationDelete(rel, 1), 0);  // the copy (3) moves into slot 1
  append(std::string(700, 'n'));
  bool rebuilt = false;
  TdbCursorRefresh(cursor, false, rebuilt);
  EXPECT_EQ(MemoAt(cursor, 1), eins);
  EXPECT_EQ(MemoAt(cursor, 2), eins);
  EXPECT_EQ(MemoAt(cursor, 3), std::string(700, 'n'));
  EXPECT_EQ(TdbSessionDelete(session), 0);
}

}  // namespace
}  // namespace tdb::test
