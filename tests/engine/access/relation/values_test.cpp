// Memo, wide-memo and blob columns through the relation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/storage/types/win1252.h"
#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// Three records each get a memo, a wide memo and a blob. Record 2's memo is 3000 characters and
// records 1 and 3 get short texts, so a long value sits next to short ones through append,
// replace, delete, reopen and clear.
TEST(BaseTableValues, MemoWideMemoAndBlobLiveWithTheirRecords) {
  RelationFixture fx;
  TTdbTableDefinition def;
  def.Name = u"Verband";
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"ID_Verband", GetDataType(ctSmallInt, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Information", GetStringType(ctMemo, true, 6, "", 1)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Notiz", GetStringType(ctWideMemo, true, 6, "", 1)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Bild", GetBinaryType(ctBlob, true, 6, 0)));
  def.Defs.KeyDefs.push_back({true, u"", u"ID_Verband"});
  // The table is created encrypted under a password, and the same password is passed to each Open
  // below; the byte search over the memo and blob files further down relies on this.
  TTdbBaseTable::Create(fx.Env, def, emBlowfish, u"Geheim");
  auto t = TTdbBaseTable::Open(fx.Env, "Verband.tdbt", u"Geheim", kAllTableRights);
  const std::string longText(3000, 'x');
  const std::vector<std::uint8_t> picture(5000, 0xAB);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  const auto& c = t->GetDefs().ColumnDefs;
  for (int i = 1; i <= 3; ++i) {
    t->InitRecord(rec.data());
    c[0]->DataType->SetInteger(c[0]->Field(rec.data()), i);
    // Each entry pairs a column number with a narrow string (memo, blob) or a wide string (wide
    // memo), the other part left empty. Column 4's 5000 bytes travel as a std::string built from
    // the picture.
    TTdbBlobDataList values{{2, i == 2 ? longText : "Text " + std::to_string(i), {}},
                            {3, {}, u"Wide \u00e4" + Utf8ToWide(std::to_string(i))},
                            {4, std::string(picture.begin(), picture.end()), {}}};
    // AppendRecord returns the new record number, so appending into the empty table yields 1, 2
    // and 3 in turn.
    ASSERT_EQ(t->AppendRecord(rec.data(), &values), i);
  }
  t->ReadRecord(2, rec.data());
  EXPECT_EQ(t->ReadMemoString(rec.data(), 2), longText);
  EXPECT_EQ(t->ReadWideMemo(rec.data(), 3), u"Wide \u00e42");
  EXPECT_EQ(t->ReadBlobData(rec.data(), 4), picture);
  // Reading a memo column as a blob is refused with 168, and a blob column as a memo with 169,
  // instead of returning bytes.
  EXPECT_EQ(ErrorCodeOf([&] { t->ReadBlobData(rec.data(), 2); }), 168);
  EXPECT_EQ(ErrorCodeOf([&] { t->ReadMemoString(rec.data(), 4); }), 169);

  // Replacing a value; deleting record 1 moves record 3 with its values.
  TTdbBlobDataList change{{2, "kurz", {}}};
  t->ReplaceRecord(2, rec.data(), &change);
  // After the delete, record 3 takes slot 1, which is why record 1 now reads "Text 3".
  t->DeleteRecord(1);
  t->ReadRecord(1, rec.data());
  EXPECT_EQ(t->ReadMemoString(rec.data(), 2), "Text 3");
  // The table is closed before its raw files are inspected, and opened again below to show that
  // the values survive a reopen.
  t.reset();
  // Nothing readable in the files: the values are encrypted as the records are.
  for (const char* name : {"Verband.tdbm", "Verband.tdbb"}) {
    ASSERT_TRUE(std::filesystem::exists(fx.Dir.File(name))) << name;
    auto bytes = fx.FileBytes(name);
    // Only the first 100 characters of the long memo are searched for; finding no such run in
    // either file shows the stored bytes are not plain text.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), longText.begin(), longText.begin() + 100), bytes.end());
  }
  t = TTdbBaseTable::Open(fx.Env, "Verband.tdbt", u"Geheim", kAllTableRights);
  t->ReadRecord(2, rec.data());
  EXPECT_EQ(t->ReadMemoString(rec.data(), 2), "kurz");
  EXPECT_EQ(t->ReadBlobData(rec.data(), 4), picture);
  EXPECT_EQ(t->FileNames().size(), 4u);  // data, sys_Primary, memo, blob
  // ClearDat leaves the table with no records, as the count of zero shows.
  t->ClearDat();
  EXPECT_EQ(t->GetRecordCount(), 0);
}

}  // namespace
}  // namespace tdb::test
