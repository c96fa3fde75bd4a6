#pragma once
// The standard functions and the data functions of the dialect, looked up by name
// without regard to case, each with its least and greatest number of arguments.
#include <cstdint>
#include <string>

namespace tdb {

enum class TSqlStdFunctionId : std::uint8_t {
  sfAbs, sfAvg, sfCast, sfCeiling, sfCharLength, sfChr, sfCount, sfCurrentDate, sfCurrentTime,
  sfCurrentTimeStamp, sfCurrentRecordId, sfDigitStr, sfExchange, sfExp, sfExtract, sfFillStr,
  sfFirst, sfFloor, sfFrac, sfInt, sfLast, sfLength, sfLog, sfLower, sfLTrim, sfMax, sfMin,
  sfNTimes, sfRandom, sfRealVal, sfRound, sfRTrim, sfSqrt, sfStr, sfSubstring, sfSum, sfTrim,
  sfUpper
};

// How a function's arguments are written.
enum class TSqlFunctionSyntax : std::uint8_t {
  fsPlain,            // name [( expression {, expression} )]
  fsCount,            // COUNT ( * ) or COUNT ( expression )
  fsCast,             // CAST ( expression AS type )
  fsCurrentRecordId,  // CURRENTRECORDID ( table )
  fsExtract,          // EXTRACT ( field FROM expression )
  fsSubstring,        // SUBSTRING ( expression FROM expression [FOR expression] )
  fsTrim              // TRIM ( [BOTH|LEADING|TRAILING] [string] FROM expression ) | TRIM ( expression )
};

struct TSqlStdFunctionInfo {
  const char* Name;  // the name the function is written with in texts
  TSqlStdFunctionId Id;
  int Least;
  int Greatest;
  bool Aggregate;
  TSqlFunctionSyntax Syntax;
};

// The standard function of a name, case ignored (TODAY is CURRENT_DATE, NOW is
// CURRENT_TIME, LEN is LENGTH); nullptr for other names.
const TSqlStdFunctionInfo* FindFunction(const std::u16string& name);
const TSqlStdFunctionInfo& StdFunctionInfo(TSqlStdFunctionId id);

enum class TTdbDataFunc : std::uint8_t {
  dfSin, dfCos, dfArcTan, dfAscii, dfPos, dfScan, dfLeftStr, dfRightStr, dfFillStr, dfHexStr,
  dfYear, dfMonth, dfWeek, dfDayOfWeek, dfWeekDayNo, dfDay, dfHour, dfMinute, dfSecond,
  dfMillisecond, dfCombineDateTime, dfMakeTime, dfMakeDate, dfMakeDateTime, dfTimeStr,
  dfDateStr, dfDateTimeStr, dfNewGuid
};

struct TTdbDataFuncInfo {
  const char* Name;
  TTdbDataFunc Id;
  int Least;
  int Greatest;
};

// The data function of a name, case ignored; nullptr for other names.
const TTdbDataFuncInfo* FindDataFunction(const std::u16string& name);
const TTdbDataFuncInfo& DataFunctionInfo(TTdbDataFunc id);

// The fields EXTRACT accepts, case ignored.
bool IsExtractField(const std::u16string& name);

}  // namespace tdb
