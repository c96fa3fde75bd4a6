// The row command through the database against the row library alone, on the same
// system in the same run: 14 games, at least 7 basic tips and at most 2 third tips
// overall, at most one second tip among the first 7 positions (48470 system rows),
// reduced to 750 rows with the security of five ranks.
//   database - both presses on the data side: count into Anzahl, then expand, reduce
//              and store Reihen_Wo with its coverage, Reihen_Ku, Reihen and Sicherheit
//              (each run after the first with another ranking, so that every stored
//              row changes, as after a changed tendency);
//   library  - count, expand, sort into the reading order, reduce, translate the rows.
// The best wall-clock time and the best processor time of the process (all threads,
// less disturbed by other processes on the machine) of each side, and their ratios
// (database / library), are printed at the end.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <map>
#include <filesystem>
#include <string>

#include "app/data/data_module_toto.h"
#include "bench/peer_timing.h"
#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"
#include "rows/stored_row.h"
#include "tools/totodb/provision/provision.h"

namespace {

using namespace toto;
using tdb::TFieldValue;

rows::Systemdefinition System50000() {
  rows::Systemdefinition s;
  s.Anzahl_Spiele = 14;
  s.Gruppe_setzen(1, 1, 14);
  s.Grenze_setzen(1, 14, rows::Grenze::Tipp_1_Min, 7);
  s.Grenze_setzen(1, 14, rows::Grenze::Tipp_3_Max, 2);
  s.Gruppe_setzen(2, 1, 7);
  s.Grenze_setzen(2, 7, rows::Grenze::Tipp_2_Max, 1);
  return s;
}

rows::Kuerzungseinstellungen Einstellungen750() {
  rows::Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 14;
  e.Reihenbegrenzung = 750;
  e.Sicherheit = true;
  e.Rang = {14, 13, 12, 11, 10, 0, 0};
  return e;
}

// Games 14..1 over the positions; the variant shifts the tendencies, which changes the
// outcome of every tip rank at some positions.
rows::Rangfolge Rangfolge(int variante) {
  rows::Rangfolge r;
  for (int p = 1; p <= 14; ++p)
    r.Tipp_Rangfolge(15 - p, p, 40 + (p + variante) % 3 * 10, 30, 30 - variante % 2 * 15);
  return r;
}

// A Toto database with association 3 set to 14 games, 750 rows, the security of ranks
// 14 to 10, and the system above for its current selection.
class TDatenbank {
 public:
  TDatenbank() : FDir(bench::BenchDir("row_command", "50000")) {
    provision::CreateTotoDatabase(FDir, {}, true);
    FDm.Programmverzeichnis = FDir + "/";
    for (char16_t c : provision::WahlPassword()) FDm.Passwort_Wahl += static_cast<char>(c);
    FDm.Datenbank_Open_7();
    FDm.Table_Toto.Edit();
    FDm.Feld("Table_TotoAnzahl_Spiele").SetAsInteger(14);
    FDm.Feld("Table_TotoZusatzspiel").SetAsString("f");
    FDm.Feld("Table_TotoReihenbegrenzung").SetAsInteger(750);
    FDm.Feld("Table_TotoSicherheit").SetAsString("t");
    const auto e = Einstellungen750();
    for (int r = 1; r <= 7; ++r) {
      tdb::TField& f = FDm.Feld("Table_TotoRang_" + std::to_string(r));
      if (e.Rang[r - 1] > 0) f.SetAsInteger(e.Rang[r - 1]);
      else f.Clear();
    }
    FDm.Table_Toto.Post();
    System_schreiben();
  }
  ~TDatenbank() {
    FDm.Datenbank_Close_7();
    std::filesystem::remove_all(FDir);
  }
  data::TDataModule_Toto& Dm() { return FDm; }

