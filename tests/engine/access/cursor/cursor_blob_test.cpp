// Memo, wide-memo and blob values moved through a cursor in pieces.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

// Akte: Nr, Info Memo (2), Notiz wide Memo (3), Bild Blob (4), Wert Integer (5).
struct BlobFixture : CursorFixture {
  int Akte = 0;
  BlobFixture() {
    TTdbTableDefinition def = TableDef(u"Akte", {{u"Info", GetStringType(ctMemo, true, 6, "", 1)},
                                                 {u"Notiz", GetStringType(ctWideMemo, true, 6, "", 1)},
                                                 {u"Bild", GetBinaryType(ctBlob, true, 6, 0)},
                                                 {u"Wert", NullableInt()}});
    Catalog.CreateTable(def);
    Akte = Catalog.OpenTable(u"Akte", {});
  }
};

void Put(TTdbCursor& c, int fieldNo, const std::string& bytes, std::size_t piece) {
  c.InitSetBlob(fieldNo);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);
    c.SetBlobChunk(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
  }
  c.DoneSetBlob();
}

std::string Get(TTdbCursor& c, int fieldNo, std::size_t piece) {
  const std::int64_t size = c.InitGetBlob(fieldNo);
  std::string out;
  std::string buffer(piece, '\0');
  for (std::int64_t at = 0;;) {
    const std::size_t n = c.PerformGetBlob(at, reinterpret_cast<std::uint8_t*>(buffer.data()), piece);
    if (n == 0) break;
    out.append(buffer, 0, n);
    at += static_cast<std::int64_t>(n);
  }
  c.DoneBlobTransfer();
  EXPECT_EQ(static_cast<std::int64_t>(out.size()), size);
  return out;
}

// Copies the memo and blob fields (columns 2 … 4) of one record buffer into another.
void CopyValueFields(const TTdbRelation& r, const std::vector<std::uint8_t>& from, std::uint8_t* to) {
  for (std::size_t i = 1; i <= 3; ++i) {
    const TTdbColumnDef& col = *r.GetDefs().ColumnDefs[i];
    std::copy_n(col.Field(from.data()), col.Size, col.Field(to));
  }
}

std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  return s;
}

// Each kind of column: a value written on append and replaced on edit reads back
// whole, also across many blocks, in pieces of every size; while editing, the value
// set so far is what reading gives.
TEST(CursorBlobTest, ValuesWrittenWithTheRecordReadBack) {
  struct Case {
    int FieldNo;
    std::string First, Second;
  } cases[] = {
      {2, "Zeile 1\r\nZeile 2", Pattern(1000, 1)},
      {3, std::string("H\0i\0", 4), Pattern(1200, 2)},  // UTF-16LE "Hi"
      {4, Pattern(504, 3), Pattern(3000, 4) + std::string(1, '\0')},
  };
  BlobFixture f;
  TTdbCursor c(f.Catalog, f.Akte);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.FieldNo);
    c.Append();
    Put(c, k.FieldNo, k.First, 100);
    EXPECT_EQ(Get(c, k.FieldNo, 7), k.First);
    const std::int32_t recNo = c.Post();
    EXPECT_EQ(Get(c, k.FieldNo, 1000), k.First);
    c.Accessor().GotoRecord(recNo);
    c.Edit();
    Put(c, k.FieldNo, k.Second, 333);
    c.Post();
    EXPECT_EQ(Get(c, k.FieldNo, 64), k.Second);
    c.Edit();
    Put(c, k.FieldNo, "", 1);
    c.Post();
    EXPECT_EQ(Get(c, k.FieldNo, 64), "");
  }
}

