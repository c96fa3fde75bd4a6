#include "engine/storage/index/index_errors.h"

namespace tdb {

void RaiseIndexError(int code, const std::string& indexName, const std::string& detail) {
  std::string msg = ETdbEngine::FormatEngineMessage(code, {Arg(indexName)});
  if (!detail.empty()) msg += ": " + detail;
  throw ETdbEngine(static_cast<std::int16_t>(code), std::move(msg), true);
}

void RaiseDamaged(const std::string& indexName, const std::string& detail) {
  RaiseIndexError(ieDamaged, indexName, detail);
}

}  // namespace tdb
