// A made-up league season around a given date: five leagues with their teams, a
// double round robin (four rounds for the small league) with a round every weekend
// (Friday to Sunday) and every third week a further one on Tuesday and Wednesday,
// starting 14 weeks before the date's week (so that the date's week has a weekend
// and a midweek round and the weeks after it have matches), estimates for every
// match and goals for the matches before the date.
//
// Random numbers come from SplitMix64 and are mapped by this file's own arithmetic,
// so the same seed and date give the same bytes on every platform.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/totodb/provision/calendar.h"
#include "tools/totodb/provision/fill_data.h"
#include "tools/totodb/provision/passwords.h"
#include "tools/totodb/provision/record_writer.h"

namespace toto::provision {
namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : FState(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t FState;
};

enum class NameStyle { PrefixTown, TownSuffix };

struct League {
  int Competition;  // association × 1000 + division
  int Association;
  int Teams;
  int Cycles;  // how often every pairing is played (home and away count as two)
  NameStyle Style;
  std::vector<const char*> Affixes;
  std::vector<const char*> Towns;
};

const std::vector<League>& Leagues() {
  static const std::vector<League> leagues = {
      {3001, 3, 18, 2, NameStyle::PrefixTown,
       {"FC", "SV", "TSV", "VfB", "VfL", "SC", "1. FC", "Borussia", "Eintracht", "Fortuna", "SpVgg", "Union"},
       {"Rheinstadt", "Waldhausen", "Bergheim", "Lindenau", "Neustadt", "Steinfeld", "Altenburg", "Seedorf",
        "Hohenwarth", "Ostermoor", "Kirchberg", "Talheim", "Rosenau", "Brunnwald", "Mühlental", "Falkenried",
        "Grünwiese", "Hafenstedt"}},
      {3002, 3, 18, 2, NameStyle::PrefixTown,
       {"FC", "SV", "TSV", "VfR", "SC", "FSV", "Rot-Weiß", "Viktoria", "Alemannia", "Arminia", "Germania", "TuS"},
       {"Buchenau", "Wolfsfelde", "Sonnenberg", "Elbhafen", "Lerchenfeld", "Birkenwerder", "Auental", "Schönbrück",
        "Moorhausen", "Felsenheim", "Weidenbach", "Kranichstedt", "Löwenstadt", "Ebersau", "Tannenbühl",
        "Holzkirchen", "Rabenfurt", "Quellental"}},
      {4001, 4, 10, 4, NameStyle::PrefixTown,
       {"SK", "SV", "FC", "ASK", "SC", "Austria", "Admira"},
       {"Donautal", "Almdorf", "Kremsberg", "Seewalchen", "Innbruck", "Murhofen", "Steinach", "Gmundtal",
        "Leobenau", "Drautal"}},
      {8001, 8, 20, 2, NameStyle::TownSuffix,
       {"United", "City", "Rovers", "Town", "Athletic", "Albion", "Wanderers", "County"},
       {"Kingsmere", "Harwick", "Bramfield", "Eastholme", "Thornleigh", "Westbury Vale", "Ravensworth", "Millbrook",
        "Oakhampton", "Fenwick", "Stourleigh", "Haverton", "Ashcombe", "Pennington", "Greywater", "Lynford",
        "Redcliffe", "Whitmore", "Dunbridge", "Colbury"}},
      {6001, 6, 20, 2, NameStyle::PrefixTown,
       {"Real", "CD", "UD", "Atlético", "Deportivo", "CF", "SD", "Racing"},
       {"Montalbán", "Villanueva", "Sierra Alta", "Puerto Claro", "Valdemar", "Castellar", "Río Verde",
        "San Lorenzo", "Almadén", "Torreblanca", "Campo Real", "Los Olivos", "Peñarroja", "Alcázar",
        "Santa Brígida", "Vallehermoso", "Costa Dorada", "Miraflores", "Navalmoral", "Bellavista"}},
  };
  return leagues;
}

struct Team {
  std::int32_t Id;
  std::string Name;
  std::string Short;
  double Strength;  // 0.55 … 1.45
};

std::vector<Team> MakeTeams(const League& league, Random& random) {
  std::vector<Team> teams;
  for (int i = 0; i < league.Teams; ++i) {
    const std::string town = league.Towns[static_cast<std::size_t>(i)];
    const std::string affix = league.Affixes[static_cast<std::size_t>(random.Below(static_cast<int>(league.Affixes.size())))];
    const std::string name = league.Style == NameStyle::PrefixTown ? affix + " " + town : town + " " + affix;
    teams.push_back({league.Competition * 100 + i + 1, name, town, 0.55 + 0.9 * random.Unit()});
  }
  return teams;
}

// Pairings by the circle method: round r of one cycle pairs the teams of a rotated
// list from both ends; home rights alternate by round and swap in every second cycle.
std::vector<std::vector<std::pair<int, int>>> MakeRounds(int teams, int cycles) {
  std::vector<int> circle(static_cast<std::size_t>(teams));
  for (int i = 0; i < teams; ++i) circle[static_cast<std::size_t>(i)] = i;
  std::vector<std::vector<std::pair<int, int>>> single;
  for (int r = 0; r < teams - 1; ++r) {
    std::vector<std::pair<int, int>> round;
    for (int i = 0; i < teams / 2; ++i) {
      int home = circle[static_cast<std::size_t>(i)];
      int away = circle[static_cast<std::size_t>(teams - 1 - i)];
      if ((r + i) % 2 == 1) std::swap(home, away);
      round.emplace_back(home, away);
    }
    single.push_back(round);
    std::rotate(circle.begin() + 1, circle.end() - 1, circle.end());
  }
  std::vector<std::vector<std::pair<int, int>>> rounds;
  for (int c = 0; c < cycles; ++c)
    for (auto round : single) {
      if (c % 2 == 1)
        for (auto& pairing : round) std::swap(pairing.first, pairing.second);
      rounds.push_back(round);
    }
  return rounds;
}

constexpr int kWeeksBeforeToday = 14;

// The day of match m of a round; weekend rounds from Friday (day offset 4) to Sunday,
// midweek rounds on Tuesday and Wednesday.
tdb::TTdbDate MatchDate(const tdb::TTdbDate& monday, bool midweek, int m, int matches) {
  int offset;
  if (midweek) offset = m < matches / 2 ? 1 : 2;
  else offset = m == 0 ? 4 : (m < matches - 2 ? 5 : 6);
  return AddDays(monday, offset);
}

double Round1(double v) { return std::round(v * 10.0) / 10.0; }

struct Estimate {
  double Home, Draw, Away;  // percentages, one decimal, summing to 100
};

Estimate EstimateOf(double home, double away) {
  const double diff = home + 0.15 - away;  // home advantage
  const double w = 1.0 / (1.0 + std::exp(-2.5 * diff));
  const double draw = 0.29 - 0.24 * std::fabs(w - 0.5);
  const double h = Round1((1.0 - draw) * w * 100.0);
  const double d = Round1(draw * 100.0);
  return {h, d, Round1(100.0 - h - d)};
}

double PoissonAtMost(double lambda, int k) {
  double term = std::exp(-lambda), sum = term;
  for (int i = 1; i <= k; ++i) sum += (term *= lambda / i);
  return sum;
}

// Goals of a played match: the outcome drawn by the estimate, then plausible scores.
std::pair<int, int> PlayGoals(const Estimate& e, Random& random) {
  const double u = random.Unit() * 100.0;
  auto small = [&] {
    const double v = random.Unit();
    return v < 0.5 ? 0 : v < 0.85 ? 1 : 2;
  };
  if (u < e.Home + e.Draw && u >= e.Home) {
    const double v = random.Unit();
    const int g = v < 0.3 ? 0 : v < 0.75 ? 1 : v < 0.95 ? 2 : 3;
    return {g, g};
  }
  const int loser = small();
  const int winner = loser + 1 + (random.Unit() < 0.4 ? 1 : 0) + (random.Unit() < 0.15 ? 1 : 0);
  return u < e.Home ? std::pair{winner, loser} : std::pair{loser, winner};
}

void WriteEstimate(RecordWriter& out, std::int32_t match, const char* kind, const Estimate& e, double lambda,
                   double homeShare) {
  const double hc1Home = Round1(e.Home * 0.52), hc1Draw = Round1(e.Home * 0.3);
  const double lh = lambda * homeShare, la = lambda - lh;
  out.Int("ID_Spielpaarung", match)
      .Text("Estimations_Quote", kind)
      .Float("Heimsieg", e.Home)
      .Float("Unentschieden", e.Draw)
      .Float("Auswaertssieg", e.Away)
      .Float("Heimsieg_Hc1", hc1Home)
      .Float("Unentschieden_Hc1", hc1Draw)
      .Float("Auswaertssieg_Hc1", Round1(100.0 - hc1Home - hc1Draw))
      .Float("Tore_kl15", Round1(PoissonAtMost(lambda, 1) * 100.0))
      .Float("Tore_kl25", Round1(PoissonAtMost(lambda, 2) * 100.0))
      .Float("Tore_gr25", Round1((1.0 - PoissonAtMost(lambda, 2)) * 100.0))
      .Float("Tore_gr35", Round1((1.0 - PoissonAtMost(lambda, 3)) * 100.0))
      .Float("Tore_ggb11", Round1((1.0 - std::exp(-lh)) * (1.0 - std::exp(-la)) * 100.0))
      .Append();
}

}  // namespace