// The memo and blob fields of a work buffer name the stored record's chains; a buffer
// carrying another record's block numbers must neither share nor free that chain.
TEST(CursorBlobTest, WorkBufferNeverSharesAChain) {
  BlobFixture f;
  TTdbCursor c(f.Catalog, f.Akte);
  c.Append();
  Put(c, 2, "erster", 10);
  Put(c, 4, Pattern(700, 5), 700);
  const std::int32_t first = c.Post();
  std::vector<std::uint8_t> stolen(c.Accessor().Record(), c.Accessor().Record() + f.Rel(f.Akte).GetRecordSize());

  c.Append();
  CopyValueFields(f.Rel(f.Akte), stolen, c.Accessor().WorkBuffer());
  const std::int32_t second = c.Post();
  EXPECT_EQ(Get(c, 2, 10), "");

  c.Accessor().GotoRecord(second);
  c.Edit();
  Put(c, 2, "zweiter", 10);
  CopyValueFields(f.Rel(f.Akte), stolen, c.Accessor().WorkBuffer());  // Bild of record 1
  c.Post();
  c.Accessor().GotoRecord(first);
  c.DeleteRecord();  // frees the first record's chains; record 2 moves to slot 1
  c.Accessor().GotoRecord(1);
  EXPECT_EQ(Get(c, 2, 10), "zweiter");
  EXPECT_EQ(Get(c, 4, 10), "");
}

// A duplicate has the source's values in chains of its own and a record id of its own.
TEST(CursorBlobTest, AppendDuplicateCopiesEveryValue) {
  BlobFixture f;
  TTdbCursor c(f.Catalog, f.Akte);
  TTdbRelation& r = f.Rel(f.Akte);
  c.Append();
  Put(c, 2, "Notiz\r\nzwei", 5);
  Put(c, 4, Pattern(900, 6), 900);
  const TTdbColumnDef& wert = *r.GetDefs().ColumnDefs[4];
  wert.DataType->SetInteger(wert.Field(c.Accessor().WorkBuffer()), 17);
  const std::int32_t source = c.Post();
  c.AppendDuplicate();
  const std::int32_t copy = c.Post();
  EXPECT_EQ(copy, 2);
  std::vector<std::uint8_t> a(static_cast<std::size_t>(r.GetRecordSize())), b(a.size());
  r.ReadRecord(source, a.data());
  r.ReadRecord(copy, b.data());
  EXPECT_EQ(CursorFixture::Value(r, b.data(), 4), "17");
  EXPECT_NE(CursorFixture::Value(r, a.data(), 0), CursorFixture::Value(r, b.data(), 0));  // record ids
  c.Accessor().GotoRecord(source);
  c.DeleteRecord();  // the duplicate moves to slot 1; its chains are its own
  c.Accessor().GotoRecord(1);
  EXPECT_EQ(Get(c, 2, 4), "Notiz\r\nzwei");
  EXPECT_EQ(Get(c, 4, 100), Pattern(900, 6));
  c.Accessor().ToBoT();
  EXPECT_EQ(ErrorCodeOf([&] { c.AppendDuplicate(); }), 19);
}

TEST(CursorBlobTest, MisuseIsRefusedWithItsEngineError) {
  BlobFixture f;
  TTdbCursor c(f.Catalog, f.Akte);
  const std::string odd = "abc";
  struct Case {
    const char* Name;
    std::function<void()> Run;
    int Code;
  } cases[] = {
      {"no record", [&] { c.InitGetBlob(2); }, 19},
      {"integer column", [&] { c.Append(); c.InitGetBlob(5); }, 168},
      {"field outside the record", [&] { c.InitGetBlob(9); }, 83},
      {"writing without edit", [&] { c.Cancel(); c.InitSetBlob(2); }, 181},
      {"odd bytes for a wide memo",
       [&] {
         c.Append();
         c.InitSetBlob(3);
         c.SetBlob(reinterpret_cast<const std::uint8_t*>(odd.data()), odd.size());
         c.DoneSetBlob();
       },
       162},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    try {
      k.Run();
      ADD_FAILURE() << "no error";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), k.Code);
    }
  }
}

}  // namespace
}  // namespace tdb::test
