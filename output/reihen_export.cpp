/*
 * Builds and writes the week's row text file: the name from week and year, the path below the
 * program directory, the number of values per line from the settings, each row's line, the whole
 * text in Windows-1252, and finally a write in one step through QSaveFile. Exporttext and
 * Tippzeile only build text and bytes; of the functions here, only Textdatei_schreiben touches the
 * disk.
 */
#include "output/reihen_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "engine/storage/types/win1252.h"

namespace toto::output {

QString Dateiname(int woche, int jahr) {
  return QStringLiteral("%1_%2.txt").arg(woche).arg(jahr);
}

QString Exportdatei(const QString& programmverzeichnis, const QString& dateiname) {
  return QDir(programmverzeichnis).filePath(Arbeitsverzeichnis_Name + QChar('/') + dateiname);
}

int Anzahl_Werte(const Toto_Einstellungen& einstellungen) {
  // Example: 13 games plus "t" give 14; 10 games give 10, which lies outside 12 … 15 and becomes
  // 11; a null Anzahl_Spiele counts as 0 and also gives 11.
  const int n = einstellungen.Anzahl_Spiele.value_or(0) + (einstellungen.Zusatzspiel == "t" ? 1 : 0);
  return n >= 12 && n <= 15 ? n : 11;
}

QString Tippzeile(const Gespeicherte_Reihe& reihe, int anzahl_werte, const QString& trennzeichen) {
  QString zeile;
  for (int k = 0; k < anzahl_werte; ++k) {
    if (k > 0) zeile += trennzeichen;
    // Values past the 14 game columns come from Zusatzspiel; Anzahl_Werte gives at most 15, so
    // only the 15th value reads it.
    const Wert16& tipp = k < 14 ? reihe.Tipp_Spiel[k] : reihe.Zusatzspiel;
    zeile += QString::number(tipp.value_or(0));
  }
  return zeile;
}

QByteArray Exporttext(const std::vector<Gespeicherte_Reihe>& reihen, int bis, int anzahl_werte,
                      const QString& trennzeichen) {
  QByteArray text;
  for (const Gespeicherte_Reihe& reihe : reihen) {
    // The rows arrive in ascending row number, so the first number above `bis` ends the loop.
    if (reihe.Reihe > bis) break;
    if (reihe.Leer()) continue;
    // The line is converted from UTF-16 to Windows-1252 bytes before CR LF is appended, so the
    // separator is written in that encoding too.
    text += QByteArray::fromStdString(tdb::WideToAnsi(Tippzeile(reihe, anzahl_werte, trennzeichen).toStdU16String()));
    text += "\r\n";
  }
  return text;
}

std::optional<QString> Textdatei_schreiben(const QString& datei, const QByteArray& inhalt) {
  const QString verzeichnis = QFileInfo(datei).absolutePath();
  if (!QDir().mkpath(verzeichnis)) {
    return QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.")
        .arg(QDir::toNativeSeparators(verzeichnis));
  }
  QSaveFile ausgabe(datei);
  // Unbuffered, so a short write (disk full, size limit) shows in write()'s count: a
  // buffered QSaveFile was seen to commit the part that fitted.
  if (!ausgabe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return ausgabe.errorString();
  // A count shorter than the content, or any device error, discards the temporary file, so the
  // target keeps its old content.
  if (ausgabe.write(inhalt) != inhalt.size() || ausgabe.error() != QFileDevice::NoError) {
    const QString grund = ausgabe.errorString();
    ausgabe.cancelWriting();
    return grund;
  }
  // commit() moves the temporary file onto the target's name; the new content appears only at this
  // step.
  if (!ausgabe.commit()) return ausgabe.errorString();
  return std::nullopt;
}

}  // namespace toto::output
