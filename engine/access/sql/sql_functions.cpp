/*
 * Holds the constant tables describing the standard and data functions, plus the lookups over
 * them. kStd and kData are indexed directly by enumeration value, so each row must stay at the
 * position of its identifier. Name lookup is case-insensitive: the input is upper-cased with
 * SqlUpperCase and found by linear search. Standard functions are found through a separate alias
 * table, so several names can lead to one row. In kStd the boolean is true only for AVG, COUNT,
 * FIRST, LAST, MAX, MIN and SUM.
 */
#include "engine/access/sql/sql_functions.h"

#include <iterator>

#include "engine/access/sql/sql_text.h"

namespace tdb {
namespace {

using F = TSqlStdFunctionId;
using S = TSqlFunctionSyntax;

// Pairs an upper-case spelling with the standard function it selects.
struct TStdName {
  std::u16string_view Name;
  F Id;
};

// Indexed by TSqlStdFunctionId.
constexpr TSqlStdFunctionInfo kStd[] = {
    {"ABS", F::sfAbs, 1, 1, false, S::fsPlain},
    {"AVG", F::sfAvg, 1, 1, true, S::fsPlain},
    {"CAST", F::sfCast, 1, 1, false, S::fsCast},
    {"CEILING", F::sfCeiling, 1, 1, false, S::fsPlain},
    {"CHAR_LENGTH", F::sfCharLength, 1, 1, false, S::fsPlain},
    {"CHR", F::sfChr, 1, 1, false, S::fsPlain},
    {"COUNT", F::sfCount, 1, 1, true, S::fsCount},
    {"CURRENT_DATE", F::sfCurrentDate, 0, 0, false, S::fsPlain},
    {"CURRENT_TIME", F::sfCurrentTime, 0, 0, false, S::fsPlain},
    {"CURRENT_TIMESTAMP", F::sfCurrentTimeStamp, 0, 0, false, S::fsPlain},
    {"CURRENTRECORDID", F::sfCurrentRecordId, 1, 1, false, S::fsCurrentRecordId},
    {"DIGITSTR", F::sfDigitStr, 1, 1, false, S::fsPlain},
    {"EXCHANGE", F::sfExchange, 3, 3, false, S::fsPlain},
    {"EXP", F::sfExp, 1, 1, false, S::fsPlain},
    {"EXTRACT", F::sfExtract, 1, 1, false, S::fsExtract},
    {"FILLSTR", F::sfFillStr, 3, 3, false, S::fsPlain},
    {"FIRST", F::sfFirst, 1, 1, true, S::fsPlain},
    {"FLOOR", F::sfFloor, 1, 1, false, S::fsPlain},
    {"FRAC", F::sfFrac, 1, 1, false, S::fsPlain},
    {"INT", F::sfInt, 1, 1, false, S::fsPlain},
    {"LAST", F::sfLast, 1, 1, true, S::fsPlain},
    {"LENGTH", F::sfLength, 1, 1, false, S::fsPlain},
    {"LOG", F::sfLog, 1, 1, false, S::fsPlain},
    {"LOWER", F::sfLower, 1, 1, false, S::fsPlain},
    {"LTRIM", F::sfLTrim, 1, 2, false, S::fsPlain},
    {"MAX", F::sfMax, 1, 1, true, S::fsPlain},
    {"MIN", F::sfMin, 1, 1, true, S::fsPlain},
    {"NTIMES", F::sfNTimes, 2, 2, false, S::fsPlain},
    {"RANDOM", F::sfRandom, 1, 1, false, S::fsPlain},
    {"REALVAL", F::sfRealVal, 1, 1, false, S::fsPlain},
    {"ROUND", F::sfRound, 2, 2, false, S::fsPlain},
    {"RTRIM", F::sfRTrim, 1, 1, false, S::fsPlain},
    {"SQRT", F::sfSqrt, 1, 1, false, S::fsPlain},
    {"STR", F::sfStr, 1, 6, false, S::fsPlain},
    {"SUBSTRING", F::sfSubstring, 2, 3, false, S::fsSubstring},
    {"SUM", F::sfSum, 1, 1, true, S::fsPlain},
    {"TRIM", F::sfTrim, 1, 1, false, S::fsTrim},
    {"UPPER", F::sfUpper, 1, 1, false, S::fsPlain},
};

// Every name a standard function is found by.
constexpr TStdName kStdNames[] = {
    {u"ABS", F::sfAbs}, {u"AVG", F::sfAvg}, {u"CAST", F::sfCast}, {u"CEILING", F::sfCeiling},
    {u"CHAR_LENGTH", F::sfCharLength}, {u"CHR", F::sfChr}, {u"COUNT", F::sfCount},
    {u"CURRENT_DATE", F::sfCurrentDate}, {u"CURRENT_TIME", F::sfCurrentTime},
    {u"CURRENT_TIMESTAMP", F::sfCurrentTimeStamp}, {u"CURRENTRECORDID", F::sfCurrentRecordId},
    {u"DIGITSTR", F::sfDigitStr}, {u"EXCHANGE", F::sfExchange}, {u"EXP", F::sfExp},
    {u"EXTRACT", F::sfExtract}, {u"FILLSTR", F::sfFillStr}, {u"FIRST", F::sfFirst},
    {u"FLOOR", F::sfFloor}, {u"FRAC", F::sfFrac}, {u"INT", F::sfInt}, {u"LAST", F::sfLast},
    {u"LEN", F::sfLength}, {u"LENGTH", F::sfLength}, {u"LOG", F::sfLog}, {u"LOWER", F::sfLower},
    {u"LTRIM", F::sfLTrim}, {u"MAX", F::sfMax}, {u"MIN", F::sfMin}, {u"NOW", F::sfCurrentTime},
    {u"NTIMES", F::sfNTimes}, {u"RANDOM", F::sfRandom}, {u"REALVAL", F::sfRealVal},
    {u"ROUND", F::sfRound}, {u"RTRIM", F::sfRTrim}, {u"SQRT", F::sfSqrt}, {u"STR", F::sfStr},
    {u"SUBSTRING", F::sfSubstring}, {u"SUM", F::sfSum}, {u"TODAY", F::sfCurrentDate},
    {u"TRIM", F::sfTrim}, {u"UPPER", F::sfUpper},
};

using D = TTdbDataFunc;

// Indexed by TTdbDataFunc.
constexpr TTdbDataFuncInfo kData[] = {
    {"Sin", D::dfSin, 1, 1},
    {"Cos", D::dfCos, 1, 1},
    {"ArcTan", D::dfArcTan, 1, 1},
    {"Ascii", D::dfAscii, 1, 1},
    {"Pos", D::dfPos, 2, 2},
    {"Scan", D::dfScan, 2, 3},
    {"LeftStr", D::dfLeftStr, 2, 2},
    {"RightStr", D::dfRightStr, 2, 2},
    {"FillStr", D::dfFillStr, 2, 2},
    {"HexStr", D::dfHexStr, 1, 2},
    {"Year", D::dfYear, 1, 1},
    {"Month", D::dfMonth, 1, 1},
    {"Week", D::dfWeek, 1, 1},
    {"DayOfWeek", D::dfDayOfWeek, 1, 1},
    {"WeekDayNo", D::dfWeekDayNo, 1, 1},
    {"Day", D::dfDay, 1, 1},
    {"Hour", D::dfHour, 1, 1},
    {"Minute", D::dfMinute, 1, 1},
    {"Second", D::dfSecond, 1, 1},
    {"Millisecond", D::dfMillisecond, 1, 1},
    {"CombineDateTime", D::dfCombineDateTime, 2, 2},
    {"MakeTime", D::dfMakeTime, 3, 4},
    {"MakeDate", D::dfMakeDate, 3, 3},
    {"MakeDateTime", D::dfMakeDateTime, 6, 7},
    {"TimeStr", D::dfTimeStr, 1, 2},
    {"DateStr", D::dfDateStr, 1, 2},
    {"DateTimeStr", D::dfDateTimeStr, 1, 2},
    {"NewGuid", D::dfNewGuid, 0, 0},
};

// Stored in upper case because IsExtractField compares them with the upper-cased input.
constexpr const char16_t* kExtractFields[] = {u"YEAR",    u"MONTH",  u"DAY",    u"WEEKDAY",
                                              u"WEEKDAYNAME", u"WEEK", u"HOUR", u"MINUTE",
                                              u"SECOND",  u"MILLISECOND"};

}  // namespace

// Returns the kStd row for the matching entry's identifier, so the aliases LEN, NOW and TODAY lead
// to the rows of LENGTH, CURRENT_TIME and CURRENT_DATE; an unknown name gives nullptr. The pointer
// refers to static data.
const TSqlStdFunctionInfo* FindFunction(const std::u16string& name) {
  const std::u16string upper = SqlUpperCase(name);
  for (const auto& n : kStdNames)
    if (n.Name == upper) return &kStd[static_cast<std::size_t>(n.Id)];
  return nullptr;
}

// Indexes kStd with no range check, so id must be a listed identifier.
const TSqlStdFunctionInfo& StdFunctionInfo(TSqlStdFunctionId id) {
  return kStd[static_cast<std::size_t>(id)];
}

// Upper-cases each kData name in turn before comparing, so "sin", "SIN" and "Sin" all find the Sin
// row; the first match or nullptr is returned. FILLSTR is also a standard name, so which row a
// caller gets depends on which lookup it tries.
const TTdbDataFuncInfo* FindDataFunction(const std::u16string& name) {
  const std::u16string upper = SqlUpperCase(name);
  for (const auto& d : kData)
    if (SqlUpperCase(Utf8ToWide(d.Name)) == upper) return &d;
  return nullptr;
}

// Like StdFunctionInfo, a direct index into kData that relies on the table following the
// enumeration's order.
const TTdbDataFuncInfo& DataFunctionInfo(TTdbDataFunc id) {
  return kData[static_cast<std::size_t>(id)];
}

// True when the upper-cased name equals one of kExtractFields, so "Year" matches YEAR.
bool IsExtractField(const std::u16string& name) {
  const std::u16string upper = SqlUpperCase(name);
  for (const char16_t* f : kExtractFields)
    if (upper == f) return true;
  return false;
}

}  // namespace tdb
