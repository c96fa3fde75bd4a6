// Parses arbitrary text as a condition and as an expression, binds it to a small
// in-memory table (typed columns, a few rows, NULLs) with parameters, and evaluates it
// on every row. Every failure must be an engine error (ETdbEngine, parser errors
// included); any other exception, a crash, a leak or a hang is a finding. A value
// must come out in the type binding gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/access/eval/evaluator.h"
#include "engine/access/eval/memory_row_source.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_value.h"

namespace {

using namespace tdb;

// Aborts instead of throwing, so a broken expectation reaches the fuzzer as a crash rather than
// being caught by the ETdbEngine handlers around it.
void Check(bool ok) {
  if (!ok) std::abort();
}

struct World {
  TTdbMemoryTable Table;
  TTdbParameterList Params;

  World() {
    // Every column here is nullable at level 6, except Id, so that a row can hold NULL in each.
    auto str = [](int n, const char* coll = "") { return GetStringType(ctString, true, 6, coll, n); };
    const int i = Table.AddColumn(u"T", u"I", GetDataType(ctInteger, true, 6));
    const int b = Table.AddColumn(u"T", u"B", GetDataType(ctBigInt, true, 6));
    const int f = Table.AddColumn(u"T", u"F", GetFloatType(true, 6, 2));
    const int s = Table.AddColumn(u"T", u"S", str(20));
    const int de = Table.AddColumn(u"T", u"De", str(20, "de_DE_CS"));
    const int w = Table.AddColumn(u"T", u"W", GetStringType(ctWideString, true, 6, "", 10));
    const int d = Table.AddColumn(u"T", u"D", GetDateTimeType(ctDate, true, 6, -1, 0));
    const int t = Table.AddColumn(u"T", u"T", GetDateTimeType(ctTime, true, 6, -1, 4));
    const int ts = Table.AddColumn(u"T", u"TS", GetDateTimeType(ctTimeStamp, true, 6, -1, 0));
    const int flag = Table.AddColumn(u"T", u"Flag", GetDataType(ctBoolean, true, 6));
    const int id = Table.AddColumn(u"T", u"Id", GetDataType(ctRecordId, false, 6));
    const int g = Table.AddColumn(u"T", u"G", GetDataType(ctGuid, true, 6));
    const int c = Table.AddColumn(u"T", u"C", GetStringType(ctChar, true, 6, "", 1));
    const int ui = Table.AddColumn(u"U", u"I", GetDataType(ctSmallInt, true, 6));

    // Row 0 gives every column an ordinary value, with INT64_MAX in B and -32768 in U.I.
    Table.AddRow();
    Table.Cell(0, i)->SetInteger(7);
    Table.Cell(0, b)->SetInteger(INT64_MAX);
    Table.Cell(0, f)->SetDouble(2.5);
    Table.Cell(0, s)->SetAnsiString("M\xFCller");
    Table.Cell(0, de)->SetAnsiString("\xC4pfel");
    Table.Cell(0, w)->SetWideString(u"\u03A9mega");
    Table.Cell(0, d)->SetDate({2020, 3, 7});
    Table.Cell(0, t)->SetTime(12 * kTicksPerDay / 24);
    Table.Cell(0, ts)->SetTimeStamp({{2020, 3, 7}, kTicksPerMinute});
    Table.Cell(0, flag)->SetInteger(1);
    Table.Cell(0, id)->SetInteger(1);
    Table.Cell(0, g)->SetGuid(TTdbGuid{1, 2, 3});
    Table.Cell(0, c)->SetAnsiString("x");
    Table.Cell(0, ui)->SetInteger(-32768);
    // Row 1 sets only the non-nullable Id, so every other column stays NULL.
    Table.AddRow();  // all NULL
    Table.Cell(1, id)->SetInteger(2);
    // Row 2 holds extreme values: INT32_MIN and INT64_MIN, -1e300, the date 1-1-1, a timestamp at
    // 9999-12-31 plus a full day of ticks, INT32_MAX in Id and 32767 in U.I, and the text "%_!" in
    // S.
    Table.AddRow();
    Table.Cell(2, i)->SetInteger(INT32_MIN);
    Table.Cell(2, b)->SetInteger(INT64_MIN);
    Table.Cell(2, f)->SetDouble(-1e300);
    Table.Cell(2, s)->SetAnsiString("%_!");
    Table.Cell(2, d)->SetDate({1, 1, 1});
    Table.Cell(2, ts)->SetTimeStamp({{9999, 12, 31}, kTicksPerDay});
    Table.Cell(2, id)->SetInteger(INT32_MAX);
    Table.Cell(2, ui)->SetInteger(32767);

    // PN is added without any value; PF holds 0.0 and PS holds text shaped like a date.
    Params.Add(u"P", GetDataType(ctInteger, true, 6)).SetInteger(5);
    Params.Add(u"PN", GetDataType(ctInteger, true, 6));
    Params.Add(u"PS", str(20)).SetAnsiString("07.03.2020");
    Params.Add(u"PF", GetFloatType(true, 6, 0)).SetDouble(0.0);
  }
};

// The outer handler catches compile errors, and the inner one errors of a single row, so later
// rows are still evaluated after a failing one. Any exception other than ETdbEngine leaves this
// function.
void RunCondition(World& w, const std::u16string& text) {
  try {
    TTdbParameterList* params = &w.Params;
    auto c = CompileCondition(text, {&w.Table, params});
    for (std::size_t r = 0; r < w.Table.RowCount(); ++r) {
      w.Table.SetCurrentRow(r);
      try {
        const TTdbTruth t = c->Evaluate();
        // The result must be one of the three truth values.
        Check(t == TTdbTruth::True || t == TTdbTruth::False || t == TTdbTruth::Unknown);
      } catch (const ETdbEngine& e) {
        Check(e.ErrorCode() > 0);
      }
    }
  } catch (const ETdbEngine& e) {
    Check(e.ErrorCode() > 0);
  }
}

void RunExpression(World& w, const std::u16string& text) {
  try {
    auto e = CompileExpression(text, {&w.Table, &w.Params});
    for (std::size_t r = 0; r < w.Table.RowCount(); ++r) {
      w.Table.SetCurrentRow(r);
      try {
        const TTdbDataValue& v = e->Evaluate();
        // Even a NULL result must carry the column type of the compiled result type;
        // ConvertToString runs only on non-NULL values.
        Check(v.Type().GetColumnType() == e->ResultType().GetColumnType());
        if (!v.IsNull()) (void)v.ConvertToString();
      } catch (const ETdbEngine& ex) {
        Check(ex.ErrorCode() > 0);
      }
    }
  } catch (const ETdbEngine& ex) {
    Check(ex.ErrorCode() > 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 4096 bytes are skipped without any parsing.
  if (size > 4096) return 0;
  // Built on the first input and never freed, so the table and parameters are set up once per
  // process.
  static World* world = new World();  // shared by every input; evaluation only reads it
  // The bytes are read as UTF-8, so malformed input still gives text, with U+FFFD in place of bad
  // sequences; both runs get that same text.
  const std::u16string text =
      tdb::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
  RunCondition(*world, text);
  RunExpression(*world, text);
  return 0;
}
