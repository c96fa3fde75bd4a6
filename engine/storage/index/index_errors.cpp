/*
 * Raises index-layer engine errors with the index name and a detail in the message, and decides
 * whether a failed file operation means another holder's lock.
 */
#include "engine/storage/index/index_errors.h"

#include "engine/storage/fs/file_system.h"

namespace tdb {

void RaiseIndexError(int code, const std::string& indexName, const std::string& detail) {
  std::string msg = ETdbEngine::FormatEngineMessage(code, {Arg(indexName)});
  // The detail goes after ": " only when there is one.
  if (!detail.empty()) msg += ": " + detail;
  throw ETdbEngine(static_cast<std::int16_t>(code), std::move(msg), true);
}

namespace {

bool IsLockCode(int code) { return code == 32 || code == 33; }

bool EndsWith(const std::string& text, const std::string& tail) {
  // An empty tail never matches, so an empty message from the file system cannot make every text
  // count as a lock failure.
  return !tail.empty() && text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsLockedFailure(const std::exception& e, TdwFileSystem* fs) {
  // Exceptions that carry an error code decide by that code alone. Engine errors never count, and
  // without a file system only those codes can tell.
  if (const auto* io = dynamic_cast<const EInOutError*>(&e)) return IsLockCode(io->ErrorCode);
  if (const auto* cf = dynamic_cast<const EdwCompoundFileError*>(&e)) return IsLockCode(cf->Code);
  if (dynamic_cast<const ETdbEngine*>(&e) != nullptr || fs == nullptr) return false;
  if (IsLockCode(fs->GetLastError())) return true;
  const std::string text = e.what();
  return EndsWith(text, fs->GetErrorMessage(32)) || EndsWith(text, fs->GetErrorMessage(33));
}

void RaiseDamaged(const std::string& indexName, const std::string& detail) {
  RaiseIndexError(ieDamaged, indexName, detail);
}

}  // namespace tdb
