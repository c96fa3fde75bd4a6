// The engine's own texts for what a type cannot do: object and string-reference
// access, calculation with operands that do not fit, and named collations whose
// locale the platform cannot collate.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "tests/engine/storage/types/test_util.h"

namespace tdb {
namespace {

// The operators under short names for the tables below.
struct OpNames {
  // Each short name is the enumerator itself, so table rows hold real TTdbArithmeticOp values and
  // the traces below print them through an int cast.
  static constexpr auto Add = TTdbArithmeticOp::aoAdd;
  static constexpr auto Subtract = TTdbArithmeticOp::aoSubtract;
  static constexpr auto Multiply = TTdbArithmeticOp::aoMultiply;
  static constexpr auto Divide = TTdbArithmeticOp::aoDivide;
  static constexpr auto IntDivide = TTdbArithmeticOp::aoIntDivide;
  static constexpr auto Modulo = TTdbArithmeticOp::aoModulo;
  static constexpr auto Negate = TTdbArithmeticOp::aoNegate;
};
using Op = TTdbArithmeticOp;
using test::EngineCode;
using test::EngineMessage;

// Every helper asks for a nullable type at level 6, so all tables work on the shared type objects
// that equal factory arguments return.
const TTdbDataType* Int() { return GetDataType(ctInteger, true, 6); }
const TTdbDataType* Small() { return GetDataType(ctSmallInt, true, 6); }
const TTdbDataType* Big() { return GetDataType(ctBigInt, true, 6); }
const TTdbDataType* Dbl() { return GetFloatType(true, 6, 2); }
// An empty collation name and a length of n; Str(5) and Str(7) are the operands whose lengths the
// concatenation rows add up.
const TTdbDataType* Str(int n) { return GetStringType(ctString, true, 6, "", n); }
const TTdbDataType* Wide(int n) { return GetStringType(ctWideString, true, 6, "", n); }
const TTdbDataType* Chr() { return GetDataType(ctChar, true, 6); }
const TTdbDataType* Memo() { return GetDataType(ctMemo, true, 6); }
const TTdbDataType* WideMemo() { return GetDataType(ctWideMemo, true, 6); }
const TTdbDataType* Date() { return GetDataType(ctDate, true, 6); }
const TTdbDataType* Time() { return GetDataType(ctTime, true, 6); }
const TTdbDataType* Stamp() { return GetDataType(ctTimeStamp, true, 6); }
const TTdbDataType* Guid() { return GetDataType(ctGuid, true, 6); }
const TTdbDataType* Blob() { return GetDataType(ctBlob, true, 6); }
const TTdbDataType* Bin() { return GetBinaryType(ctBoundedBinary, true, 6, 8); }
const TTdbDataType* Bool() { return GetDataType(ctBoolean, true, 6); }
// An enumeration with a single member, enough to stand for the enum kind in every table.
const TTdbDataType* Enum() { return GetEnumType(true, 6, "Farbe", 0, {{"rot", 1}}); }
const TTdbDataType* Rel() { return GetDataType(ctRelation, true, 6); }

TEST(EngineTexts, ObjectsAndStringReferencesOnTypesWithoutThem) {
  // Holds each helper above once plus the null type, so no type may accept an object in either
  // direction.
  const TTdbDataType* everyType[] = {Int(), Small(), Big(), Dbl(), Str(10), Wide(10), Chr(), Memo(),
                                     WideMemo(), Date(), Time(), Stamp(), Guid(), Blob(), Bin(),
                                     Bool(), Enum(), Rel(), GetNullType()};
  for (const TTdbDataType* t : everyType) {
    // One loop covers nineteen types, so the SQL name in the trace tells which type failed.
    SCOPED_TRACE(t->GetSqlName());
    TTdbDataValue v(t);
    // The lambdas capture v by reference, and EngineCode and EngineMessage each run them again, so
    // every call must raise on each run and not only the first time.
    const auto setObject = [&] { v.SetObject(nullptr); };
    const auto getObject = [&] { v.GetObject(); };
    EXPECT_EQ(EngineCode(setObject), 135);
    EXPECT_EQ(EngineMessage(setObject), "Cannot assign object.");
    EXPECT_EQ(EngineCode(getObject), 135);
    // Reading and assigning share the code but not the text, so both messages are pinned.
    EXPECT_EQ(EngineMessage(getObject), "Is not a class.");
  }
  // Only the 8-bit string types take 8-bit characters by reference.
  for (const TTdbDataType* t : {Int(), Dbl(), Wide(10), Memo(), WideMemo(), Date(), Time(), Stamp(),
                                Guid(), Blob(), Bin(), Enum(), Rel(), GetNullType()}) {
    SCOPED_TRACE(t->GetSqlName());
    TTdbDataValue v(t);
    const auto setRef = [&] { v.SetAnsiStringRef("abc"); };
    EXPECT_EQ(EngineCode(setRef), 135);
    EXPECT_EQ(EngineMessage(setRef), "Cannot assign ANSI string reference.");
  }
  // The views below are taken into this array, which outlives every value that reads them.
  const char text[] = "Toto-Reihe";
  struct Taken {
    const TTdbDataType* type;
    std::string_view in;
    std::string stored;
  } taken[] = {{Str(20), std::string_view(text, 4), "Toto"}, {Chr(), std::string_view(text, 1), "T"},
               {Str(20), std::string_view(), ""}};
  for (const auto& t : taken) {
    TTdbDataValue v(t.type);
    v.SetAnsiStringRef(t.in);
    EXPECT_EQ(v.GetAnsiString(), t.stored);
  }
  // All 10 characters of text go into a length of 3, so the reference is refused like any other
  // over-long string.
  TTdbDataValue tooLong(Str(3));
  EXPECT_EQ(EngineMessage([&] { tooLong.SetAnsiStringRef(text); }), "String too long");
}

// The table pins widening, as in SmallInt + Integer giving Integer; concatenation summing lengths,
// so 5 + 7 gives VARCHAR(12) and Char counts as 1; the cap, so 30000 + 30000 stops at 32764; date
// arithmetic; and the null type absorbing any partner.
TEST(EngineTexts, CalculationResultTypesAndOperandsThatDoNotFit) {
  // Serves both as the expected message and as the marker that separates failing rows from
  // result-type rows.
  const std::string these = "Cannot perform this operation on these data types.";
  struct Binary {
    const TTdbDataType* a;
    Op op;
    const TTdbDataType* b;
    std::string result;  // SQL name of the result type, or the message
  } binary[] = {
      {Small(), OpNames::Add, Int(), "Integer"},
      {Int(), OpNames::Modulo, Bool(), "Integer"},
      {Big(), OpNames::Add, Small(), "BigInt"},
      {Int(), OpNames::Divide, Int(), "DOUBLE"},
      {Dbl(), OpNames::Multiply, Small(), "DOUBLE"},
      {Str(5), OpNames::Add, Str(7), "VARCHAR(12)"},
      {Chr(), OpNames::Add, Str(3), "VARCHAR(4)"},
      {Str(30000), OpNames::Add, Str(30000), "VARCHAR(32764)"},
      {Str(5), OpNames::Add, Wide(7), "VARWCHAR(12)"},
      {Date(), OpNames::Add, Int(), "Date"},
      {Int(), OpNames::Add, Date(), "Date"},
      {Date(), OpNames::Subtract, Small(), "Date"},
      {Date(), OpNames::Subtract, Date(), "Integer"},
      {GetNullType(), OpNames::Add, Str(3), "<null type>"},
      {Int(), OpNames::Multiply, GetNullType(), "<null type>"},
      {Str(5), OpNames::Add, Int(), these},
      {Int(), OpNames::Add, Str(5), these},
      {Str(5), OpNames::Subtract, Str(5), these},
      {Wide(5), OpNames::Multiply, Wide(5), these},
      {Memo(), OpNames::Add, Str(5), these},
      {Dbl(), OpNames::IntDivide, Int(), "BigInt"},
      {Int(), OpNames::Modulo, Dbl(), "DOUBLE"},
      {Date(), OpNames::Add, Date(), these},
      {Date(), OpNames::Multiply, Int(), these},
      {Int(), OpNames::Subtract, Date(), these},
      {Date(), OpNames::Add, Dbl(), these},
      {Time(), OpNames::Add, Int(), "Time"},
      {Stamp(), OpNames::Subtract, Stamp(), "DOUBLE"},
      {Time(), OpNames::Add, Dbl(), these},
      {Guid(), OpNames::Add, Guid(), these},
      {Blob(), OpNames::Add, Int(), these},
      {Bin(), OpNames::Add, Bin(), these},
      {Enum(), OpNames::Add, Int(), these},
      {Rel(), OpNames::Add, Int(), these},
      {Int(), OpNames::Negate, Int(), these},
  };
  for (const auto& c : binary) {
    // GetSqlName returns a string, so the trace can be built with +; the op prints as its number.
    SCOPED_TRACE(c.a->GetSqlName() + " op " + std::to_string(int(c.op)) + " " + c.b->GetSqlName());
    if (c.result == these) {
      // The code and the message are taken from separate calls, so the type-level check must raise
      // both times.
      EXPECT_EQ(EngineCode([&] { c.a->GetResultDataTypeWith(c.op, *c.b); }), 135);
      EXPECT_EQ(EngineMessage([&] { c.a->GetResultDataTypeWith(c.op, *c.b); }), these);
      // Both values are built without being set, so they are NULL, yet the mismatch still raises;
      // the type check therefore comes before NULL propagation.
      EXPECT_EQ(EngineMessage([&] { TTdbDataValue(c.a).CalculateWith(c.op, TTdbDataValue(c.b)); }), these);
    } else {
      // Names are compared exactly, and their case differs between kinds ("Integer", "DOUBLE",
      // "VARCHAR(12)").
      EXPECT_EQ(c.a->GetResultDataTypeWith(c.op, *c.b)->GetSqlName(), c.result);
    }
  }
  // The unary text differs from the binary one in wording, so each branch matches its own string.
  const std::string thisType = "Cannot perform the operation on this data type.";
  struct Unary {
    const TTdbDataType* a;
    Op op;
    std::string result;
  } unary[] = {
      {Small(), OpNames::Negate, "Integer"}, {Dbl(), OpNames::Negate, "DOUBLE"},   {Int(), OpNames::Add, "Integer"},
      {GetNullType(), OpNames::Negate, "<null type>"},
      {Str(5), OpNames::Negate, thisType},  {Chr(), OpNames::Negate, thisType},   {Date(), OpNames::Negate, thisType},
      {Stamp(), OpNames::Negate, thisType}, {Guid(), OpNames::Negate, thisType},  {Memo(), OpNames::Add, thisType},
      {Enum(), OpNames::Negate, thisType},  {Int(), OpNames::Multiply, thisType}, {Dbl(), OpNames::Divide, thisType},
  };
  for (const auto& c : unary) {
    SCOPED_TRACE(c.a->GetSqlName() + " unary " + std::to_string(int(c.op)));
    if (c.result == thisType) {
      EXPECT_EQ(EngineCode([&] { c.a->GetResultDataType(c.op); }), 135);
      EXPECT_EQ(EngineMessage([&] { c.a->GetResultDataType(c.op); }), thisType);
      // The one-argument CalculateWith on a NULL value must raise the same text as the type query.
      EXPECT_EQ(EngineMessage([&] { TTdbDataValue(c.a).CalculateWith(c.op); }), thisType);
    } else {
      EXPECT_EQ(c.a->GetResultDataType(c.op)->GetSqlName(), c.result);
    }
  }
}

// Defaults to BigInt so that the 64-bit limits fit; SmallInt rows pass their own type.
TTdbDataValue IntValue(std::int64_t v, const TTdbDataType* t = Big()) {
  TTdbDataValue x(t);
  x.SetInteger(v);
  return x;
}

// Built on the shared Dbl() type, so its results are DOUBLE like the table rows above.
TTdbDataValue DoubleValue(double v) {
  TTdbDataValue x(Dbl());
  x.SetDouble(v);
  return x;
}

TTdbDataValue DateValue(int y, int m, int d) {
  TTdbDataValue x(Date());
  x.SetDate(TTdbDate{y, m, d});
  return x;
}

// Uses a length of 10, so the concatenation "ab" + "cd" fits without hitting the length check.
TTdbDataValue StrValue(const std::string& s) {
  TTdbDataValue x(Str(10));
  x.SetAnsiString(s);
  return x;
}

// The cases pin division toward zero (-7 DIV 2 is -3, -7 MOD 3 is -1), min MOD -1 giving 0 while
// min DIV -1 overflows, and NULL in any operand giving NULL. Dates follow Gregorian leap years:
// 2000-03-01 - 1 is 02-29, while 1900 gives 02-28. 2021-03-01 - 2020-02-28 is 366 days to
// 2021-02-28, plus 1, which is 367. Stepping outside 0001-01-01 to 9999-12-31 raises 81.
TEST(EngineTexts, CalculatedValues) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    std::function<TTdbDataValue()> calc;
    std::string text;  // ConvertToString of the result; "" NULL
    int error;         // engine error raised instead, 0 none
  } cases[] = {
      {"7 + 5 (SmallInt)", [] { return IntValue(7, Small()).CalculateWith(OpNames::Add, IntValue(5, Small())); }, "12", 0},
      {"7 DIV 2", [] { return IntValue(7).CalculateWith(OpNames::IntDivide, IntValue(2)); }, "3", 0},
      {"-7 DIV 2", [] { return IntValue(-7).CalculateWith(OpNames::IntDivide, IntValue(2)); }, "-3", 0},
      {"-7 MOD 3", [] { return IntValue(-7).CalculateWith(OpNames::Modulo, IntValue(3)); }, "-1", 0},
      {"min MOD -1", [] { return IntValue(kMin).CalculateWith(OpNames::Modulo, IntValue(-1)); }, "0", 0},
      {"7 / 2", [] { return IntValue(7).CalculateWith(OpNames::Divide, IntValue(2)); }, "3.5", 0},
      {"2.5 * 4", [] { return DoubleValue(2.5).CalculateWith(OpNames::Multiply, IntValue(4)); }, "10", 0},
      {"-(5)", [] { return IntValue(5, Small()).CalculateWith(OpNames::Negate); }, "-5", 0},
      {"-(1.5)", [] { return DoubleValue(1.5).CalculateWith(OpNames::Negate); }, "-1.5", 0},
      {"max + 1", [] { return IntValue(kMax).CalculateWith(OpNames::Add, IntValue(1)); }, "", 81},
      {"min - 1", [] { return IntValue(kMin).CalculateWith(OpNames::Subtract, IntValue(1)); }, "", 81},
      {"max * 2", [] { return IntValue(kMax).CalculateWith(OpNames::Multiply, IntValue(2)); }, "", 81},
      {"min DIV -1", [] { return IntValue(kMin).CalculateWith(OpNames::IntDivide, IntValue(-1)); }, "", 81},
      {"-(min)", [] { return IntValue(kMin).CalculateWith(OpNames::Negate); }, "", 81},
      {"1 DIV 0", [] { return IntValue(1).CalculateWith(OpNames::IntDivide, IntValue(0)); }, "", 178},
      {"1 MOD 0", [] { return IntValue(1).CalculateWith(OpNames::Modulo, IntValue(0)); }, "", 178},
      {"1 / 0", [] { return IntValue(1).CalculateWith(OpNames::Divide, IntValue(0)); }, "", 178},
      {"1.5 / 0.0", [] { return DoubleValue(1.5).CalculateWith(OpNames::Divide, DoubleValue(0)); }, "", 178},
      {"'ab' + 'cd'", [] { return StrValue("ab").CalculateWith(OpNames::Add, StrValue("cd")); }, "abcd", 0},
      {"NULL + 'cd'", [] { return TTdbDataValue(Str(3)).CalculateWith(OpNames::Add, StrValue("cd")); }, "", 0},
      {"NULL * 3", [] { return TTdbDataValue(Int()).CalculateWith(OpNames::Multiply, IntValue(3)); }, "", 0},
      {"-NULL", [] { return TTdbDataValue(Int()).CalculateWith(OpNames::Negate); }, "", 0},
      {"1 DIV NULL", [] { return IntValue(1).CalculateWith(OpNames::IntDivide, TTdbDataValue(Int())); }, "", 0},
      {"2020-12-24 + 8", [] { return DateValue(2020, 12, 24).CalculateWith(OpNames::Add, IntValue(8)); }, "2021-01-01", 0},
      {"3 + 2000-02-27", [] { return IntValue(3).CalculateWith(OpNames::Add, DateValue(2000, 2, 27)); }, "2000-03-01", 0},
      {"2000-03-01 - 1", [] { return DateValue(2000, 3, 1).CalculateWith(OpNames::Subtract, IntValue(1)); }, "2000-02-29", 0},
      {"1900-03-01 - 1", [] { return DateValue(1900, 3, 1).CalculateWith(OpNames::Subtract, IntValue(1)); }, "1900-02-28", 0},
      {"2021-03-01 - 2020-02-28",
       [] { return DateValue(2021, 3, 1).CalculateWith(OpNames::Subtract, DateValue(2020, 2, 28)); }, "367", 0},
      {"0001-01-01 - 9999-12-31",
       [] { return DateValue(1, 1, 1).CalculateWith(OpNames::Subtract, DateValue(9999, 12, 31)); }, "-3652058", 0},
      {"9999-12-31 + 1", [] { return DateValue(9999, 12, 31).CalculateWith(OpNames::Add, IntValue(1)); }, "", 81},
      {"0001-01-01 - 1", [] { return DateValue(1, 1, 1).CalculateWith(OpNames::Subtract, IntValue(1)); }, "", 81},
      {"date + max", [] { return DateValue(2000, 1, 1).CalculateWith(OpNames::Add, IntValue(kMax)); }, "", 81},
      {"date - min", [] { return DateValue(2000, 1, 1).CalculateWith(OpNames::Subtract, IntValue(kMin)); }, "", 81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error != 0) {
      // Failing rows check only the code; continue skips the result checks, which have no value to
      // read.
      EXPECT_EQ(EngineCode([&] { c.calc(); }), c.error);
      continue;
    }
    const TTdbDataValue r = c.calc();
    // An empty text stands for NULL, so a non-NULL empty result cannot be written as a row.
    EXPECT_EQ(r.IsNull(), c.text.empty());
    EXPECT_EQ(r.ConvertToString(), c.text);
  }
  // Every day of a span of years maps back to its date.
  for (std::int64_t n = 0; n < 3 * 366; ++n) {
    // 3 * 366 = 1098 steps from 1999-01-01 run to 2002-01-02 and cross the leap day 2000-02-29, so
    // adding and subtracting must agree across it.
    const TTdbDataValue d = DateValue(1999, 1, 1).CalculateWith(OpNames::Add, IntValue(n));
    const TTdbDataValue back = d.CalculateWith(OpNames::Subtract, DateValue(1999, 1, 1));
    // ASSERT stops at the first mismatch instead of reporting up to 1098 failures, and the
    // streamed text names the date that broke.
    ASSERT_EQ(back.GetInteger(), n) << d.ConvertToString();
  }
}

