// Literal texts read as dates, as statements read them.
#include <gtest/gtest.h>

#include "engine/access/sql/sql_date_literal.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

// Three forms are accepted: day.month.year, month/day/year and year-month-day. Two-digit years 0
// to 29 map to 2000 to 2029 and 30 maps to 1930, for example 7.3.30 reads as 1930. A three-digit
// year such as 100 stays as written. An empty text gives a null date rather than an error.
TEST(SqlDateLiteral, TheThreeFormsAndTwoDigitYears) {
  struct Case {
    const char16_t* text;
    int year, month, day;
  } cases[] = {
      {u"07.03.2020", 2020, 3, 7}, {u"7.3.20", 2020, 3, 7},   {u"3/7/2020", 2020, 3, 7},
      {u"2020-03-07", 2020, 3, 7}, {u"7.3.29", 2029, 3, 7},   {u"7.3.30", 1930, 3, 7},
      {u"1.1.0", 2000, 1, 1},      {u"29.02.2000", 2000, 2, 29}, {u"29.02.2024", 2024, 2, 29},
      {u"31.12.9999", 9999, 12, 31}, {u"30.4.2020", 2020, 4, 30}, {u"1.1.100", 100, 1, 1},
  };
  for (const auto& c : cases) {
    const TSqlDate d = ReadSqlDate(c.text);
    EXPECT_FALSE(d.IsNull);
    EXPECT_EQ(d.Year, c.year);
    EXPECT_EQ(d.Month, c.month);
    EXPECT_EQ(d.Day, c.day);
  }
  EXPECT_TRUE(ReadSqlDate(u"").IsNull);
}

// Each refusal throws ETdbEngine with code 137 and quotes the text unchanged. The texts include
// impossible days, non-leap February 29ths (1900, 2021), surrounding blanks, a time part, year
// 0000, year 10000 and an overflowing day number.
TEST(SqlDateLiteral, RefusalsReport137WithTheText) {
  const char16_t* const bad[] = {
      u"31.04.2020", u"29.02.2021", u"29.02.1900", u"07.03.2020 ", u" 07.03.2020",
      u"07.03.2020 12:00", u"0.3.2020", u"7.13.2020", u"7.0.2020", u"32.1.2020",
      u"7.3.10000", u"7..2020", u"7.3.", u"7.3", u"2020-03", u"2020/03/07", u"a.b.c",
      u"7.3.2020.1", u"+7.3.2020", u"7.3.0000", u"99999999999999999999.1.2020", u"x",
  };
  for (const char16_t* text : bad) {
    try {
      ReadSqlDate(text);
      ADD_FAILURE() << "accepted";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 137);
      std::string utf8;
      // Every refused text is ASCII, so narrowing each char16_t to char rebuilds the quoted text
      // exactly.
      for (const char16_t* p = text; *p; ++p) utf8 += static_cast<char>(*p);
      EXPECT_EQ(e.Message(), "\"" + utf8 + "\" is not a valid date");
    }
  }
}

}  // namespace
}  // namespace tdb
