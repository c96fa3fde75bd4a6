#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_type.h"

namespace tdb::test {

// A zeroed field of the type's size.
inline std::vector<std::uint8_t> FieldOf(const TTdbDataType* t) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(t->GetSize()), 0);
}

// The engine error code raised by f, or 0.
inline int EngineCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ETdbEngine& e) {
    return e.ErrorCode();
  }
  return 0;
}

inline std::string EngineMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const ETdbEngine& e) {
    return e.what();
  }
  return "";
}

}  // namespace tdb::test
