// Conditions, case by case: the truth each gives for row 0 of the fixture in SQL's
// three-valued logic, or the engine error it raises.
#include "tests/engine/access/eval/eval_fixture.h"

namespace tdb::test {
namespace {

// Each parameter pairs a condition text with the string that EvalFixture::Truth should return:
// TRUE, FALSE, UNKNOWN or "#code message".
class ConditionCase : public ::testing::TestWithParam<EvalCase> {};

TEST_P(ConditionCase, GivesTruthOrError) {
  // A fresh fixture per case, so every case starts on row 0 with the same parameters and clock.
  EvalFixture f;
  EXPECT_EQ(f.Truth(GetParam().text), GetParam().expected) << GetParam().text;
}

// Row 0 holds I 7, S -3, B at the largest 64-bit value, F 2.5 and U.I 100, so "S < I" holds and "F
// > I" does not. N, SN and DN are never set and stay NULL. FALSE decides AND and TRUE decides OR
// regardless of an UNKNOWN on either side. "I BETWEEN N AND 5" is therefore FALSE, because 7 > 5
// already fails the upper bound. IN with a NULL item is TRUE when 7 is found and UNKNOWN
// otherwise. "NOT NOT" is a syntax error.
const EvalCase kComparisons[] = {
    {"I = 7", "TRUE"},
    {"I <> 7", "FALSE"},
    {"I != 8", "TRUE"},
    {"I < 8", "TRUE"},
    {"I <= 7", "TRUE"},
    {"I > 7", "FALSE"},
    {"I >= 7", "TRUE"},
    {"7 = I", "TRUE"},
    {"I NOT = 8", "TRUE"},
    {"F > I", "FALSE"},
    {"F = 2.5", "TRUE"},
    {"B > 0", "TRUE"},
    {"S < I", "TRUE"},
    {"0.1 + 0.2 = 0.3", "TRUE"},
    {"Flag = TRUE", "TRUE"},
    {"U.I > T.I", "TRUE"},
    // NULL on either side, and three-valued AND, OR, NOT.
    {"I = N", "UNKNOWN"},
    {"N = I", "UNKNOWN"},
    {"N = N", "UNKNOWN"},
    {"I = NULL", "UNKNOWN"},
    {"NULL = NULL", "UNKNOWN"},
    {"N <> 1", "UNKNOWN"},
    {"NOT (I = N)", "UNKNOWN"},
    {"NOT I = 8", "TRUE"},
    {"NOT NOT I = 7", "#56 \"<identifier>\" expected but \"NOT\" found"},
    {"I = 7 AND I = N", "UNKNOWN"},
    {"I = 8 AND I = N", "FALSE"},
    {"I = N AND I = 8", "FALSE"},
    {"I = 7 OR I = N", "TRUE"},
    {"I = N OR I = 7", "TRUE"},
    {"I = 8 OR I = N", "UNKNOWN"},
    {"(I = 8 OR I = N) AND I = 7", "UNKNOWN"},
    {"NOT (I = 8 OR I = N)", "UNKNOWN"},
    {"I = 1 OR I = 2 OR I = 7", "TRUE"},
    // IS NULL.
    {"N IS NULL", "TRUE"},
    {"I IS NULL", "FALSE"},
    {"I IS NOT NULL", "TRUE"},
    {"N IS NOT NULL", "FALSE"},
    {"SN IS NULL", "TRUE"},
    {"DN IS NULL", "TRUE"},
    {"NOT N IS NULL", "FALSE"},
    {"I + N IS NULL", "TRUE"},
    {"NULL IS NULL", "TRUE"},
    {":PN IS NULL", "TRUE"},
    // BETWEEN.
    {"I BETWEEN 1 AND 7", "TRUE"},
    {"I BETWEEN 8 AND 9", "FALSE"},
    {"I NOT BETWEEN 8 AND 9", "TRUE"},
    {"I BETWEEN N AND 9", "UNKNOWN"},
    {"I BETWEEN N AND 5", "FALSE"},
    {"I BETWEEN 8 AND N", "FALSE"},
    {"N BETWEEN 1 AND 2", "UNKNOWN"},
    {"I NOT BETWEEN N AND 9", "UNKNOWN"},
    {"D BETWEEN '01.03.2020' AND '31.03.2020'", "TRUE"},
    {"Name BETWEEN 'm' AND 'n'", "TRUE"},
    // IN.
    {"I IN (1, 7)", "TRUE"},
    {"I IN (1, 2)", "FALSE"},
    {"I IN (1, N)", "UNKNOWN"},
    {"I IN (7, N)", "TRUE"},
    {"I NOT IN (1, N)", "UNKNOWN"},
    {"I NOT IN (1, 2)", "TRUE"},
    {"N IN (1)", "UNKNOWN"},
    {"D IN ('07.03.2020', '08.03.2020')", "TRUE"},
    {"Name IN ('MÜLLER', 'x')", "TRUE"},
    {"I IN (1, 'x')", "#46 \"x\" is not a valid number"},
    {"I IN (SELECT a FROM x)", "#82 The command \"SELECT\" must not be used here"},
    // Type mismatches, and literals that take the column's type.
    {"Name = 5", "#44 Type mismatch: VARCHAR(20)->Integer"},
    {"Name = I", "#44 Type mismatch: VARCHAR(20)->Integer"},
    {"D = 5", "#44 Type mismatch: Date->Integer"},
    {"'a' = 1", "#44 Type mismatch: VARCHAR(1)->Integer"},
    {"I = '7'", "TRUE"},
    {"'7' = I", "TRUE"},
    {"I = 'x'", "#46 \"x\" is not a valid number"},
    {"F = '2.5'", "TRUE"},
    {"Flag = 'True'", "TRUE"},
    {"Id = '42'", "TRUE"},
    {"Id = ''", "UNKNOWN"},
    {"SUM(I) > 1", "#82 The command \"SUM\" must not be used here"},
    {"EXISTS (SELECT * FROM x)", "#82 The command \"SELECT\" must not be used here"},
    {"CONTAINS(Name, 'x')", "#187 This feature is not supported: CONTAINS"},
    // HAS: the second string occurs in the first, compared as LIKE compares; its
    // wildcards are plain characters.
    {"Name HAS 'ÜLL'", "TRUE"},
    {"Name HAS 'x'", "FALSE"},
    {"Name HAS '%'", "FALSE"},
    {"Name HAS ''", "TRUE"},
    {"Name HAS NULL", "UNKNOWN"},
    {"I / 0 = 1", "#178 Division by zero"},
    {"I + 2147483647 > 0", "#81 Value 2147483654 of type Integer exceeds the allowed range from "
                           "-2147483648 to 2147483647"},
    // Parameters: compared with a column they take its type.
    {":P = 5", "TRUE"},
    {":P < I", "TRUE"},
    {":PN = 5", "UNKNOWN"},
    {"D = :PD", "TRUE"},
    {"I = :Fresh", "UNKNOWN"},
    {":Fresh = 1", "#50 Unknown identifier \"Fresh\""},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, ConditionCase, ::testing::ValuesIn(kComparisons));

// Strings compare with the collation of the column: the engine's own (case
// insensitive, accent sensitive) or a named ICU locale with its options.
const EvalCase kCollations[] = {
    {"Name = 'MÜLLER'", "TRUE"},
    {"'MÜLLER' = Name", "TRUE"},
    {"Name = 'Muller'", "FALSE"},
    {"Name > 'Muller'", "TRUE"},
    {"Name < 'Mullerb'", "TRUE"},
    {"'Straße' < 'Strasse'", "TRUE"},
    {"'muller' = 'MULLER'", "TRUE"},
    {"'a^b' = 'a b'", "TRUE"},
    {"W = 'ΩMEGA'", "TRUE"},
    {"W = 'ωmega'", "FALSE"},
    {"W = 'Ωmega'", "TRUE"},
    {"SN = 'x'", "UNKNOWN"},
    {"De = 'äpfel'", "TRUE"},
    {"'äpfel' = De", "TRUE"},
    {"De = 'Apfel'", "FALSE"},
    {"De < 'Apfelsine'", "TRUE"},
    {"De > 'Zebra'", "FALSE"},
    {"CS = 'äpfel'", "FALSE"},
    {"CS = 'Äpfel'", "TRUE"},
    {"AI = 'apfel'", "TRUE"},
    {"AI = 'apfeln'", "FALSE"},
    // LIKE with the same collations, and ESCAPE.
    {"Name LIKE 'M%'", "TRUE"},
    {"Name LIKE 'mü%'", "TRUE"},
    {"Name LIKE 'Mu%'", "FALSE"},
    {"Name LIKE '_üller'", "TRUE"},
    {"Name LIKE 'M_ller'", "TRUE"},
    {"Name LIKE '%LL%'", "TRUE"},
    {"Name LIKE 'M%r%'", "TRUE"},
    {"Name LIKE 'Müller_'", "FALSE"},
    {"Name LIKE '%'", "TRUE"},
    {"Name NOT LIKE 'X%'", "TRUE"},
    {"SN LIKE '%'", "UNKNOWN"},
    {"Name LIKE SN", "UNKNOWN"},
    {"'' LIKE '%'", "TRUE"},
    {"'' LIKE '_'", "FALSE"},
    {"'50%' LIKE '50!%' ESCAPE '!'", "TRUE"},
    {"'50x' LIKE '50!%' ESCAPE '!'", "FALSE"},
    {"'a_b' LIKE 'a\\_b' ESCAPE '\\'", "TRUE"},
    {"'axb' LIKE 'a\\_b' ESCAPE '\\'", "FALSE"},
    {"'a!' LIKE 'a!' ESCAPE '!'", "TRUE"},
    {"De LIKE 'ä%'", "TRUE"},
    {"CS LIKE 'ä%'", "FALSE"},
    {"AI LIKE 'A%'", "TRUE"},
    {"W LIKE '%mega'", "TRUE"},
    {"I LIKE '7'", "#44 Type mismatch: Integer->VARCHAR(1)"},
    {"Name LIKE 'M%' ESCAPE 'xy'", "#25 Syntax error in expression \"xy\""},
};
// Name equals 'MÜLLER' but not 'Muller'. De matches 'äpfel', CS only 'Äpfel', and AI also 'apfel',
// by their named collations. In LIKE, _ matches exactly one character and % any run, including
// none. ESCAPE makes the following character literal, and an escape string of two characters is
// refused with #25. LIKE on an integer column is a type mismatch.
INSTANTIATE_TEST_SUITE_P(Collations, ConditionCase, ::testing::ValuesIn(kCollations));

// Dates and times: string literals compared with a date column are read by the
// dialect's date rules.
const EvalCase kDates[] = {
    {"D = '07.03.2020'", "TRUE"},
    {"D >= '7.3.20'", "TRUE"},
    {"D < '2020-03-08'", "TRUE"},
    {"D = '3/7/2020'", "TRUE"},
    {"D = '31.04.2020'", "#137 \"31.04.2020\" is not a valid date"},
    {"D = '07.03.2020 '", "#137 \"07.03.2020 \" is not a valid date"},
    {"D = ''", "UNKNOWN"},
    {"D >= '07.03.2020' AND D <= '08.03.2020'", "TRUE"},
    {"TS > D", "TRUE"},
    {"TS = TIMESTAMP '2020-03-07 12:30'", "TRUE"},
    {"T > TIME '12:00'", "TRUE"},
    {"T = '12:30:15.250'", "TRUE"},
    {"DN < D", "UNKNOWN"},
    {"CURRENT_DATE > D", "TRUE"},
    {"D + 1 = DATE '08.03.2020'", "TRUE"},
    {"Year(D) = 2020 AND Month(D) = 3", "TRUE"},
    {"T = D", "#44 Type mismatch: Time->Date"},
};
// D accepts '7.3.20', ISO and slash forms. An impossible day or a trailing space gives #137, and
// an empty literal is NULL. CURRENT_DATE comes from the fixture's fixed clock, which lies after D,
// and D + 1 adds one day.
INSTANTIATE_TEST_SUITE_P(Dates, ConditionCase, ::testing::ValuesIn(kDates));

// A bound condition serves every row and every parameter value without binding again.
TEST(Condition, FiltersRowsWithChangingParameter) {
  // Five rows with Nr 1 to 5, the fifth with a NULL Name. The condition is compiled once, and only
  // the value of :Min changes between passes.
  TTdbMemoryTable table;
  const int nr = table.AddColumn(u"T", u"Nr", GetDataType(ctInteger, true, 6));
  const int name = table.AddColumn(u"T", u"Name", GetStringType(ctString, true, 6, "", 10));
  const char* names[] = {"Maier", "meyer", "Huber", "M\xFCller", nullptr};
  for (int i = 0; i < 5; ++i) {
    table.AddRow();
    table.Cell(static_cast<std::size_t>(i), nr)->SetInteger(i + 1);
    if (names[i]) table.Cell(static_cast<std::size_t>(i), name)->SetAnsiString(names[i]);
  }
  TTdbParameterList params;
  TTdbDataValue& min = params.Add(u"Min", GetDataType(ctInteger, true, 6));
  auto cond = CompileCondition(u"Nr >= :Min AND (Name LIKE 'M%' OR Name IS NULL)", {&table, &params});
  auto accepted = [&] {
    std::string out;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
      table.SetCurrentRow(r);
      // Holds counts only TRUE. With Min 1, rows 1, 2 and 4 pass through LIKE 'M%'
      // case-insensitively and row 5 passes through IS NULL, while "Huber" fails, giving "1245".
      // Min 3 leaves "45". A NULL :Min makes "Nr >= :Min" UNKNOWN in every row, so AND rejects
      // them all.
      if (cond->Holds()) out += std::to_string(r + 1);
    }
    return out;
  };
  min.SetInteger(1);
  EXPECT_EQ(accepted(), "1245");
  min.SetInteger(3);
  EXPECT_EQ(accepted(), "45");
  min.SetNull();
  EXPECT_EQ(accepted(), "");
}

// LIKE runs without backtracking: patterns built to make a backtracking matcher
// explode, and the longest text against the longest pattern, finish at once.
TEST(Condition, LikeWithManyWildcardsStaysLinear) {
  // 5000 'a's against forty "%a" followed by "%b". Without a 'b' the match is FALSE, and appending
  // 'b' makes it TRUE.
  EvalFixture f;
  const std::string text(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "%a";
  pattern += "%b";
  EXPECT_EQ(f.Truth("'" + text + "' LIKE '" + pattern + "'"), "FALSE");
  EXPECT_EQ(f.Truth("'" + text + "b' LIKE '" + pattern + "'"), "TRUE");
  // The first case has no 'b' in 32000 'a's, so it is FALSE. In the second, sixteen thousand "%_"
  // need at least 16000 characters and "ab" repeated 16000 times has 32000, so it is TRUE.
  EXPECT_EQ(f.Truth("NTIMES('a', 32000) LIKE NTIMES('%a', 16000) || '%b'"), "FALSE");
  EXPECT_EQ(f.Truth("NTIMES('ab', 16000) LIKE NTIMES('%_', 16000) || '%'"), "TRUE");
}

}  // namespace
}  // namespace tdb::test
