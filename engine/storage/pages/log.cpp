/*
 * Writes severity-filtered, time-stamped lines to a numbered log file and rotates to a new file
 * when the size limit is reached. Every public method takes FLock; the private OpenFile, CloseFile
 * and WriteLine expect the caller to hold it. SetSeverity opens or closes the file, and Log checks
 * the threshold, rotates when needed, and converts the UTF-8 line to Windows-1252 before writing.
 * The write position is tracked in FBytesWritten, which is reset whenever a file is opened or
 * closed.
 */
#include "engine/storage/pages/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

namespace {

constexpr int kMaxFileNumber = 9999;
constexpr std::uint32_t kReadWriteDenyWrite = 0x22;

// Unicode code points of the bytes 0x80..0x9F of Windows-1252 (0 = unassigned).
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in Windows-1252; those of the
// 0x80..0x9F row are found by searching the table, and any other code point becomes '?'.
char AnsiOf(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// Splits a path into directory (with trailing '/' or empty), stem and extension
// (with its dot, or empty) of the file name.
struct PathParts {
  std::string Dir, Stem, Ext;
};
// Example: "/var/log/Log.txt" gives Dir "/var/log/", Stem "Log", Ext ".txt". The dot is searched
// only in the file name, so a dot in a directory name never counts as an extension.
PathParts SplitPath(const std::string& path) {
  PathParts p;
  std::size_t slash = path.find_last_of('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  p.Dir = path.substr(0, nameStart);
  std::string name = path.substr(nameStart);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    p.Stem = name;
  } else {
    p.Stem = name.substr(0, dot);
    p.Ext = name.substr(dot);
  }
  return p;
}

// The numbers of the existing files "<stem>NNNN<ext>" in the directory whose four
// characters form a positive number, ascending.
std::vector<int> ExistingNumbers(const PathParts& parts) {
  std::vector<int> numbers;
  std::error_code ec;
  std::filesystem::path dir = parts.Dir.empty() ? std::filesystem::path(".") : std::filesystem::path(parts.Dir);
  // An error from the directory iterator ends the scan quietly with the numbers found so far, so a
  // missing directory yields an empty list.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() != parts.Stem.size() + 4 + parts.Ext.size()) continue;
    if (name.compare(0, parts.Stem.size(), parts.Stem) != 0) continue;
    if (name.compare(parts.Stem.size() + 4, std::string::npos, parts.Ext) != 0) continue;
    std::string digits = name.substr(parts.Stem.size(), 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // stoi cannot fail here, since the four characters were just checked to be digits; "0000" is
    // left out by the test below.
    int n = std::stoi(digits);
    if (n > 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

TdwLog::TdwLog() {
  std::error_code ec;
  std::string temp = std::filesystem::temp_directory_path(ec).string();
  if (ec) temp = "/tmp";
  if (temp.empty() || temp.back() != '/') temp += '/';
  FFileName = temp + "Log.txt";
}

TdwLog::~TdwLog() { CloseFile(); }

void TdwLog::SetFileName(const std::string& path) {
  std::lock_guard<std::mutex> guard(FLock);
  FFileName = path;
}

std::string TdwLog::GetFileName() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FFileName;
}

void TdwLog::SetFormat(TdwLogFormat format) {
  std::lock_guard<std::mutex> guard(FLock);
  FFormat = format;
}

void TdwLog::SetFileCount(int count) {
  std::lock_guard<std::mutex> guard(FLock);
  // A count of 0 or less is raised to 1, so OpenFile keeps no old files rather than a negative
  // number.
  FFileCount = std::max(1, count);
}

void TdwLog::SetSizeLimit(std::int64_t bytes) {
  std::lock_guard<std::mutex> guard(FLock);
  FSizeLimit = bytes;
}

void TdwLog::SetLogHeader(const std::string& header) {
  std::lock_guard<std::mutex> guard(FLock);
  FLogHeader = header;
}

void TdwLog::SetSeverity(int threshold) {
  std::lock_guard<std::mutex> guard(FLock);
  FSeverity = threshold;
  // The threshold is stored before the open, so if OpenFile throws, the threshold stays positive
  // but Log writes nothing because no file is open.
  if (threshold <= 0) {
    CloseFile();
  } else if (!FFile.IsOpen()) {
    OpenFile();
  }
}

int TdwLog::GetSeverity() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSeverity;
}

bool TdwLog::IsOpen() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FFile.IsOpen();
}

std::string TdwLog::CurrentFileName() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FFile.IsOpen() ? FCurrentFile : std::string();
}

void TdwLog::Log(int severity, const std::string& subsystem, const std::string& message) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FSeverity <= 0 || severity > FSeverity || !FFile.IsOpen()) return;
  std::string stamp = FormatTimeStamp(platform::NowAsDateTime());
  std::string line;
  if (FFormat == TdwLogFormat::lfPlain)
    line = Tag(severity) + " " + stamp + " " + message + "\r\n";
  else
    line = Tag(severity) + ";" + stamp + ";" + subsystem + ";" + message + "\r\n";
  // The limit is checked against bytes already written, before this line, so a file can end up to
  // one line longer than FSizeLimit.
  if (FBytesWritten >= FSizeLimit) {
    CloseFile();
    try {
      OpenFile();
    } catch (const Exception&) {
      return;  // writing a log line never fails its caller; the log stays closed
    }
  }
  WriteLine(Utf8ToAnsi(line));
}

