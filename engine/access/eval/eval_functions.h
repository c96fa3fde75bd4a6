#pragma once
// Internal: function calls of the dialect. Binding checks the argument types and fixes
// the result type (eval_function_binding.cpp); per row a call node evaluates its
// arguments and runs the function's implementation (eval_*_functions.cpp) into its
// result buffer. Unless a function says otherwise, a NULL argument gives NULL.
#include <array>
#include <string>
#include <vector>

#include "engine/access/eval/eval_node.h"

namespace tdb {

class TSqlStdFunction;
class TTdbDataFunctionCall;
class TCallNode;

constexpr std::size_t kMaxCallArguments = 7;
using TCallArgs = std::array<const TTdbDataValue*, kMaxCallArguments>;
using TFunctionImpl = void (*)(TCallNode& call, const TCallArgs& args);

class TCallNode final : public TEvalNode {
 public:
  TCallNode(const TTdbDataType* type, TFunctionImpl impl, std::vector<TEvalNodePtr> args,
            TEvalContext& context)
      : TEvalNode(type), FImpl(impl), FArgs(std::move(args)), FContext(context) {}
  const TTdbDataValue& Evaluate() override;

  TTdbDataValue& Result() { return FValue; }
  const TTdbDataType& ResultType() const { return *FType; }
  TEvalContext& Context() { return FContext; }
  std::size_t ArgCount() const { return FArgs.size(); }

  // Fixed at binding, for the functions that need them.
  int FOption = 0;            // TRIM mode, EXTRACT field
  std::u16string FText;       // TRIM character
  bool FNullArgsGiveNull = true;

 private:
  TFunctionImpl FImpl;
  std::vector<TEvalNodePtr> FArgs;
  TEvalContext& FContext;
};

// The call of a standard function (not an aggregate, CAST or CURRENTRECORDID, which the
// binder handles) or of a data function over bound arguments.
TEvalNodePtr MakeStdFunction(const TSqlStdFunction& f, std::vector<TEvalNodePtr> args,
                             TEvalContext& context);
TEvalNodePtr MakeDataFunction(const TTdbDataFunctionCall& f, std::vector<TEvalNodePtr> args,
                              TEvalContext& context);

// EXTRACT fields and the data functions that read the same parts.
enum class TDatePart : int {
  Year, Month, Day, WeekDay, WeekDayName, Week, Hour, Minute, Second, Millisecond,
  DayOfWeek  // 1 Sunday ... 7 Saturday
};

// --- Implementations ------------------------------------------------------------------
// Strings (eval_string_functions.cpp).
void FnUpper(TCallNode&, const TCallArgs&);
void FnLower(TCallNode&, const TCallArgs&);
void FnLength(TCallNode&, const TCallArgs&);
void FnLTrim(TCallNode&, const TCallArgs&);
void FnRTrim(TCallNode&, const TCallArgs&);
void FnTrim(TCallNode&, const TCallArgs&);
void FnSubstring(TCallNode&, const TCallArgs&);
void FnExchange(TCallNode&, const TCallArgs&);
void FnPad(TCallNode&, const TCallArgs&);
void FnNTimes(TCallNode&, const TCallArgs&);
void FnDigitStr(TCallNode&, const TCallArgs&);
void FnChr(TCallNode&, const TCallArgs&);
void FnStr(TCallNode&, const TCallArgs&);
void FnAscii(TCallNode&, const TCallArgs&);
void FnPos(TCallNode&, const TCallArgs&);
void FnScan(TCallNode&, const TCallArgs&);
void FnLeftStr(TCallNode&, const TCallArgs&);
void FnRightStr(TCallNode&, const TCallArgs&);
void FnHexStr(TCallNode&, const TCallArgs&);
// Numbers (eval_numeric_functions.cpp).
void FnAbs(TCallNode&, const TCallArgs&);
void FnCeiling(TCallNode&, const TCallArgs&);
void FnFloor(TCallNode&, const TCallArgs&);
void FnInt(TCallNode&, const TCallArgs&);
void FnFrac(TCallNode&, const TCallArgs&);
void FnExp(TCallNode&, const TCallArgs&);
void FnLog(TCallNode&, const TCallArgs&);
void FnSqrt(TCallNode&, const TCallArgs&);
void FnSin(TCallNode&, const TCallArgs&);
void FnCos(TCallNode&, const TCallArgs&);
void FnArcTan(TCallNode&, const TCallArgs&);
void FnRound(TCallNode&, const TCallArgs&);
void FnRandom(TCallNode&, const TCallArgs&);
void FnRealVal(TCallNode&, const TCallArgs&);
void FnNewGuid(TCallNode&, const TCallArgs&);
// Dates and times (eval_date_functions.cpp).
void FnCurrentDate(TCallNode&, const TCallArgs&);
void FnCurrentTime(TCallNode&, const TCallArgs&);
void FnCurrentTimeStamp(TCallNode&, const TCallArgs&);
void FnDatePart(TCallNode&, const TCallArgs&);
void FnCombineDateTime(TCallNode&, const TCallArgs&);
void FnMakeTime(TCallNode&, const TCallArgs&);
void FnMakeDate(TCallNode&, const TCallArgs&);
void FnMakeDateTime(TCallNode&, const TCallArgs&);
void FnDateText(TCallNode&, const TCallArgs&);

// Engine error 135 "Cannot perform the operation on this data type.".
[[noreturn]] void WrongOperand();
// Engine error 43 with the value's text: an argument outside what the function takes.
[[noreturn]] void OutsideRange(const std::string& valueText);

}  // namespace tdb
