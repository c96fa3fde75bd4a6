// The type objects' arithmetic: result types of every operand family, calculation
// into a field of the result type, and LIKE matching of string fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/string_match.h"
#include "engine/storage/types/string_type.h"

namespace tdb {
namespace {

using Op = TTdbArithmeticOp;

// Each helper builds its type at level 6, and only Small is created non-nullable; the cases below
// show that results still come out nullable, since SmallInt + SmallInt and negated SmallInt give
// plain Integer with no NOT NULL.
const TTdbDataType* Int() { return GetDataType(ctInteger, true, 6); }
const TTdbDataType* Small() { return GetDataType(ctSmallInt, false, 6); }
const TTdbDataType* Big() { return GetDataType(ctBigInt, true, 6); }
const TTdbDataType* Dbl() { return GetFloatType(true, 6, 0); }
const TTdbDataType* Str(int n) { return GetStringType(ctString, true, 6, "", n); }
const TTdbDataType* Date() { return GetDateTimeType(ctDate, true, 6, -1, 0); }
const TTdbDataType* Stamp() { return GetDateTimeType(ctTimeStamp, true, 6, -1, 0); }
const TTdbDataType* Time() { return GetDateTimeType(ctTime, true, 6, -1, 4); }

// With b null the operation is treated as unary. An ETdbEngine raised for an unsupported
// combination is turned into "#code message", so errors and type names share the expected column;
// for example, VARCHAR minus VARCHAR yields the #135 text held in pair.
std::string ResultOf(const TTdbDataType* a, Op op, const TTdbDataType* b) {
  try {
    const TTdbDataType* r = b ? a->GetResultDataTypeWith(op, *b) : a->GetResultDataType(op);
    return r->GetSqlName() + (r->GetNullable() ? "" : " NOT NULL");
  } catch (const ETdbEngine& e) {
    return "#" + std::to_string(e.ErrorCode()) + " " + e.Message();
  }
}

TEST(TypeArithmetic, ResultTypes) {
  const std::string pair = "#135 Cannot perform this operation on these data types.";
  const std::string single = "#135 Cannot perform the operation on this data type.";
  struct Case {
    const TTdbDataType* a;
    Op op;
    const TTdbDataType* b;
    std::string expected;
  };
  // Worked sizes: VARCHAR(3) + VARCHAR(4) gives VARCHAR(7), but 30000 + 30000 is capped at
  // VARCHAR(32764). Date + Double fails while TimeStamp + Double gives a TimeStamp, and Int + Date
  // gives a Date while Int - Date fails.
  const Case cases[] = {
      {Small(), Op::aoAdd, Small(), "Integer"},
      {Int(), Op::aoMultiply, Big(), "BigInt"},
      {Int(), Op::aoDivide, Int(), "DOUBLE"},
      {Int(), Op::aoIntDivide, Small(), "Integer"},
      {Dbl(), Op::aoIntDivide, Int(), "BigInt"},
      {Dbl(), Op::aoModulo, Int(), "DOUBLE"},
      {Str(3), Op::aoAdd, Str(4), "VARCHAR(7)"},
      {Str(30000), Op::aoAdd, Str(30000), "VARCHAR(32764)"},
      {Str(3), Op::aoSubtract, Str(4), pair},
      {Str(3), Op::aoAdd, Int(), pair},
      {Date(), Op::aoAdd, Small(), "Date"},
      {Int(), Op::aoAdd, Date(), "Date"},
      {Int(), Op::aoSubtract, Date(), pair},
      {Date(), Op::aoSubtract, Date(), "Integer"},
      {Date(), Op::aoAdd, Dbl(), pair},
      {Stamp(), Op::aoAdd, Dbl(), "TimeStamp"},
      {Stamp(), Op::aoSubtract, Date(), "DOUBLE"},
      {Time(), Op::aoAdd, Int(), "Time"},
      {Time(), Op::aoSubtract, Time(), "Integer"},
      {Time(), Op::aoAdd, Time(), pair},
      {GetNullType(), Op::aoAdd, Int(), "<null type>"},
      {Small(), Op::aoNegate, nullptr, "Integer"},
      {Dbl(), Op::aoNegate, nullptr, "DOUBLE"},
      {Str(3), Op::aoNegate, nullptr, single},
      {Date(), Op::aoNegate, nullptr, single},
  };
  // The streamed type name and operator number identify a failing row, since the table itself
  // holds no case names.
  for (const auto& c : cases)
    EXPECT_EQ(ResultOf(c.a, c.op, c.b), c.expected)
        << c.a->GetSqlName() << " op " << static_cast<int>(c.op);
}

TEST(TypeArithmetic, CalculatesIntoResultFields) {
  TTdbDataValue a(Int()), b(Int()), r(Int());
  a.SetInteger(2147483647);
  b.SetInteger(1);
  try {
    // CalculateWith is called on the left operand's type and takes the left field, then the right
    // type and field, then the result type and field. 2147483647 + 1 does not fit an Integer
    // result and raises code 81.
    Int()->CalculateWith(Op::aoAdd, a.Field(), *Int(), b.Field(), *Int(), r.Field());
    FAIL() << "no overflow";
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 81);
  }
  b.SetInteger(0);
  EXPECT_THROW(Int()->CalculateWith(Op::aoModulo, a.Field(), *Int(), b.Field(), *Int(), r.Field()),
               ETdbEngine);
  b.SetNull();
  Int()->CalculateWith(Op::aoModulo, a.Field(), *Int(), b.Field(), *Int(), r.Field());
  EXPECT_TRUE(r.IsNull());  // NULL before the zero divisor

