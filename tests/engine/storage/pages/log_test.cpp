// The engine's log file: formats, tags, numbering, kept files, size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/pages/log.h"
#include "engine/storage/platform/clock.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

constexpr double kStamp = 45454.57299871528;  // 2024-06-11 13:45:07.089
const std::string kStampText = "2024-06-11 13:45:07.089";

struct FixedClock {
  // Pins the log's time source so the expected lines can contain kStampText exactly. The
  // destructor clears the override with an empty function.
  FixedClock() { platform::SetClockForTesting([] { return kStamp; }); }
  ~FixedClock() { platform::SetClockForTesting({}); }
};

std::string Read(const std::string& path) {
  // Binary mode keeps the "\r\n" line ends byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  // Only file names are collected, and a set compares them regardless of directory order.
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void Touch(const std::string& path) { std::ofstream(path) << "old"; }

TEST(Log, HelpersFormatStampsTagsAndNames) {
  EXPECT_EQ(TdwLog::FormatTimeStamp(kStamp), kStampText);
  // The whole part of a stamp counts days and the fraction is the time of day: .5 is 12:00:00.000.
  // One millisecond short of a full day must print .999 and not roll over into the next day.
  EXPECT_EQ(TdwLog::FormatTimeStamp(0.0), "1899-12-30 00:00:00.000");
  EXPECT_EQ(TdwLog::FormatTimeStamp(36525.5), "1999-12-31 12:00:00.000");
  EXPECT_EQ(TdwLog::FormatTimeStamp(36525.0 + 86399999.0 / 86400000.0), "1999-12-31 23:59:59.999");
  EXPECT_EQ(TdwLog::Tag(1), "ERR");
  EXPECT_EQ(TdwLog::Tag(2), "War");
  // Every tag is three characters wide, so the stamp always starts at the same column.
  for (int s : {0, 3, 4}) EXPECT_EQ(TdwLog::Tag(s), "   ");
  EXPECT_EQ(TdwLog::NumberedFileName("/tmp/Log.txt", 1), "/tmp/Log0001.txt");
  // The number goes before the extension, or at the end when there is none. The dot in "a.b" is in
  // a directory name and is not taken for an extension.
  EXPECT_EQ(TdwLog::NumberedFileName("/a.b/TdbLog", 42), "/a.b/TdbLog0042");
  // Characters the ANSI code page has become their single byte, the rest become '?', and a byte
  // that is not valid UTF-8 passes through unchanged.
  EXPECT_EQ(TdwLog::Utf8ToAnsi("\xC3\xBC \xE2\x82\xAC \xE4\xB8\xAD \xFC"), "\xFC \x80 ? \xFC");
  TdwLog fresh;
  EXPECT_EQ(fresh.GetFileName(),
            (std::filesystem::temp_directory_path() / "Log.txt").string());
}

TEST(Log, IsOffByDefault) {
  toto::test::TempDir dir;
  TdwLog log;
  log.SetFileName(dir.File("Log.txt"));
  // Severity -1 lets nothing through: no line is written and no file is made.
  EXPECT_EQ(log.GetSeverity(), -1);
  log.Log(1, "Page Manager", "nothing");
  EXPECT_FALSE(log.IsOpen());
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(Log, PlainAndSemicolonLines) {
  FixedClock clock;
  toto::test::TempDir dir;
  struct Case {
    TdwLogFormat format;
    std::string expected;
  } cases[] = {
      {TdwLogFormat::lfPlain,
       "ERR " + kStampText + " open failed\r\nWar " + kStampText + " cache f\xFCll\r\n    " +
           kStampText + " note\r\n"},
      {TdwLogFormat::lfSemicolon,
       "\"SEVERITY\";\"TIMESTAMP\";\"SUBSYSTEM\";Toto 1.0\r\nERR;" + kStampText +
           ";Page Manager;open failed\r\nWar;" + kStampText + ";Page Manager;cache f\xFCll\r\n   ;" +
           kStampText + ";Page Manager;note\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    TdwLog log;
    // Each case gets its own subdirectory, so each starts its numbering at Log0001.
    log.SetFileName(dir.File("f" + std::to_string(n++) + "/Log.txt"));
    log.SetFormat(c.format);
    log.SetLogHeader("Toto 1.0");
    log.SetSeverity(2);
    log.Log(1, "Page Manager", "open failed");
    log.Log(2, "Page Manager", "cache f\xC3\xBCll");
    // At severity 2 the level-3 line is dropped, while the level-0 line is kept and gets a blank
    // tag. The header text appears only in the semicolon format's first line.
    log.Log(3, "Page Manager", "too detailed");
    log.Log(0, "Page Manager", "note");
    std::string file = log.CurrentFileName();
    EXPECT_EQ(std::filesystem::path(file).filename(), "Log0001.txt");
    EXPECT_EQ(Read(file), c.expected);
  }
}

TEST(Log, KeepsTheNewestFilesAndNumbersOn) {
  toto::test::TempDir dir;
  for (const char* name : {"Log0001.txt", "Log0002.txt", "Log0004.txt", "Log0007.txt",
                           "Log0000.txt", "LogABCD.txt", "Log12345.txt", "Other0003.txt"})
    Touch(dir.File(name));
  TdwLog log;
  log.SetFileName(dir.File("Log.txt"));
  log.SetFileCount(3);
  log.SetSeverity(1);
  // The next number is one past the highest, 0007 + 1 = 0008. With three files kept, 0001 and 0002
  // are deleted. Log0000, LogABCD, Log12345 and Other0003 are not counted as log files and are
  // left alone.
  EXPECT_EQ(std::filesystem::path(log.CurrentFileName()).filename(), "Log0008.txt");
  EXPECT_EQ(Names(dir.Path()),
            (std::set<std::string>{"Log0004.txt", "Log0007.txt", "Log0008.txt", "Log0000.txt",
                                   "LogABCD.txt", "Log12345.txt", "Other0003.txt"}));
  // Closing and opening again starts the next file and drops the oldest.
  log.SetSeverity(0);
  EXPECT_FALSE(log.IsOpen());
  log.SetSeverity(1);
  // Raising the severity again opens 0009, and keeping three files removes 0004.
  EXPECT_EQ(std::filesystem::path(log.CurrentFileName()).filename(), "Log0009.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Log0004.txt")));
}

TEST(Log, RenumbersPast9999) {
  toto::test::TempDir dir;
  Touch(dir.File("Log9998.txt"));
  std::ofstream(dir.File("Log9999.txt")) << "newest";
  TdwLog log;
  log.SetFileName(dir.File("Log.txt"));
  log.SetSeverity(1);
  // The next number after 9999 would need five digits, so the existing files are renumbered from
  // 0001 in order; 9999's contents become 0002 and the new file is 0003.
  EXPECT_EQ(std::filesystem::path(log.CurrentFileName()).filename(), "Log0003.txt");
  EXPECT_EQ(Read(dir.File("Log0002.txt")), "newest");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"Log0001.txt", "Log0002.txt", "Log0003.txt"}));
}

