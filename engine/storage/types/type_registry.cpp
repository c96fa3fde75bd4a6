// The process-wide list of shared type objects. Each combination of parameters gets
// one object, made on first request and kept for the life of the process.
#include <map>
#include <memory>
#include <mutex>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/date_time_type.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/misc_types.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Precision that GetDataType passes to GetDateTimeType; GetDateTimeType keeps it only for ctTime
// and sets it to 0 for ctDate and ctTimeStamp.
constexpr int kDefaultTimePrecision = 4;

// Function-local statics are built on first call, so the mutex and the map exist before any getter
// uses them, even when that getter runs during another static initializer.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::unique_ptr<TTdbDataType>>& Registry() {
  static std::map<std::string, std::unique_ptr<TTdbDataType>> r;
  return r;
}

// Finds key and, on a miss, calls make() while still holding the lock, so two threads asking for
// one key get the same object. The returned pointer stays valid because this file never erases map
// entries.
template <typename Make>
const TTdbDataType* Shared(const std::string& key, Make make) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& r = Registry();
  auto it = r.find(key);
  if (it == r.end()) it = r.emplace(key, make()).first;
  return it->second.get();
}

// Prefix shared by every key: code 16, nullable, level 6 and a null byte give "16N6B", while not
// nullable and no null byte give "16-6-". Callers append their own extra parameters after it.
std::string BaseKey(int code, bool nullable, int level, bool nb) {
  return std::to_string(code) + (nullable ? "N" : "-") + std::to_string(level) + (nb ? "B" : "-");
}

// hasNullByte takes three states: negative asks DefaultHasNullByte, zero means no null byte and
// positive means one. Codes for which ZeroIsNull holds get false whatever was asked.
bool NullByteOf(int code, bool nullable, int level, int hasNullByte) {
  if (ZeroIsNull(code)) return false;  // these never carry one
  return hasNullByte < 0 ? DefaultHasNullByte(code, nullable, level) : hasNullByte != 0;
}

// Levels 1 to 6 are accepted; any other level throws ETdbEngine(134).
void CheckLevel(int level) {
  if (level < 1 || level > 6) throw ETdbEngine(134);
}

}  // namespace

// Codes that take extra parameters go to their own getters with defaults (length 1, empty
// collation name, scale 0, kDefaultTimePrecision, an enum with no name or items). The rest fall
// through: ctSmallInt, ctByte, ctBoolean, ctRecordId, ctLink, ctRelation, ctInteger, ctBigInt,
// ctGuid and unknown codes.
const TTdbDataType* GetDataType(int code, bool nullable, int level, int hasNullByte) {
  switch (code) {
    case ctChar: case ctString: case ctMemo: case ctWideString: case ctWideMemo:
      return GetStringType(code, nullable, level, std::string(), 1, hasNullByte);
    case ctFloat:
      return GetFloatType(nullable, level, 0, hasNullByte);
    case ctDate: case ctTime: case ctTimeStamp:
      return GetDateTimeType(code, nullable, level, hasNullByte, kDefaultTimePrecision);
    case ctEnum:
      return GetEnumType(nullable, level, std::string(), 0, {});
    case ctBlob: case ctBoundedBinary:
      return GetBinaryType(code, nullable, level, 1, hasNullByte);
    case ctNull:
      return GetNullType();
    default:
      break;
  }
  // Unknown codes, 14 and 15 included, throw ETdbEngine(144) with the code as text before the
  // level is checked.
  if (!IsColumnTypeCode(code)) throw ETdbEngine(144, {Arg(std::to_string(code))});
  CheckLevel(level);
  nullable = EffectiveNullable(code, nullable, level);
  const bool nb = NullByteOf(code, nullable, level, hasNullByte);
  // Relation types are keyed as nullable without a null byte whatever was asked, so every request
  // at one level shares one object, built from the level alone.
  if (code == ctRelation)
    return Shared(BaseKey(code, true, level, false),
                  [&] { return std::make_unique<TTdbRelationType>(static_cast<std::int16_t>(level)); });
  if (code == ctGuid)
    return Shared(BaseKey(code, nullable, level, nb), [&] {
      return std::make_unique<TTdbGuidType>(static_cast<std::int16_t>(level), nullable, nb);
    });
  // The remaining codes (2, 4, 5, 9, 10, 16, 20) become a TTdbIntegerType that keeps its code, so
  // "4N6-" and "16N6-" are separate objects.
  return Shared(BaseKey(code, nullable, level, nb), [&] {
    return std::make_unique<TTdbIntegerType>(static_cast<std::int16_t>(code),
                                             static_cast<std::int16_t>(level), nullable, nb);
  });
}

