#pragma once
// Names of a table's lock file, move file and redo log.
//
// The lock and move files are named from the table's base file name (without
// extension) and a lock level: 6 for a table file ending in ".tdbt", 2 for ".dat" and
// ".rel" (".rel" marks a relation table), 0 for anything else. The redo log replaces the
// extension of the table's file name and uses the table's own level.
#include <cstdint>
#include <string>

namespace tdb {

struct TTdbLockLevel {
  std::int16_t Level = 0;
  bool IsRelTable = false;
};

// The lock level and relation flag of a table file name, from its extension
// (compared without regard to ASCII case).
TTdbLockLevel LockLevelOfTableFile(const std::string& tableFileName);

// The file name without its extension (the part after the last '.' of the last path
// component); unchanged when it has none.
std::string RemoveFileExtension(const std::string& fileName);
// The file name with its extension replaced by `extension` (which starts with '.').
std::string ReplaceFileExtension(const std::string& fileName, const std::string& extension);

std::string LockFileNameOf(const std::string& baseFileName, std::int16_t level, bool isRelTable);
std::string MoveFileNameOf(const std::string& baseFileName, std::int16_t level, bool isRelTable);
std::string RedoLogFileNameOf(const std::string& tableFileName, std::int16_t level,
                              bool isRelTable);

}  // namespace tdb
