// How cells are written: CSV quoting, NULL against the empty string, the aligned
// table, numbers, times.
#include <sstream>

#include <gtest/gtest.h>

#include "engine/storage/types/date_time.h"
#include "tools/tdbsql/shell/result_writer.h"

namespace toto::tdbsql {
namespace {

// In a Cell, true in the first member means NULL. A NULL is written as nothing, and the empty
// string as a pair of quotes. Commas, quotes, LF and CR force quoting, while blanks and umlauts do
// not.
TEST(ResultFormat, CsvQuotesWhatRfc4180Requires) {
  struct Case {
    Cell In;
    const char* Out;
  } const cases[] = {
      {{true, ""}, ""},                       // NULL
      {{false, ""}, "\"\""},                  // the empty string stays apart from NULL
      {{false, "Bayern"}, "Bayern"},
      {{false, "a,b"}, "\"a,b\""},
      {{false, "say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{false, "two\nlines"}, "\"two\nlines\""},
      {{false, "cr\rx"}, "\"cr\rx\""},
      {{false, " blanks "}, " blanks "},
      {{false, "Österreich"}, "Österreich"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.In), c.Out) << "text: " << c.In.Text;
}

// Every line, the header included, ends with CR LF, and a header name with a comma is quoted like
// a cell. The NULL after "Köln" leaves the line ending in a bare comma.
TEST(ResultFormat, CsvHasHeaderAndCrLfLines) {
  std::ostringstream out;
  auto w = MakeCsvWriter(out);
  w->Begin({"Name", "Ort, Land"}, {false, false});
  w->Row({{false, "Köln"}, {true, ""}});
  w->Row({{false, ""}, {false, "x\"y"}});
  w->End();
  EXPECT_EQ(out.str(), "Name,\"Ort, Land\"\r\nKöln,\r\n\"\",\"x\"\"y\"\r\n");
}

// Widths count characters, not bytes: "Köln" has five UTF-8 bytes but gets three blanks to reach
// the width of "Bayern". Columns flagged true in Begin are right-aligned, NULL shows as "NULL",
// and a line break in a cell becomes a blank.
TEST(ResultFormat, TableAlignsByCharactersAndRightAlignsNumbers) {
  std::ostringstream out;
  auto w = MakeTableWriter(out);
  w->Begin({"Verein", "Tore"}, {false, true});
  w->Row({{false, "Köln"}, {false, "12"}});
  w->Row({{false, "Bayern"}, {true, ""}});
  w->Row({{false, "a\nb"}, {false, "3"}});
  w->End();
  EXPECT_EQ(out.str(),
            "Verein | Tore\n"
            "-------+-----\n"
            "Köln   |   12\n"
            "Bayern | NULL\n"
            "a b    |    3\n"
            "(3 rows)\n");

  // Without rows the header and its rule still appear, with the rule as wide as the header.
  std::ostringstream empty;
  auto e = MakeTableWriter(empty);
  e->Begin({"A"}, {false});
  e->End();
  EXPECT_EQ(empty.str(), "A\n-\n(0 rows)\n");
}

// 1/3 keeps 15 digits, 0.1 + 0.2 rounds to 0.3, -0.0 prints as 0, and 1e20 takes an E exponent.
TEST(ResultFormat, FloatsWithFifteenSignificantDigitsAndTimes) {
  struct Case {
    double In;
    const char* Out;
  } const floats[] = {
      {0.1, "0.1"},   {2.0, "2"},          {-0.0, "0"},          {1.0 / 3, "0.333333333333333"},
      {1e20, "1E+20"}, {-12.5, "-12.5"},   {123456789012345.0, "123456789012345"},
      {0.1 + 0.2, "0.3"},
  };
  for (const Case& c : floats) EXPECT_EQ(FormatFloat(c.In), c.Out) << c.In;

  EXPECT_EQ(FormatTimeOfDay(0), "00:00:00");
  EXPECT_EQ(FormatTimeOfDay(13 * 3600 * tdb::kTicksPerSecond + 5 * tdb::kTicksPerMinute + 9 * tdb::kTicksPerSecond),
            "13:05:09");
  // Milliseconds appear only when they are not zero; a whole day of ticks prints as 24:00:00 and
  // does not wrap to 00:00:00.
  EXPECT_EQ(FormatTimeOfDay(tdb::kTicksPerSecond + 250 * tdb::kTicksPerMillisecond), "00:00:01.250");
  EXPECT_EQ(FormatTimeOfDay(tdb::kTicksPerDay), "24:00:00");
}

}  // namespace
}  // namespace toto::tdbsql
