#include "league/import_rules.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace toto::league {

using namespace std::chrono;

namespace {

// Monday of ISO week 1: the Monday of the week that holds 4 January.
sys_days Montag_der_ersten_Woche(int jahr) {
  const sys_days vierter{year{jahr} / January / 4};
  const int wochentag = static_cast<int>(weekday{vierter}.iso_encoding());  // Monday = 1
  return vierter - days{wochentag - 1};
}

int Wochen_im_Jahr(int jahr) {
  return static_cast<int>((Montag_der_ersten_Woche(jahr + 1) - Montag_der_ersten_Woche(jahr)).count() / 7);
}

}  // namespace

TDatumsfenster Datumsfenster(int jahr, int woche, int ziehung) {
  if (jahr < 2 || jahr > 9998 || woche < 1 || woche > 53)
    throw std::invalid_argument("Die Woche " + std::to_string(woche) + " gibt es im Jahr " + std::to_string(jahr) +
                                " nicht");
  // The selection pairs the calendar year with the ISO week, so on the first days of
  // January it may hold week 53 of the year before (no two years in a row have 53
  // weeks, so the pairing is unambiguous).
  int wochenjahr = jahr;
  if (woche == 53 && Wochen_im_Jahr(jahr) == 52) {
    if (Wochen_im_Jahr(jahr - 1) != 53)
      throw std::invalid_argument("Die Woche 53 gibt es im Jahr " + std::to_string(jahr) + " nicht");
    wochenjahr = jahr - 1;
  }
  const sys_days montag = Montag_der_ersten_Woche(wochenjahr) + days{7 * (woche - 1)};
  // Days counted from Monday = 1: Saturday 6 to Sunday 7, else Tuesday 2 to Thursday 4.
  const int von = ziehung == 1 ? 6 : 2, bis = ziehung == 1 ? 7 : 4;
  return {year_month_day{montag + days{von - 1}}, year_month_day{montag + days{bis - 1}}};
}

std::string Datum_Literal(year_month_day tag) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(tag.day()),
                static_cast<unsigned>(tag.month()), static_cast<int>(tag.year()));
  return text;
}

std::string Spielpaarungen_Abfrage(const TDatumsfenster& fenster) {
  return "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung "
         "WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '" +
         Datum_Literal(fenster.Von) + "' AND Datum <= '" + Datum_Literal(fenster.Bis) +
         "' ORDER BY ID_Wettbewerb, Datum";
}

int Durchgang(std::int32_t id_Wettbewerb) {
  if (id_Wettbewerb > 10000) return 3;
  const int rest = id_Wettbewerb % 1000;
  if (rest == 1 || rest == 2) return rest;
  return rest >= 3 ? 3 : 0;
}

int Prozent_runden(double prozent) {
  // nearbyint rounds in the current mode; the import wants halves to even whatever
  // mode a caller left behind.
  const int vorher = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double gerundet = std::nearbyint(prozent);
  std::fesetround(vorher);
  // The tendencies are 16-bit columns; a damaged estimate must not wrap around.
  if (!(gerundet >= -32768.0 && gerundet <= 32767.0))
    throw std::range_error("Ungültige Schätzung in der Ligaverwaltung: " + std::to_string(prozent));
  return static_cast<int>(gerundet);
}

TTendenzen Tendenzen(std::optional<double> heimsieg, std::optional<double> unentschieden,
                     std::optional<double> auswaertssieg) {
  if (!heimsieg) return {};
  return {Prozent_runden(*heimsieg), Prozent_runden(unentschieden.value_or(0.0)),
          Prozent_runden(auswaertssieg.value_or(0.0))};
}

std::optional<int> Totoergebnis(std::optional<int> heimtore, std::optional<int> auswtore) {
  if (!heimtore) return std::nullopt;
  const int ausw = auswtore.value_or(0);
  return *heimtore > ausw ? 1 : *heimtore == ausw ? 0 : 2;
}

std::string Mannschaftsname_waehlen(bool gefunden, const std::string& mannschaft_2, const std::string& mannschaft) {
  std::string name;
  if (gefunden) name = mannschaft_2.size() < 3 ? mannschaft : mannschaft_2;
  return name.size() < 3 ? "Mannschaft" : name;
}

}  // namespace toto::league
