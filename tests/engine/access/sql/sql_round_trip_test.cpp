// Every statement of the corpus parses, is written back with GetSqlText, and the text
// parses again to a syntactically equal tree that writes the same text.
#include <gtest/gtest.h>

#include "tests/engine/access/sql/parse_helpers.h"

namespace tdb {
namespace {

// The application's statements are written back exactly as they stand.
const char* const kApplicationStatements[] = {
    "SELECT * FROM System",
    "SELECT * FROM System_Gr",
    "SELECT * FROM Mannschaft",
    "SELECT * FROM System WHERE ID_Verband = :ID_Verband AND Jahr = :Jahr AND Woche = :Woche "
    "AND ID_Ziehung = :ID_Ziehung AND ID_Tendenz = :ID_Tendenz",
    "SELECT * FROM System_Gr WHERE ID_Verband = :ID_Verband AND Jahr = :Jahr AND Woche = :Woche "
    "AND ID_Ziehung = :ID_Ziehung AND ID_Tendenz = :ID_Tendenz",
    "SELECT * FROM Mannschaft WHERE ID_Sportart = 1",
    "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = "
    "e1.ID_Spielpaarung",
    "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = "
    "e1.ID_Spielpaarung WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= "
    "'07.03.2020' AND Datum <= '14.03.2020' ORDER BY ID_Wettbewerb, Datum",
};

// One or more statements per grammar rule.
const char* const kGrammarCorpus[] = {
    // Queries, set operators, primitives.
    "SELECT a, b AS x, c y, t.* FROM t",
    "SELECT TOP 5 DISTINCT a FROM t ORDER BY 1 DESC, t.b ASC, c DESCENDING",
    "SELECT a FROM t UNION SELECT a FROM u",
    "SELECT a FROM t UNION ALL CORRESPONDING BY (a, b) SELECT a FROM u EXCEPT SELECT a FROM v",
    "SELECT a FROM t INTERSECT ALL CORRESPONDING SELECT a FROM u INTERSECT TABLE w",
    "(SELECT a FROM t UNION TABLE u) EXCEPT (TABLE v)",
    "TABLE Wahl",
    "SELECT a, COUNT(*), SUM(b) FROM t GROUP BY a, c + 1 HAVING COUNT(*) > 1 AND MAX(b) < 3",
    // Table references and joins.
    "SELECT * FROM a, b x, 'c:\\data\\Team.dat' AS tm, \"Ä Ö\" ü, [x y] AS \"z.w\"",
    "SELECT * FROM a CROSS JOIN b JOIN c ON b.x = c.x",
    "SELECT * FROM a INNER JOIN b ON a.x = b.x LEFT JOIN c ON c.y = a.y RIGHT OUTER JOIN d ON "
    "d.z = c.z FULL JOIN e ON e.k = a.k",
    "SELECT * FROM a JOIN (b JOIN c ON b.x = c.x) ON a.x = b.x",
    "SELECT * FROM a CROSS JOIN (b JOIN c ON b.x = c.x) JOIN d ON d.x = a.x",
    "SELECT * FROM (a JOIN b ON a.x = b.x)",
    "SELECT * FROM t AS alias.with.dots",
    // Conditions.
    "SELECT * FROM t WHERE a = 1 OR b <> 2 AND NOT c != 3 OR d < 4 AND e <= 5 AND f > 6",
    "SELECT * FROM t WHERE (a = 1 OR b = 2) AND ((c = 3)) AND (d + 1) * 2 >= e",
    "SELECT * FROM t WHERE a NOT BETWEEN 1 AND 2 AND b BETWEEN c - 1 AND c + 1",
    "SELECT * FROM t WHERE a LIKE 'x%' AND b NOT LIKE 'y!%' ESCAPE '!' AND c HAS 'z'",
    "SELECT * FROM t WHERE a IN (1, 2, 3) AND b NOT IN ('x') AND c IN (SELECT c FROM u)",
    "SELECT * FROM t WHERE a IS NULL AND b IS NOT NULL AND c NOT IS NULL",
    "SELECT * FROM t WHERE a = ANY (SELECT a FROM u) AND b > ALL (SELECT b FROM u ORDER BY b) "
    "AND c <= SOME (SELECT c FROM u)",
    "SELECT * FROM t WHERE EXISTS (SELECT * FROM u WHERE u.k = t.k) AND NOT EXISTS (TABLE v)",
    "SELECT * FROM t WHERE CONTAINS (Text, 'Fußball') AND NOT CONTAINS (x, :y)",
    // Expressions.
    "SELECT a - b - c, a - b + c - d, -a, +b, a * b / c DIV d MOD e % f, (a + b) * c FROM t",
    "SELECT 'a' || 'b', a + 'Ω', 1.5E3, 2.5, 12345678901234, 0.1e-5 FROM t",
    "SELECT NULL, TRUE, FALSE, DATE '2020-03-07', TIME '12:30', TIMESTAMP '07.03.2020 12:00' "
    "FROM t",
    "SELECT CASE WHEN a = 1 THEN 'x' WHEN a = 2 THEN 'y' ELSE 'z' END, -CASE b WHEN 1 THEN 2 "
    "END FROM t",
    "SELECT \"Date\", \"Count\", \"SELECT\", \"a-b c\", $Spalte FROM t",
    "SELECT \"c:\\x\\Spiele.dat\".Datum, s.\"Heim Tore\" FROM Spiele s",
    // Functions.
    "SELECT ABS(a), AVG(a), CEILING(a), CHAR_LENGTH(a), CHR(65), COUNT(a), CURRENT_DATE, "
    "CURRENT_TIME, CURRENT_TIMESTAMP, DIGITSTR(a), EXCHANGE(a, 'x', 'y'), EXP(a) FROM t",
    "SELECT FILLSTR(a, 3, '0'), FIRST(a), FLOOR(a), FRAC(a), INT(a), LAST(a), LEN(a), "
    "LENGTH(a), LOG(a), LOWER(a), LTRIM(a), LTRIM(a, 'x'), MAX(a), MIN(a), NOW FROM t",
    "SELECT NTIMES(a, 3), RANDOM(9), REALVAL(a), ROUND(a, 2), RTRIM(a), SQRT(a), STR(a), "
    "STR(a, 1, 2, 3, 4, 5), SUM(a), TODAY, UPPER(a) FROM t",
    "SELECT CAST(a AS VARCHAR(20) NOT NULL), CAST(b AS DOUBLE(2)), EXTRACT(weekday FROM d), "
    "SUBSTRING(a FROM 2), SUBSTRING(a FROM 2 FOR 3) FROM t",
    "SELECT TRIM(a), TRIM(BOTH FROM a), TRIM(LEADING 'x' FROM a), TRIM('y' FROM a), "
    "TRIM(TRAILING FROM a), TRIM('abc'), CURRENTRECORDID(t) FROM t",
    "SELECT Sin(a), Cos(a), ArcTan(a), Ascii(a), Pos('x', a), Scan(a, 'x', 2), LeftStr(a, 2), "
    "RightStr(a, 2), HexStr(a), HexStr(a, 4) FROM t",
    "SELECT Year(d), Month(d), Week(d), DayOfWeek(d), WeekDayNo(d), Day(d), Hour(d), "
    "Minute(d), Second(d), Millisecond(d), CombineDateTime(d, z), MakeTime(1, 2, 3) FROM t",
    "SELECT MakeDate(2020, 3, 7), MakeDateTime(2020, 3, 7, 1, 2, 3), TimeStr(z), DateStr(d, "
    "'x'), DateTimeStr(d), NewGuid FROM t",
    // Data changes.
    "DELETE FROM t",
    "DELETE FROM 'c:\\x\\t.dat' WHERE a = 1",
    "UPDATE t SET a = 1, b = b + 1, c = (SELECT MAX(c) FROM u), d = (d) WHERE e = :e",
    "INSERT INTO t VALUES (1, 'a', NULL)",
    "INSERT INTO t (a, b) VALUES (:a, :b)",
    "INSERT INTO t (a) SELECT a FROM u ORDER BY a",
    "INSERT INTO t (SELECT a FROM u)",
    // Definitions.
    "CREATE TABLE t (a INTEGER, b SMALLINT NOT NULL, c BYTE, d BIGINT, e BOOLEAN DEFAULT "
    "FALSE, f DATE, g TIME, h TIMESTAMP, i GUID, j LONGVARCHAR, k LONGVARBINARY, l "
    "LONGVARWCHAR)",
    "CREATE TABLE t COLLATE DE ENCRYPTION AES PASSWORD 'pw' LEVEL 4 (id AUTOINC, n "
    "CHAR(10), v VARCHAR(20) COLLATE DE, w WCHAR(5), x VARWCHAR(6) NOT NULL, y DECIMAL, z "
    "FLOAT PRECISION (8), r REAL(2), q DOUBLE)",
    "CREATE TABLE t ENCRYPTION Default (id AUTOINC('[a, b]', 10) UNIQUE, l LINK(u), r "
    "RELATION(v), e ENUM('rot', 'grün'), s INTEGER SET a * 2)",
    "CREATE TABLE t (a INTEGER, CONSTRAINT chk CHECK (a > 0), PRIMARY KEY (a), UNIQUE (a, b), "
    "FOREIGN KEY (a) REFERENCES u (b) ON DELETE CASCADE ON UPDATE NO ACTION, FOREIGN KEY (c) "
    "REFERENCES v)",
    "ALTER TABLE t ADD c INTEGER, ADD COLUMN d CHAR(2), ADD CONSTRAINT k CHECK (d <> 'x') "
    "DROP CONSTRAINT k, DROP c MODIFY d d2 VARCHAR(4), RENAME d2 TO e",
    "ALTER TABLE t LEVEL 6 ADD UNIQUE (a), ADD PRIMARY KEY (a)",
    "DROP TABLE t",
    "DROP INDEX t.i",
    "DROP FULLTEXTINDEX t.f",
    "CREATE INDEX i ON t (a, b DESC)",
    "CREATE UNIQUE INDEX \"i j\" ON t (a)",
    "CREATE FULLTEXTINDEX f ON t (a, b) DICTIONARY d",
    "CREATE FULLTEXTINDEX f ON t (a)",
    "UPDATE INDEX t.i",
    "UPDATE FULLTEXTINDEX t.f",
    // Several statements in one text.
    "SELECT * FROM a; DELETE FROM b; DROP TABLE c;",
};

// Parses the text, then checks each resulting statement on its own. The statement is printed, the
// print is parsed again, and that must give exactly one statement. The new statement must be
// syntactically equal to the first and print the same text, so printing reaches a fixed point
// after one pass.
void ExpectRoundTrip(const std::string& sql) {
  SCOPED_TRACE(sql);
  auto first = test::ParseAll(sql);
  ASSERT_FALSE(first.empty());
  for (const auto& command : first) {
    const std::u16string printed = command->GetSqlText();
    // The parser is built directly from the printed UTF-16 text with default settings, which is
    // the same mode ParseAll uses without its odbc flag.
    TSqlParser parser(printed);
    auto again = parser.ParseAllStatements(nullptr);
    // A text holding several statements, such as the corpus entry with three, yields several
    // commands here. Each printed command must reparse as one statement only.
    ASSERT_EQ(again.size(), 1u) << WideToUtf8(printed);
    EXPECT_TRUE(command->IsSyntacticallyEqual(*again[0])) << WideToUtf8(printed);
    // The first print may differ from the input; for example, "[a b]" prints as "a b" in double
    // quotes. The second print must match the first exactly.
    EXPECT_EQ(again[0]->GetSqlText(), printed);
    // Every node of the tree is visited, and every node can be written.
    int nodes = 0;
    // Calling GetSqlText on every visited node checks that each node kind can print itself, not
    // only whole statements.
    command->TraverseDepthFirst([&](TTdbSqlNode& n) {
      ++nodes;
      n.GetSqlText();
    });
    EXPECT_GT(nodes, 0);
  }
}

// The application's texts must also reprint character for character, so none of them may be
// normalised.
TEST(SqlRoundTrip, ApplicationStatementsAreWrittenBackAsTheyStand) {
  for (const char* sql : kApplicationStatements) {
    ExpectRoundTrip(sql);
    EXPECT_EQ(test::Reprint(sql), sql);
  }
}

// The grammar corpus only needs a stable round trip; keyword case, optional words and quoting may
// change on the first print.
TEST(SqlRoundTrip, EveryGrammarRuleParsesAndPrintsToAnEqualTree) {
  for (const char* sql : kGrammarCorpus) ExpectRoundTrip(sql);
}

// Equality ignores the case of keywords and names, and here also of string content ('abc' equals
// 'ABC'). A different literal ('abd') or a different statement kind (DELETE) makes the trees
// unequal.
TEST(SqlRoundTrip, EqualityIgnoresCaseButNotStructure) {
  auto a = test::ParseAll("select x from T where Name = 'abc'");
  auto b = test::ParseAll("SELECT X FROM t WHERE NAME = 'ABC'");
  auto c = test::ParseAll("SELECT x FROM t WHERE name = 'abd'");
  auto d = test::ParseAll("DELETE FROM t WHERE name = 'abc'");
  EXPECT_TRUE(a[0]->IsSyntacticallyEqual(*b[0]));
  EXPECT_FALSE(a[0]->IsSyntacticallyEqual(*c[0]));
  EXPECT_FALSE(a[0]->IsSyntacticallyEqual(*d[0]));
}

}  // namespace
}  // namespace tdb
