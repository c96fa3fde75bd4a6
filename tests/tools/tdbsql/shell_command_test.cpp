// The tdbsql command as a user runs it: statements from -c or standard input, tables
// and CSV, new locations, table passwords, and failures with their place and exit
// code.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/storage/types/win1252.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tdbsql/corpus_database.h"
#include "tools/tdbsql/shell/shell.h"
#include "tools/totodb/provision/provision.h"

namespace toto::tdbsql::test {
namespace {

namespace fs = std::filesystem;

// Code is -1 from RunBinary when the process did not exit normally, for example when a signal
// ended it.
struct Outcome {
  int Code;
  std::string Out;
  std::string Err;
};

// This wraps the argument in single quotes for the shell, and each quote inside becomes '\''
// (close, escaped quote, reopen). For example, o'neil becomes 'o'\''neil'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the built command with `input` on standard input.
Outcome RunBinary(const toto::test::TempDir& dir, const std::vector<std::string>& args, const std::string& input) {
  // The files stdin, stdout and stderr in dir are overwritten on every run, so the previous run's
  // output is gone once the next one starts.
  std::ofstream(dir.File("stdin"), std::ios::binary) << input;
  std::string command = Quote(TOTO_BINARY_DIR "/tools/tdbsql/tdbsql");
  for (const std::string& a : args) command += " " + Quote(a);
  command += " <" + Quote(dir.File("stdin")) + " >" + Quote(dir.File("stdout")) + " 2>" + Quote(dir.File("stderr"));
  const int status = std::system(command.c_str());
  auto read = [](const std::string& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  };
  // std::system returns a wait status, and the exit code is taken from it only when the process
  // exited.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir.File("stdout")), read(dir.File("stderr"))};
}

// Runs the shell in this process.
Outcome RunInProcess(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = RunShell(args, in, out, err);
  return {code, out.str(), err.str()};
}

class ShellCommand : public testing::Test {
 protected:
  // Each test gets a fresh directory and a freshly built corpus, so the UPDATE in one test does
  // not reach another.
  void SetUp() override {
    FDb = FDir.File("Corpus.tdbd");
    BuildEngineCorpus(FDb);
  }
  toto::test::TempDir FDir;
  std::string FDb;
};

TEST_F(ShellCommand, AlignedTableAndCsvOfOneStatement) {
  const std::string sql = "SELECT TOP 3 Name, Etat, Gegruendet FROM Verein ORDER BY Etat DESC";
  const Outcome table = RunBinary(FDir, {FDb, "-c", sql}, "");
  EXPECT_EQ(table.Code, 0) << table.Err;
  // Cells are padded to the widest cell. Etat is right-aligned, 220 shows without decimals, and
  // dates show as year-month-day.
  EXPECT_EQ(table.Out,
            "Name                | Etat   | Gegruendet\n"
            "--------------------+--------+-----------\n"
            "Bayern München      |  750.5 | 1900-02-27\n"
            "Borussia Dortmund   | 500.25 | 1909-12-19\n"
            "Eintracht Frankfurt |    220 | 1899-03-08\n"
            "(3 rows)\n");
  // The same statement as CSV has CR LF lines, no "(3 rows)" line, and nothing on standard error.
  const Outcome csv = RunBinary(FDir, {"--csv", FDb, "-c", sql}, "");
  EXPECT_EQ(csv.Code, 0) << csv.Err;
  EXPECT_EQ(csv.Out,
            "Name,Etat,Gegruendet\r\n"
            "Bayern München,750.5,1900-02-27\r\n"
            "Borussia Dortmund,500.25,1909-12-19\r\n"
            "Eintracht Frankfurt,220,1899-03-08\r\n");
  EXPECT_EQ(csv.Err, "");
}

TEST_F(ShellCommand, StatementsFromStandardInputRunInTurn) {
  // A ';' inside a string literal or a block comment does not split statements, and the last
  // statement needs no ';'.
  const Outcome r = RunBinary(FDir, {FDb, "--csv"},
                          "-- clubs; then players\n"
                          "SELECT Name, Ort FROM Verein WHERE ID_Verein = 8;\n"
                          "SELECT Name FROM Verein WHERE Ort = 'o''neil;';\n"
                          "SELECT ID_Spiel FROM Spiel /* ; */ WHERE Datum = '07.03.2020' ORDER BY 1;\n"
                          "UPDATE Verein SET Ort = 'Berlin' WHERE ID_Verein = 8;\n"
                          "SELECT Ort FROM Verein WHERE ID_Verein = 8;");
  EXPECT_EQ(r.Code, 0) << r.Err;
  // Each SELECT writes its own header, even the one that finds no rows, and an empty CR LF line
  // separates the results. The UPDATE adds nothing here. Union Berlin's Ort is NULL, so its field
  // is empty.
  EXPECT_EQ(r.Out,
            "Name,Ort\r\nUnion Berlin,\r\n"
            "\r\n"
            "Name\r\n"
            "\r\n"
            "ID_Spiel\r\n1\r\n2\r\n"
            "\r\n"
            "Ort\r\nBerlin\r\n");
  // With CSV the count of a write goes to standard error, standard output stays CSV.
  EXPECT_EQ(r.Err, "1 row affected\n");
}

TEST_F(ShellCommand, FailuresNameTheirPlaceAndExitWithOne) {
  // Code 2 is for wrong usage and code 1 for a failing statement or database. Places count rows
  // and columns from 1 over the whole input: column 20 of row 3 is the second '=' of " WHERE
  // ID_Verein = = 3;". The first statement's output stays, and no statement after the error runs.
  // In the blank-line case, column 4 is where SELECT starts, after three blanks.
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    int Code;
    std::string ErrStart;  // standard error starts with this
    std::string Out;
  } const cases[] = {
      {"no location", {}, "", 2, "tdbsql: no database location given\nusage: tdbsql", ""},
      {"unknown option", {FDb, "--tabelle"}, "", 2, "tdbsql: unknown option --tabelle\n", ""},
      {"password without table", {FDb, "--password", "geheim"}, "", 2, "tdbsql: --password needs TABLE=PASSWORD", ""},
      {"two locations", {FDb, FDb}, "", 2, "tdbsql: more than one location", ""},
      // The second statement has a syntax error on its second line; the first has run.
      {"syntax error",
       {FDb, "--csv"},
       "SELECT Ort FROM Verein WHERE ID_Verein = 4;\nSELECT Name FROM Verein\n WHERE ID_Verein = = 3;\nSELECT 1",
       1,
       "tdbsql: row 3, column 20: ",
       "Ort\r\nKöln\r\n"},
      {"unknown table", {FDb, "-c", "SELECT * FROM Nirgends"}, "", 1, "tdbsql: row 1, column 1: ", ""},
      {"unknown column after a blank line",
       {FDb},
       "\n\n   SELECT Nichts FROM Verein; SELECT Name FROM Verein",
       1,
       "tdbsql: row 3, column 4: ",
       ""},
      {"ORDER BY an unknown name", {FDb, "-c", "SELECT Name FROM Verein ORDER BY Ort2"}, "", 1,
       "tdbsql: row 1, column 1: ", ""},
      {"invalid date", {FDb, "-c", "SELECT Name FROM Verein WHERE Gegruendet = '31.02.2020'"}, "", 1,
       "tdbsql: row 1, column 1: ", ""},
      {"no such directory", {"/nonexistent/tdbsql/x.tdbd", "-c", "SELECT 1"}, "", 1, "tdbsql: ", ""},
      {"read-only makes no database", {FDir.File("fehlt.tdbd"), "--read-only", "-c", "SELECT 1"}, "", 1,
       "tdbsql: ", ""},
      {"read-only refuses writes", {FDb, "--read-only", "-c", "DELETE FROM Spiel"}, "", 1,
       "tdbsql: row 1, column 1: ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome r = RunBinary(FDir, c.Args, c.Input);
    EXPECT_EQ(r.Code, c.Code);
    // Only the start of standard error is compared, because the engine's own message follows the
    // place.
    EXPECT_EQ(r.Err.substr(0, c.ErrStart.size()), c.ErrStart) << r.Err;
    EXPECT_EQ(r.Out, c.Out);
  }
  // --read-only on a missing location fails and does not create it.
  EXPECT_FALSE(fs::exists(FDir.File("fehlt.tdbd")));
  // The refused DELETE left every match in place.
  const std::string matches = RunInProcess({FDb, "--csv", "-c", "SELECT ID_Spiel FROM Spiel"}).Out;
  // There are 13 line ends: the header plus 12 matches, as in the corpus.
  EXPECT_EQ(std::count(matches.begin(), matches.end(), '\n'), 13) << matches;
  // The engine's own message follows the place.
  const Outcome syntax = RunInProcess({FDb, "-c", "SELECT Name\nFROM Verein x y"});
  // Column 15 of "FROM Verein x y" is the y; after the alias x the engine wants the statement to
  // end.
  EXPECT_EQ(syntax.Err, "tdbsql: row 2, column 15: \";\" expected but \"y\" found\n");
  const Outcome date = RunInProcess({FDb, "-c", "SELECT Name FROM Verein WHERE Gegruendet = '31.02.2020'"});
  EXPECT_NE(date.Err.find("\"31.02.2020\" is not a valid date"), std::string::npos) << date.Err;
  const Outcome unknown = RunInProcess({FDb, "-c", "SELECT Name FROM Verein ORDER BY Ort2"});
  EXPECT_NE(unknown.Err.find("Unknown identifier \"Ort2\""), std::string::npos) << unknown.Err;
}

TEST_F(ShellCommand, TablePasswordsOpenProtectedTables) {
  // Without a password the statement fails at its place, while a wrong password is reported for
  // the table without a place.
  const std::string toto = provision::CreateTotoDatabase(FDir.File("toto"));
  const std::string sql = "SELECT Jahr_aktuell FROM Wahl";
  const Outcome without = RunInProcess({toto, "-c", sql});
  EXPECT_EQ(without.Code, 1);
  EXPECT_EQ(without.Err.rfind("tdbsql: row 1, column 1: ", 0), 0u) << without.Err;

  const Outcome wrong = RunInProcess({toto, "--password", "Wahl=falsch", "-c", sql});
  EXPECT_EQ(wrong.Code, 1);
  EXPECT_EQ(wrong.Err.rfind("tdbsql: table Wahl: Wrong password", 0), 0u) << wrong.Err;

  const std::u16string pw = provision::WahlPassword();
  // The UTF-16 password goes on the command line as UTF-8. With it the output is the header and
  // one row, so there are 2 line ends.
  const Outcome right = RunInProcess({toto, "--csv", "--password", "Wahl=" + tdb::WideToUtf8(pw), "-c", sql});
  EXPECT_EQ(right.Code, 0) << right.Err;
  EXPECT_EQ(right.Out.rfind("Jahr_aktuell\r\n", 0), 0u) << right.Out;
  EXPECT_EQ(std::count(right.Out.begin(), right.Out.end(), '\n'), 2) << right.Out;
}

TEST_F(ShellCommand, NewLocationsBecomeEmptyDatabasesThatTakeStatements) {
  struct Case {
    const char* Name;
    bool Container;
  } const cases[] = {{"neu.tdbd", true}, {"verzeichnis", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string location = FDir.File(c.Name);
    // The database is made, and is empty.
    const Outcome empty = RunBinary(FDir, {location, "-c", "SELECT * FROM Liga"}, "");
    EXPECT_EQ(empty.Code, 1);
    EXPECT_EQ(empty.Err.rfind("tdbsql: row 1, column 1: ", 0), 0u) << empty.Err;
    EXPECT_EQ(c.Container ? fs::is_regular_file(location) : fs::is_directory(location), true);

    // The second run opens the database that the first run made.
    const Outcome r = RunBinary(FDir, {location},
                                "CREATE TABLE Liga (ID INTEGER NOT NULL, Name VARCHAR(20), Start DATE, Wert FLOAT,\n"
                                "  Anstoss TIME(3));\n"
                                "INSERT INTO Liga VALUES (1, 'Köln', '13.02.1948', 1.5, '15:30:05');\n"
                                "INSERT INTO Liga (ID, Name) VALUES (2, 'Bremen, Werder');\n"
                                "UPDATE Liga SET Wert = 0.1 WHERE ID >= 1;\n"
                                "SELECT * FROM Liga ORDER BY ID;\n"
                                "DELETE FROM Liga WHERE ID = 1");
    EXPECT_EQ(r.Code, 0) << r.Err;
    // In table mode the counts go to standard output. The WHERE ID >= 1 clause touches both rows,
    // the date literal shows as 1948-02-13, and the TIME(3) value shows without its zero fraction.
    // A blank line sets the table apart from the counts before and after it, while consecutive
    // counts follow one another directly.
    EXPECT_EQ(r.Out,
              "1 row affected\n"
              "1 row affected\n"
              "2 rows affected\n"
              "\nID | Name           | Start      | Wert | Anstoss\n"
              "---+----------------+------------+------+---------\n"
              " 1 | Köln           | 1948-02-13 |  0.1 | 15:30:05\n"
              " 2 | Bremen, Werder | NULL       |  0.1 | NULL\n"
              "(2 rows)\n"
              "\n1 row affected\n");
  }
}

}  // namespace
}  // namespace toto::tdbsql::test