 private:
  void System_schreiben() {
    std::vector<TFieldValue> kopf;
    for (const char* s : {"ID_Verband", "Jahr_aktuell", "Woche_aktuell", "ID_Ziehung", "ID_Tendenz"})
      kopf.push_back(std::int64_t{FDm.Feld(std::string("Table_Wahl") + s).AsInteger()});
    const auto mit = [&](std::initializer_list<TFieldValue> rest) {
      auto werte = kopf;
      werte.insert(werte.end(), rest);
      return werte;
    };
    const TFieldValue null = tdb::TNull{};
    for (tdb::TTdbTable* t : {&FDm.Table_System, &FDm.Table_System_Gr}) t->Close();
    tdb::TTdbTable system, gruppen;
    for (auto [t, name] : {std::pair{&system, "System"}, std::pair{&gruppen, "System_Gr"}}) {
      t->SetDatabaseName(FDm.TdbDatabase_Toto.DatabaseName());
      t->SetTableName(name);
      t->Open();
      while (!t->IsEmpty()) t->Delete();  // a new database: only this selection's records
    }
    system.AppendRecord(mit({std::int64_t{1}, std::int64_t{14}, std::int64_t{14}, std::int64_t{7}, null, std::int64_t{2}}));
    system.AppendRecord(mit({std::int64_t{2}, std::int64_t{7}, std::int64_t{7}, null, std::int64_t{1}, null}));
    gruppen.AppendRecord(mit({std::int64_t{1}, std::int64_t{1}, std::int64_t{14}}));
    gruppen.AppendRecord(mit({std::int64_t{2}, std::int64_t{1}, std::int64_t{7}}));
    system.Close();
    gruppen.Close();
    for (tdb::TTdbTable* t : {&FDm.Table_System, &FDm.Table_System_Gr}) t->Open();
  }

  std::string FDir;
  data::TDataModule_Toto FDm;
};

// Best processor seconds of the whole process per phase name.
std::map<std::string, double>& Prozessorsekunden() {
  static std::map<std::string, double> s;
  return s;
}

using bench::ProcessCpuSeconds;

template <typename F>
void Messen(const std::string& name, F&& body) {
  const double beginn = ProcessCpuSeconds();
  bench::Phase(name, body);
  const double s = ProcessCpuSeconds() - beginn;
  auto& best = Prozessorsekunden();
  if (!best.count(name) || s < best[name]) best[name] = s;
}

void BM_Zeilenbefehl_Datenbank(benchmark::State& state) {
  TDatenbank db;
  int variante = 0;
  std::int64_t reihen = 0;
  for (auto _ : state) {
    db.Dm().Rangfolge = Rangfolge(variante++);
    Messen("database", [&] {
      db.Dm().Reihen_zaehlen();
      reihen = static_cast<std::int64_t>(db.Dm().Reihen_kuerzen({}).Reihen.size());
    });
  }
  if (db.Dm().Feld("Table_AnzahlAnzahl_Reihen").AsInteger() != 48470 || reihen != 750) state.SkipWithError("wrong result");
  state.counters["rows"] = static_cast<double>(reihen);
}

void BM_Zeilenbefehl_Bibliothek(benchmark::State& state) {
  const rows::Systemdefinition system = System50000();
  const rows::Rangfolge rangfolge = Rangfolge(0);
  std::int64_t reihen = 0;
  for (auto _ : state) {
    Messen("library", [&] {
      benchmark::DoNotOptimize(rows::Systemreihen_zaehlen(system));
      const auto lesefolge = rows::In_Lesefolge(rows::Systemreihen_ermitteln(system));
      const auto k = rows::Reihenkuerzung_berechnen(lesefolge, Einstellungen750());
      for (const auto& g : k.Reihen) benchmark::DoNotOptimize(rows::Reihe_umsetzen(g.Tipps, rangfolge, 14, false));
      reihen = static_cast<std::int64_t>(k.Reihen.size());
    });
  }
  state.counters["rows"] = static_cast<double>(reihen);
}

}  // namespace

BENCHMARK(BM_Zeilenbefehl_Datenbank)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zeilenbefehl_Bibliothek)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto* s : {&toto::bench::Seconds(), &Prozessorsekunden()}) {
    if (!s->count("database") || !s->count("library")) continue;
    std::printf("row command, 48470 system rows to 750 with security, %s: database %.3f s, library %.3f s, "
                "ratio database/library %.2f\n",
                s == &Prozessorsekunden() ? "processor time" : "wall clock", (*s)["database"], (*s)["library"],
                (*s)["database"] / (*s)["library"]);
  }
  return 0;
}
