/*
 * Derives the lock level from a table file's extension and builds the names of the lock, move and
 * redo files from it. Extensions are found only in the last path component and compared without
 * regard to ASCII case. Levels of 6 and above choose one set of suffixes, and lower levels choose
 * by the relation flag.
 */
#include "engine/storage/locks/lock_file_names.h"

#include <cctype>

namespace tdb {
namespace {

// Position of the '.' that starts the extension of the last path component, or npos.
std::string::size_type ExtensionStart(const std::string& fileName) {
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return dot;
  const auto delim = fileName.find_last_of("/\\");
  // A dot that comes before the last '/' or '\' belongs to a directory. For example,
  // "dir.v1/table" has no extension.
  if (delim != std::string::npos && delim > dot) return std::string::npos;
  return dot;
}

bool SameAsciiText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

TTdbLockLevel LockLevelOfTableFile(const std::string& tableFileName) {
  const auto dot = ExtensionStart(tableFileName);
  const std::string ext = dot == std::string::npos ? std::string() : tableFileName.substr(dot);
  // The extension keeps its dot and its case is ignored, so "T.TDBT" gives level 6. A name without
  // an extension compares as empty and gets {0, false}.
  if (SameAsciiText(ext, ".tdbt")) return {6, false};
  if (SameAsciiText(ext, ".rel")) return {2, true};
  if (SameAsciiText(ext, ".dat")) return {2, false};
  return {0, false};
}

std::string RemoveFileExtension(const std::string& fileName) {
  const auto dot = ExtensionStart(fileName);
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string ReplaceFileExtension(const std::string& fileName, const std::string& extension) {
  return RemoveFileExtension(fileName) + extension;
}

std::string LockFileNameOf(const std::string& baseFileName, std::int16_t level, bool isRelTable) {
  // Suffixes are appended to the base name without replacing anything. Level 0 falls to the lower
  // branch like level 2, so "data/Orders" at level 2 gets "data/Orders.net".
  if (level >= 6) return baseFileName + ".tdbl";
  return baseFileName + (isRelTable ? ".rnt" : ".net");
}

std::string MoveFileNameOf(const std::string& baseFileName, std::int16_t level, bool isRelTable) {
  if (level >= 6) return baseFileName + ".tdbv";
  return baseFileName + (isRelTable ? ".rmv" : ".mov");
}

std::string RedoLogFileNameOf(const std::string& tableFileName, std::int16_t level,
                              bool isRelTable) {
  if (level >= 6) return ReplaceFileExtension(tableFileName, ".tdbr");
  return ReplaceFileExtension(tableFileName, isRelTable ? ".rtr" : ".tra");
}

}  // namespace tdb
