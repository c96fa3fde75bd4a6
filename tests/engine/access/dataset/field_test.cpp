// Field conversions, display masks, calculated fields.
#include <gtest/gtest.h>

#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/number_format.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/dataset/dataset_fixture.h"

namespace tdb::test {
namespace {

class FieldConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    AddTestColumns(t);
    t.Open();
    t.Append();
  }
  TField* F(const char* name) { return t.FieldByName(name); }
  TMemDataSet t;
};

// Text written into a field, and what each access form reads back; "!" = refused.
struct TextCase {
  const char* field;
  const char* text;
  const char* asString;
  std::int32_t asInteger;
  double asFloat;
};

TEST_F(FieldConversion, TextInAndAllFormsOut) {
  const TextCase cases[] = {
      {"Nr", " 42 ", "42", 42, 42},
      {"Nr", "-32768", "-32768", -32768, -32768},
      {"Nr", "32768", "!", 0, 0},  // beyond 16 bits
      {"Nr", "4,5", "!", 0, 0},
      {"Nr", "12abc", "!", 0, 0},
      {"Wert", "12,5", "12,5", 13, 12.5},  // decimal comma; AsInteger rounds
      {"Wert", "-0,25", "-0,25", 0, -0.25},
      {"Wert", "12.5", "!", 0, 0},  // only the decimal separator of the settings
      {"Wert", "0x10", "!", 0, 0},
      {"Wert", "1E20", "1E20", 0, 1e20},
      {"Name", "0123456789ABC", "0123456789", 0, 0},  // cut to Size 10
      {"Tag", "3.10.2026", "03.10.2026", 46298, 46298},
      {"Tag", "2026-02-29", "!", 0, 0},
      {"Tag", "1.1.1900", "01.01.1900", 2, 2},
      {"Notiz", "\xE4\xF6\xFC langer Text ohne Grenze", "\xE4\xF6\xFC langer Text ohne Grenze",
       0, 0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
    F(c.field)->Clear();
    if (std::string(c.asString) == "!") {
      EXPECT_THROW(F(c.field)->SetAsString(c.text), EDatabaseError);
      EXPECT_TRUE(F(c.field)->IsNull());
      continue;
    }
    F(c.field)->SetAsString(c.text);
    EXPECT_FALSE(F(c.field)->IsNull());
    EXPECT_EQ(F(c.field)->AsString(), c.asString);
    if (F(c.field)->DataType() != ftString && F(c.field)->DataType() != ftMemo &&
        c.asFloat < 1e10) {
      EXPECT_EQ(F(c.field)->AsInteger(), c.asInteger);
      EXPECT_DOUBLE_EQ(F(c.field)->AsFloat(), c.asFloat);
    }
  }
}

TEST_F(FieldConversion, NullsNumbersAndText) {
  // Null reads as 0 and the empty text.
  for (const char* name : {"Nr", "Name", "Wert", "Tag", "Notiz"}) {
    EXPECT_TRUE(F(name)->IsNull()) << name;
    EXPECT_EQ(F(name)->AsInteger(), 0) << name;
    EXPECT_EQ(F(name)->AsString(), "") << name;
    EXPECT_TRUE(std::holds_alternative<TNull>(F(name)->AsVariant())) << name;
    // A grid shows a null cell empty: an empty number is not a 0 (a tip 0 is a draw).
    EXPECT_EQ(F(name)->DisplayTextOf(TCellValue{}), "") << name;
  }
  F("Nr")->SetAsFloat(2.5);  // rounds half away from zero
  EXPECT_EQ(F("Nr")->AsInteger(), 3);
  F("Name")->SetAsInteger(-7);
  EXPECT_EQ(F("Name")->AsInteger(), -7);
  F("Name")->SetAsString("abc");
  EXPECT_THROW(F("Name")->AsInteger(), EDatabaseError);
  F("Wert")->SetAsInteger(3);
  EXPECT_EQ(F("Wert")->AsString(), "3");
  F("Tag")->SetAsFloat(46298);
  EXPECT_EQ(F("Tag")->AsString(), "03.10.2026");
  // Text of the empty string clears a field (an emptied edit box); AsString does not.
  F("Name")->SetText("");
  EXPECT_TRUE(F("Name")->IsNull());
  F("Name")->SetAsString("");
  EXPECT_FALSE(F("Name")->IsNull());
  F("Wert")->SetText("");
  EXPECT_TRUE(F("Wert")->IsNull());
}

TEST(FloatDisplayFormat, Masks) {
  struct Case {
    const char* mask;
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {"0.00", 12.5, "12,50"},
      {"0.00", 0.005, "0,01"},
      {"0.00", -0.005, "-0,01"},
      {"0.00", -0.004, "0,00"},
      {"0.00", 2.675, "2,68"},
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#.##", 0.5, ",5"},
      {"0", 1.5, "2"},
      {"0 %", 12.4, "12 %"},
      {"0.0' EUR'", 3, "3,0 EUR"},
      {"0.00;(0.00);'null'", -4.5, "(4,50)"},
      {"0.00;(0.00);'null'", 0, "null"},
      {"000", 7, "007"},
      {"", 0.1, "0,1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloatMask(c.mask, c.value), c.shown) << c.mask << " " << c.value;

  TMemDataSet t;
  t.AddColumn("Gewinn", ftFloat);
  auto* gewinn = t.AddField<TFloatField>("Gewinn");
  gewinn->DisplayFormat = "0.00";
  t.Open();
  t.AppendRecord({2.5});
  EXPECT_EQ(gewinn->DisplayText(), "2,50");
  EXPECT_EQ(gewinn->Text(), "2,5");
  EXPECT_EQ(gewinn->AsString(), "2,5");
}

TEST(CalculatedFields, ComputedOnEveryFetchAndAfterChangesNeverStored) {
  TMemDataSet t;
  t.AddColumn("A", ftInteger);
  t.AddColumn("B", ftInteger);
  auto* a = t.AddField<TIntegerField>("A");
  auto* b = t.AddField<TIntegerField>("B");
  auto* sum = t.AddField<TIntegerField>("Summe", fkCalculated);
  int runs = 0;
  t.OnCalcFields = [&](TDataSet&) {
    ++runs;
    if (!a->IsNull() && !b->IsNull()) sum->SetAsInteger(a->AsInteger() + b->AsInteger());
  };
  t.Open();
  t.AppendRecord({std::int64_t{1}, std::int64_t{2}});
  t.AppendRecord({std::int64_t{10}, std::int64_t{20}});
  t.First();
  EXPECT_EQ(sum->AsInteger(), 3);
  t.Next();
  EXPECT_EQ(sum->AsInteger(), 30);
  EXPECT_EQ(sum->FieldNo(), 0);
  // With AutoCalcFields the handler follows each change while editing.
  t.Edit();
  a->SetAsInteger(5);
  EXPECT_EQ(sum->AsInteger(), 25);
  t.Cancel();
  EXPECT_EQ(sum->AsInteger(), 30);
  t.AutoCalcFields = false;
  t.Edit();
  a->SetAsInteger(5);
  EXPECT_EQ(sum->AsInteger(), 30);
  t.Post();
  EXPECT_EQ(sum->AsInteger(), 25);  // re-read after the post
  // A new record: calculated area null, then the handler runs.
  t.Append();
  EXPECT_TRUE(sum->IsNull());
  t.Cancel();
  // Nothing of the calculated field reaches the stored record.
  std::vector<TRecordBuffer> rows;
  t.ReadVisibleRecords(rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(sum->CellOf(rows[1]), TCellValue{std::int64_t{25}});
  t.OnCalcFields = nullptr;
  t.Refresh();
  EXPECT_TRUE(sum->IsNull());
  EXPECT_GT(runs, 4);
}

TEST(DatasetFields, PersistentFieldsBindByNameAndMissingColumnsFail) {
  TMemDataSet t;
  t.Name = "Table_X";
  t.AddColumn("A", ftInteger);
  t.AddField<TIntegerField>("a");  // names compare without case
  t.Open();
  EXPECT_EQ(t.FieldByName("A")->FieldNo(), 1);
  t.Close();
  t.AddField<TIntegerField>("Fehlt");
  try {
    t.Open();
    FAIL() << "a field without column was bound";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field Fehlt not found");
  }
  EXPECT_FALSE(t.Active());
  EXPECT_THROW(t.AddField<TIntegerField>("A"), EDatabaseError);  // duplicate name
}

}  // namespace
}  // namespace tdb::test