// ctChar is keyed without length or collation, so for it maxLength and collation are neither
// checked nor used.
const TTdbDataType* GetStringType(int code, bool nullable, int level, const std::string& collation,
                                  int maxLength, int hasNullByte) {
  CheckLevel(level);
  nullable = EffectiveNullable(code, nullable, level);
  const bool nb = NullByteOf(code, nullable, level, hasNullByte);
  const std::string key = BaseKey(code, nullable, level, nb);
  if (code == ctChar)
    return Shared(key, [&] {
      return std::make_unique<TTdbCharType>(static_cast<std::int16_t>(level), nullable, nb);
    });
  const bool memo = code == ctMemo || code == ctWideMemo;
  const bool wide = code == ctWideString || code == ctWideMemo;
  // Codes other than the five string codes throw ETdbEngine(144), after the level check has
  // already passed.
  if (!memo && code != ctString && code != ctWideString)
    throw ETdbEngine(144, {Arg(std::to_string(code))});
  // Memo codes take INT32_MAX whatever length is passed; ctString must lie in 1..32764 and
  // ctWideString in 1..16382, else ETdbEngine(189) with the length and both bounds.
  if (memo) {
    maxLength = INT32_MAX;
  } else {
    const int limit = wide ? kMaxWideStringLength : kMaxAnsiStringLength;
    if (maxLength < 1 || maxLength > limit) throw ETdbEngine(189, {Arg(maxLength), Arg(1), Arg(limit)});
  }
  // The collation is looked up on every call, even when the type already exists, so an unknown
  // name throws before the registry is touched.
  const TTdbCollation& coll = GetCollation(collation);  // 138 for an unknown name
  // With ctString, nullable, level 6, no null byte, length 20 and collation "de_DE_CS" the key is
  // "1N6-L20Cde_DE_CS"; an empty collation name leaves the key ending in "C".
  return Shared(key + "L" + std::to_string(maxLength) + "C" + collation, [&] {
    std::unique_ptr<TTdbDataType> t;
    if (wide)
      t = std::make_unique<TTdbWideStringType>(static_cast<std::int16_t>(code),
                                               static_cast<std::int16_t>(level), nullable, nb,
                                               maxLength, collation, coll);
    else
      t = std::make_unique<TTdbAnsiStringType>(static_cast<std::int16_t>(code),
                                               static_cast<std::int16_t>(level), nullable, nb,
                                               maxLength, collation, coll);
    return t;
  });
}

// nullable is used as passed, without EffectiveNullable; the scale goes into the key after "S".
const TTdbDataType* GetFloatType(bool nullable, int level, int scale, int hasNullByte) {
  CheckLevel(level);
  const bool nb = NullByteOf(ctFloat, nullable, level, hasNullByte);
  return Shared(BaseKey(ctFloat, nullable, level, nb) + "S" + std::to_string(scale), [&] {
    return std::make_unique<TTdbFloatType>(static_cast<std::int16_t>(level), nullable, nb, scale);
  });
}

