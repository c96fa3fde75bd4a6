// The sample league database: it opens through the catalog, `Mannschaft` needs its
// password, the matches lie around the given date (the date's week has weekend and
// midweek matches, the following weeks have matches), goals only before the date,
// one "E" estimate per match, and the same seed and date give the same records.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/totodb/database_reader.h"
#include "tools/totodb/provision/provision.h"

namespace {

namespace pv = toto::provision;
using toto::test::DatabaseReader;
using toto::test::TempDir;

// Packs ISO year and week into one comparable number, for example week 5 of ISO year Y gives
// Y*100+5. Using the ISO year keeps the days around New Year in the week they belong to.
int WeekKey(const tdb::TTdbDate& d) {
  const pv::IsoWeek w = pv::IsoWeekOf(d);
  return w.Year * 100 + w.Week;
}

// Parameterised by the date, so the same checks run on several dates, one of which falls at a year
// boundary.
class LeagueDatabase : public ::testing::TestWithParam<tdb::TTdbDate> {};

TEST_P(LeagueDatabase, OpensWithTheTeamPasswordAndHasMatchesAroundTheDate) {
  const tdb::TTdbDate today = GetParam();
  SCOPED_TRACE(tdb::FormatDate(today));
  TempDir dir;
  const std::string path = pv::CreateLeagueDatabase(dir.Path(), {today, 7});
  EXPECT_EQ(path, dir.Path() + "/" + pv::kLeagueDatabaseFile);
  EXPECT_EQ(pv::CheckDatabase(path, pv::LeagueSchema()), std::vector<std::string>{});

  DatabaseReader db(dir.Path() + "/" + pv::kLeagueDatabaseName);  // the location as the program gives it
  // Neither an empty password nor the other table's password may open Mannschaft. Both must raise
  // the engine error with the same code.
  for (const std::u16string& wrong : {std::u16string(), pv::WahlPassword()}) {
    try {
      db.Table("Mannschaft", wrong);
      ADD_FAILURE() << "Mannschaft opened without its password";
    } catch (const tdb::ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 38);
    }
  }
  // Maps team id to name so each match can be checked to refer to two existing teams.
  std::map<std::int64_t, std::string> teams;
  for (const auto& r : db.Records("Mannschaft", pv::MannschaftPassword())) {
    teams[r.Int("ID_Mannschaft")] = r.Text("Mannschaft");
    EXPECT_GE(r.Text("Mannschaft_2").size(), 3u);
  }
  EXPECT_GE(teams.size(), 80u);

  const std::int64_t todayNo = pv::DayNumber(today);
  std::map<int, int> perWeek;
  std::set<std::int64_t> competitions, matchIds;
  int weekend = 0, midweek = 0;
  for (const auto& r : db.Records("Spielpaarung")) {
    const tdb::TTdbDate date = r.Date("Datum");
    ++perWeek[WeekKey(date)];
    competitions.insert(r.Int("ID_Wettbewerb"));
    matchIds.insert(r.Int("ID_Spielpaarung"));
    EXPECT_EQ(r.Int("ID_Sportart"), 1);
    EXPECT_TRUE(teams.count(r.Int("ID_Heimmannschaft")) && teams.count(r.Int("ID_Auswmannschaft")));
    EXPECT_NE(r.Int("ID_Heimmannschaft"), r.Int("ID_Auswmannschaft"));
    // Day numbers are compared strictly, so a match on the given date itself counts as unplayed
    // and must have null goals.
    const bool played = pv::DayNumber(date) < todayNo;
    EXPECT_EQ(r.IsNull("Heimtore"), !played) << tdb::FormatDate(date);
    EXPECT_EQ(r.IsNull("Auswtore"), !played) << tdb::FormatDate(date);
    if (played) {
      const auto h = r.Int("Heimtore"), a = r.Int("Auswtore");
      // Ergebnis is derived from the goals: "1" when the home side scored more, "0" for equal
      // goals, "2" otherwise.
      EXPECT_EQ(r.Text("Ergebnis"), h > a ? "1" : h == a ? "0" : "2");
    }
    if (WeekKey(date) == WeekKey(today)) {
      // ISO weekdays count Monday as 1, so 6 and 7 are the weekend and 2 to 4 are Tuesday to
      // Thursday.
      const int day = pv::IsoWeekday(date);
      if (day >= 6) ++weekend;
      if (day >= 2 && day <= 4) ++midweek;
    }
  }
  EXPECT_GE(competitions.size(), 4u);
  EXPECT_GT(weekend, 0);
  EXPECT_GT(midweek, 0);
  // The date's own week and each of the four weeks after it must hold matches.
  for (int w = 0; w <= 4; ++w) EXPECT_GT(perWeek[WeekKey(pv::AddDays(today, 7 * w))], 0) << "week +" << w;
  // operator[] yields 0 for a week with no records, so "less than 1" means that twenty weeks back
  // there are no matches at all.
  EXPECT_LT(perWeek[WeekKey(pv::AddDays(today, -7 * 20))], 1);

