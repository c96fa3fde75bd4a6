// Memo, wide memo and blob fields of engine tables, and TTdbBlobStream over them.
#include "engine/access/dataset/tdb_blob_stream.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

// Akte: Nr (AutoInc), Titel String(20), Text Memo, Breit WideMemo, Bild Blob.
struct FileFixture : TdbFixture {
  FileFixture() {
    TTdbTableDefinition def = TableWithRecordId(u"Akte");
    def.Defs.ColumnDefs.push_back(NewColumnDef(u"Titel", GetStringType(ctString, true, 6, {}, 20)));
    def.Defs.ColumnDefs.push_back(NewColumnDef(u"Text", GetStringType(ctMemo, true, 6, {}, 1)));
    def.Defs.ColumnDefs.push_back(NewColumnDef(u"Breit", GetStringType(ctWideMemo, true, 6, {}, 1)));
    def.Defs.ColumnDefs.push_back(NewColumnDef(u"Bild", GetDataType(ctBlob, true, 6)));
    CreateTable(std::move(def));
  }
};

// Casts by reference and throws std::bad_cast for a field that is no TBlobField. The tests use it
// for the memo, wide memo and blob columns alike.
TBlobField& Blob(TDataSet& ds, const std::string& name) { return dynamic_cast<TBlobField&>(*ds.FieldByName(name)); }

// Bytes of every value 0 … 255, longer than several blob blocks.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Byte i is (7i + i/256) & 0xFF. Because 7 is odd, each block of 256 bytes holds every value
  // once. The i/256 term shifts each block, so blocks do not repeat. For example, i = 300 gives
  // (2100 + 1) & 0xFF = 53.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string ReadAll(TBlobField& field, std::size_t chunk) {
  TTdbBlobStream in(field, bmRead);
  std::string out, piece(chunk, '\0');
  while (std::size_t n = in.Read(piece.data(), chunk)) out.append(piece, 0, n);
  return out;
}

TEST(TdbBlob, FieldsRoundTripTheirValuesAndKeepThemThroughOtherEdits) {
  FileFixture fx;
  const std::string memo = "Zeile 1\r\nGr\xFC\xDF" "e " + std::string(5000, 'x');
  const std::string blob = Pattern(3000);
  {
    auto akte = fx.Table("Akte");
    EXPECT_EQ(akte->FieldByName("Breit")->DataType(), ftWideMemo);
    EXPECT_EQ(akte->FieldByName("Bild")->DataType(), ftBlob);
    // Unassigned for Nr lets the AutoInc column number the record; the values follow the column
    // order of the fixture.
    akte->AppendRecord({Unassigned, std::string("Eins"), memo, std::string("Gr\xFC\xDF" "e \x80"), blob});
    akte->Append();  // a record whose values are all null
    akte->FieldByName("Titel")->SetAsString("Leer");
    akte->Post();
  }
  auto akte = fx.Table("Akte");
  akte->First();
  EXPECT_EQ(akte->FieldByName("Text")->AsString(), memo);
  EXPECT_EQ(akte->FieldByName("Breit")->AsString(), "Gr\xFC\xDF" "e \x80");
  EXPECT_EQ(dynamic_cast<TWideMemoField&>(Blob(*akte, "Breit")).AsWideString(), u"Grüße €");
  EXPECT_EQ(Blob(*akte, "Bild").AsBytes(), blob);
  akte->Next();
  for (const char* name : {"Text", "Breit", "Bild"}) EXPECT_TRUE(akte->FieldByName(name)->IsNull()) << name;
  // Locate compares wide memos in their 8-bit form and blobs byte by byte.
  EXPECT_TRUE(akte->Locate("Breit", std::string("Gr\xFC\xDF" "e \x80"), 0));
  EXPECT_EQ(akte->FieldByName("Titel")->AsString(), "Eins");
  akte->Next();
  // Next moves off the found record, so this Locate has to search again and land back on the first
  // record.
  EXPECT_TRUE(akte->Locate("Bild", blob, 0));
  EXPECT_EQ(akte->FieldByName("Titel")->AsString(), "Eins");
  EXPECT_FALSE(akte->Locate("Bild", std::string("anders"), 0));

  // Editing another field leaves the values as they are; clearing one stores null.
  akte->First();
  // Two separate posts: the first changes only Titel and the second clears Text. Close and Open
  // then reread the record, so the checks see stored values, not edit buffers.
  akte->Edit();
  akte->FieldByName("Titel")->SetAsString("Eins neu");
  akte->Post();
  akte->Edit();
  akte->FieldByName("Text")->Clear();
  akte->Post();
  akte->Close();
  akte->Open();
  EXPECT_EQ(akte->FieldByName("Titel")->AsString(), "Eins neu");
  EXPECT_TRUE(akte->FieldByName("Text")->IsNull());
  EXPECT_EQ(dynamic_cast<TWideMemoField&>(Blob(*akte, "Breit")).AsWideString(), u"Grüße €");
  EXPECT_EQ(Blob(*akte, "Bild").AsBytes(), blob);

  // Characters outside Windows-1252 stay in the wide memo and read as "?" in 8 bits.
  akte->Edit();
  // Before the Post, the 8-bit reading already shows the replaced character.
  dynamic_cast<TWideMemoField&>(Blob(*akte, "Breit")).SetAsWideString(u"Ж und €");
  EXPECT_EQ(akte->FieldByName("Breit")->AsString(), "? und \x80");
  akte->Post();
  // Refresh rereads the record, so the comparison sees what was stored.
  akte->Refresh();
  EXPECT_EQ(dynamic_cast<TWideMemoField&>(Blob(*akte, "Breit")).AsWideString(), u"Ж und €");
}

