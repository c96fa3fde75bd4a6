/*
 * Computes the slip list's texts and row ranges, and formats and reads the row fields. The slip
 * size R counts the positive row columns; slip i then covers i × R + 1 … (i + 1) × R, and the
 * fields show and read those numbers as text.
 */
#include "output/spielschein_auswahl.h"

#include <limits>

namespace toto::output {

int Reihen_pro_Spielschein(const Toto_Einstellungen& einstellungen) {
  int anzahl = 0;
  for (const Wert16& abstand : einstellungen.Reihe_Ab_links) {
    // Null and non-positive distances are not counted: columns 40, 0, null and 55 give R = 2.
    if (abstand.value_or(0) > 0) ++anzahl;
  }
  return anzahl;
}

QString Spielschein_Eintrag(int index) {
  const int nummer = index + 1;
  // Numbers below 100 get two blanks and a zero pad, so they take as many characters as the
  // three-digit ones.
  const QString zahl = nummer < 100 ? QStringLiteral("  %1").arg(nummer, 2, 10, QChar('0'))
                                    : QString::number(nummer);
  return zahl + QStringLiteral(".Spielschein");
}

Reihenbereich Reihenbereich_des_Spielscheins(int index, int reihen_pro_spielschein) {
  // With R = 0 every slip gives Von 1 and Bis 0.
  return {index * reihen_pro_spielschein + 1, (index + 1) * reihen_pro_spielschein};
}

QString Reihenangabe(int reihe) { return QStringLiteral("%1").arg(reihe, 4); }

std::optional<int> Reihenangabe_lesen(const QString& text) {
  qsizetype pos = 0;
  while (pos < text.size() && text[pos] == QChar(' ')) ++pos;
  bool negativ = false;
  if (pos < text.size() && (text[pos] == QChar('+') || text[pos] == QChar('-'))) {
    negativ = text[pos] == QChar('-');
    ++pos;
  }
  // Blanks alone, a lone sign, or an empty text give no value.
  if (pos == text.size()) return std::nullopt;
  long long wert = 0;
  for (; pos < text.size(); ++pos) {
    const QChar c = text[pos];
    if (c < QChar('0') || c > QChar('9')) return std::nullopt;
    wert = wert * 10 + (c.unicode() - '0');
    // The bound is INT_MAX + 1 so that "-2147483648" still reads; a positive value that large is
    // rejected by the range check below.
    if (wert > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negativ) wert = -wert;
  if (wert < std::numeric_limits<int>::min() || wert > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(wert);
}

}  // namespace toto::output
