// TTdbQuery: statement text and parameters, results as datasets, live results, and the
// errors of empty texts, statements without result and syntax errors.
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

// Builds a closed query on database Toto, and its name appears in the error messages. An empty
// text adds no line at all, while a blank one is added as it is.
std::unique_ptr<TTdbQuery> Query(const std::string& sql) {
  auto q = std::make_unique<TTdbQuery>();
  q->Name = "Query_Test";
  q->SetDatabaseName("Toto");
  q->SQL().Clear();
  if (!sql.empty()) q->SQL().Add(sql);
  return q;
}

TEST(TdbQuery, ParametersSelectTheResultAndKeepTheirValuesAcrossTextChanges) {
  TdbFixture fx;
  fx.Fill();
  auto q = Query("SELECT Wert, Text FROM Pos WHERE KNr = :K ORDER BY Wert");
  // The parameter list comes from parsing the text, so the one :K gives one entry.
  ASSERT_EQ(q->Params().Count(), 1u);
  q->ParamByName("K").SetAsInteger(1);
  q->Open();
  EXPECT_EQ(Column(*q, "Wert"), (Ints{10, 20, 30}));
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_FALSE(q->CanModify());  // not live
  q->Close();
  // Setting new text parses the parameters again. K keeps its value because the name is the same,
  // and W is new. KNr 1 with Wert above 15, in descending order, gives 30 then 20.
  q->SQL().SetText("SELECT Wert FROM Pos WHERE KNr = :K AND Wert > :W ORDER BY Wert DESC");
  EXPECT_EQ(q->ParamByName("K").Value(), TFieldValue(std::int64_t{1}));  // kept by name
  q->ParamByName("W").SetAsInteger(15);
  q->Open();
  EXPECT_EQ(Column(*q, "Wert"), (Ints{30, 20}));
}

TEST(TdbQuery, ParametersWithoutValueComeFromTheDataSource) {
  TdbFixture fx;
  fx.Fill();
  auto kopf = fx.Table("Kopf");
  TDataSource kopfSource(kopf.get());
  auto q = Query("SELECT Wert FROM Pos WHERE KNr = :KNr ORDER BY Wert");
  // The :KNr parameter has no value, so it is taken from the field of the same name in Kopf's
  // current record, KNr 1.
  q->SetDataSource(&kopfSource);
  q->Open();
  EXPECT_EQ(Column(*q, "Wert"), (Ints{10, 20, 30}));
  kopf->Last();  // the query follows the source's record
  EXPECT_EQ(Column(*q, "Wert"), (Ints{40, 50}));
  TDataSource querySource(q.get());
  querySource.Name = "DataSource_Query";
  try {
    // A query cannot take its parameters from a source that shows the query itself; the message
    // names both the query and that source.
    q->SetDataSource(&querySource);
    FAIL() << "a query used itself as parameter source";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "DataSource property of query Query_Test refers to a data source that is itself "
                           "linked to DataSource_Query");
  }
}

TEST(TdbQuery, ALiveResultWritesThroughToTheTable) {
  TdbFixture fx;
  fx.Fill();
  auto q = Query("SELECT * FROM Pos WHERE KNr = 3");
  q->RequestLive = true;
  q->Open();
  // RequestLive makes the result editable; without it CanModify is false, as in the first test.
  ASSERT_TRUE(q->CanModify());
  ASSERT_TRUE(q->Locate("Wert", std::int64_t{40}, 0));
  q->Edit();
  q->FieldByName("Text")->SetAsString("geändert");
  q->Post();
  q->Close();
  auto pos = fx.Table("Pos");
  ASSERT_TRUE(pos->Locate("Wert", std::int64_t{40}, 0));
  EXPECT_EQ(pos->FieldByName("Text")->AsString(), "geändert");
}

TEST(TdbQuery, FailuresOfTextAndResult) {
  TdbFixture fx;
  fx.Fill();
  struct Case {
    const char* Sql;
    const char* Message;  // the start of the message
  };
  // Each message is checked only as a prefix. The UPDATE must fail because it opens no result, and
  // its message begins with the statement itself. The syntax error also carries row 1.
  const Case cases[] = {
      {"", "The SQL statement contains no text"},
      {"  ", "The SQL statement contains no text"},
      {"UPDATE Pos SET Wert = 1 WHERE Wert = 1000", "UPDATE Pos SET Wert = 1 WHERE Wert = 1000"},
      {"SELECT * FROM Pos WHERE", "The SQL command has an error at row 1, column "},
      {"SELECT * FROM Fehlt", "Preparing SQL statement: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sql);
    auto q = Query(c.Sql);
    try {
      q->Open();
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
      if (std::string(c.Sql).rfind("UPDATE", 0) == 0) {
        EXPECT_NE(dynamic_cast<const ENoResultSet*>(&e), nullptr);
      }
      if (auto* quillet = dynamic_cast<const EQuilletError*>(&e)) {
        EXPECT_EQ(quillet->ErrorRow, 1);
      }
    }
    // A failed Open leaves the query closed.
    EXPECT_FALSE(q->Active());
  }
  auto update = Query("UPDATE Pos SET Wert = Wert + 1 WHERE KNr = 1");
  // ExecSQL runs a statement that has no result, and the three Pos records of KNr 1 are counted.
  update->ExecSQL();
  EXPECT_EQ(update->RowsAffected(), 3);
  // The database lists no datasets at the end, even with update still alive after ExecSQL.
  EXPECT_TRUE(fx.Db->DataSets().empty());
}

}  // namespace
}  // namespace tdb::test
