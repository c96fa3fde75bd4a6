#pragma once
// TIntRangeValidator: lets a line edit hold only a whole number of a given range. A key
// that would make the text something else (a letter, a minus sign where the range has
// no negative numbers, a number above the upper end) is refused as it is typed; an
// empty text and a number below the lower end count as unfinished (Intermediate), so
// that the user can still type on. The grid and the edits refuse to store a text that
// is not Acceptable and say why with RangeMessage.
#include <QString>
#include <QValidator>

namespace toto::widgets {

struct TIntRange {
  int Min = 0;
  int Max = 0;
  bool operator==(const TIntRange&) const = default;
};

class TIntRangeValidator : public QValidator {
  Q_OBJECT

 public:
  TIntRangeValidator(TIntRange range, QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;
  TIntRange Range() const { return FRange; }
  // "Bitte eine ganze Zahl von 1 bis 15 eingeben."
  QString RangeMessage() const;

 private:
  TIntRange FRange;
};

}  // namespace toto::widgets
