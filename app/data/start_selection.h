#pragma once
// The selection the program starts with. A stored selection of year 2020, week 8,
// draw 1 is kept as it is; any other moves to today: the calendar year, the ISO 8601
// week (weeks begin on Monday; week 1 holds the year's first Thursday) and draw 1 from
// Thursday to Sunday, else draw 2. Year and week are taken independently, so around
// New Year the year need not be the ISO week's year (the stored data is keyed that way).
#include <chrono>
#include <optional>

namespace toto::data {

struct TAuswahl_Woche {
  int Jahr = 0;
  int Woche = 0;
  int Ziehung = 0;
  bool operator==(const TAuswahl_Woche&) const = default;
};

// ISO 8601 week number (1 to 53) of a date.
int ISO_Woche(std::chrono::year_month_day tag);
// The draw of a weekday: 1 from Thursday to Sunday, 2 from Monday to Wednesday.
int Ziehung_am(std::chrono::year_month_day tag);

// The selection to write at start-up, or nothing when the stored one stays.
std::optional<TAuswahl_Woche> Startauswahl(const TAuswahl_Woche& gespeichert,
                                           std::chrono::year_month_day heute);

// Today's local calendar date (the platform clock, which tests may replace).
std::chrono::year_month_day Heute_lokal();

}  // namespace toto::data
