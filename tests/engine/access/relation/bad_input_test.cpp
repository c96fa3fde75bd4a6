// Damaged files give clear engine errors and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// Overwrites bytes at pos in an existing file, in place. The in|out mode neither truncates nor
// creates the file, so every byte outside the written range stays as it was.
void Poke(const std::string& path, std::int64_t pos, const std::vector<std::uint8_t>& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(pos);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each case starts from a fresh directory holding Probe with one record and damages the closed
// table file at a fixed offset. Open must throw one of two accepted codes with a message, and the
// file must stay byte for byte as damaged, so a refused open writes nothing.
TEST(BadInput, DamagedDefinitionIsRefused) {
  struct Case {
    const char* what;
    std::int64_t pos;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"definition length beyond the file", 4525, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"column definitions", 4529 + 260, std::vector<std::uint8_t>(64, 0xEE)},
      {"level", 4, {9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelationFixture fx;
    { auto t = fx.MakeProbe(); Append(*t, {1, "eins", 1}); }
    Poke(fx.Dir.File("Probe.tdbt"), c.pos, c.bytes);
    // This is captured after the damage, so the comparison below tests only what Open itself would
    // write.
    const auto before = fx.FileBytes("Probe.tdbt");
    try {
      TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights);
      ADD_FAILURE() << "opened";
    } catch (const ETdbEngine& e) {
      EXPECT_TRUE(e.ErrorCode() == 134 || e.ErrorCode() == 124) << e.ErrorCode() << " " << e.Message();
      EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(fx.FileBytes("Probe.tdbt"), before);
  }
}

// Puts the Index_Wert file of a differently defined table, Andere, in place of Probe's own. Open
// must refuse it with code 13 and name the index, and both the table file and the foreign index
// file must stay untouched.
TEST(BadInput, IndexFileThatDoesNotFitItsTable) {
  struct Case {
    const char* what;
    std::u16string otherSpec;  // the definition of the index file put in its place
    bool wertIsText;           // the other table's Wert is a String(10)
  };
  const Case cases[] = {
      {"other column type", u"Wert", true},
      {"other string length", u"-Wert, Name:5", false},
      {"column number beyond the table", u"Extra", false},
      {"items of another table", u"-Wert, Name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelationFixture fx;
    { auto t = fx.MakeProbe(); Append(*t, {1, "eins", 1}); }
    {
      TTdbTableDefinition other = ProbeDefinition(u"Andere");
      // Andere gets a fifth column, Extra, which Probe lacks, so the spec "Extra" refers to a
      // column beyond Probe's columns. Indexes[0] is Index_Wert, and ColumnDefs[3] is Wert, which
      // the first case turns into text.
      other.Defs.ColumnDefs.push_back(NewColumnDef(u"Extra", GetDataType(ctInteger, true, 6)));
      other.Indexes[0].Source = c.otherSpec;
      if (c.wertIsText) other.Defs.ColumnDefs[3] = NewColumnDef(u"Wert", GetStringType(ctString, true, 6, "", 10));
      TTdbBaseTable::Create(fx.Env, other, emNone, u"");
    }
    // Index files are named Table!Index.tdbi. overwrite_existing is needed because MakeProbe
    // already created Probe's.
    std::filesystem::copy_file(fx.Dir.File("Andere!Index_Wert.tdbi"), fx.Dir.File("Probe!Index_Wert.tdbi"),
                               std::filesystem::copy_options::overwrite_existing);
    const auto data = fx.FileBytes("Probe.tdbt");
    const auto index = fx.FileBytes("Probe!Index_Wert.tdbi");
    try {
      TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights);
      ADD_FAILURE() << "opened";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 13) << e.Message();
      EXPECT_NE(e.Message().find("Index_Wert"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(fx.FileBytes("Probe.tdbt"), data);
    EXPECT_EQ(fx.FileBytes("Probe!Index_Wert.tdbi"), index);
  }
}

// The first open meets 32 bytes of 0x5A over the start of the Name index file. The second asks for
// a table file the directory never had, and each must give its own code.
TEST(BadInput, GarbageIndexFileAndMissingTable) {
  RelationFixture fx;
  { auto t = fx.MakeProbe(); }
  Poke(fx.Dir.File("Probe!sys_Unique1.tdbi"), 0, std::vector<std::uint8_t>(32, 0x5A));
  EXPECT_EQ(ErrorCodeOf([&] { TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights); }), 28);
  EXPECT_EQ(ErrorCodeOf([&] { TTdbBaseTable::Open(fx.Env, "Fehlt.tdbt", u"", kAllTableRights); }), 37);
}

// Each case changes one thing in a fresh Probe definition, and Create must throw the listed code.
// The fixture's directory starts empty, so an empty directory afterwards shows that Create left no
// file behind.
TEST(BadInput, DefinitionsThatCannotBeMade) {
  struct Case {
    const char* what;
    std::function<void(TTdbTableDefinition&)> change;
    std::int16_t code;
  };
  // KeyDefs[0] is the Code key and KeyDefs[1] the Name key, so marking the second as primary gives
  // two primary keys. Indexes[0] is Index_Wert, and a prefix length on its integer column Wert is
  // refused.
  const Case cases[] = {
      {"path in the name", [](TTdbTableDefinition& d) { d.Name = u"../Probe"; }, 58},
      {"extension of another level", [](TTdbTableDefinition& d) { d.Name = u"Probe.dat"; }, 58},
      {"unknown key column", [](TTdbTableDefinition& d) { d.Defs.KeyDefs[0].Columns = u"Fehlt"; }, 98},
      {"bad index specification", [](TTdbTableDefinition& d) { d.Indexes[0].Source = u"Wert:x"; }, 98},
      {"prefix of a number", [](TTdbTableDefinition& d) { d.Indexes[0].Source = u"Wert:3"; }, 98},
      {"two primary keys", [](TTdbTableDefinition& d) { d.Defs.KeyDefs[1].IsPrimary = true; }, 80},
      {"B+ data file", [](TTdbTableDefinition& d) { d.Defs.ColumnDefs[0]->Name = u"_XXX"; }, 117},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelationFixture fx;
    TTdbTableDefinition def = ProbeDefinition();
    c.change(def);
    EXPECT_EQ(ErrorCodeOf([&] { TTdbBaseTable::Create(fx.Env, def, emNone, u""); }), c.code);
    // Nothing of the table stays behind.
    EXPECT_TRUE(std::filesystem::is_empty(fx.Dir.Path()));
  }
  // Creating a table that already exists is refused with 72, and the existing file is left as it
  // was.
  RelationFixture fx;
  { auto t = fx.MakeProbe(); Append(*t, {1, "eins", 1}); }
  const auto before = fx.FileBytes("Probe.tdbt");
  TTdbTableDefinition again = ProbeDefinition();
  EXPECT_EQ(ErrorCodeOf([&] { TTdbBaseTable::Create(fx.Env, again, emNone, u""); }), 72);
  EXPECT_EQ(fx.FileBytes("Probe.tdbt"), before);
}

}  // namespace
}  // namespace tdb::test
