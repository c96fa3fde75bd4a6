#pragma once
// Engine errors of the index layer.
#include <exception>
#include <string>

#include "engine/storage/errors/exceptions.h"

namespace tdb {

class TdwFileSystem;

// Engine error codes raised by index files and trees.
enum TTdbIndexError : int {
  ieCannotCreate = 4,      // the index file cannot be made
  ieDamaged = 5,           // the tree's structure is inconsistent
  ieItemTooLarge = 11,     // item size over the limit
  ieCannotRead = 28,       // the index file cannot be read (index lost)
  ieMissing = 37,          // the index file does not exist (index lost)
  ieBulkBuild = 52,        // unexpected failure during a bulk build
  ieTooManyLevels = 61,    // too many key levels
  ieWriteFailure = 90,     // an item operation failed while writing
  ieReadFailure = 91,      // an item operation failed while reading
  ieLocked = 110,          // the file is locked by another (sharing or lock violation)
  ieNotAtThisLevel = 117,  // a feature the table level does not have
  ieIndexFull = 171,       // no page number left
};

// Engine error 5 for `indexName` with what was found wrong appended to the message,
// so that a damaged file tells where it is damaged.
[[noreturn]] void RaiseDamaged(const std::string& indexName, const std::string& detail);
// Engine error `code` with the message of the table and `detail` after ": ".
[[noreturn]] void RaiseIndexError(int code, const std::string& indexName,
                                  const std::string& detail);

// Runs body; damage it meets (engine error 5) becomes a plain exception whose message
// starts with `stage` (the operation or its step), as the B-tree reports it.
template <typename F>
auto WithDamageStage(const char* stage, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() != ieDamaged) throw;
    throw Exception(std::string(stage) + ": " + e.what());
  }
}

// Whether a failure of the file system or page manager means that another holds the
// file (Windows errors 32, sharing violation, and 33, lock violation) rather than an
// input/output failure: by the code the exception carries (EInOutError,
// EdwCompoundFileError), else by the file system's last error, else by the file
// system's message for those codes at the end of the exception's message (the page
// manager puts it there when an open fails).
bool IsLockedFailure(const std::exception& e, TdwFileSystem* fs);

}  // namespace tdb
