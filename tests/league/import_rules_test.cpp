/*
 * Checks the pure rules of the league import against tables of cases: the date window of a pool
 * from year, week and draw, the text of the match query, the pass a competition belongs to, the
 * rounding of estimates into tendencies, the toto outcome of a score and the choice of a team
 * name. Each loop streams its case's inputs after a failed expectation, so the failing row can be
 * told apart.
 */
#include "league/import_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace toto::league {
namespace {

using namespace std::chrono;

// Draw 1 covers Saturday and Sunday of the week and draw 2 covers Tuesday to Thursday. For
// example, week 10 of 2020 gives 7 to 8 March for draw 1 and 3 to 5 March for draw 2.
TEST(Datumsfenster, SaturdayToSundayForDrawOneTuesdayToThursdayOtherwise) {
  struct Fall {
    int Jahr, Woche, Ziehung;
    year_month_day Von, Bis;
  };
  const Fall faelle[] = {
      {2020, 10, 1, 2020y / March / 7, 2020y / March / 8},
      {2020, 10, 2, 2020y / March / 3, 2020y / March / 5},
      // Week 1 may begin in the old year, week 53 end in the new one.
      {2021, 1, 2, 2021y / January / 5, 2021y / January / 7},
      {2020, 1, 2, 2019y / December / 31, 2020y / January / 2},
      {2020, 53, 1, 2021y / January / 2, 2021y / January / 3},
      // The calendar year with the ISO week, as the selection stores 1 January 2021.
      {2021, 53, 1, 2021y / January / 2, 2021y / January / 3},
      {2016, 53, 2, 2015y / December / 29, 2015y / December / 31},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Datumsfenster(f.Jahr, f.Woche, f.Ziehung), (TDatumsfenster{f.Von, f.Bis}))
        << f.Jahr << "/" << f.Woche << "/" << f.Ziehung;
}

TEST(Datumsfenster, AWeekTheYearDoesNotHaveIsRefused) {
  // Week 53 is accepted above for 2016, 2020 and 2021. Neither 2019 nor 2022, nor the year before
  // either of them, has an ISO week 53, so both are refused, as are weeks outside 1 to 53 and year
  // 0.
  for (auto [jahr, woche] : {std::pair{2022, 53}, {2019, 53}, {2020, 54}, {2020, 0}, {2020, -1}, {0, 10}})
    EXPECT_THROW(Datumsfenster(jahr, woche, 1), std::invalid_argument) << jahr << "/" << woche;
}

TEST(Spielpaarungen_Abfrage, DatesInTheFormTheDialectReadsWhateverTheLocale) {
  // The date bounds are inclusive and written as day.month.year with zero padding, here Saturday 7
  // to Sunday 8 March 2020.
  const std::string sql = Spielpaarungen_Abfrage(Datumsfenster(2020, 10, 1));
  EXPECT_EQ(sql,
            "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung WHERE "
            "Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '07.03.2020' AND Datum <= '08.03.2020' "
            "ORDER BY ID_Wettbewerb, Datum");
  EXPECT_EQ(Datum_Literal(2021y / January / 2), "02.01.2021");
}

TEST(Durchgang, FirstDivisionsThenSecondThenTheRest) {
  // 3000 and 10000 give 0, while 999, 1003, 10001 and 20000 fall into pass 3, so the bounds are
  // tested on both sides.
  const std::pair<int, int> faelle[] = {{1001, 1}, {3001, 1}, {10001, 3}, {2002, 2}, {1003, 3},
                                        {20000, 3}, {3000, 0}, {10000, 0},     {999, 3},  {1, 1}};
  for (auto [wettbewerb, durchgang] : faelle) EXPECT_EQ(Durchgang(wettbewerb), durchgang) << wettbewerb;
}

TEST(Tendenzen, RoundedHalvesToEvenAndZeroWithoutEstimate) {
  EXPECT_EQ(Tendenzen(47.5, 26.5, 26.0), (TTendenzen{48, 26, 26}));
  // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14, while 74.49 stays at 74.
  EXPECT_EQ(Tendenzen(12.5, 13.5, 74.49), (TTendenzen{12, 14, 74}));
  // Without a home estimate every tendency is 0, but a missing draw estimate zeroes only its own
  // value.
  EXPECT_EQ(Tendenzen(std::nullopt, 30.0, 30.0), (TTendenzen{0, 0, 0}));
  EXPECT_EQ(Tendenzen(60.0, std::nullopt, 40.0), (TTendenzen{60, 0, 40}));
  // A value that cannot become an integer percentage, whether too large or NaN, throws instead of
  // wrapping.
  EXPECT_THROW(Prozent_runden(1e12), std::range_error);
  EXPECT_THROW(Prozent_runden(std::nan("")), std::range_error);
}

TEST(Totoergebnis, OutcomeOfTheGoalsNoneWhileUnplayed) {
  struct Fall {
    std::optional<int> Heim, Ausw, Ergebnis;
  };
  // 0 is a draw, 1 a home win and 2 an away win; a single missing goal count already gives no
  // outcome.
  const Fall faelle[] = {{2, 2, 0}, {0, 0, 0}, {3, 1, 1}, {0, 1, 2}, {std::nullopt, std::nullopt, std::nullopt},
                         {std::nullopt, 1, std::nullopt}};
  for (const Fall& f : faelle)
    EXPECT_EQ(Totoergebnis(f.Heim, f.Ausw), f.Ergebnis) << f.Heim.value_or(-1) << ":" << f.Ausw.value_or(-1);
}

TEST(Mannschaftsname, ShortNameElseFullNameElseMannschaft) {
  struct Fall {
    bool Gefunden;
    const char *Kurz, *Lang, *Name;
  };
  // A name of two characters is passed over, so "FC" falls back to the full name and "AB" with
  // "CD" ends at "Mannschaft"; three characters, as in "ABC", are enough.
  const Fall faelle[] = {{true, "Bergheim", "FC Bergheim", "Bergheim"}, {true, "FC", "FC Bergheim", "FC Bergheim"},
                         {true, "", "SV Au", "SV Au"},                  {true, "AB", "CD", "Mannschaft"},
                         {true, "ABC", "", "ABC"},                      {false, "", "", "Mannschaft"}};
  for (const Fall& f : faelle) EXPECT_EQ(Mannschaftsname_waehlen(f.Gefunden, f.Kurz, f.Lang), f.Name) << f.Kurz;
}

}  // namespace
}  // namespace toto::league
