#pragma once
// Helpers of the output tests: a data source of fixed settings and rows, an
// environment that records messages instead of showing them, and the crosses of a PDF
// page read back with pdftotext.
#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "output/ausgabe_quelle.h"
#include "output/ausgabe_umgebung.h"

namespace toto::output {
// A cross in test messages: (x, y).
inline void PrintTo(const Marke& m, std::ostream* os) { *os << "(" << m.X << ", " << m.Y << ")"; }
}  // namespace toto::output

namespace toto::output::test {

class Feste_Quelle : public Ausgabe_Quelle {
 public:
  Toto_Einstellungen Einstellungen() const override { return FEinstellungen; }
  int Woche_aktuell() const override { return FWoche; }
  int Jahr_aktuell() const override { return FJahr; }
  std::vector<Gespeicherte_Reihe> Reihen() const override { return FReihen; }

  Toto_Einstellungen FEinstellungen;
  int FWoche = 8;
  int FJahr = 2020;
  std::vector<Gespeicherte_Reihe> FReihen;
};

// Messages and questions are recorded; questions get FAntwort. The PDF file name is
// FPDF_Datei; a print request records the page and gives FDrucker_bereit.
class Aufzeichnende_Umgebung : public Ausgabe_Umgebung {
 public:
  void Information(QWidget*, const QString& text) override { FMeldungen.push_back(text); }
  bool Frage_Ja_Nein(QWidget*, const QString& text) override {
    FFragen.push_back(text);
    return FAntwort;
  }
  QString PDF_Dateiname(QWidget*, const QString&) override { return FPDF_Datei; }
  bool Drucken_mit_Vorschau(QWidget*, const Spielschein_Seite& seite) override {
    FGedruckt.push_back(seite);
    return FDrucker_bereit;
  }

  std::vector<QString> FMeldungen;
  std::vector<QString> FFragen;
  bool FAntwort = true;
  QString FPDF_Datei;
  bool FDrucker_bereit = true;
  std::vector<Spielschein_Seite> FGedruckt;
};

// Rows 1 … n of a pool with `spiele` games (more tips stay null). The tip of game g in
// row r cycles through 1, 0, 2 so that every box position occurs.
std::vector<Gespeicherte_Reihe> Reihen_erzeugen(int n, int spiele, bool zusatzspiel = false);
int Tipp_von(int reihe, int spiel);  // the tip Reihen_erzeugen gives game `spiel` (1-based)

// The top-left corners of the "x" texts on the first page of a PDF, in pixels of the
// given resolution.
struct Gelesene_Marke {
  double X = 0;
  double Y = 0;
};
std::vector<Gelesene_Marke> Marken_lesen(const QString& pdf, int aufloesung);

}  // namespace toto::output::test
