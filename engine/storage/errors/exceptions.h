#pragma once
// The engine's exception classes.
//
// Every engine failure is an `Exception` (the runtime's base exception, carrying a
// message). Messages are UTF-8. File layers return 16-bit result codes for expected
// conditions; these classes are for failures.
#include <cstdint>
#include <exception>
#include <string>

#include "engine/storage/errors/format.h"

namespace tdb {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const { return FMessage; }

 protected:
  std::string FMessage;
};

// Input/output failure of a file or file system. ErrorCode is the operating
// system's error (a Windows error code) when one is known, else 0.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Stream open and create failures.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// Opening failed because the file does not exist (error 2).
class EdwFileNotFoundError : public EFOpenError {
 public:
  using EFOpenError::EFOpenError;
};
// Creating failed because the file exists (error 183).
class EdwFileAlreadyExistsError : public EFCreateError {
 public:
  using EFCreateError::EFCreateError;
};

// Failure inside the single-file container, with a 16-bit code.
class EdwCompoundFileError : public Exception {
 public:
  EdwCompoundFileError(std::string message, std::int16_t code = 0)
      : Exception(std::move(message)), Code(code) {}
  static EdwCompoundFileError CreateTdbFmt(std::int16_t code, const std::string& msg,
                                           const FormatArgs& args) {
    return EdwCompoundFileError(FormatMessage(msg, args), code);
  }
  std::int16_t Code;
};

class EdwPreconditionFailed : public Exception {
 public:
  using Exception::Exception;
};

// Page manager failures.
class ETdbPageManager : public Exception {
 public:
  using Exception::Exception;
};
class ETdbPMStorageNotFound : public ETdbPageManager {
 public:
  using ETdbPageManager::ETdbPageManager;
};
class ETdbPMStorageAccessDenied : public ETdbPageManager {
 public:
  using ETdbPageManager::ETdbPageManager;
};

// An engine error: a code of the engine message table and the message formatted from
// its template. A template that cannot be formatted with the arguments gives
// "Invalid error message: " followed by the template.
class ETdbEngine : public Exception {
 public:
  explicit ETdbEngine(std::int16_t code, const FormatArgs& args = {});
  // For subclasses and for errors whose message is already made.
  ETdbEngine(std::int16_t code, std::string message, bool /*preformatted*/)
      : Exception(std::move(message)), FErrorCode(code) {}

  std::int16_t ErrorCode() const { return FErrorCode; }

  // The message of `code` with `args`, by the rule above.
  static std::string FormatEngineMessage(int code, const FormatArgs& args);

 private:
  std::int16_t FErrorCode;
};

}  // namespace tdb
