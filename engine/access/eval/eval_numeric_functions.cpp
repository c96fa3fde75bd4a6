// Numeric functions. Whole-number arguments give whole results where the function
// allows; results outside a type's range raise engine error 81, arguments outside a
// function's domain (LOG of 0, SQRT of -1) engine error 43.
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/eval/eval_functions.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

std::string DoubleText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

bool Whole(const TTdbDataValue& v) { return IsWholeType(v.Type()); }

// Stores a finite double; a result that is not is outside the argument's domain.
void SetFloat(TCallNode& c, double result, double argument) {
  if (!std::isfinite(result)) OutsideRange(DoubleText(argument));
  c.Result().SetDouble(result);
}

// A whole double into a whole result type.
void SetWholeFromDouble(TCallNode& c, double v) {
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
    throw ETdbEngine(81, {Arg(DoubleText(v)), Arg(c.ResultType().GetSqlName()),
                          Arg(std::to_string(std::numeric_limits<std::int64_t>::min())),
                          Arg(std::to_string(std::numeric_limits<std::int64_t>::max()))});
  c.Result().SetInteger(static_cast<std::int64_t>(v));
}

void Rounded(TCallNode& c, const TCallArgs& a, double (*f)(double)) {
  if (Whole(*a[0])) return c.Result().Assign(*a[0]);
  const double v = f(a[0]->GetDouble());
  if (IsWholeType(c.ResultType())) return SetWholeFromDouble(c, v);
  c.Result().SetDouble(v);
}

}  // namespace

void FnAbs(TCallNode& c, const TCallArgs& a) {
  const TTdbDataValue& v = *a[0];
  const bool negative = Whole(v) ? v.GetInteger() < 0 : v.GetDouble() < 0;
  if (negative)
    v.Type().CalculateWith(TTdbArithmeticOp::aoNegate, v.Field(), c.ResultType(), c.Result().Field());
  else
    c.Result().Assign(v);
}

void FnCeiling(TCallNode& c, const TCallArgs& a) { Rounded(c, a, [](double x) { return std::ceil(x); }); }
void FnFloor(TCallNode& c, const TCallArgs& a) { Rounded(c, a, [](double x) { return std::floor(x); }); }
void FnInt(TCallNode& c, const TCallArgs& a) { Rounded(c, a, [](double x) { return std::trunc(x); }); }

void FnFrac(TCallNode& c, const TCallArgs& a) {
  const double v = a[0]->GetDouble();
  c.Result().SetDouble(Whole(*a[0]) ? 0.0 : v - std::trunc(v));
}

void FnExp(TCallNode& c, const TCallArgs& a) {
  const double v = a[0]->GetDouble();
  SetFloat(c, std::exp(v), v);
}

void FnLog(TCallNode& c, const TCallArgs& a) {
  const double v = a[0]->GetDouble();
  if (v <= 0) OutsideRange(DoubleText(v));
  SetFloat(c, std::log(v), v);
}

void FnSqrt(TCallNode& c, const TCallArgs& a) {
  const double v = a[0]->GetDouble();
  if (v < 0) OutsideRange(DoubleText(v));
  SetFloat(c, std::sqrt(v), v);
}

void FnSin(TCallNode& c, const TCallArgs& a) { c.Result().SetDouble(std::sin(a[0]->GetDouble())); }
void FnCos(TCallNode& c, const TCallArgs& a) { c.Result().SetDouble(std::cos(a[0]->GetDouble())); }
void FnArcTan(TCallNode& c, const TCallArgs& a) { c.Result().SetDouble(std::atan(a[0]->GetDouble())); }

// ROUND(x, n): x rounded to n decimal places (-15 to 15), halves away from zero; a
// whole x stays whole (a negative n rounds to tens, hundreds, ...).
void FnRound(TCallNode& c, const TCallArgs& a) {
  const std::int64_t places = a[1]->GetInteger();
  if (places < -15 || places > 15) OutsideRange(std::to_string(places));
  const double scale = std::pow(10.0, static_cast<double>(places));
  if (Whole(*a[0])) {
    if (places >= 0) return c.Result().Assign(*a[0]);
    const auto step = static_cast<std::int64_t>(std::llround(1.0 / scale));
    const std::int64_t v = a[0]->GetInteger();
    const std::int64_t q = v / step, r = v % step;
    __int128 result = static_cast<__int128>(q) * step;
    if (2 * (r < 0 ? -static_cast<__int128>(r) : r) >= step) result += (v < 0 ? -step : step);
    if (result < std::numeric_limits<std::int64_t>::min() || result > std::numeric_limits<std::int64_t>::max())
      return SetWholeFromDouble(c, static_cast<double>(result));
    return c.Result().SetInteger(static_cast<std::int64_t>(result));
  }
  const double v = a[0]->GetDouble();
  const double r = std::round(v * scale) / scale;
  c.Result().SetDouble(std::isfinite(r) ? r : v);
}

// RANDOM(n): a whole number from 0 to n - 1; n must be positive.
void FnRandom(TCallNode& c, const TCallArgs& a) {
  const std::int64_t n = a[0]->GetInteger();
  if (n <= 0) OutsideRange(std::to_string(n));
  std::uniform_int_distribution<std::int64_t> dist(0, n - 1);
  c.Result().SetInteger(dist(c.Context().Random));
}

// REALVAL(x): a number, or a string's number ("." as decimal separator; an empty
// string gives NULL, any other text engine error 46), as DOUBLE.
void FnRealVal(TCallNode& c, const TCallArgs& a) {
  if (IsStringType(a[0]->Type())) return c.Result().ConvertFromString(a[0]->GetAnsiString());
  c.Result().SetDouble(a[0]->GetDouble());
}

void FnNewGuid(TCallNode& c, const TCallArgs&) {
  TTdbGuid g;
  for (auto& b : g) b = static_cast<std::uint8_t>(c.Context().Random());
  g[7] = static_cast<std::uint8_t>((g[7] & 0x0F) | 0x40);  // version 4
  g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
  c.Result().SetGuid(g);
}

}  // namespace tdb
