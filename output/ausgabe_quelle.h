#pragma once
// What printing and the text export read from the database: the settings of the chosen
// association (its Toto record), the chosen week and year (Wahl) and the stored rows of
// the current selection (Reihen). A null column is an empty optional; the readers
// decide what a null means, because printing treats null distances differently from
// zero ones.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace toto::output {

using Wert16 = std::optional<std::int16_t>;

// The columns of the Toto record that the slip layout and the export read.
struct Toto_Einstellungen {
  Wert16 Anzahl_Spiele;
  std::string Zusatzspiel;                    // "t" = one additional game
  std::array<Wert16, 15> Reihe_Ab_links{};    // Reihe_01_Ab_links .. Reihe_15_Ab_links
  std::array<Wert16, 15> Tipp_Ab_oben{};      // Tipp_01_Ab_oben .. Tipp_15_Ab_oben
  Wert16 Abstand_102;
  std::string Folge_102;                      // "t" = boxes 1, 0, 2; else 1, 2, 0
  Wert16 Schriftgroesse;                      // points
  Wert16 S77_Ab_links, S77_Ab_oben;
  Wert16 S6_Ab_links, S6_Ab_oben;
};

// One record of Reihen: the outcome codes (1, 0, 2) by game number.
struct Gespeicherte_Reihe {
  std::int32_t Reihe = 0;
  std::array<Wert16, 14> Tipp_Spiel{};  // Tipp_Spiel_01 .. Tipp_Spiel_14
  Wert16 Zusatzspiel;                   // game 15
  // A row whose first tip is null is an empty row.
  bool Leer() const { return !Tipp_Spiel[0].has_value(); }
};

// The data the two dialogs read. The program binds it to the data module; tests give
// fixed values.
class Ausgabe_Quelle {
 public:
  virtual ~Ausgabe_Quelle() = default;
  virtual Toto_Einstellungen Einstellungen() const = 0;
  // Wahl.Woche_aktuell and Wahl.Jahr_aktuell.
  virtual int Woche_aktuell() const = 0;
  virtual int Jahr_aktuell() const = 0;
  // The rows of the current selection in ascending row number.
  virtual std::vector<Gespeicherte_Reihe> Reihen() const = 0;
};

}  // namespace toto::output
