// The commands of tools/ run as processes on bad input, bad arguments and an output
// that cannot be written: each ends with its documented exit code and one clear
// message, never with an uncaught exception, a crash or exit code 0. Skipped when the
// commands have not been built in this build tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The three programs are looked up at fixed places below the build tree.
const std::string kBin = TOTO_BINARY_DIR;
const std::string kRows = kBin + "/tools/rows/totorows";
const std::string kContainer = kBin + "/tools/container/tdbcontainer";
const std::string kCrash = kBin + "/tools/container_crash/tdbcontainer_crash";

// The 1 MiB input limit of totorows; exact.json and over.json are padded around it.
constexpr std::size_t kRowsInputLimit = 1 << 20;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Reads the whole file in binary; when the file cannot be opened the stream fails and the result
// is empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the program with standard input from `in` and standard output to `out`
// (a file of the test directory when empty), standard error to a file.
Outcome RunProgram(const toto::test::TempDir& dir, const std::string& program,
            const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  // Standard output goes to a file of the test directory unless a path such as /dev/full is given,
  // in which case nothing is read back as output.
  const std::string outPath = out.empty() ? dir.File("stdout") : out;
  const std::string errPath = dir.File("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 126 from the child marks that a redirection could not be opened, apart from what
    // the program itself returns.
    if (i < 0 || o < 0 || e < 0) _exit(126);
    // dup2 makes descriptors 0, 1 and 2 the opened files, and execv keeps them for the program.
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; 127 is the shell's code for a command that cannot be run.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal becomes 128 + signal number, so a crash such as signal 11 gives 139 and
  // cannot match an expected code.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // With output sent to a given path, out stays empty, so the check for no partial output applies
  // only to the test's own file.
  return {code, out.empty() ? ReadFile(outPath) : "", ReadFile(errPath)};
}

// A valid system that is only counted: eleven games, no groups.
std::string CountSystem(const std::string& extra = "") {
  // The eleven empty objects in Positionen match Anzahl_Spiele 11; extra is spliced in before the
  // closing brace, so it has to start with a comma.
  return R"({"Modus": "zaehlen", "Anzahl_Spiele": 11, "Positionen": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}])" +
         extra + "}";
}

class CommandInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& p : {kRows, kContainer, kCrash})
      ASSERT_TRUE(std::filesystem::exists(p)) << p << " is built with the tests";
    WriteFile(dir.File("count.json"), CountSystem());
    // 1e400 lies beyond the range of a double; the expected message is the out-of-range one for
    // the input as a whole, not a field check.
    WriteFile(dir.File("huge_number.json"), R"({"Anzahl_Spiele": 1e400})");
    // Out of range where no field is read: inside a field that would be refused later.
    WriteFile(dir.File("huge_nested.json"), CountSystem(R"(, "x": {"y": [1, -1e400]})"));
    // 18446744073709551615 is the largest unsigned 64-bit value, so the expected refusal comes
    // from Rang's own range, 0 to 14.
    WriteFile(dir.File("huge_rank.json"), CountSystem(R"(, "Rang": [18446744073709551615])"));
    // One above the unsigned 64-bit maximum, so Anzahl_Spiele is expected to fail as not a whole
    // number instead of by range.
    WriteFile(dir.File("huge_games.json"), R"({"Anzahl_Spiele": 18446744073709551616})");
    // Nested lists within the size limit.
    WriteFile(dir.File("deep.json"), std::string(400000, '[') + std::string(400000, ']'));
    // A valid system padded to the limit exactly, and one byte more.
    const std::string system = CountSystem();
    // system.size() is below kRowsInputLimit, so the space padding makes exact.json exactly
    // 1048576 bytes and over.json 1048577; exact.json is expected to succeed, so trailing spaces
    // keep it valid input.
    WriteFile(dir.File("exact.json"), system + std::string(kRowsInputLimit - system.size(), ' '));
    WriteFile(dir.File("over.json"), system + std::string(kRowsInputLimit - system.size() + 1, ' '));
    WriteFile(dir.File("plain_file"), "x");
    std::filesystem::create_directory(dir.File("folder"));
    // A container made by the tool itself for the list, check and import cases; set-up fails when
    // creating it fails.
    ASSERT_EQ(RunProgram(dir, kContainer, {"create", dir.File("c.tdb")}, "/dev/null", "").code, 0);
  }

  toto::test::TempDir dir;
};