TEST(TdbBlob, BlobStreamWritesAndReadsTheActiveRecordsValue) {
  FileFixture fx;
  const std::string blob = Pattern(5000);
  auto akte = fx.Table("Akte");
  akte->Append();
  {
    TTdbBlobStream out(Blob(*akte, "Bild"), bmWrite);
    // Writes in 700-byte pieces; the last piece is 5000 - 7 * 700 = 100 bytes. Size counts every
    // byte written.
    for (std::size_t at = 0; at < blob.size(); at += 700) out.Write(blob.data() + at, std::min<std::size_t>(700, blob.size() - at));
    EXPECT_EQ(out.Size(), 5000);
  }  // handed to the field here
  {
    TTdbBlobStream out(Blob(*akte, "Breit"), bmWrite);
    const std::u16string text = u"Ж€";
    // Two UTF-16 code units make 4 bytes. Flush passes them on before the stream goes out of
    // scope.
    out.Write(text.data(), 4);
    out.Flush();
  }
  akte->Post();
  akte->Close();
  akte->Open();
  // Chunks of 333 bytes give 15 full reads (4995 bytes), then 5 bytes, then 0, which ends the
  // loop.
  EXPECT_EQ(ReadAll(Blob(*akte, "Bild"), 333), blob);
  EXPECT_EQ(dynamic_cast<TWideMemoField&>(Blob(*akte, "Breit")).AsWideString(), u"Ж€");
  {
    TTdbBlobStream in(Blob(*akte, "Bild"), bmRead);
    char tail[10];
    // Seek returns the new position, 5000 - 10. A second Read at the end returns 0.
    EXPECT_EQ(in.Seek(-10, soEnd), 4990);
    EXPECT_EQ(in.Read(tail, sizeof tail), 10u);
    EXPECT_EQ(std::string(tail, 10), blob.substr(4990));
    EXPECT_EQ(in.Read(tail, sizeof tail), 0u);
  }

  // Read-write: appending at the end, cutting, writing past the end; a write stream
  // with nothing written clears the value.
  akte->Edit();
  {
    // Trace: 5000 bytes plus XYZ gives 5003. Truncate at 100 leaves 100. Seeking 2 past the end
    // and writing one byte gives 103, with the gap filled by zero bytes, as the later comparison
    // shows.
    TTdbBlobStream rw(Blob(*akte, "Bild"), bmReadWrite);
    rw.Seek(0, soEnd);
    rw.Write("XYZ", 3);
    rw.Seek(100, soBeginning);
    rw.Truncate();
    rw.Seek(2, soEnd);
    rw.Write("!", 1);
  }
  { TTdbBlobStream empty(Blob(*akte, "Breit"), bmWrite); }
  akte->Post();
  akte->Refresh();
  EXPECT_EQ(Blob(*akte, "Bild").AsBytes(), blob.substr(0, 100) + std::string(2, '\0') + "!");
  EXPECT_TRUE(akte->FieldByName("Breit")->IsNull());

  // Misuse and invalid values, with their messages; none changes the stored values.
  const struct {
    // Each case holds a label, an action expected to throw, and the exact message it should throw.
    const char* Name;
    std::function<void()> Action;
    std::string Message;
  } cases[] = {
      {"writing while browsing", [&] { TTdbBlobStream s(Blob(*akte, "Bild"), bmWrite); },
       "Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"},
      {"writing to a read stream",
       [&] {
         TTdbBlobStream s(Blob(*akte, "Bild"), bmRead);
         s.Write("x", 1);
       },
       "Der Datenstrom ist nur zum Lesen geöffnet"},
      {"seeking before the start",
       [&] {
         TTdbBlobStream s(Blob(*akte, "Bild"), bmRead);
         s.Seek(-1, soBeginning);
       },
       "Ungültige Position -1 im Datenstrom"},
      {"an odd byte count for a wide memo",
       [&] {
         // This case enters edit mode itself, and the dataset stays in that state after the
         // failure, so Cancel follows the loop.
         akte->Edit();
         TTdbBlobStream s(Blob(*akte, "Breit"), bmWrite);
         s.Write("abc", 3);
         s.Flush();
       },
       "Wide memo \"Breit\" is invalid, must have even number of bytes."},
  };
  // Refusal runs the action and returns the text of what it threw; it returns "accepted" when
  // nothing is thrown.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.Action), c.Message) << c.Name;
  // Cancel drops the pending edit, so Breit stays null and Bild keeps its 103 bytes.
  akte->Cancel();
  EXPECT_TRUE(akte->FieldByName("Breit")->IsNull());
  EXPECT_EQ(Blob(*akte, "Bild").BlobSize(), 103u);
}

}  // namespace
}  // namespace tdb::test