const TTdbDataType* GetDateTimeType(int code, bool nullable, int level, int hasNullByte,
                                    int precision) {
  CheckLevel(level);
  if (code != ctDate && code != ctTime && code != ctTimeStamp)
    throw ETdbEngine(144, {Arg(std::to_string(code))});
  const bool nb = NullByteOf(code, nullable, level, hasNullByte);
  // Precision only separates ctTime types, so date and timestamp keys always end in "P0".
  if (code != ctTime) precision = 0;
  return Shared(BaseKey(code, nullable, level, nb) + "P" + std::to_string(precision), [&] {
    return std::make_unique<TTdbDateTimeType>(static_cast<std::int16_t>(code),
                                              static_cast<std::int16_t>(level), nullable, nb,
                                              precision);
  });
}

// The key holds the name, the flags and each item as "|value=name" in the given order, so the same
// items in another order make a separate type. The null-byte part is always "-".
const TTdbDataType* GetEnumType(bool nullable, int level, const std::string& name,
                                std::uint32_t flags, const std::vector<TTdbEnumItem>& items) {
  CheckLevel(level);
  std::string key = BaseKey(ctEnum, nullable, level, false) + "E" + name + "|" +
                    std::to_string(flags);
  for (const auto& i : items) {
    key += "|";
    key += std::to_string(i.Value);
    key += "=";
    key += i.Name;
  }
  return Shared(key, [&] {
    return std::make_unique<TTdbEnumType>(static_cast<std::int16_t>(level), nullable, name,
                                          flags, items);
  });
}

const TTdbDataType* GetBinaryType(int code, bool nullable, int level, int maxLength,
                                  int hasNullByte) {
  CheckLevel(level);
  if (code != ctBlob && code != ctBoundedBinary) throw ETdbEngine(144, {Arg(std::to_string(code))});
  // ctBlob ignores maxLength; ctBoundedBinary needs 1..32763, else ETdbEngine(189).
  if (code == ctBlob) maxLength = INT32_MAX;
  else if (maxLength < 1 || maxLength > 32763) throw ETdbEngine(189, {Arg(maxLength), Arg(1), Arg(32763)});
  const bool nb = NullByteOf(code, nullable, level, hasNullByte);
  return Shared(BaseKey(code, nullable, level, nb) + "L" + std::to_string(maxLength), [&] {
    return std::make_unique<TTdbBinaryType>(static_cast<std::int16_t>(code),
                                            static_cast<std::int16_t>(level), nullable, nb,
                                            maxLength);
  });
}

// One shared NULL type under "null", which cannot meet the BaseKey keys because those all start
// with a digit.
const TTdbDataType* GetNullType() {
  return Shared("null", [] { return std::make_unique<TTdbNullType>(); });
}

namespace {

// Asks the registry again with t's own extra parameters, found by dynamic_cast on t, so the result
// differs only in nullability or level. The null-byte setting of t is not passed on.
const TTdbDataType* Variant(const TTdbDataType& t, bool nullable, int level) {
  const int code = t.GetColumnType();
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t))
    return GetStringType(code, nullable, level, s->GetCollationName(), s->GetMaxLength());
  if (const auto* f = dynamic_cast<const TTdbFloatType*>(&t))
    return GetFloatType(nullable, level, f->GetScale());
  if (const auto* d = dynamic_cast<const TTdbDateTimeType*>(&t))
    return GetDateTimeType(code, nullable, level, -1, d->GetPrecision());
  if (const auto* e = dynamic_cast<const TTdbEnumType*>(&t))
    return GetEnumType(nullable, level, e->GetName(), e->GetFlags(), e->GetItems());
  if (const auto* b = dynamic_cast<const TTdbBinaryType*>(&t))
    return GetBinaryType(code, nullable, level, b->GetMaxLength());
  return GetDataType(code, nullable, level);
}

}  // namespace

// Same type at this level with only nullability changed; the result may be this very object when
// nothing differs.
const TTdbDataType* TTdbDataType::GetNullableType(bool nullable) const {
  return Variant(*this, nullable, GetLevel());
}

// Same type with the current nullability at another level; a level outside 1..6 throws
// ETdbEngine(134).
const TTdbDataType* TTdbDataType::GetLevelType(int level) const {
  return Variant(*this, GetNullable(), level);
}

}  // namespace tdb