void FillLeagueData(tdb::TTdbCatalog& catalog, const tdb::TTdbDate& today, std::uint32_t seed) {
  Random random(0x70746F46ull * 2654435761ull + seed);
  const tdb::TTdbDate firstMonday = AddDays(MondayOf(today), -7 * kWeeksBeforeToday);
  const std::int64_t todayNo = DayNumber(today);

  RecordWriter teamsOut(OpenTable(catalog, "Mannschaft", MannschaftPassword()));
  RecordWriter matchesOut(OpenTable(catalog, "Spielpaarung", {}));
  RecordWriter estimatesOut(OpenTable(catalog, "Estimations", {}));

  for (const League& league : Leagues()) {
    const std::vector<Team> teams = MakeTeams(league, random);
    for (const Team& t : teams)
      teamsOut.Int("ID_Sportart", 1)
          .Int("ID_Verband", league.Association)
          .Int("ID_Mannschaft", t.Id)
          .Text("Mannschaft", t.Name)
          .Text("Mannschaft_2", t.Short)
          .Text("Parsen_1", t.Name)
          .Text("Parsen_2", t.Short)
          .Text("Mannschaft_OK", "t")
          .Text("Internet", "www.fixtura.example/team/" + std::to_string(t.Id))
          .Date("Datum_letzte_Aenderung", firstMonday)
          .Append();

    const auto rounds = MakeRounds(league.Teams, league.Cycles);
    std::size_t r = 0;
    for (int week = 0; r < rounds.size(); ++week) {
      const tdb::TTdbDate monday = AddDays(firstMonday, 7 * week);
      const bool midweekWeek = week % 3 == kWeeksBeforeToday % 3;
      for (bool midweek : {true, false}) {
        if ((midweek && !midweekWeek) || r >= rounds.size()) continue;
        const auto& round = rounds[r];
        for (std::size_t m = 0; m < round.size(); ++m) {
          const Team& home = teams[static_cast<std::size_t>(round[m].first)];
          const Team& away = teams[static_cast<std::size_t>(round[m].second)];
          const tdb::TTdbDate date = MatchDate(monday, midweek, static_cast<int>(m), static_cast<int>(round.size()));
          const Estimate e = EstimateOf(home.Strength, away.Strength);
          matchesOut.Int("ID_Sportart", 1)
              .Int("ID_Verband", league.Association)
              .Int("ID_Wettbewerb", league.Competition)
              .Int("ID_Spielserie", firstMonday.Year)
              .Int("ID_Modus", 1)
              .Int("ID_Spieltag", static_cast<int>(r) + 1)
              .Date("Datum", date)
              .Text("Unzuverlaessig", "f")
              .Text("Neutral", "f")
              .Int("ID_Heimmannschaft", home.Id)
              .Int("ID_Auswmannschaft", away.Id);
          if (DayNumber(date) < todayNo) {
            const auto [hg, ag] = PlayGoals(e, random);
            matchesOut.Int("Heimtore", hg).Int("Auswtore", ag).Text("Ergebnis", hg > ag ? "1" : hg == ag ? "0" : "2");
          }
          const std::int32_t id = matchesOut.RecordId();
          matchesOut.Append();

          const double lambda = 2.3 + 0.8 * std::fabs(home.Strength - away.Strength);
          const double homeShare = 0.5 + 0.25 * (e.Home - e.Away) / 100.0;
          WriteEstimate(estimatesOut, id, "E", e, lambda, homeShare);
          // Every fourth match also carries the bookmakers' view, which the import skips.
          if (id % 4 == 0) {
            const double shift = Round1(random.Unit() * 6.0 - 3.0);
            const Estimate q{Round1(e.Home + shift), e.Draw, Round1(e.Away - shift)};
            WriteEstimate(estimatesOut, id, "Q", q, lambda, homeShare);
          }
        }
        ++r;
      }
    }
  }
}

}  // namespace toto::provision
