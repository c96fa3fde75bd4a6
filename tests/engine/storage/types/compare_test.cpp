// CompareTo results, the engine's collation, named collations and index order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "tests/engine/storage/types/test_util.h"

namespace tdb {
namespace {

using test::EngineCode;
using test::FieldOf;

// CompareTo reports 1, 2 or 3 for less, equal and greater, so 4 - r swaps less and greater and
// keeps equal; 0 is left for comparisons with no result, as NullComparesZero shows.
constexpr int kLess = 1, kEqual = 2, kGreater = 3;

// Builds a value of a string type with the given collation; with the default empty name the value
// sorts by the engine's own order, which EngineOwnOrder relies on.
TTdbDataValue Str(const std::string& s, const std::string& collation = "") {
  TTdbDataValue v(GetStringType(ctString, true, 6, collation, 40));
  v.SetAnsiString(s);
  return v;
}

// The engine order ignores case and maps accented and special letters to base letters, using a
// replaced position only to break ties: Müller equals Muller on letters, so it sorts just after
// Muller, but Mullerx, which is longer, and Mulles, which has a later letter, still come after it.
TEST(Collation, EngineOwnOrder) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"muller", "MULLER", kEqual},
      {"M\xFCller", "Muller", kGreater},    // Müller directly after Muller
      {"M\xFCller", "Mullerx", kLess},      // ... and before anything longer
      {"M\xFCller", "Mulles", kLess},
      {"Stra\xDF" "e", "Strasse", kLess},    // Straße as STRASE
      {"Stra\xDF" "e", "STRASE", kGreater},  // equal letters, ß replaced
      {"a^b", "a b", kEqual},               // ^ counts as a blank
      {"a\x7F", "a\xFF", kGreater},         // 127 counts as 255, ÿ as y
      {"a\x7F", "az", kGreater},
      {"abc", "abd", kLess},
      {"ab", "abc", kLess},
      {"", "a", kLess},
      {"\xC9t\xE9", "Et\xE9", kGreater},    // first replaced earlier is greater
      {"\xC9t\xE9", "\xC9te", kEqual},    // only the first replaced position counts
      {"M\xFCl", "M\xF9l", kEqual},         // same position: accents do not count
      {"\x8A" "a", "Sa", kGreater},        // Š as S
      {"\x9C", "o", kGreater},              // œ as o
      {"x\x80", "x\x81", kLess},            // € stays
      {"[", "a", kGreater},                 // ASCII 91 above 'A' (65) after capitals
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Str(c.a).CompareTo(Str(c.b)), c.expected);
    // And the opposite direction.
    EXPECT_EQ(Str(c.b).CompareTo(Str(c.a)), 4 - c.expected);
  }
}

TEST(Collation, CutAtZeroAndOptions) {
  const TTdbCollation& e = EngineCollation();
  // Compare with explicit lengths stops at an embedded zero, so the four bytes "ab\0x" equal "ab".
  EXPECT_EQ(e.Compare("ab\0x", 4, "ab", 2), 0);
  // A name made only of options, such as _CS, is accepted and makes case count, while _AI on a
  // named collation turns accents off, as the flags confirm.
  const TTdbCollation& cs = GetCollation("_CS");
  EXPECT_NE(cs.Compare("a", 1, "A", 1), 0);
  const TTdbCollation& ai = GetCollation("Orvane_AI");
  EXPECT_EQ(ai.Compare("M\xFCller", 7, "Muller", 6), 0);
  EXPECT_FALSE(ai.AccentSensitive());
  EXPECT_FALSE(ai.CaseSensitive());
  // Wide strings: the same rules over code units; 128..255 through the table.
  const std::u16string a = u"M\u00FCller", b = u"Muller", c = u"MULLER";
  // UTF-16 input follows the same rules unit by unit: ü again sorts after u, case still does not
  // count, and a unit above 255 sorts after 0xFF.
  EXPECT_GT(e.Compare(a.data(), a.size(), b.data(), b.size()), 0);
  EXPECT_EQ(e.Compare(b.data(), b.size(), c.data(), c.size()), 0);
  const std::u16string hi = u"\u4E00";
  EXPECT_GT(e.Compare(hi.data(), 1, u"\u00FF", 1), 0);
}

