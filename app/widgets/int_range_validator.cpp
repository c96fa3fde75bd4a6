#include "app/widgets/int_range_validator.h"

namespace toto::widgets {

TIntRangeValidator::TIntRangeValidator(TIntRange range, QObject* parent) : QValidator(parent), FRange(range) {}

QValidator::State TIntRangeValidator::validate(QString& input, int&) const {
  const QString text = input.trimmed();
  if (text.isEmpty()) return Intermediate;
  if (text == "-") return FRange.Min < 0 ? Intermediate : Invalid;
  // Digits only, with a leading minus where negative numbers belong to the range; at
  // most ten digits, so that the number fits the conversion below.
  const int digitsFrom = text.startsWith('-') ? 1 : 0;
  if (digitsFrom == 1 && FRange.Min >= 0) return Invalid;
  if (text.size() - digitsFrom > 10) return Invalid;
  for (int i = digitsFrom; i < text.size(); ++i)
    if (!text[i].isDigit() || text[i].unicode() > 127) return Invalid;
  const long long value = text.toLongLong();
  if (value > FRange.Max || (value < 0 && value < FRange.Min)) return Invalid;
  return value < FRange.Min ? Intermediate : Acceptable;
}

QString TIntRangeValidator::RangeMessage() const {
  return QString("Bitte eine ganze Zahl von %1 bis %2 eingeben.").arg(FRange.Min).arg(FRange.Max);
}

}  // namespace toto::widgets