// mi_NZ and mi_NZ_CS_AI give the same message, so suffixes are split off before the locale is
// checked. Unknown names get their own code, 138, distinct from the 135 that unsupported locales
// raise.
TEST(EngineTexts, NamedCollationsWhoseLocaleCannotCollate) {
  struct Case {
    const char* name;
    int code;              // 0: accepted
    std::string message;
  } cases[] = {
      {"mi_NZ", 135, "Locale 1153 (mi_NZ) is not supported on this computer."},
      {"mi_NZ_CS_AI", 135, "Locale 1153 (mi_NZ) is not supported on this computer."},
      {"gd_GB", 135, "Locale 1169 (gd_GB) is not supported on this computer."},
      {"en_US", 0, ""},  // ICU's root rules are its order
      {"de_DE_CI", 0, ""},
      {"xx_YY", 138, "Collation \"xx_YY\" does not exist"},
      {"Klingonisch_CS", 138, "Collation \"Klingonisch_CS\" does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call is made twice, once per helper, so a refused name must raise each time it is asked
    // for.
    EXPECT_EQ(EngineCode([&] { GetCollation(c.name); }), c.code);
    EXPECT_EQ(EngineMessage([&] { GetCollation(c.name); }), c.message);
    // A string column with such a collation is refused the same way.
    EXPECT_EQ(EngineMessage([&] { GetStringType(ctString, true, 6, c.name, 10); }), c.message);
  }
  EXPECT_EQ(GetCollation("de_DE").LocaleId(), 0x0407u);
  EXPECT_EQ(GetCollation("").LocaleId(), 0u);
  // GetStringType returns the base type, so the cast reaches GetLocaleId, and the ASSERT stops
  // before a null pointer is dereferenced.
  const auto* german = dynamic_cast<const TTdbStringType*>(GetStringType(ctString, true, 6, "de_DE", 5));
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(german->GetLocaleId(), 0x0407u);
  const std::string a = "apple", b = "Banana";
  // A byte comparison would put "Banana" first, since 'B' is 0x42 and 'a' is 0x61; a negative
  // result shows en_US collates letters regardless of case.
  EXPECT_LT(GetCollation("en_US").Compare(a.data(), a.size(), b.data(), b.size()), 0);
}

}  // namespace
}  // namespace tdb
