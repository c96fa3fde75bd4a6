#include "app/data/start_selection.h"

#include <cmath>

#include "engine/storage/platform/clock.h"

namespace toto::data {
namespace {

using namespace std::chrono;

// Monday = 1 … Sunday = 7.
int Wochentag(year_month_day tag) { return static_cast<int>(weekday(sys_days(tag)).iso_encoding()); }

// Monday of ISO week 1 of the year `jahr`: the Monday on or before 4 January.
sys_days Erster_Montag(int jahr) {
  const sys_days vierter = sys_days(year(jahr) / January / 4);
  return vierter - days(Wochentag(year_month_day(vierter)) - 1);
}

}  // namespace

int ISO_Woche(year_month_day tag) {
  // The ISO week belongs to the year of its Thursday.
  const sys_days donnerstag = sys_days(tag) + days(4 - Wochentag(tag));
  const int jahr = static_cast<int>(year_month_day(donnerstag).year());
  return static_cast<int>((donnerstag - Erster_Montag(jahr)).count() / 7) + 1;
}

int Ziehung_am(year_month_day tag) { return Wochentag(tag) >= 4 ? 1 : 2; }

std::optional<TAuswahl_Woche> Startauswahl(const TAuswahl_Woche& gespeichert, year_month_day heute) {
  if (gespeichert == TAuswahl_Woche{2020, 8, 1}) return std::nullopt;
  return TAuswahl_Woche{static_cast<int>(heute.year()), ISO_Woche(heute), Ziehung_am(heute)};
}

year_month_day Heute_lokal() {
  // The platform clock counts local days from 30 December 1899.
  const double jetzt = tdb::platform::NowAsDateTime();
  return year_month_day(sys_days(1899y / December / 30) + days(static_cast<int>(std::floor(jetzt))));
}

}  // namespace toto::data