std::string TdwLog::Tag(int severity) {
  if (severity == 1) return "ERR";
  if (severity == 2) return "War";
  return "   ";
}

std::string TdwLog::FormatTimeStamp(double dateTime) {
  // Whole milliseconds since 30 December 1899.
  std::int64_t ms = static_cast<std::int64_t>(std::llround(dateTime * 86400000.0));
  // This is floor division for negative counts. For example, ms = -1 gives days = -1 and msOfDay =
  // 86399999, which is 23:59:59.999 on the day before.
  std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  std::int64_t msOfDay = ms - days * 86400000;
  // Civil date of a day count relative to 1970-01-01 (proleptic Gregorian).
  std::int64_t z = days - 25569 + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Worked example: dateTime 25569.5 gives days 25569 and msOfDay 43200000, so z = 719468, era 4,
  // doe 135080, yoe 369, doy 306, mp 10, day 1, month 1 and year 1970. The result is "1970-01-01
  // 12:00:00.000".
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(msOfDay / 3600000),
                static_cast<long long>(msOfDay / 60000 % 60),
                static_cast<long long>(msOfDay / 1000 % 60),
                static_cast<long long>(msOfDay % 1000));
  return buf;
}

std::string TdwLog::NumberedFileName(const std::string& path, int number) {
  PathParts p = SplitPath(path);
  char digits[16];
  // "%.4d" pads to at least four digits, so 7 gives "Log0007.txt"; kMaxFileNumber keeps the number
  // at four digits.
  std::snprintf(digits, sizeof digits, "%.4d", number);
  return p.Dir + p.Stem + digits + p.Ext;
}

std::string TdwLog::Utf8ToAnsi(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    // The length of the sequence is read from the lead byte; a stray continuation byte or a byte
    // 0xF8 or above gets len 0 and is copied as is.
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = len > 0 && i + len <= n;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; valid && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!valid) {
      // Not UTF-8: the byte is taken to be 8-bit text already.
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // For example, E2 82 AC decodes to 0x20AC, which AnsiOf maps to byte 0x80, and C3 A9 decodes
    // to 0xE9, which stays 0xE9.
    out += AnsiOf(cp);
    i += len;
  }
  return out;
}

void TdwLog::OpenFile() {
  PathParts parts = SplitPath(FFileName);
  if (!parts.Dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parts.Dir, ec);
  }
  std::vector<int> numbers = ExistingNumbers(parts);
  // Keep FFileCount - 1 old files, so that with the new one FFileCount remain.
  std::size_t keep = static_cast<std::size_t>(std::max(0, FFileCount - 1));
  // With FFileCount 5 and files 1..7, files 1, 2 and 3 are deleted and the new file is number 8.
  while (numbers.size() > keep) {
    platform::DeleteFile(NumberedFileName(FFileName, numbers.front()));
    numbers.erase(numbers.begin());
  }
  int next = numbers.empty() ? 1 : numbers.back() + 1;
  if (next > kMaxFileNumber) {
    // Renaming in ascending order never overwrites a file: the numbers are sorted, distinct and
    // positive, so each target i+1 is at most numbers[i] and below every later number. For
    // example, 9996..9999 become 1..4 and the new file is 5.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      int target = static_cast<int>(i) + 1;
      if (numbers[i] != target)
        platform::RenameFile(NumberedFileName(FFileName, numbers[i]),
                             NumberedFileName(FFileName, target));
    }
    next = static_cast<int>(numbers.size()) + 1;
  }
  std::string name = NumberedFileName(FFileName, next);
  // Create makes or truncates the file, which is then reopened with kReadWriteDenyWrite; a failure
  // in either step leaves FFile closed and raises EInOutError.
  platform::OsFile created = platform::OsFile::Create(name);
  bool ok = created.IsOpen();
  created.Close();
  if (ok) FFile = platform::OsFile::Open(name, kReadWriteDenyWrite);
  if (!FFile.IsOpen())
    throw EInOutError(FormatMessage("Cannot create log file \"%s\"", {Arg(name)}),
                      platform::GetLastOSError());
  FCurrentFile = name;
  FBytesWritten = 0;
  // The header line is counted in FBytesWritten like any other line, so it counts toward the size
  // limit.
  if (FFormat == TdwLogFormat::lfSemicolon)
    WriteLine(Utf8ToAnsi("\"SEVERITY\";\"TIMESTAMP\";\"SUBSYSTEM\";" + FLogHeader + "\r\n"));
}

void TdwLog::CloseFile() {
  FFile.Close();
  FCurrentFile.clear();
  FBytesWritten = 0;
}

void TdwLog::WriteLine(const std::string& line) {
  // Lines are written at the tracked offset rather than at a file pointer. A write that returns 0
  // or less leaves the offset unchanged, so the next line is written at the same place.
  std::int64_t n = FFile.WriteAt(line.data(), static_cast<std::int64_t>(line.size()), FBytesWritten);
  if (n > 0) FBytesWritten += n;
}

}  // namespace tdb
