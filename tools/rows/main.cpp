// totorows: counts or reduces a system given as JSON and writes the result as JSON.
//
//   totorows [file]      reads the file, or standard input when no file or "-" is given
//
// Exit codes: 0 done; 1 the system cannot be reduced (too many rows), a file cannot be
// read, the output cannot be written, or the computation failed; 2 bad input (wrong
// arguments, input larger than 1 MiB, malformed JSON or a value out of range; the
// message names the field).
#include <cstdio>
#include <iostream>
#include <string>

#include "rows/expansion.h"
#include "rows/input_error.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"
#include "tools/common/arguments.h"
#include "tools/common/bounded_input.h"
#include "tools/common/command_main.h"
#include "tools/rows/result_json.h"
#include "tools/rows/system_json.h"

namespace {

using namespace toto::rows;
using toto::tools::CommandError;
using toto::tools::Failure;

// The row command refuses to reduce larger systems; so does this command.
constexpr int32_t Hoechstens_Systemreihen = 50000;

// A system with all its groups and bounds takes a few kilobytes; far more is no system.
constexpr std::size_t Hoechstens_Eingabe = 1 << 20;

constexpr toto::tools::ExitCodes Abschlusscodes{.Usage = 2, .BadInput = 2, .Unreadable = 1, .Failed = 1};

const char* const Hilfe =
    "usage: totorows [file]\n"
    "Reads a system as JSON from the file or from standard input and writes the number of\n"
    "system rows, the picked rows and their security as JSON to standard output.\n"
    "Format: docs/rows-json.md. Exit codes: 0 done, 1 not computable or not readable or\n"
    "writable, 2 bad input.\n";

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

int Befehl(int argc, char** argv) {
  toto::tools::CheckArgumentLengths(argc, argv);
  if (argc > 2) throw CommandError(Failure::Usage, std::string("one file at most\n") + Hilfe);
  const std::string pfad = argc == 2 ? argv[1] : "-";
  if (pfad == "-h" || pfad == "--help") {
    std::cout << Hilfe;
    return 0;
  }
  const std::string text = toto::tools::ReadBoundedInput(pfad, Hoechstens_Eingabe);
  try {
    return Ausfuehren(text);
  } catch (const Eingabefehler& fehler) {
    throw CommandError(Failure::BadInput, fehler.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return toto::tools::RunCommand("totorows", Abschlusscodes, [&] { return Befehl(argc, argv); });
}
