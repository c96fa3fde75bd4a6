#pragma once
// The handle interface's result codes and their messages.
#include <cstddef>
#include <cstdint>

namespace tdb {

struct TApiMessage {
  std::int16_t Code;
  const char* Message;
};

// The table in its fixed order, searched linearly.
const TApiMessage* ApiMessageTable(std::size_t* count);

// The message of an API code; "Unknown error" for a code that is not in the table.
const char* ApiCodeMessage(int code);

// API codes the engine's callers name.
constexpr std::int16_t kApiUnknownError = 1;
constexpr std::int16_t kApiNoError = 0;
constexpr std::int16_t kApiCouldNotWriteRecord = -25;
constexpr std::int16_t kApiExecuteSqlError = -46;
constexpr std::int16_t kApiSqlSyntaxError = -59;
constexpr std::int16_t kApiCannotExecuteSql = -60;
constexpr std::int16_t kApiCannotPrepareSql = -64;
constexpr std::int16_t kApiEngineError = -100;
constexpr std::int16_t kApiInvalidTableHandle = -101;
constexpr std::int16_t kApiEngineCrash = -102;
constexpr std::int16_t kApiInvalidStatementHandle = -104;
constexpr std::int16_t kApiInvalidSessionHandle = -105;
constexpr std::int16_t kApiServerTimeout = -106;
constexpr std::int16_t kApiNotSupportedByServer = -107;
constexpr std::int16_t kApiServerCommunication = -108;
constexpr std::int16_t kApiUnspecifiedError = -203;

}  // namespace tdb
