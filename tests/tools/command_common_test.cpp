// The shared frame of the commands: failure kinds to exit codes, bounded reading and
// argument checks, in process.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tools/common/arguments.h"
#include "tools/common/bounded_input.h"
#include "tools/common/command_main.h"

namespace toto::tools {
namespace {

// Codes that differ from each other and from the 0 and 7 returned by bodies, so each expected code
// shows which failure kind RunCommand mapped.
constexpr ExitCodes kCodes{.Usage = 12, .BadInput = 13, .Unreadable = 14, .Failed = 15};

// The body's own return value passes through, each CommandError kind maps to its code in kCodes,
// and any other exception, even one that is not a class, maps to Failed; each failure prints one
// line "cmd: <message>" to standard error, a success prints nothing.
TEST(CommandCommon, EveryFailureGetsItsExitCodeAndOneMessage) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int code;
    std::string err;
  } cases[] = {
      {"success", [] { return 0; }, 0, ""},
      {"own result", [] { return 7; }, 7, ""},
      {"usage", []() -> int { throw CommandError(Failure::Usage, "bad option"); }, 12, "cmd: bad option\n"},
      {"bad input", []() -> int { throw CommandError(Failure::BadInput, "too big"); }, 13, "cmd: too big\n"},
      {"unreadable", []() -> int { throw CommandError(Failure::Unreadable, "cannot read x"); }, 14,
       "cmd: cannot read x\n"},
      {"failed", []() -> int { throw CommandError(Failure::Failed, "broken"); }, 15, "cmd: broken\n"},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 15, "cmd: out of memory\n"},
      {"other exception", []() -> int { throw std::runtime_error("disk on fire"); }, 15, "cmd: disk on fire\n"},
      {"not an exception class", []() -> int { throw 42; }, 15, "cmd: failed with an unknown exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard error is captured separately for each case, so one case's message cannot satisfy
    // the next case's check.
    testing::internal::CaptureStderr();
    const int code = RunCommand("cmd", kCodes, c.body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(code, c.code);
  }
}

// Sizes lie on both sides of each limit: a file of exactly the limit is read whole, one byte more
// is refused as BadInput, and a 1 MiB file against a limit of 1000 is refused too.
TEST(CommandCommon, BoundedInputReadsUpToTheLimitAndNoMore) {
  toto::test::TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t limit;
    bool fits;
  } cases[] = {{0, 10, true}, {9, 10, true}, {10, 10, true}, {11, 10, false},
               {200000, 200000, true}, {200001, 200000, false}, {1 << 20, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const std::string path = dir.File("in");
    std::string content(c.size, 'x');
    // Letters cycling from a to z make a truncated or shifted read differ from the content, which
    // a run of equal letters would not.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
    // The temporary ofstream dies at the end of the statement, so the file is flushed and closed
    // before it is read.
    std::ofstream(path, std::ios::binary) << content;
    if (c.fits) {
      EXPECT_EQ(ReadBoundedInput(path, c.limit), content);
      continue;
    }
    try {
      ReadBoundedInput(path, c.limit);
      ADD_FAILURE() << "read beyond the limit";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.Kind(), Failure::BadInput);
      EXPECT_EQ(std::string(e.what()), path + " is larger than " + DescribeSize(c.limit) +
                                           "; this command reads at most that");
    }
  }
  // A directory and a missing path both fail as Unreadable, with the reason after the path.
  struct Unreadable {
    std::string path;
    std::string message;
  } unreadable[] = {{dir.Path(), "cannot read " + dir.Path() + ": is a directory"},
                    {dir.File("missing"), "cannot read " + dir.File("missing") + ": No such file or directory"}};
  for (const auto& u : unreadable) {
    try {
      ReadBoundedInput(u.path, 100);
      ADD_FAILURE() << u.path;
    } catch (const CommandError& e) {
      EXPECT_EQ(e.Kind(), Failure::Unreadable);
      EXPECT_EQ(std::string(e.what()), u.message);
    }
  }
  // 1048576 is expected as "1 MiB" and 3072 as "3 KiB", while 1000 stays in bytes.
  EXPECT_EQ(DescribeSize(1 << 20), "1 MiB");
  EXPECT_EQ(DescribeSize(3 << 10), "3 KiB");
  EXPECT_EQ(DescribeSize(1000), "1000 bytes");
}

// The cases expect only decimal digits with an optional leading minus, inside min and max
// inclusive; spaces, a plus sign, hex, trailing letters, an empty string and numbers beyond 64
// bits are refused as Usage.
TEST(CommandCommon, WholeNumbersWithinBounds) {
  struct Case {
    const char* text;
    std::int64_t min, max;
    std::int64_t value;  // -999 refused
  } cases[] = {
      {"50", 50, 100, 50},     {"100", 50, 100, 100}, {"49", 50, 100, -999},   {"101", 50, 100, -999},
      {"", 0, 9, -999},        {" 5", 0, 9, -999},    {"5 ", 0, 9, -999},      {"+5", 0, 9, -999},
      {"5x", 0, 9, -999},      {"0x5", 0, 9, -999},   {"-1", 0, 9, -999},      {"-1", -5, 9, -1},
      {"4294967295", 0, 4294967295, 4294967295},      {"4294967296", 0, 4294967295, -999},
      {"99999999999999999999", 0, 9, -999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // -999 can mark a refusal because no case's range contains it.
    if (c.value != -999) {
      EXPECT_EQ(ParseWholeNumber(c.text, "--n", c.min, c.max), c.value);
      continue;
    }
    try {
      ParseWholeNumber(c.text, "--n", c.min, c.max);
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.Kind(), Failure::Usage);
      // The message names the option, the inclusive range and the refused text in quotes, e.g. --n
      // must be a whole number from 50 to 100, is "49".
      EXPECT_EQ(std::string(e.what()), "--n must be a whole number from " + std::to_string(c.min) + " to " +
                                           std::to_string(c.max) + ", is \"" + c.text + "\"");
    }
  }
}

}  // namespace
}  // namespace toto::tools