TEST(Collation, NamedLocales) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"de_DE", "a", "B", -1},
      {"de_DE", "muller", "MULLER", 0},             // case insensitive by default
      {"de_DE_CS", "muller", "MULLER", -1},
      {"de_DE", "M\xFCller", "Muller", 1},          // accent sensitive by default
      {"de_DE_AI", "M\xFCller", "Muller", 0},
      {"de_DE_CS_AI", "M\xFCller", "Muller", 0},
      {"de_DE_CS_AI", "m\xFCller", "Muller", -1},
      {"de_DE_CI_AI", "m\xFCller", "MULLER", 0},
      {"sv_SE", "\xE4", "z", 1},                    // Swedish ä after z
      {"de_DE", "\xE4", "z", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.a + " vs " + c.b);
    const TTdbCollation& coll = GetCollation(c.name);
    const int r = coll.Compare(c.a, std::strlen(c.a), c.b, std::strlen(c.b));
    // Only the sign is compared, since Compare may return any negative or positive number.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // Unknown locales, a space in place of the underscore and an unknown option all raise engine
  // code 138.
  for (const char* unknown : {"Klingonisch", "xx_YY", "de DE", "_CI_AI_XX"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(EngineCode([&] { GetCollation(unknown); }), 138);
  }
  EXPECT_EQ(test::EngineMessage([] { GetCollation("Klingonisch"); }),
            "Collation \"Klingonisch\" does not exist");
  // A string column with a named collation sorts by it.
  EXPECT_EQ(Str("\xE4", "sv_SE").CompareTo(Str("z", "sv_SE")), kGreater);
  // The last argument of GetStringType shows as the length in the SQL name, followed by the
  // collation.
  EXPECT_EQ(GetStringType(ctString, true, 6, "de_DE", 5)->GetSqlName(),
            "VARCHAR(5) COLLATE de_DE");
}

// CompareTo returns 0, outside kLess..kGreater, when either side is NULL or untyped, so NULL is
// neither equal to a value nor ordered against it; index order instead puts NULL first.
TEST(Compare, NullComparesZero) {
  const TTdbDataType* types[] = {
      GetDataType(ctInteger, true, 6), GetFloatType(true, 6, 2), GetDataType(ctDate, true, 6),
      GetStringType(ctString, true, 6, "", 10), GetDataType(ctTimeStamp, true, 6),
      GetDataType(ctLink, true, 6)};
  for (const TTdbDataType* t : types) {
    SCOPED_TRACE(t->GetSqlName());
    TTdbDataValue null(t), value(t), null2(t);
    // Each type needs a literal it accepts: a date, a time stamp, or 5 for the integer, float,
    // string and link types.
    value.ConvertFromString(t->GetSuperType() == TTdbSuperType::Date ? "2020-01-01"
                            : t->GetSuperType() == TTdbSuperType::TimeStamp ? "2020-01-01 10:00"
                                                                            : "5");
    EXPECT_EQ(null.CompareTo(value), 0);
    EXPECT_EQ(value.CompareTo(null), 0);
    EXPECT_EQ(null.CompareTo(null2), 0);
    TTdbDataValue untyped;
    EXPECT_EQ(value.CompareTo(untyped), 0);
    // Index order: NULL first, two NULLs equal.
    EXPECT_LT(t->CompareForIndex(null.Field(), value.Field()), 0);
    EXPECT_GT(t->CompareForIndex(value.Field(), null.Field()), 0);
    EXPECT_EQ(t->CompareForIndex(null.Field(), null2.Field()), 0);
  }
}

