// Row computation: counting, expanding and reducing systems, each against the literal
// step-by-step implementation of the tests, which runs once per figure in the same
// program. Every fast figure reports the literal time and the speed-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"
#include "tests/rows/literal_rows.cpp"  // the literal reference, compiled into this program

namespace {

using namespace toto::rows;
using Uhr = std::chrono::steady_clock;

Systemdefinition Unbeschraenkt14() {
  Systemdefinition s;
  s.Anzahl_Spiele = 14;
  return s;
}

// A system of the usual shape: at least 6 basic tips and at most 3 third tips overall,
// at least 3 basic tips among the first 5, at most 2 second tips among the last 5.
Systemdefinition Beschraenkt14() {
  Systemdefinition s;
  s.Anzahl_Spiele = 14;
  s.Gruppe_setzen(1, 1, 14);
  s.Grenze_setzen(1, 14, Grenze::Tipp_1_Min, 6);
  s.Grenze_setzen(1, 14, Grenze::Tipp_3_Max, 3);
  s.Gruppe_setzen(2, 1, 5);
  s.Grenze_setzen(2, 5, Grenze::Tipp_1_Min, 3);
  s.Gruppe_setzen(3, 10, 14);
  s.Grenze_setzen(3, 14, Grenze::Tipp_2_Max, 2);
  return s;
}

// 48470 system rows: at least 7 basic tips and at most 2 third tips overall, at most one
// second tip among the first 7 positions.
Systemdefinition System50000() {
  Systemdefinition s;
  s.Anzahl_Spiele = 14;
  s.Gruppe_setzen(1, 1, 14);
  s.Grenze_setzen(1, 14, Grenze::Tipp_1_Min, 7);
  s.Grenze_setzen(1, 14, Grenze::Tipp_3_Max, 2);
  s.Gruppe_setzen(2, 1, 7);
  s.Grenze_setzen(2, 7, Grenze::Tipp_2_Max, 1);
  return s;
}

Kuerzungseinstellungen Einstellungen750() {
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 14;
  e.Reihenbegrenzung = 750;
  e.Sicherheit = true;
  e.Rang = {14, 13, 12, 11, 10, 0, 0};
  return e;
}

// Seconds of one run of the literal implementation, measured once per name.
double Literal_Sekunden(const std::string& name, const std::function<int64_t()>& lauf,
                        int64_t erwartet) {
  static std::map<std::string, double> gemessen;
  auto it = gemessen.find(name);
  if (it != gemessen.end()) return it->second;
  const auto beginn = Uhr::now();
  const int64_t ergebnis = lauf();
  const double sekunden = std::chrono::duration<double>(Uhr::now() - beginn).count();
  if (ergebnis != erwartet) {
    std::fprintf(stderr, "%s: literal implementation gives %lld, fast one %lld\n", name.c_str(),
                 static_cast<long long>(ergebnis), static_cast<long long>(erwartet));
    std::abort();
  }
  return gemessen[name] = sekunden;
}

// Runs the fast body under the benchmark loop and reports the literal comparison.
void Vergleichen(benchmark::State& state, const std::string& name,
                 const std::function<int64_t()>& schnell, const std::function<int64_t()>& literal) {
  int64_t ergebnis = 0;
  double sekunden = 0;
  for (auto _ : state) {
    const auto beginn = Uhr::now();
    ergebnis = schnell();
    sekunden += std::chrono::duration<double>(Uhr::now() - beginn).count();
    benchmark::DoNotOptimize(ergebnis);
  }
  // After the loop the benchmark's timer has stopped.
  const double literal_s = Literal_Sekunden(name, literal, ergebnis);
  const double je_lauf = sekunden / static_cast<double>(state.iterations());
  state.counters["result"] = static_cast<double>(ergebnis);
  state.counters["literal_ms"] = literal_s * 1000.0;
  state.counters["speedup"] = literal_s / je_lauf;
}

void BM_Zaehlen_unbeschraenkt_14(benchmark::State& state) {
  const auto s = Unbeschraenkt14();
  Vergleichen(
      state, "unbounded", [&] { return int64_t{Systemreihen_zaehlen(s)}; },
      [&] {
        std::vector<literal::Reihen_Wo_Satz> leer;
        return int64_t{literal::Systemreihen_ermitteln(s, false, leer)};
      });
}

void BM_Zaehlen_beschraenkt_14(benchmark::State& state) {
  const auto s = Beschraenkt14();
  Vergleichen(
      state, "bounded", [&] { return int64_t{Systemreihen_zaehlen(s)}; },
      [&] {
        std::vector<literal::Reihen_Wo_Satz> leer;
        return int64_t{literal::Systemreihen_ermitteln(s, false, leer)};
      });
}

void BM_Ermitteln_50000(benchmark::State& state) {
  const auto s = System50000();
  Vergleichen(
      state, "expand", [&] { return static_cast<int64_t>(In_Lesefolge(Systemreihen_ermitteln(s)).size()); },
      [&] {
        std::vector<literal::Reihen_Wo_Satz> reihen;
        return int64_t{literal::Systemreihen_ermitteln(s, true, reihen)};
      });
}

// Expansion of the 48470-row system, reading order and the reduction to 750 rows with
// the security on; the result figure is a checksum of the picked system row numbers.
void BM_Kuerzung_750_mit_Sicherheit(benchmark::State& state) {
  const auto s = System50000();
  const auto e = Einstellungen750();
  Vergleichen(
      state, "reduce",
      [&] {
        const auto k = Reihenkuerzung_berechnen(In_Lesefolge(Systemreihen_ermitteln(s)), e);
        int64_t summe = 0;
        for (const auto& r : k.Reihen) summe = summe * 31 + r.Systemreihe;
        return summe;
      },
      [&] {
        std::vector<literal::Reihen_Wo_Satz> reihen;
        literal::Systemreihen_ermitteln(s, true, reihen);
        literal::Einstellungen le;
        le.Anzahl_Spiele = 14;
        le.Reihenbegrenzung = 750;
        le.Sicherheit = true;
        for (int r = 1; r <= 5; ++r) le.Rang[r] = static_cast<int16_t>(15 - r);
        const auto k = literal::Reihenkuerzung_berechnen(reihen, le);
        // Row numbers of the picked rows, found by their tips.
        std::map<std::array<int16_t, 15>, int32_t> nummer;
        for (const auto& satz : reihen) {
          std::array<int16_t, 15> t;
          std::copy(std::begin(satz.Tipp_Spiel), std::end(satz.Tipp_Spiel), t.begin());
          nummer[t] = satz.Reihe;
        }
        int64_t summe = 0;
        for (const auto& ku : k.Reihen_Ku) {
          std::array<int16_t, 15> t;
          std::copy(std::begin(ku.Tipp_Spiel), std::end(ku.Tipp_Spiel), t.begin());
          summe = summe * 31 + nummer[t];
        }
        return summe;
      });
}

// The reduction alone, system rows prepared outside the measurement.
void BM_Kuerzung_750_nur_Kuerzung(benchmark::State& state) {
  const auto reihen = In_Lesefolge(Systemreihen_ermitteln(System50000()));
  auto e = Einstellungen750();
  e.Sicherheit = state.range(0) != 0;
  for (auto _ : state) {
    auto k = Reihenkuerzung_berechnen(reihen, e);
    benchmark::DoNotOptimize(k);
  }
}

}  // namespace

BENCHMARK(BM_Zaehlen_unbeschraenkt_14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zaehlen_beschraenkt_14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ermitteln_50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kuerzung_750_mit_Sicherheit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kuerzung_750_nur_Kuerzung)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
