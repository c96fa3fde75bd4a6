// The totodb command line: it refuses to overwrite a database (exit 1, a clear
// message, the file's bytes unchanged) unless --force is given, and reports bad
// arguments with its usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/totodb/database_reader.h"
#include "tools/totodb/provision/command.h"
#include "tools/totodb/provision/provision.h"

namespace {

namespace pv = toto::provision;
using toto::test::TempDir;

// Holds everything one run produces, the exit code and the text written to each stream, so a test
// can assert on the whole outcome of a single call.
struct CommandRun {
  int Code;
  std::string Out, Err;
};

// Runs the command in-process with string streams standing in for standard output and error. The
// exit code is taken before the streams are read, so both strings hold everything the run wrote.
CommandRun Totodb(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = pv::RunCommand(args, out, err);
  return {code, out.str(), err.str()};
}

// Reads the whole file in binary mode. A missing file gives an empty string, which is why the
// first result is asserted non-empty before any byte comparison.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct OverwriteCase {
  const char* Command;
  const char* File;
};

// Parameterised by command and file name, so each kind of database goes through the same sequence:
// create, refuse, fail while forced, then force.
class RefusesToOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(RefusesToOverwrite, LeavesTheBytesUnchangedUnlessForced) {
  TempDir dir;
  const std::string file = dir.File(GetParam().File);
  // The first run is on an empty directory, so it must succeed, and it prints the path of the file
  // it wrote followed by a newline.
  const CommandRun first = Totodb({GetParam().Command, dir.Path(), "--date", "2026-12-12"});
  ASSERT_EQ(first.Code, 0) << first.Err;
  EXPECT_EQ(first.Out, file + "\n");
  const std::string before = Bytes(file);
  ASSERT_FALSE(before.empty());

  // This second run asks for a different date, and the forced run below shows that a different
  // date changes the bytes. An unchanged file here therefore means it was not rewritten.
  const CommandRun again = Totodb({GetParam().Command, dir.Path(), "--date", "2026-11-01"});
  EXPECT_EQ(again.Code, 1);
  EXPECT_NE(again.Err.find(file + " exists and was left unchanged; use --force"), std::string::npos) << again.Err;
  EXPECT_EQ(Bytes(file), before);

  // A forced run that fails (an argument it rejects) leaves the old database too.
  const CommandRun failed = Totodb({GetParam().Command, dir.Path(), "--force", "--date", "2026-02-30"});
  // A rejected argument exits with 2, which keeps it apart from the refusal's 1, and the old file
  // must survive even though --force was given.
  EXPECT_EQ(failed.Code, 2);
  EXPECT_EQ(Bytes(file), before);

  const CommandRun forced = Totodb({GetParam().Command, dir.Path(), "--force", "--date", "2026-11-01"});
  EXPECT_EQ(forced.Code, 0) << forced.Err;
  EXPECT_NE(Bytes(file), before);
  const CommandRun check = Totodb({"check", file});
  EXPECT_EQ(check.Code, 0) << check.Out;
  // Nothing but the database is left in the directory.
  int entries = 0;
  // Only regular files are counted, so any scratch file left beside the database would raise the
  // count above one.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, RefusesToOverwrite,
                         ::testing::Values(OverwriteCase{"create", pv::kTotoDatabaseFile},
                                           OverwriteCase{"league", pv::kLeagueDatabaseFile}));

TEST(TotodbCommand, StoresAndPrintsTheLeagueDirectoryWithItsSeparatorAndRefusesOneTooLong) {
  TempDir dir;
  const std::string league = dir.File("liga");
  ASSERT_EQ(Totodb({"create", dir.Path(), "--league-dir", league}).Code, 0);
  {
    toto::test::DatabaseReader db(dir.File(pv::kTotoDatabaseFile));
    EXPECT_EQ(db.Records("Wahl", pv::WahlPassword()).at(0).Text("Verzeichnis_FX"), league + "/");
  }
  const CommandRun where = Totodb({"league-dir", dir.Path()});
  EXPECT_EQ(where.Code, 0) << where.Err;
  EXPECT_EQ(where.Out, league + "/\n");
  const std::string before = Bytes(dir.File(pv::kTotoDatabaseFile));
  // One slash plus 260 characters, plus the separator the tool appends, exceeds the 250-character
  // limit. The run exits 2 and the stored database keeps its old bytes.
  const CommandRun tooLong = Totodb({"create", dir.Path(), "--force", "--league-dir", "/" + std::string(260, 'x')});
  EXPECT_EQ(tooLong.Code, 2);
  EXPECT_NE(tooLong.Err.find("longer than 250"), std::string::npos) << tooLong.Err;
  EXPECT_EQ(Bytes(dir.File(pv::kTotoDatabaseFile)), before);
}

TEST(TotodbCommand, BadArgumentsGiveTheUsageAndACheckOfNothingFails) {
  TempDir dir;
  // In order, these lack a subcommand, lack the directory, name an unknown subcommand, misspell an
  // option, give a non-numeric seed, and give an option with no value.
  const std::vector<std::vector<std::string>> bad = {
      {}, {"create"}, {"make", dir.Path()}, {"create", dir.Path(), "--forse"},
      {"league", dir.Path(), "--seed", "x1"}, {"league", dir.Path(), "--date"}};
  for (const auto& args : bad) {
    const CommandRun r = Totodb(args);
    EXPECT_EQ(r.Code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.Err.find("usage: totodb"), std::string::npos);
  }
  // None of the rejected argument lists may have written anything.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  // Checking a directory with no database gives 1, not the usage code 2, because the arguments
  // themselves are valid.
  const CommandRun none = Totodb({"check", dir.Path()});
  EXPECT_EQ(none.Code, 1);
  EXPECT_NE(none.Err.find("no database"), std::string::npos);
}

}  // namespace
