#pragma once
// The engine's log file (TdwLog).
//
// A message is written when its severity is at most the severity threshold. The
// threshold is -1 by default, so the log is off; a threshold above 0 opens a log file,
// 0 or less closes it. Each line starts with a three-character tag from the severity
// ("ERR" for 1, "War" for 2, three blanks otherwise) and a time stamp
// "yyyy-mm-dd hh:nn:ss.zzz":
//   plain:      tag " " time stamp " " message CR LF   (no subsystem)
//   semicolon:  tag ";" time stamp ";" subsystem ";" message CR LF, the file starting
//               with the header line "SEVERITY";"TIMESTAMP";"SUBSYSTEM"; and the text
//               set with SetLogHeader.
// Messages are given in UTF-8 (as exception messages are) and written as
// Windows-1252; characters without a Windows-1252 form become '?'.
//
// Files: the configured path (default "Log.txt" in the temporary directory) with a
// four-digit number inserted before the extension ("Log0001.txt"). Opening keeps at
// most FileCount - 1 of the existing numbered files (deleting the lowest numbers) and
// takes the next number; past 9999 the kept files are renumbered from 0001. When a
// file has reached the size limit, the next message goes to a new file.
//
// The log is thread-safe; it has its own lock.
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/storage/platform/os_file.h"

namespace tdb {

enum class TdwLogFormat { lfPlain, lfSemicolon };

class TdwLog {
 public:
  static constexpr int kDefaultFileCount = 5;
  static constexpr std::int64_t kDefaultSizeLimit = 20480000;

  TdwLog();
  ~TdwLog();
  TdwLog(const TdwLog&) = delete;
  TdwLog& operator=(const TdwLog&) = delete;

  // Path without the number; takes effect when the next file is opened.
  void SetFileName(const std::string& path);
  std::string GetFileName() const;
  void SetFormat(TdwLogFormat format);
  void SetFileCount(int count);  // files kept including the current one; at least 1
  void SetSizeLimit(std::int64_t bytes);
  void SetLogHeader(const std::string& header);
  // Above 0 opens a log file (when none is open), 0 or less closes it. Raises
  // EInOutError "Cannot create log file \"%s\"" when the file cannot be made.
  void SetSeverity(int threshold);
  int GetSeverity() const;
  bool IsOpen() const;
  // The file being written, empty when closed.
  std::string CurrentFileName() const;

  void Log(int severity, const std::string& subsystem, const std::string& message);

  // Helpers, exposed for their own tests.
  static std::string Tag(int severity);
  // Days since 30 December 1899 (fraction = time of day) as "yyyy-mm-dd hh:nn:ss.zzz".
  static std::string FormatTimeStamp(double dateTime);
  // path with "%.4d" of number inserted before the extension of its file name.
  static std::string NumberedFileName(const std::string& path, int number);
  static std::string Utf8ToAnsi(const std::string& text);

 private:
  void OpenFile();
  void CloseFile();
  void WriteLine(const std::string& line);

  mutable std::mutex FLock;
  std::string FFileName;
  TdwLogFormat FFormat = TdwLogFormat::lfPlain;
  int FFileCount = kDefaultFileCount;
  std::int64_t FSizeLimit = kDefaultSizeLimit;
  std::string FLogHeader;
  int FSeverity = -1;
  platform::OsFile FFile;
  std::string FCurrentFile;
  std::int64_t FBytesWritten = 0;
};

}  // namespace tdb
