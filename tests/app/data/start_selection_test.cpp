/*
 * Checks the start-up selection rule and the ISO week function on fixed dates. Startauswahl
 * returns nothing when the stored selection is year 2020, week 8, draw 1. Otherwise it returns
 * today's calendar year, today's ISO week and a draw chosen by weekday. ISO_Woche is probed at
 * year edges, where a day's ISO week can belong to the neighbouring year.
 */
#include "app/data/start_selection.h"

#include <gtest/gtest.h>

namespace toto::data {
namespace {

using namespace std::chrono;

TEST(Startauswahl, KeepsTheStoredWeekOf2020AndMovesAnyOtherToToday) {
  struct Fall {
    TAuswahl_Woche gespeichert;
    year_month_day heute;
    std::optional<TAuswahl_Woche> erwartet;
  };
  // The draw depends only on the weekday: Monday to Wednesday give 2, Thursday to Sunday give 1,
  // whatever the stored week was.
  const Fall faelle[] = {
      {{2020, 8, 1}, 2024y / March / 6, std::nullopt},               // kept whatever today is
      {{2020, 8, 2}, 2024y / March / 6, TAuswahl_Woche{2024, 10, 2}},  // Wednesday: draw 2
      {{2020, 9, 1}, 2024y / March / 7, TAuswahl_Woche{2024, 10, 1}},  // Thursday: draw 1
      {{2021, 8, 1}, 2024y / March / 10, TAuswahl_Woche{2024, 10, 1}},  // Sunday: draw 1
      {{2024, 10, 1}, 2024y / March / 11, TAuswahl_Woche{2024, 11, 2}},  // Monday: draw 2
      // Around New Year the calendar year and the ISO week are taken independently.
      {{2020, 1, 1}, 2021y / January / 1, TAuswahl_Woche{2021, 53, 1}},   // Friday of 2020-W53
      {{2020, 1, 1}, 2024y / December / 31, TAuswahl_Woche{2024, 1, 2}},  // Tuesday of 2025-W01
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << int(f.heute.year()) << "-" << unsigned(f.heute.month()) << "-"
                                    << unsigned(f.heute.day()));
    EXPECT_EQ(Startauswahl(f.gespeichert, f.heute), f.erwartet);
  }
}

TEST(Startauswahl, IsoWeeksAtTheEdgesOfTheYear) {
  struct Fall {
    year_month_day tag;
    int woche;
  };
  // Week 53 of 2015 runs to 3 January 2016, 30 December 2019 is already week 1, and 1 January 2027
  // still falls in week 53.
  const Fall faelle[] = {
      {2015y / December / 31, 53}, {2016y / January / 3, 53}, {2016y / January / 4, 1},
      {2018y / January / 1, 1},    {2019y / December / 30, 1}, {2020y / February / 20, 8},
      {2026y / December / 13, 50}, {2027y / January / 1, 53},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << int(f.tag.year()) << "-" << unsigned(f.tag.month()) << "-"
                                    << unsigned(f.tag.day()));
    EXPECT_EQ(ISO_Woche(f.tag), f.woche);
  }
}

}  // namespace
}  // namespace toto::data
