// Value encodings, range and NULL checks, dates, times and text conversions.
#include <gtest/gtest.h>

#include "engine/storage/types/data_value.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/misc_types.h"
#include "engine/storage/types/type_codes.h"
#include "tests/engine/storage/types/test_util.h"

namespace tdb {
namespace {

using test::EngineCode;
using test::EngineMessage;
using test::FieldOf;

TEST(Encoding, IntegerRangesAndBytes) {
  // Each case writes value into a fresh non-nullable field at level 6. error is the expected
  // engine code (81 for out of range), and bytes and readBack are checked only when it is 0.
  // Integers are stored low byte first in the type's own width, e.g. -32768 as 00 80 and 32767 as
  // FF 7F. A Boolean stores any nonzero value, -1 included, as 1.
  struct Case {
    int code;
    std::int64_t value;
    int error;                           // 0: stored
    std::vector<std::uint8_t> bytes;     // the field at level 6, not nullable
    std::int64_t readBack;
  } cases[] = {
      {ctSmallInt, 40000, 81, {}, 0},
      {ctSmallInt, -32768, 0, {0x00, 0x80}, -32768},
      {ctSmallInt, 32767, 0, {0xFF, 0x7F}, 32767},
      {ctSmallInt, -32769, 81, {}, 0},
      {ctBoolean, 5, 0, {1}, 1},
      {ctBoolean, -1, 0, {1}, 1},
      {ctBoolean, 0, 0, {0}, 0},
      {ctByte, 255, 0, {0xFF}, 255},
      {ctByte, 256, 81, {}, 0},
      {ctByte, -1, 81, {}, 0},
      {ctInteger, -2147483648LL, 0, {0, 0, 0, 0x80}, -2147483648LL},
      {ctInteger, 2147483648LL, 81, {}, 0},
      {ctRecordId, -1, 81, {}, 0},
      {ctLink, 2147483647, 0, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
      {ctBigInt, INT64_MIN, 0, {0, 0, 0, 0, 0, 0, 0, 0x80}, INT64_MIN},
  };
  for (const auto& c : cases) {
    // The trace tags each failure with the type code and value, since several cases share one
    // type.
    SCOPED_TRACE(std::to_string(c.code) + ": " + std::to_string(c.value));
    const TTdbDataType* t = GetDataType(c.code, false, 6);
    auto f = FieldOf(t);
    // EngineCode runs the lambda and yields the engine error code it raised, 0 when nothing was
    // raised, so stored and rejected cases share one check.
    EXPECT_EQ(EngineCode([&] { t->SetInteger(f.data(), c.value); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(f, c.bytes);
      EXPECT_EQ(t->GetInteger(f.data()), c.readBack);
    }
  }
  // The message behind code 81 names the value, the type's SQL name and both limits of its range.
  EXPECT_EQ(EngineMessage([] {
              auto t = GetDataType(ctSmallInt, true, 6);
              auto f = FieldOf(t);
              t->SetInteger(f.data(), 40000);
            }),
            "Value 40000 of type SmallInt exceeds the allowed range from -32768 to 32767");
}

TEST(Encoding, NullHandling) {
  // Not nullable: SetNull raises 47 with the SQL name.
  const TTdbDataType* notNull = GetDataType(ctInteger, false, 6);
  // This non-nullable Integer field is its four value bytes; all zero, they read as the value 0,
  // not as NULL.
  auto f = FieldOf(notNull);
  EXPECT_EQ(EngineMessage([&] { notNull->SetNull(f.data()); }),
            "\"Integer\" does not accept NULL values");
  EXPECT_FALSE(notNull->IsNull(f.data()));  // 0 is a value here
  // Nullable with null byte: 0 is a value, distinct from NULL.
  const TTdbDataType* nullable = GetDataType(ctInteger, true, 6);
  auto g = FieldOf(nullable);
  // A fresh nullable field reads as NULL. Writing 0 sets the leading flag byte to 1 and leaves
  // four zero value bytes, which keeps 0 apart from NULL.
  EXPECT_TRUE(nullable->IsNull(g.data()));
  nullable->SetInteger(g.data(), 0);
  EXPECT_FALSE(nullable->IsNull(g.data()));
  EXPECT_EQ(g, (std::vector<std::uint8_t>{1, 0, 0, 0, 0}));
  // RecordId and Link: 0 means no value.
  const TTdbDataType* link = GetDataType(ctLink, true, 6);
  // A Link counts its value 0 as NULL, so writing any nonzero value such as 7 makes it non-null.
  auto l = FieldOf(link);
  EXPECT_TRUE(link->IsNull(l.data()));
  link->SetInteger(l.data(), 7);
  EXPECT_FALSE(link->IsNull(l.data()));
  // Minimum for open ranges: NULL when nullable at level 4 and above.
  nullable->SetMinimum(g.data());
  EXPECT_TRUE(nullable->IsNull(g.data()));
  // At level 3 the nullable Integer's minimum is INT32_MIN rather than NULL. SetMaximum on the
  // non-nullable field gives INT32_MAX.
  const TTdbDataType* old = GetDataType(ctInteger, true, 3);
  auto o = FieldOf(old);
  old->SetMinimum(o.data());
  EXPECT_EQ(old->GetInteger(o.data()), INT32_MIN);
  notNull->SetMaximum(f.data());
  EXPECT_EQ(notNull->GetInteger(f.data()), INT32_MAX);
}

TEST(Encoding, DatesPackAndValidate) {
  const TTdbDataType* t = GetDataType(ctDate, true, 6);
  auto f = FieldOf(t);
  // The stored bytes are PackDate of the same date, with no flag byte even though the type is
  // nullable. NULL is written as four zero bytes instead.
  t->SetDate(f.data(), {2020, 12, 24});
  EXPECT_EQ(f, (std::vector<std::uint8_t>{0x98, 0xC9, 0x0F, 0x00}));  // 1034648
  EXPECT_EQ(PackDate({2020, 12, 24}), 1034648);
  EXPECT_EQ(t->GetDate(f.data()), (TTdbDate{2020, 12, 24}));
  t->SetNull(f.data());
  EXPECT_EQ(f, (std::vector<std::uint8_t>{0, 0, 0, 0}));

  struct Case {
    TTdbDate date;
    bool valid;
  } cases[] = {
      {{1, 1, 1}, true},       {{9999, 12, 31}, true},  {{0, 1, 1}, false},
      {{10000, 1, 1}, false},  {{2021, 0, 1}, false},   {{2021, 13, 1}, false},
      {{2021, 1, 0}, false},   {{2021, 1, 31}, true},   {{2021, 1, 32}, false},
      {{2021, 4, 30}, true},   {{2021, 4, 31}, false},  {{2020, 2, 29}, true},
      {{2021, 2, 29}, false},  {{1900, 2, 29}, false},  {{2000, 2, 29}, true},
      {{2021, 2, 28}, true},   {{2021, 12, 31}, true},
  };
  // Each date is checked twice: IsValidDate answers directly, and SetDate raises 137 for exactly
  // the invalid ones. The cases cover years 1 and 9999 as bounds, month and day limits, and leap
  // years, where 1900 is not a leap year but 2000 and 2020 are.
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.date));
    EXPECT_EQ(IsValidDate(c.date), c.valid);
    EXPECT_EQ(EngineCode([&] { t->SetDate(f.data(), c.date); }), c.valid ? 0 : 137);
  }
  EXPECT_EQ(EngineMessage([&] { t->SetDate(f.data(), {2021, 2, 29}); }),
            "\"2021-02-29\" is not a valid date");
}

TEST(Encoding, TimesAndTimeStamps) {
  const TTdbDataType* minutes = GetDateTimeType(ctTime, true, 6, -1, 2);
  const TTdbDataType* millis = GetDateTimeType(ctTime, true, 6, -1, 4);
  auto m = FieldOf(minutes);
  auto ms = FieldOf(millis);
  // t is 13:45:30.250 in ticks. The minutes type keeps whole minutes only, 13 * 60 + 45 = 825,
  // stored after the flag byte low byte first, so reading it back drops the 30.250 seconds. The
  // milliseconds type returns t unchanged and prints all of it.
  const std::int64_t t = 13 * 60 * kTicksPerMinute + 45 * kTicksPerMinute + 30 * kTicksPerSecond +
                         250 * kTicksPerMillisecond;
  minutes->SetTime(m.data(), t);
  millis->SetTime(ms.data(), t);
  EXPECT_EQ(m, (std::vector<std::uint8_t>{1, 825 & 0xFF, 825 >> 8}));  // 825 minutes
  EXPECT_EQ(minutes->GetTime(m.data()), 825 * kTicksPerMinute);
  EXPECT_EQ(millis->GetTime(ms.data()), t);
  EXPECT_EQ(millis->ConvertToString(ms.data()), "13:45:30.250");
  EXPECT_EQ(minutes->ConvertToString(m.data()), "13:45");
  // A time beyond one day is refused with 140, and setting a date into a Time field with 135.
  EXPECT_EQ(EngineCode([&] { millis->SetTime(ms.data(), kTicksPerDay + 1); }), 140);
  EXPECT_EQ(EngineCode([&] { millis->SetDate(ms.data(), {2020, 1, 1}); }), 135);

  const TTdbDataType* ts = GetDataType(ctTimeStamp, true, 6);
  auto s = FieldOf(ts);
  EXPECT_TRUE(ts->IsNull(s.data()));
  // The TimeStamp field holds the same four date bytes as the Date field above, followed by the
  // time of day; one second after midnight prints as 00:00:01.
  ts->SetTimeStamp(s.data(), {{2020, 12, 24}, 1000 * kTicksPerMillisecond});
  EXPECT_EQ(s, (std::vector<std::uint8_t>{0x98, 0xC9, 0x0F, 0x00, 0xE8, 0x03, 0, 0}));
  EXPECT_EQ(ts->ConvertToString(s.data()), "2020-12-24 00:00:01");
  // The date part is validated too: February 30 gives the time stamp error even though the time
  // part is fine.
  EXPECT_EQ(EngineMessage([&] { ts->ConvertFromString(s.data(), "2020-02-30 10:00"); }),
            "\"2020-02-30 10:00\" is not a valid time stamp");
}

TEST(Conversion, TimeTexts) {
  // Hours alone, minutes, seconds and a fractional second are accepted. With AM or PM the hour
  // must be 1 to 12, 12 AM being midnight, and the suffix ignores case. 24:00:00 passes but
  // 24:00:01 does not, and a minute or second of 60, a decimal hour, letters and empty text all
  // fail.
  struct Case {
    const char* text;
    bool ok;
    std::int64_t ms;
  } cases[] = {
      {"13", true, 13 * 3600000},
      {"13:45", true, (13 * 60 + 45) * 60000},
      {"13:45:30", true, ((13 * 60 + 45) * 60 + 30) * 1000},
      {"13:45:30.5", true, ((13 * 60 + 45) * 60 + 30) * 1000 + 500},
      {"1:05 PM", true, (13 * 60 + 5) * 60000},
      {"12:00 AM", true, 0},
      {"12:30 pm", true, (12 * 60 + 30) * 60000},
      {"24:00:00", true, 86400000},
      {"24:00:01", false, 0},
      {"13:00 PM", false, 0},
      {"0:00 AM", false, 0},
      {"12:60", false, 0},
      {"12:30:60", false, 0},
      {"12.5", false, 0},
      {"ab:cd", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // ticks starts at -1 and is compared only when parsing succeeds. Expected milliseconds are
    // scaled to ticks for the comparison.
    std::int64_t ticks = -1;
    EXPECT_EQ(ParseTime(c.text, ticks), c.ok);
    if (c.ok) {
      EXPECT_EQ(ticks, c.ms * kTicksPerMillisecond);
    }
  }
  // Converting an unparsable time through the type raises the not-a-valid-time message quoting the
  // text.
  const TTdbDataType* t = GetDateTimeType(ctTime, false, 6, -1, 3);
  auto f = FieldOf(t);
  EXPECT_EQ(EngineMessage([&] { t->ConvertFromString(f.data(), "25:00"); }),
            "\"25:00\" is not a valid time");
}

TEST(Conversion, TextOfEachType) {
  struct Case {
    const TTdbDataType* type;
    const char* in;
    const char* out;
  } cases[] = {
      {GetDataType(ctBoolean, true, 6), "True", "True"},
      {GetDataType(ctBoolean, true, 6), "false", "False"},
      {GetDataType(ctBoolean, true, 6), "1", "True"},
      {GetDataType(ctSmallInt, true, 6), " -12 ", "-12"},
      {GetDataType(ctInteger, true, 6), "", ""},
      {GetFloatType(true, 6, 2), "0.1", "0.1"},
      {GetFloatType(true, 6, 2), "1e300", "1e+300"},
      {GetDataType(ctDate, true, 6), "24.12.2020", "2020-12-24"},
      {GetDataType(ctDate, true, 6), "2020-02-29", "2020-02-29"},
      {GetDataType(ctGuid, true, 6), "{00112233-4455-6677-8899-AABBCCDDEEFF}",
       "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
      {GetStringType(ctString, true, 6, "", 10), "M\xFCller", "M\xFCller"},
      {GetStringType(ctWideString, true, 6, "", 10), "M\xFCller", "M\xFCller"},
      {GetDataType(ctChar, true, 6), "x", "x"},
      {GetEnumType(true, 6, "Farbe", 0, {{"Rot", 1}, {"", 2}}), "enum2", "Enum2"},
  };
  // Each text goes in through ConvertFromString and must come back as out. Booleans accept 1 and
  // any case, numbers are trimmed of spaces, empty text stays empty, large doubles print with an
  // exponent, and dotted dates come back as year-month-day.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type->GetSqlName() + " " + c.in);
    TTdbDataValue v(c.type);
    v.ConvertFromString(c.in);
    EXPECT_EQ(v.ConvertToString(), c.out);
  }
  struct Bad {
    const TTdbDataType* type;
    const char* in;
    int code;
  } bad[] = {
      {GetDataType(ctInteger, true, 6), "12a", 46},
      {GetDataType(ctSmallInt, true, 6), "99999", 81},
      {GetDataType(ctBigInt, true, 6), "99999999999999999999", 81},
      {GetFloatType(true, 6, 0), "1,5", 46},
      {GetDataType(ctDate, true, 6), "2021-13-01", 137},
      {GetDataType(ctChar, true, 6), "ab", 135},
      {GetStringType(ctString, true, 6, "", 3), "abcd", 135},
      {GetEnumType(true, 6, "Farbe", 0, {{"Rot", 1}}), "Blau", 135},
      {GetDataType(ctGuid, true, 6), "{0011}", 135},
  };
  // Codes: 46 for text that is not a number, a comma as decimal point included; 81 for a number
  // out of range; 137 for an invalid date; 135 for text too long for a Char or sized string, an
  // unknown enumeration name or a short GUID.
  for (const auto& b : bad) {
    SCOPED_TRACE(b.type->GetSqlName() + " " + b.in);
    TTdbDataValue v(b.type);
    EXPECT_EQ(EngineCode([&] { v.ConvertFromString(b.in); }), b.code);
  }
  // Setting values directly rather than through text hits the same limits, each with its own
  // message.
  TTdbDataValue c(GetDataType(ctChar, true, 6));
  EXPECT_EQ(EngineMessage([&] { c.SetAnsiString("ab"); }), "String too long");
  TTdbDataValue e(GetEnumType(true, 6, "Farbe", 0, {{"Rot", 1}}));
  EXPECT_EQ(EngineMessage([&] { e.SetInteger(3); }),
            "\"3\" is not a valid enumeration value for Farbe.");
}

TEST(Values, ReferencesWorkOnTheRecord) {
  const TTdbDataType* id = GetDataType(ctRecordId, false, 6);
  const TTdbDataType* name = GetStringType(ctString, true, 6, "", 20);
  // The record holds the RecordId in its first four bytes, with the 20-character string from
  // offset 4.
  std::vector<std::uint8_t> record(4 + 22, 0);
  TTdbDataValue v;
  // SetReference makes v work on the record's bytes in place, and TypeCode marks this with the
  // 0x8000 bit over the string's code. Writing Toto therefore sets the flag byte to 1 and the
  // length byte to 4 in the record itself.
  v.SetReference(name, record.data() + 4);
  EXPECT_TRUE(v.IsReference());
  EXPECT_EQ(v.TypeCode(), 0x8000 | ctString);
  v.SetAnsiString("Toto");
  EXPECT_EQ(record[4], 1);
  EXPECT_EQ(record[5], 4);
  TTdbDataValue idValue;
  idValue.SetReference(id, record.data());
  // The id written through its reference likewise lands in the record's first byte.
  idValue.SetInteger(42);
  EXPECT_EQ(record[0], 42);
  // A copy holds its own bytes.
  TTdbDataValue copy = v;
  EXPECT_FALSE(copy.IsReference());
  // Changing the copy leaves the record, and so v, at Toto.
  copy.SetAnsiString("Anders");
  EXPECT_EQ(v.GetAnsiString(), "Toto");
  // Assign converts; unsupported pairs give 44.
  TTdbDataValue num(GetDataType(ctInteger, true, 6));
  num.SetInteger(17);
  // Assign converts between types: the Integer 17 becomes the text 17 in the string field. Guid to
  // Integer is refused with a Type mismatch message naming both types.
  v.Assign(num);
  EXPECT_EQ(v.GetAnsiString(), "17");
  TTdbDataValue g(GetDataType(ctGuid, true, 6));
  g.SetGuid(TTdbGuid{1});
  EXPECT_EQ(EngineMessage([&] { num.Assign(g); }), "Type mismatch: Guid->Integer");
  // Reading a date from an Integer value raises instead of converting.
  EXPECT_EQ(EngineMessage([&] { (void)num.GetDate(); }), "Is not a date.");
  // DoneValue drops the reference and leaves the value NULL.
  v.DoneValue();
  EXPECT_FALSE(v.IsReference());
  EXPECT_TRUE(v.IsNull());
}

TEST(Values, DamagedStringLengthsStayInsideTheField) {
  const TTdbDataType* t = GetStringType(ctString, true, 6, "", 5);
  // A length byte of 200 in a 5-character field reads as 5, and the non-nullable wide string's FF
  // FF length reads as its 2 characters, so reading never runs past the field.
  std::vector<std::uint8_t> f = {1, 200, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(t->GetAnsiString(f.data()), "abcde");
  const TTdbDataType* w = GetStringType(ctWideString, false, 6, "", 2);
  std::vector<std::uint8_t> g = {0xFF, 0xFF, 'a', 0, 'b', 0};
  EXPECT_EQ(w->GetWideString(g.data()), u"ab");
}

}  // namespace
}  // namespace tdb