// Doubles count as equal when they agree to 15 significant digits: 0.1 + 0.2 and 0.3 differ only
// in the 17th digit and compare equal, while 1.0 and 1.00000000000001 differ in the 15th and
// compare less.
TEST(Compare, FloatsAgreeTo15Digits) {
  struct Case {
    double a, b;
    int expected;
  } cases[] = {
      {0.1 + 0.2, 0.3, kEqual},
      {1.0, 1.0 + 1e-15, kEqual},
      {1.0, 1.00000000000001, kLess},  // differs in the 15th digit
      {123456789012345.0, 123456789012346.0, kLess},
      {1e300, 1.0000000000000001e300, kEqual},
      {-0.0, 0.0, kEqual},
      {-1.0, 1.0, kLess},
      {2.5, -2.5, kGreater},
      {1e-300, 1.0000000000000002e-300, kEqual},
  };
  const TTdbDataType* t = GetFloatType(true, 6, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    TTdbDataValue x(t), y(t);
    x.SetDouble(c.a);
    y.SetDouble(c.b);
    EXPECT_EQ(x.CompareTo(y), c.expected);
  }
  // CompareDoubles with NaN on the left returns -1.
  EXPECT_EQ(CompareDoubles(NAN, 1.0), -1);
}

TEST(Compare, AcrossTypes) {
  // Values of different column types compare by meaning: the small and big integers by value, an
  // integer and a float of the same value as equal, a date and a time stamp at its midnight as
  // equal, and an ANSI and a wide string through the collation.
  TTdbDataValue small(GetDataType(ctSmallInt, true, 6)), big(GetDataType(ctBigInt, true, 6)),
      flt(GetFloatType(true, 6, 0)), date(GetDataType(ctDate, true, 6)),
      stamp(GetDataType(ctTimeStamp, true, 6)), wide(GetStringType(ctWideString, true, 6, "", 10)),
      memo(GetStringType(ctMemo, true, 6, "", 1));
  small.SetInteger(5);
  big.SetInteger(5000000000LL);
  flt.SetDouble(5.0);
  EXPECT_EQ(small.CompareTo(big), kLess);
  EXPECT_EQ(small.CompareTo(flt), kEqual);
  date.SetDate({2020, 12, 24});
  stamp.SetTimeStamp({{2020, 12, 24}, 0});
  EXPECT_EQ(date.CompareTo(stamp), kEqual);
  stamp.SetTimeStamp({{2020, 12, 24}, kTicksPerSecond});
  EXPECT_EQ(date.CompareTo(stamp), kLess);
  wide.SetWideString(u"MULLER");
  EXPECT_EQ(Str("muller").CompareTo(wide), kEqual);
  memo.SetInteger(3);
  // Pairs with no common ground, an integer with a date or a memo with itself, raise engine code
  // 135 instead of returning.
  EXPECT_EQ(EngineCode([&] { (void)small.CompareTo(date); }), 135);
  EXPECT_EQ(EngineCode([&] { (void)memo.CompareTo(memo); }), 135);
  // Dates compare by day count across month and year ends.
  TTdbDataValue d2(GetDataType(ctDate, true, 6));
  d2.SetDate({2021, 1, 1});
  EXPECT_EQ(date.CompareTo(d2), kLess);
  // 2020 is a leap year, so 28 February to 1 March spans 2 days; 31 December to 1 January spans 1
  // across the year end.
  EXPECT_EQ(DayCount(PackDate({2021, 1, 1})) - DayCount(PackDate({2020, 12, 31})), 1);
  EXPECT_EQ(DayCount(PackDate({2020, 3, 1})) - DayCount(PackDate({2020, 2, 28})), 2);
}

