/*
 * The constructor builds the memory table and parameter list, makes row 0 current and replaces the
 * platform clock, and the destructor puts the clock back, so each test creates its own fixture.
 * Scope hands the table and parameters to CompileExpression and CompileCondition. Value and Truth
 * compile and evaluate a text once on the current row and turn the result, or a thrown ETdbEngine,
 * into a string so case tables compare plain text. EvalCase pairs a text with that expected
 * string, and its operator<< prints the text in gtest messages.
 */
#pragma once
// A small in-memory row source for the evaluator tests: table T with a column of
// every kind the cases use (row 0 filled, row 1 all NULL), table U with one column,
// a few parameters, and a fixed clock. Results are written "<type> <value>", errors
// "#<code> <message>", truths TRUE / FALSE / UNKNOWN.
#include <gtest/gtest.h>

#include <string>

#include "engine/access/eval/evaluator.h"
#include "engine/access/eval/memory_row_source.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/types/data_value.h"

namespace tdb::test {

class EvalFixture {
 public:
  EvalFixture() {
    // str builds a ctString type of length n with collation coll; an empty coll uses the engine's
    // own collation.
    auto str = [](int n, const char* coll = "") { return GetStringType(ctString, true, 6, coll, n); };
    const std::u16string t = u"T";
    FI = FTable.AddColumn(t, u"I", GetDataType(ctInteger, true, 6));
    FS = FTable.AddColumn(t, u"S", GetDataType(ctSmallInt, true, 6));
    FB = FTable.AddColumn(t, u"B", GetDataType(ctBigInt, true, 6));
    FF = FTable.AddColumn(t, u"F", GetFloatType(true, 6, 2));
    FName = FTable.AddColumn(t, u"Name", str(20));
    FDe = FTable.AddColumn(t, u"De", str(20, "de_DE"));
    FCs = FTable.AddColumn(t, u"CS", str(20, "de_DE_CS"));
    FAi = FTable.AddColumn(t, u"AI", str(20, "de_DE_AI"));
    FW = FTable.AddColumn(t, u"W", GetStringType(ctWideString, true, 6, "", 20));
    FD = FTable.AddColumn(t, u"D", GetDateTimeType(ctDate, true, 6, -1, 0));
    FT = FTable.AddColumn(t, u"T", GetDateTimeType(ctTime, true, 6, -1, 4));
    FTS = FTable.AddColumn(t, u"TS", GetDateTimeType(ctTimeStamp, true, 6, -1, 0));
    FFlag = FTable.AddColumn(t, u"Flag", GetDataType(ctBoolean, true, 6));
    FId = FTable.AddColumn(t, u"Id", GetDataType(ctRecordId, false, 6));
    // N, SN and DN keep no index because no row ever sets them, so they are NULL in both rows.
    FTable.AddColumn(t, u"N", GetDataType(ctInteger, true, 6));
    FTable.AddColumn(t, u"SN", str(20));
    FTable.AddColumn(t, u"DN", GetDateTimeType(ctDate, true, 6, -1, 0));
    // U.I lives in a second table of the same source, so "U.I" and "T.I" resolve separately.
    FTable.AddColumn(u"U", u"I", GetDataType(ctInteger, true, 6));
    FUI = FTable.FindColumn(u"U", u"I");

    FTable.AddRow();
    FTable.Cell(0, FI)->SetInteger(7);
    FTable.Cell(0, FS)->SetInteger(-3);
    FTable.Cell(0, FB)->SetInteger(INT64_MAX);
    FTable.Cell(0, FF)->SetDouble(2.5);
    FTable.Cell(0, FName)->SetAnsiString("M\xFCller");
    FTable.Cell(0, FDe)->SetAnsiString("\xC4pfel");
    FTable.Cell(0, FCs)->SetAnsiString("\xC4pfel");
    FTable.Cell(0, FAi)->SetAnsiString("\xC4pfel");
    FTable.Cell(0, FW)->SetWideString(u"\u03A9mega");
    FTable.Cell(0, FD)->SetDate({2020, 3, 7});
    // Time in ticks: 12:30:15 plus 250 ms, which the case '12:30:15.250' compares against.
    FTable.Cell(0, FT)->SetTime(((12 * 60 + 30) * 60 + 15) * kTicksPerSecond + 250 * kTicksPerMillisecond);
    // TS is 12:30 on the same day as D, so it lies after D's midnight and "TS > D" holds.
    FTable.Cell(0, FTS)->SetTimeStamp({{2020, 3, 7}, (12 * 60 + 30) * kTicksPerMinute});
    // Flag stored as 1 reads as TRUE.
    FTable.Cell(0, FFlag)->SetInteger(1);
    FTable.Cell(0, FId)->SetInteger(42);
    FTable.Cell(0, FUI)->SetInteger(100);
    FTable.AddRow();  // all NULL
    // Row 0 is made current again after the second AddRow, so evaluations see the filled row.
    FTable.SetCurrentRow(0);

    FParams.Add(u"P", GetDataType(ctInteger, true, 6)).SetInteger(5);
    // PN is declared without a value and stays NULL.
    FParams.Add(u"PN", GetDataType(ctInteger, true, 6));
    // PD is a string parameter, which the case "D = :PD" reads as a date when compared with D.
    FParams.Add(u"PD", GetStringType(ctString, true, 6, "", 20)).SetAnsiString("07.03.2020");

    // 12 December 2026, 10:15:30 (days since 30 December 1899).
    platform::SetClockForTesting([] { return 46368.0 + (10 * 3600 + 15 * 60 + 30) / 86400.0; });
  }
  ~EvalFixture() { platform::SetClockForTesting(nullptr); }

  TTdbEvalScope Scope() { return {&FTable, &FParams}; }

  // The result is written as the SQL name of the compiled result type followed by the value: wide
  // strings through WideToUtf8, all others through ConvertToString and AnsiToUtf8. A NULL prints
  // as "<type> NULL".
  std::string Value(const std::string& text) {
    try {
      auto e = CompileExpression(Utf8ToWide(text), Scope());
      const TTdbDataValue& v = e->Evaluate();
      const std::string type = e->ResultType().GetSqlName();
      if (v.IsNull()) return type + " NULL";
      if (v.Type().GetColumnType() == ctWideString) return type + " " + WideToUtf8(v.GetWideString());
      return type + " " + AnsiToUtf8(v.ConvertToString());
    } catch (const ETdbEngine& e) {
      return "#" + std::to_string(e.ErrorCode()) + " " + e.Message();
    }
  }

  // The three truths map to their names; "?" is returned only for a value outside those
  // enumerators.
  std::string Truth(const std::string& text) {
    try {
      auto c = CompileCondition(Utf8ToWide(text), Scope());
      switch (c->Evaluate()) {
        case TTdbTruth::True: return "TRUE";
        case TTdbTruth::False: return "FALSE";
        case TTdbTruth::Unknown: return "UNKNOWN";
      }
      return "?";
    } catch (const ETdbEngine& e) {
      return "#" + std::to_string(e.ErrorCode()) + " " + e.Message();
    }
  }

  TTdbMemoryTable FTable;
  TTdbParameterList FParams;
  // Column indexes returned by AddColumn and FindColumn, used to fill row 0.
  int FI, FS, FB, FF, FName, FDe, FCs, FAi, FW, FD, FT, FTS, FFlag, FId, FUI;
};

struct EvalCase {
  const char* text;
  const char* expected;
};

inline std::ostream& operator<<(std::ostream& os, const EvalCase& c) { return os << c.text; }

}  // namespace tdb::test
