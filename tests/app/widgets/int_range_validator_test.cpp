// The whole-number range of a cell or edit: which texts it takes as typed, which it
// leaves unfinished and which it refuses.
#include <gtest/gtest.h>

#include "app/widgets/int_range_validator.h"

namespace toto::widgets::test {
namespace {

TEST(IntRangeValidatorTest, TakesNumbersOfTheRangeOnly) {
  using S = QValidator::State;
  struct Case {
    TIntRange Range;
    const char* Text;
    S Expected;
  } const cases[] = {
      {{1, 15}, "", S::Intermediate},      {{1, 15}, "1", S::Acceptable},    {{1, 15}, "15", S::Acceptable},
      {{1, 15}, "0", S::Intermediate},     {{1, 15}, "16", S::Invalid},      {{1, 15}, "x", S::Invalid},
      {{1, 15}, "1x", S::Invalid},         {{1, 15}, "-", S::Invalid},       {{1, 15}, "-1", S::Invalid},
      {{0, 100}, "100", S::Acceptable},    {{0, 100}, "101", S::Invalid},    {{0, 100}, "007", S::Acceptable},
      {{0, 100}, "99999999999", S::Invalid},  // more digits than any int
      {{0, 100}, "\u0663", S::Invalid},    // an Arabic-Indic digit
      {{-32768, 32767}, "-", S::Intermediate}, {{-32768, 32767}, "-32768", S::Acceptable},
      {{-32768, 32767}, "-32769", S::Invalid}, {{-32768, 32767}, "32768", S::Invalid},
      {{-5, 5}, "-3", S::Acceptable},      {{-5, 5}, "-6", S::Invalid},
  };
  for (const Case& c : cases) {
    TIntRangeValidator validator(c.Range);
    QString text = QString::fromUtf8(c.Text);
    int pos = 0;
    EXPECT_EQ(validator.validate(text, pos), c.Expected)
        << c.Range.Min << ".." << c.Range.Max << " '" << c.Text << "'";
  }
  EXPECT_EQ(TIntRangeValidator({1, 15}).RangeMessage(), "Bitte eine ganze Zahl von 1 bis 15 eingeben.");
}

}  // namespace
}  // namespace toto::widgets::test
