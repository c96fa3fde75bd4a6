#include <gtest/gtest.h>

#include "rows/input_error.h"
#include "rows/stored_row.h"

namespace toto::rows {
namespace {

// Games placed in reverse order: position p holds game N+1-p. Position p ranks the
// outcomes by p's tendencies below; the row holds rank (p mod 3) + 1 at position p.
Rangfolge Umgekehrt(int N) {
  Rangfolge r;
  for (int p = 1; p <= N; ++p) {
    if (p % 2) r.Tipp_Rangfolge(N + 1 - p, p, 50, 30, 20);  // 1, 0, 2
    else r.Tipp_Rangfolge(N + 1 - p, p, 20, 30, 50);        // 2, 0, 1
  }
  return r;
}

Reihenwort Muster() {
  Tipps_nach_Position t;
  for (int p = 1; p <= 14; ++p) t[p - 1] = static_cast<uint8_t>(p % 3 + 1);
  return Packen(t);
}

int Erwarteter_Tipp(int spiel, int N) {
  const int p = N + 1 - spiel;
  const int rang = p % 3 + 1;
  static const int ungerade[] = {1, 0, 2}, gerade[] = {2, 0, 1};
  return (p % 2 ? ungerade : gerade)[rang - 1];
}

struct Speicherfall {
  int N;
  bool zusatz;
  int spalten;       // tip columns set
  bool zusatzspalte;  // column Zusatzspiel set
};

TEST(Reihe_umsetzen, EveryStorageCase) {
  const Speicherfall faelle[] = {
      {11, false, 11, false}, {11, true, 12, false}, {12, false, 12, false},
      {12, true, 13, false},  {13, false, 13, false}, {13, true, 14, false},
      {14, false, 14, false}, {14, true, 14, true},
  };
  for (const auto& f : faelle) {
    const auto reihe = Reihe_umsetzen(Muster(), Umgekehrt(f.N), f.N, f.zusatz);
    const std::string fall = "N=" + std::to_string(f.N) + (f.zusatz ? " with" : " without");
    for (int spiel = 1; spiel <= 14; ++spiel) {
      if (spiel > f.spalten) {
        EXPECT_FALSE(reihe.Tipp_Spiel[spiel - 1].has_value()) << fall << " game " << spiel;
      } else if (spiel > f.N) {
        // The additional game holds no position: stored as 0.
        EXPECT_EQ(reihe.Tipp_Spiel[spiel - 1], 0) << fall << " game " << spiel;
      } else {
        EXPECT_EQ(reihe.Tipp_Spiel[spiel - 1], Erwarteter_Tipp(spiel, f.N)) << fall << " game " << spiel;
      }
    }
    EXPECT_EQ(reihe.Zusatzspiel.has_value(), f.zusatzspalte) << fall;
    if (f.zusatzspalte) {
      EXPECT_EQ(reihe.Zusatzspiel, 0) << fall;
    }
    EXPECT_FALSE(reihe.Leer());
  }
}

TEST(Reihe_umsetzen, AnAdditionalGameAtAPositionIsStoredUnderItsNumber) {
  // 14 games where position 14 holds game 15 and game 14 holds no position.
  Rangfolge r;
  for (int p = 1; p <= 13; ++p) r.Tipp_Rangfolge(p, p, 50, 30, 20);
  r.Tipp_Rangfolge(15, 14, 10, 20, 70);
  const auto reihe = Reihe_umsetzen(Alle_Grundtipps, r, 14, true);
  EXPECT_EQ(reihe.Tipp_Spiel[13], 0);
  EXPECT_EQ(reihe.Zusatzspiel, 2);
}

TEST(Reihe_umsetzen, RejectsMissingOrRepeatedGameNumbers) {
  Rangfolge r = Umgekehrt(12);
  EXPECT_THROW(Reihe_umsetzen(Muster(), r, 13, false), Eingabefehler);  // position 13 not set up
  r.Spiel_an_Position[3] = r.Spiel_an_Position[4];
  try {
    Reihe_umsetzen(Muster(), r, 12, false);
    FAIL();
  } catch (const Eingabefehler& e) {
    EXPECT_EQ(e.Feld(), "Spiel_an_Position[5]");
  }
  EXPECT_THROW(Reihe_umsetzen(Muster(), Umgekehrt(12), 10, false), Eingabefehler);
}

}  // namespace
}  // namespace toto::rows