  TTdbDataValue d(Date()), n(Int()), dr(Date());
  // Adding 366 days to 2020-02-28 crosses the leap day 2020-02-29, so the result lands on
  // 2021-02-28 rather than 2021-03-01.
  d.SetDate({2020, 2, 28});
  n.SetInteger(366);
  Date()->CalculateWith(Op::aoAdd, d.Field(), *Int(), n.Field(), *Date(), dr.Field());
  EXPECT_EQ(dr.GetDate(), (TTdbDate{2021, 2, 28}));
  // One day before 0001-01-01 falls outside the date range, so the addition raises instead of
  // wrapping.
  d.SetDate({1, 1, 1});
  n.SetInteger(-1);
  EXPECT_THROW(Date()->CalculateWith(Op::aoAdd, d.Field(), *Int(), n.Field(), *Date(), dr.Field()),
               ETdbEngine);
}

TEST(TypeArithmetic, MatchesUsesTheColumnsCollation) {
  // engine is the plain Str(20) type; cs is the same string type built through the same call with
  // the collation Orvane_CS.
  const auto* engine = static_cast<const TTdbStringType*>(Str(20));
  const auto* cs = static_cast<const TTdbStringType*>(GetStringType(ctString, true, 6, "Orvane_CS", 20));
  TTdbDataValue v(engine), w(cs);
  v.SetAnsiString("M\xFCller");
  w.SetAnsiString("M\xFCller");
  // Under engine's collation, a lowercase m and a capital umlaut still match the stored text but a
  // plain u does not, so case is ignored while the umlaut counts. Under cs only the exact capital
  // M matches.
  EXPECT_TRUE(engine->Matches(v.Field(), u"m\u00DC%", -1));
  EXPECT_FALSE(engine->Matches(v.Field(), u"mu%", -1));
  EXPECT_FALSE(cs->Matches(w.Field(), u"m\u00FC%", -1));
  EXPECT_TRUE(cs->Matches(w.Field(), u"M\u00FC%", -1));
  v.SetNull();
  // A NULL field matches no pattern, not even the all-matching %.
  EXPECT_FALSE(engine->Matches(v.Field(), u"%", -1));
  // With # as the escape, a#%_ means a, then a literal percent sign, then exactly one more
  // character. So a%b fits, while a% lacks the final character.
  EXPECT_TRUE(LikeMatches(EngineCollation(), u"a%b", u"a#%_", '#'));
  EXPECT_FALSE(LikeMatches(EngineCollation(), u"a%", u"a#%_", '#'));
}

}  // namespace
}  // namespace tdb