TEST(Log, SizeLimitRollsToANewFile) {
  FixedClock clock;
  toto::test::TempDir dir;
  TdwLog log;
  log.SetFileName(dir.File("Log.txt"));
  log.SetFileCount(2);
  log.SetSizeLimit(100);
  log.SetSeverity(1);
  const std::string message(20, 'x');  // lines of 3 + 1 + 23 + 1 + 20 + 2 = 50 bytes
  for (int i = 0; i < 5; ++i) log.Log(1, "Page Manager", message);
  // Two lines fill a file; the fifth line opened Log0003, and only two files are kept.
  EXPECT_EQ(std::filesystem::path(log.CurrentFileName()).filename(), "Log0003.txt");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"Log0002.txt", "Log0003.txt"}));
  EXPECT_EQ(Read(dir.File("Log0002.txt")).size(), 100u);
  EXPECT_EQ(Read(dir.File("Log0003.txt")).size(), 50u);
}

TEST(Log, FileThatCannotBeMadeIsAnError) {
  toto::test::TempDir dir;
  Touch(dir.File("plain"));
  TdwLog log;
  // "plain" is a regular file, so nothing can be created beneath it.
  log.SetFileName(dir.File("plain/sub/Log.txt"));
  EXPECT_THROW(
      {
        try {
          log.SetSeverity(1);
        } catch (const EInOutError& e) {
          EXPECT_EQ(std::string(e.what()),
                    "Cannot create log file \"" + dir.File("plain/sub/Log0001.txt") + "\"");
          // Rethrown so that EXPECT_THROW also sees the exception after its message was checked.
          throw;
        }
      },
      EInOutError);
  EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace tdb::test
