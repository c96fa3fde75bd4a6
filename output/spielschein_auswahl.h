#pragma once
// The slip list and the row range both dialogs show: slip i (counted from 0) holds the
// rows i × R + 1 … (i + 1) × R, where R is the number of configured row columns.
#include <QString>
#include <optional>

#include "output/ausgabe_quelle.h"

namespace toto::output {

// Number of entries of the slip list.
inline constexpr int Anzahl_Spielscheine = 240;

// R: how many of Reihe_01_Ab_links … Reihe_15_Ab_links are greater than 0.
int Reihen_pro_Spielschein(const Toto_Einstellungen& einstellungen);

// Text of list entry i: "  01.Spielschein" … "  99.Spielschein", "100.Spielschein" ….
QString Spielschein_Eintrag(int index);

// First and last row of slip i.
struct Reihenbereich {
  int Von = 0;
  int Bis = 0;
};
Reihenbereich Reihenbereich_des_Spielscheins(int index, int reihen_pro_spielschein);

// A row number as shown in the row fields: decimal, padded with blanks to 4 characters.
QString Reihenangabe(int reihe);

// Reads a row field: optional leading blanks, an optional sign, decimal digits, within
// 32 bits. Anything else (empty, trailing text, overflow) gives no value.
std::optional<int> Reihenangabe_lesen(const QString& text);

}  // namespace toto::output
