// The data side of the first press: the selection's system read through the two
// queries, its rows counted, or written into Reihen_Wo.
#include <gtest/gtest.h>

#include "app/data/data_module_toto.h"
#include "tests/app/data/data_module_fixture.h"
#include "tests/app/rowcommand/row_fixture.h"

namespace toto::data::test {
namespace {

using tdb::TFieldValue;
constexpr TPool kPool{3, 2030, 5, 1, 1};  // 13 games

TEST_F(DataModuleTest, TheSelectionsSystemIsCountedOrWrittenAndRecordsWithoutAPlaceAreSkipped) {
  Waehle(Dm(), kPool);
  rows::Systemdefinition system;
  system.Anzahl_Spiele = 13;
  system.Gruppe_setzen(1, 1, 13);
  system.Grenze_setzen(1, 13, rows::Grenze::Tipp_3_Max, 0);  // 2^13 rows
  app::test::System_schreiben(Dm(), system);
  {
    // Records the system has no place for, and one of another tendency set, that
    // would each leave a single row (or none) if they were read.
    tdb::TTdbTable t;
    t.SetDatabaseName("TdbDatabase_Toto");
    t.SetTableName("System");
    t.Open();
    const auto satz = [](int tendenz, int gruppe, int position) {
      return std::vector<TFieldValue>{std::int64_t{3}, std::int64_t{2030}, std::int64_t{5}, std::int64_t{1},
                                      std::int64_t{tendenz}, std::int64_t{gruppe}, std::int64_t{position},
                                      std::int64_t{1}, std::int64_t{13}, tdb::TNull{}, tdb::TNull{}};
    };
    t.AppendRecord(satz(1, 11, 13));
    t.AppendRecord(satz(1, 1, 15));
    t.AppendRecord(satz(2, 1, 13));
    t.Close();
  }

  EXPECT_EQ(Dm().Systemreihen_ermitteln(false), 8192);
  EXPECT_TRUE(Datensaetze("Reihen_Wo").empty()) << "counting writes no row";
  EXPECT_TRUE(Dm().Query_System.Active());
  EXPECT_NE(Dm().Query_System_Gr.SQL().Text().find("FROM System_Gr WHERE ID_Verband = :ID_Verband"), std::string::npos);

  EXPECT_EQ(Dm().Systemreihen_ermitteln(true), 8192);
  const auto wo = Datensaetze("Reihen_Wo");
  ASSERT_EQ(wo.size(), 8192u);
  std::map<std::int64_t, const Zeile*> nach_Reihe;
  for (const Zeile& z : wo) nach_Reihe[*Zahl(z, "Reihe")] = &z;
  struct Fall {
    std::int64_t reihe;
    int grundtipps, zweite;
    int tipp13;
  };
  // Nested-loop order with position 13 innermost (ranks 1 and 2; position 14 holds 1).
  for (const Fall& f : {Fall{1, 13, 0, 1}, Fall{2, 12, 1, 2}, Fall{8192, 0, 13, 2}}) {
    SCOPED_TRACE(f.reihe);
    const Zeile& z = *nach_Reihe.at(f.reihe);
    EXPECT_EQ(Zahl(z, "Anzahl_Grundtipp"), f.grundtipps);
    EXPECT_EQ(Zahl(z, "Anzahl_2_Tipp"), f.zweite);
    EXPECT_EQ(Zahl(z, "Tipp_Spiel_13"), f.tipp13);
    EXPECT_EQ(Zahl(z, "Tipp_Spiel_14"), 1);
    for (const char* leer : {"Zusatzspiel", "Richtige_07", "Richtige_13", "Richtige_Max", "Tipp_Abdeckung"})
      EXPECT_EQ(Zahl(z, leer), std::nullopt) << leer;
  }
  // The data module's component reads them in the order of Index_Anzahl.
  Dm().Table_Reihen_Wo.First();
  EXPECT_EQ(Dm().Feld("Table_Reihen_WoReihe").AsInteger(), 1);
  Dm().Table_Reihen_Wo.Next();
  EXPECT_EQ(Dm().Feld("Table_Reihen_WoAnzahl_Grundtipp").AsInteger(), 12);
}

}  // namespace
}  // namespace toto::data::test