// The cases expect 0 on success, 1 when input cannot be read or output cannot be written (and for
// containers that cannot be opened), 2 for bad input or arguments, and 3 for the crash tool's
// filesystem and output errors.
TEST_F(CommandInputs, ExitCodesAndMessages) {
  // "@" at the start of an argument or input stands for the test directory.
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string in;   // standard input; empty: /dev/null
    bool toDevFull;   // standard output to /dev/full
    int code;
    std::string message;  // part of standard error
  };
  // 5000 bytes, beyond the 4096-byte argument limit the programs report.
  const std::string longArg(5000, 'a');
  const Case cases[] = {
      // totorows
      {kRows, {"@/count.json"}, "", false, 0, ""},
      {kRows, {"@/exact.json"}, "", false, 0, ""},
      {kRows, {}, "@/exact.json", false, 0, ""},
      {kRows, {"@/huge_number.json"}, "", false, 2, "totorows: (input): holds a number out of range"},
      {kRows, {"@/huge_nested.json"}, "", false, 2, "totorows: (input): holds a number out of range"},
      {kRows, {"@/huge_rank.json"}, "", false, 2,
       "totorows: Rang[0]: must lie between 0 and 14, is 18446744073709551615"},
      {kRows, {"@/huge_games.json"}, "", false, 2, "totorows: Anzahl_Spiele: must be a whole number"},
      {kRows, {"@/deep.json"}, "", false, 2, "totorows: (input): must be an object"},
      {kRows, {"@/over.json"}, "", false, 2, "totorows: @/over.json is larger than 1 MiB"},
      {kRows, {"-"}, "@/over.json", false, 2, "totorows: standard input is larger than 1 MiB"},
      {kRows, {"/dev/zero"}, "", false, 2, "totorows: /dev/zero is larger than 1 MiB"},
      {kRows, {"/dev/full"}, "", false, 2, "totorows: /dev/full is larger than 1 MiB"},
      {kRows, {"@/folder"}, "", false, 1, "totorows: cannot read @/folder: is a directory"},
      {kRows, {}, "@/folder", false, 1, "totorows: cannot read standard input: is a directory"},
      {kRows, {"@/missing.json"}, "", false, 1,
       "totorows: cannot read @/missing.json: No such file or directory"},
      {kRows, {"@/count.json", "@/count.json"}, "", false, 2, "totorows: one file at most"},
      {kRows, {longArg}, "", false, 2, "totorows: argument 1 is longer than 4096 bytes"},
      {kRows, {"@/count.json"}, "", true, 1, "totorows: cannot write the output: No space left on device"},
      {kRows, {"--help"}, "", true, 1, "totorows: cannot write the output: No space left on device"},
      // tdbcontainer
      {kContainer, {"list", "@/c.tdb"}, "", false, 0, ""},
      {kContainer, {"list", "@/c.tdb"}, "", true, 1, "tdbcontainer: cannot write the output: No space left on device"},
      {kContainer, {"check", "@/c.tdb"}, "", true, 1, "tdbcontainer: cannot write the output: No space left on device"},
      {kContainer, {"create", "@/d.tdb"}, "", true, 1, "tdbcontainer: cannot write the output: No space left on device"},
      {kContainer, {"import", "@/c.tdb", "@/plain_file"}, "", true, 1,
       "tdbcontainer: cannot write the output: No space left on device"},
      {kContainer, {"list", "@/folder"}, "", false, 1, "tdbcontainer: Cannot open file @/folder."},
      {kContainer, {"list", "@/plain_file"}, "", false, 1, "is not a valid"},
      {kContainer, {"list", longArg}, "", false, 2, "tdbcontainer: argument 2 is longer than 4096 bytes"},
      {kContainer, {"frobnicate", "@/c.tdb"}, "", false, 2, "tdbcontainer: unknown command frobnicate"},
      // tdbcontainer_crash
      {kCrash, {"--rounds", "abc"}, "", false, 2, "--rounds must be a whole number from 50 to 1000000, is \"abc\""},
      {kCrash, {"--rounds", "49"}, "", false, 2, "--rounds must be a whole number from 50 to 1000000"},
      {kCrash, {"--rounds", "99999999999999"}, "", false, 2, "--rounds must be a whole number from 50 to 1000000"},
      {kCrash, {"--rounds", "60x"}, "", false, 2, "--rounds must be a whole number from 50 to 1000000"},
      {kCrash, {"--seed", "-1"}, "", false, 2, "the seed must be a whole number from 0 to 4294967295"},
      {kCrash, {"--seed", "4294967296"}, "", false, 2, "the seed must be a whole number from 0 to 4294967295"},
      {kCrash, {"--child", "@/c.tdb", "xyz"}, "", false, 2, "the seed must be a whole number"},
      {kCrash, {"--rounds"}, "", false, 2, "tdbcontainer_crash: --rounds needs a value"},
      {kCrash, {"--fast", "1"}, "", false, 2, "tdbcontainer_crash: unknown option --fast"},
      {kCrash, {"--dir", longArg}, "", false, 2, "tdbcontainer_crash: argument 2 is longer than 4096 bytes"},
      {kCrash, {"--dir", "@/plain_file/sub"}, "", false, 3, "tdbcontainer_crash: filesystem error: cannot create directories"},
      {kCrash, {"--dir", "@/crash"}, "", true, 3, "tdbcontainer_crash: cannot write the output: No space left on device"},
  };
  // Only a leading "@" is expanded in arguments and inputs, e.g. "@/count.json" becomes the test
  // directory followed by "/count.json".
  auto expand = [&](const std::string& s) { return s.starts_with("@") ? dir.Path() + s.substr(1) : s; };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string shown = std::filesystem::path(c.program).filename().string();
    for (const std::string& a : c.args) {
      args.push_back(expand(a));
      // Arguments over 40 bytes, here only longArg, are cut to ten bytes in the trace so a failure
      // stays readable.
      shown += " " + (a.size() > 40 ? a.substr(0, 10) + "..." : a);
    }
    if (!c.in.empty()) shown += " < " + c.in;
    if (c.toDevFull) shown += " > /dev/full";
    SCOPED_TRACE(shown);
    // Writes to /dev/full fail with "No space left on device", which is how each "cannot write the
    // output" case arises, --help included.
    const Outcome r = RunProgram(dir, c.program, args, c.in.empty() ? "/dev/null" : expand(c.in),
                          c.toDevFull ? "/dev/full" : "");
    EXPECT_EQ(r.code, c.code) << r.err;
    // A success must leave standard error empty; failures are matched as a substring, as usage
    // text may follow the message.
    if (c.code == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    std::string message = c.message;
    // Only the first "@" is replaced, which suffices since each expected message names at most one
    // path.
    if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, dir.Path());
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // One line of message (usage texts follow it), nothing from a crash or sanitizer.
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    // Finds a std::terminate report from an uncaught exception and any sanitizer report in
    // standard error.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    // With /dev/full as output nothing was captured, so the check for empty output is skipped.
    if (!c.toDevFull) {
      EXPECT_EQ(r.out, "") << "no partial output on failure";
    }
  }
}

}  // namespace
