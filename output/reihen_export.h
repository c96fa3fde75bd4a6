#pragma once
// The row text file of a week: "Arbeit/<Woche>_<Jahr>.txt" below the program
// directory, one line per stored row, lines ending in CR LF, Windows-1252 text, no
// header. A line holds n outcome codes ("1", "0", "2"; a null tip is "0") joined by
// the separator as typed, nothing before the first or after the last:
//   n = Anzahl_Spiele + 1 with an additional game ("t"), else Anzahl_Spiele; taken as
//   11 when that is not 12 … 15. Value k ≤ 14 is Tipp_Spiel_k, value 15 Zusatzspiel.
// Example, 13 games with additional game and ";": "1;0;2;1;1;0;0;2;1;1;0;2;1;2".
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "output/ausgabe_quelle.h"

namespace toto::output {

// The name of the export directory below the program directory.
inline const QString Arbeitsverzeichnis_Name = QStringLiteral("Arbeit");

// "<week>_<year>.txt" without leading zeros (week 8 of 2020: "8_2020.txt").
QString Dateiname(int woche, int jahr);

// The program directory (with or without trailing separator) joined with
// "Arbeit/" and the file name.
QString Exportdatei(const QString& programmverzeichnis, const QString& dateiname);

// Values per line for the pool's settings.
int Anzahl_Werte(const Toto_Einstellungen& einstellungen);

QString Tippzeile(const Gespeicherte_Reihe& reihe, int anzahl_werte, const QString& trennzeichen);

// The file's content: the lines of every non-empty row numbered up to `bis`, in the
// order given (ascending row number); empty rows are skipped.
QByteArray Exporttext(const std::vector<Gespeicherte_Reihe>& reihen, int bis, int anzahl_werte,
                      const QString& trennzeichen);

// Replaces the file's content as one step: the text goes to a temporary file beside
// it, which then takes the file's name, so a failure leaves the old file (or none) and
// no partial one. Creates the directory when missing. Gives the reason of a failure.
std::optional<QString> Textdatei_schreiben(const QString& datei, const QByteArray& inhalt);

}  // namespace toto::output