// Stored dates, valid or damaged (a day past the month's end, month 0 or 13, day 0),
// order by their day count, in date and time stamp columns alike, whichever pair is
// compared.
TEST(Compare, StoredDatesOrderByDayCount) {
  // Raw values are built as year * 512 + month * 32 + day, giving damaged dates such as 30 and 31
  // February, month 0, 13 and 15, day 0 and year 0; all 17 values are compared pairwise, 289
  // comparisons per type.
  const std::vector<std::int32_t> packed = {
      PackDate({2020, 2, 28}), PackDate({2020, 2, 29}), PackDate({2020, 3, 1}),  PackDate({2020, 3, 2}),
      PackDate({2019, 12, 31}), PackDate({2020, 1, 1}), PackDate({2020, 1, 28}), PackDate({2021, 1, 1}),
      PackDate({1, 1, 1}),      2020 * 512 + 2 * 32 + 30, 2020 * 512 + 2 * 32 + 31, 2020 * 512 + 0 * 32 + 5,
      2020 * 512 + 13 * 32 + 1, 2020 * 512 + 15 * 32 + 31, 2020 * 512 + 4 * 32 + 0, 2020 * 512 + 12 * 32 + 31,
      0 * 512 + 1 * 32 + 1};
  for (const TTdbDataType* t : {GetDataType(ctDate, true, 6), GetDataType(ctTimeStamp, true, 6)}) {
    // Makes a field holding a valid date through a value bound to it, then overwrites the first
    // four bytes of the stored value with p, least significant byte first, so the field carries
    // the packed number whatever it encodes.
    auto stored = [&](std::int32_t p) {
      std::vector<std::uint8_t> f = FieldOf(t);
      TTdbDataValue v;
      v.SetReference(t, f.data());
      if (t->GetColumnType() == ctDate)
        v.SetDate({2000, 1, 1});
      else
        v.SetTimeStamp({{2000, 1, 1}, 0});
      std::uint8_t* value = t->Value(f.data());
      for (int i = 0; i < 4; ++i) value[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(p) >> (8 * i));
      return f;
    };
    for (std::int32_t a : packed)
      for (std::int32_t b : packed) {
        const std::int64_t da = DayCount(a), db = DayCount(b);
        // The expected sign comes from DayCount of the two packed numbers; CompareValues only has
        // to agree in sign.
        const int want = da < db ? -1 : (da > db ? 1 : 0);
        const auto fa = stored(a), fb = stored(b);
        const int got = t->CompareValues(fa.data(), fb.data());
        EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), want) << t->GetTplName() << " packed " << a << " vs " << b;
      }
  }
}

// For each type, the SetMinimum and SetMaximum fields must bound every sample the type accepts; a
// sample that fails to convert raises ETdbEngine and is skipped, so each type meets only values of
// its own kind.
TEST(Compare, RangeEndsEncloseEveryValue) {
  // Minimum and maximum fields enclose values of the type in index order.
  const TTdbDataType* types[] = {
      GetDataType(ctSmallInt, true, 6), GetDataType(ctInteger, false, 6),
      GetFloatType(true, 6, 0), GetDataType(ctDate, true, 6),
      GetStringType(ctString, true, 6, "", 4), GetStringType(ctWideString, false, 6, "", 4),
      GetDataType(ctTimeStamp, true, 6), GetDateTimeType(ctTime, true, 6, -1, 4),
      GetDataType(ctGuid, true, 6), GetStringType(ctString, true, 6, "de_DE", 4)};
  const char* samples[] = {"0", "-5", "77", "2020-12-24", "\xFF\xFF\xFF\xFF", "zzzz", "~",
                           "9999-12-31", "12:00", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFE}"};
  for (const TTdbDataType* t : types) {
    SCOPED_TRACE(t->GetSqlName());
    auto lo = FieldOf(t), hi = FieldOf(t);
    t->SetMinimum(lo.data());
    t->SetMaximum(hi.data());
    for (const char* s : samples) {
      TTdbDataValue v(t);
      try {
        v.ConvertFromString(s);
      } catch (const ETdbEngine&) {
        continue;  // not a value of this type
      }
      SCOPED_TRACE(s);
      EXPECT_LE(t->CompareForIndex(lo.data(), v.Field()), 0);
      EXPECT_GE(t->CompareForIndex(hi.data(), v.Field()), 0);
    }
  }
  // Maximum fill keeps the prefix and sorts after every string that starts with it.
  const auto* st = static_cast<const TTdbStringType*>(GetStringType(ctString, true, 6, "", 6));
  auto f = FieldOf(st);
  st->SetAnsiString(f.data(), "Ab");
  st->SetMaximumFill(f.data());
  TTdbDataValue abz(st), ac(st);
  abz.SetAnsiString("ABZZZZ");
  ac.SetAnsiString("Ac");
  EXPECT_GT(st->CompareValues(f.data(), abz.Field()), 0);
  EXPECT_LT(st->CompareValues(f.data(), ac.Field()), 0);
}

}  // namespace
}  // namespace tdb
