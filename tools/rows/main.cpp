// totorows: counts or reduces a system given as JSON and writes the result as JSON.
//
//   totorows [file]      reads the file, or standard input when no file or "-" is given
//
// Exit codes: 0 done, 1 the system cannot be reduced (too many rows) or a file cannot be
// read, 2 bad input (malformed JSON or a value out of range; the message names the field).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "rows/expansion.h"
#include "rows/input_error.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"
#include "tools/rows/result_json.h"
#include "tools/rows/system_json.h"

namespace {

using namespace toto::rows;

// The row command refuses to reduce larger systems; so does this command.
constexpr int32_t Hoechstens_Systemreihen = 50000;

const char* const Hilfe =
    "usage: totorows [file]\n"
    "Reads a system as JSON from the file or from standard input and writes the number of\n"
    "system rows, the picked rows and their security as JSON to standard output.\n"
    "Format: docs/rows-json.md. Exit codes: 0 done, 1 not computable, 2 bad input.\n";

int Ausfuehren(const std::string& text) {
  const werkzeug::Eingabe eingabe = werkzeug::System_lesen(werkzeug::Json_parsen(text));
  const int32_t anzahl = Systemreihen_zaehlen(eingabe.System);
  if (eingabe.Art == werkzeug::Modus::Zaehlen) {
    std::cout << werkzeug::Ergebnis_schreiben(eingabe, anzahl, nullptr).dump(2) << "\n";
    return 0;
  }
  if (anzahl > Hoechstens_Systemreihen) {
    std::cerr << "totorows: the system has " << anzahl
              << " rows; System auf <= 50000 Reihen reduzieren!\n";
    return 1;
  }
  const auto reihen = In_Lesefolge(Systemreihen_ermitteln(eingabe.System));
  const auto kuerzung = Reihenkuerzung_berechnen(reihen, eingabe.Einstellungen);
  std::cout << werkzeug::Ergebnis_schreiben(eingabe, anzahl, &kuerzung).dump(2) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pfad = "-";
  if (argc > 2) {
    std::cerr << Hilfe;
    return 2;
  }
  if (argc == 2) {
    pfad = argv[1];
    if (pfad == "-h" || pfad == "--help") {
      std::cout << Hilfe;
      return 0;
    }
  }
  std::stringstream text;
  if (pfad == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream datei(pfad, std::ios::binary);
    if (!datei) {
      std::cerr << "totorows: cannot read " << pfad << "\n";
      return 1;
    }
    text << datei.rdbuf();
  }
  try {
    return Ausfuehren(text.str());
  } catch (const Eingabefehler& fehler) {
    std::cerr << "totorows: " << fehler.what() << "\n";
    return 2;
  }
}
