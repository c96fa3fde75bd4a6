// Memo transfer through the handle interface: the transfer states and their codes.
#include <gtest/gtest.h>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

TEST(CursorApiBlob, MemoRoundTripAndTransferStates) {
  toto::test::TempDir dir;
  TTdbLocalSession::CreateDatabase(dir.File("Toto.tdbd"), true);
  int session = 0, rel = 0, cursor = 0;
  ASSERT_EQ(TdbSessionCreate(session), 0);
  ASSERT_EQ(TdbDatabaseOpen(session, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
  TTdbTableDefinition def;
  def.Name = u"Notiz";
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Text", GetStringType(ctMemo, true, 6, "", 1)));
  ASSERT_EQ(TdbTableCreate(session, def), 0);
  ASSERT_EQ(TdbRelationOpen(session, u"Notiz", u"", kTdbAllRights, rel), 0);
  ASSERT_EQ(TdbCursorOpen(rel, cursor), 0);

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

}  // namespace
}  // namespace tdb::test
