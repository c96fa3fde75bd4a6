#pragma once
// The rules of the league import that need neither a database nor a window: the date
// window of a Toto week and draw, the statement that reads its estimated matches, the
// order of competitions, tendencies from estimates, results from goals and the display
// name of a team.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace toto::league {

// The match days of a pool: both ends belong to it.
struct TDatumsfenster {
  std::chrono::year_month_day Von;
  std::chrono::year_month_day Bis;
  bool operator==(const TDatumsfenster&) const = default;
};

// The days of ISO 8601 week `woche` of year `jahr` (week 1 holds the year's first
// Thursday; Monday is day 1): draw 1 plays from Saturday to Sunday, every other draw
// from Tuesday to Thursday. Week 53 of a year without one is week 53 of the year before
// when that has one (the selection holds the calendar year with the ISO week, so
// 1 January 2021 is 2021 / week 53); any other week the year does not have raises
// std::invalid_argument.
TDatumsfenster Datumsfenster(int jahr, int woche, int ziehung);

// A date as the SQL dialect reads it inside quotes: "07.03.2020". The user's regional
// date format is only for showing dates; a month-first or year-first local format would
// be read as another day, so the statement never uses it.
std::string Datum_Literal(std::chrono::year_month_day tag);

// The statement reading the estimated football matches of a window, on one line, in the
// order of competition and date.
std::string Spielpaarungen_Abfrage(const TDatumsfenster& fenster);

// The import pass of a competition: 1 for the competitions numbered …001 (up to 10000),
// 2 for …002, 3 for the others above 10000 or with a remainder of 3 and more, 0 for
// those never imported (up to 10000 with remainder 0).
int Durchgang(std::int32_t id_Wettbewerb);

// The first list number of the imported matches is this plus one (1001, 1002, …), so
// they follow the pre-numbered games 1 to 15.
inline constexpr int kErste_Listennummer_vor = 1000;

struct TTendenzen {
  int Tendenz_1 = 0, Tendenz_0 = 0, Tendenz_2 = 0;
  bool operator==(const TTendenzen&) const = default;
};

// A percentage rounded to the nearest whole number, halves to the even one (12.5 -> 12,
// 13.5 -> 14).
int Prozent_runden(double prozent);
// Tendencies of the estimates of home win, draw and away win; all 0 when the home win
// has no estimate (a missing draw or away estimate counts as 0).
TTendenzen Tendenzen(std::optional<double> heimsieg, std::optional<double> unentschieden,
                     std::optional<double> auswaertssieg);

// The result as outcome code: 1 home win, 0 draw, 2 away win; none while the home goals
// are null (missing away goals count as 0).
std::optional<int> Totoergebnis(std::optional<int> heimtore, std::optional<int> auswtore);

// The shown name of a team: the short name, the full name when the short one has fewer
// than 3 characters, and "Mannschaft" when that has fewer than 3 too or the team has no
// record (`gefunden` false). Names are engine text, one byte per character.
std::string Mannschaftsname_waehlen(bool gefunden, const std::string& mannschaft_2, const std::string& mannschaft);

}  // namespace toto::league