  std::map<std::int64_t, int> estimated;
  for (const auto& r : db.Records("Estimations")) {
    // Only rows of kind "E" are counted. Other rows are skipped without checks.
    if (r.Text("Estimations_Quote") != "E") continue;
    ++estimated[r.Int("ID_Spielpaarung")];
    const double h = r.Float("Heimsieg"), d = r.Float("Unentschieden"), a = r.Float("Auswaertssieg");
    // The three percentages must add up to 100 within 0.05, and each must lie strictly between 5
    // and 85.
    EXPECT_NEAR(h + d + a, 100.0, 0.05);
    for (double p : {h, d, a}) EXPECT_TRUE(p > 5.0 && p < 85.0) << p;
  }
  // Equal sizes, together with each estimated id being a known match with exactly one estimate,
  // give one estimate per match in both directions.
  EXPECT_EQ(estimated.size(), matchIds.size());
  for (const auto& [id, n] : estimated) EXPECT_TRUE(matchIds.count(id) && n == 1) << id;
}

INSTANTIATE_TEST_SUITE_P(Dates, LeagueDatabase,
                         ::testing::Values(pv::Today(), tdb::TTdbDate{2026, 12, 12}, tdb::TTdbDate{2026, 12, 14},
                                           tdb::TTdbDate{2026, 7, 15}, tdb::TTdbDate{2027, 1, 1}));

// All records of the three tables, in record order.
std::vector<std::vector<std::uint8_t>> AllRecords(const std::string& location) {
  // Only Mannschaft needs a password, so the other two tables are read with an empty one.
  DatabaseReader db(location);
  std::vector<std::vector<std::uint8_t>> out;
  for (const char* table : {"Spielpaarung", "Estimations", "Mannschaft"})
    for (auto& r : db.Records(table, std::string(table) == "Mannschaft" ? pv::MannschaftPassword() : u""))
      out.push_back(std::move(r.Bytes));
  return out;
}

TEST(LeagueDatabaseContents, TheSameSeedAndDateGiveTheSameRecordsAnotherSeedOthers) {
  TempDir dir;
  const tdb::TTdbDate date{2026, 12, 12};
  // Directories a and b get the same date and seed, while c differs only in its seed.
  pv::CreateLeagueDatabase(dir.File("a"), {date, 3});
  pv::CreateLeagueDatabase(dir.File("b"), {date, 3});
  pv::CreateLeagueDatabase(dir.File("c"), {date, 4});
  const auto a = AllRecords(dir.File("a") + "/" + pv::kLeagueDatabaseFile);
  EXPECT_EQ(a, AllRecords(dir.File("b") + "/" + pv::kLeagueDatabaseFile));
  EXPECT_NE(a, AllRecords(dir.File("c") + "/" + pv::kLeagueDatabaseFile));
}

TEST(LeagueDatabaseContents, TeamNamesAreStoredInWindows1252) {
  TempDir dir;
  const std::string path = pv::CreateLeagueDatabase(dir.Path(), {{2026, 12, 12}, 1});
  DatabaseReader db(path);
  std::set<std::string> shortNames;
  for (const auto& r : db.Records("Mannschaft", pv::MannschaftPassword())) shortNames.insert(r.Text("Mannschaft_2"));
  // Text() returns the stored Windows-1252 bytes, where 0xFC is "ü" and 0xF1 is "ñ". The second
  // literal is split because "a" is a hex digit and would otherwise continue the escape.
  EXPECT_TRUE(shortNames.count("M\xFChlental"));
  EXPECT_TRUE(shortNames.count("Pe\xF1" "arroja"));
}

}  // namespace
