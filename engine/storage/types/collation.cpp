#include "engine/storage/types/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

std::size_t CutAtZero(const char* s, std::size_t n) {
  const void* z = std::memchr(s, 0, n);
  return z ? static_cast<std::size_t>(static_cast<const char*>(z) - s) : n;
}

std::size_t CutAtZero(const char16_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] == 0) return i;
  return n;
}

// The engine's own collation. Characters are compared one by one after mapping:
// "^" counts as a blank, 127 as 255, characters 128 to 255 as their base letter, and
// (unless case sensitive) ASCII letters as capitals. The first difference decides;
// a string that ends first is the smaller. With accent sensitivity, strings equal so
// far are told apart by their first replaced character (a character whose base
// letter differs from itself): the string where it comes earlier is the greater, and
// at the same position it does not count.
class EngineCollationImpl final : public TTdbCollation {
 public:
  EngineCollationImpl(std::string name, bool cs, bool as) : TTdbCollation(std::move(name), cs, as) {
    for (int c = 0; c < 256; ++c) {
      int m = c;
      if (c == '^') m = ' ';
      else if (c == 127) m = 255;
      else if (c >= 128) m = Win1252BaseLetter(static_cast<std::uint8_t>(c));
      if (!cs && m >= 'a' && m <= 'z') m -= 32;
      FMap[c] = static_cast<std::uint16_t>(m);  // below 256 (PrimaryPrefix)
      FReplaced[c] = c >= 128 && Win1252BaseLetter(static_cast<std::uint8_t>(c)) != c;
    }
  }

  int Compare(const char* a, std::size_t la, const char* b, std::size_t lb) const override {
    return Run(reinterpret_cast<const std::uint8_t*>(a), CutAtZero(a, la),
               reinterpret_cast<const std::uint8_t*>(b), CutAtZero(b, lb));
  }
  int Compare(const char16_t* a, std::size_t la, const char16_t* b,
              std::size_t lb) const override {
    return Run(a, CutAtZero(a, la), b, CutAtZero(b, lb));
  }
  char MaxChar() const override { return 127; }
  char16_t MaxWideChar() const override { return 0xFFFF; }

  // Run's first pass compares the mapped characters (all below 256) one by one, and
  // of two strings equal so far the shorter is the smaller. The first 8 mapped
  // characters, one byte each from the top, padded with 0, order the same way: the
  // first byte where two prefixes differ is either a character pair that the first
  // pass decides on, or the end of the shorter string (0) against a character of the
  // longer (above 0, as a mapped character that is 0 would tie). Ties decide nothing.
  bool HasPrimaryPrefix() const override { return true; }
  std::uint64_t PrimaryPrefix(const char* s, std::size_t n) const override {
    n = std::min<std::size_t>(CutAtZero(s, n), 8);
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < n; ++i)
      p |= static_cast<std::uint64_t>(FMap[static_cast<std::uint8_t>(s[i])]) << (56 - 8 * i);
    return p;
  }

 private:
  template <typename C>
  std::uint32_t Map(C c) const {
    const std::uint32_t u = static_cast<std::make_unsigned_t<C>>(c);
    return u < 256 ? FMap[u] : u;
  }
  template <typename C>
  bool Replaced(C c) const {
    const std::uint32_t u = static_cast<std::make_unsigned_t<C>>(c);
    return u < 256 && FReplaced[u];
  }
  template <typename C>
  std::size_t FirstReplaced(const C* s, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i)
      if (Replaced(s[i])) return i;
    return SIZE_MAX;
  }

  template <typename C>
  int Run(const C* a, std::size_t la, const C* b, std::size_t lb) const {
    const std::size_t n = std::min(la, lb);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t ca = Map(a[i]);
      const std::uint32_t cb = Map(b[i]);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (la != lb) return la < lb ? -1 : 1;
    if (!AccentSensitive()) return 0;
    const std::size_t pa = FirstReplaced(a, la);
    const std::size_t pb = FirstReplaced(b, lb);
    if (pa == pb) return 0;
    return pa < pb ? 1 : -1;
  }

  std::array<std::uint16_t, 256> FMap{};
  std::array<bool, 256> FReplaced{};
};

// A named collation: ICU's collator of the locale. Case insensitive lowers the
// strength to secondary; accent insensitive to primary, keeping case apart through
// the case level when case sensitive. 8-bit text is read as Windows-1252.
class IcuCollation final : public TTdbCollation {
 public:
  IcuCollation(std::string name, std::unique_ptr<icu::Collator> coll, bool cs, bool as,
               std::uint32_t localeId)
      : TTdbCollation(std::move(name), cs, as, localeId), FCollator(std::move(coll)) {
    UErrorCode st = U_ZERO_ERROR;
    if (cs && as) {
      FCollator->setStrength(icu::Collator::TERTIARY);
    } else if (cs && !as) {
      FCollator->setStrength(icu::Collator::PRIMARY);
      FCollator->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, st);
    } else if (!cs && as) {
      FCollator->setStrength(icu::Collator::SECONDARY);
    } else {
      FCollator->setStrength(icu::Collator::PRIMARY);
    }
    // The greatest single 8-bit character under this collator.
    char best = 1;
    for (int c = 2; c < 256; ++c) {
      const char x = static_cast<char>(c);
      if (Compare(&x, 1, &best, 1) > 0) best = x;
    }
    FMaxChar = best;
  }

  int Compare(const char* a, std::size_t la, const char* b, std::size_t lb) const override {
    const std::u16string wa = AnsiToWide(std::string(a, CutAtZero(a, la)));
    const std::u16string wb = AnsiToWide(std::string(b, CutAtZero(b, lb)));
    return Compare(wa.data(), wa.size(), wb.data(), wb.size());
  }
  int Compare(const char16_t* a, std::size_t la, const char16_t* b,
              std::size_t lb) const override {
    UErrorCode st = U_ZERO_ERROR;
    const auto r = FCollator->compare(a, static_cast<int32_t>(CutAtZero(a, la)), b,
                                      static_cast<int32_t>(CutAtZero(b, lb)), st);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }
  char MaxChar() const override { return FMaxChar; }
  char16_t MaxWideChar() const override { return 0xFFFF; }

 private:
  std::unique_ptr<icu::Collator> FCollator;
  char FMaxChar = 127;
};

bool EndsWithCI(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

bool IsEngineName(const std::string& base) {
  if (base.empty()) return true;
  std::string u = base;
  std::transform(u.begin(), u.end(), u.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  });
  return u == "ORVANE";
}

std::unique_ptr<TTdbCollation> MakeCollation(const std::string& name) {
  std::string base = name;
  bool cs = false, as = true;
  if (EndsWithCI(base, "_AI")) { as = false; base.resize(base.size() - 3); }
  else if (EndsWithCI(base, "_AS")) { as = true; base.resize(base.size() - 3); }
  if (EndsWithCI(base, "_CI")) { cs = false; base.resize(base.size() - 3); }
  else if (EndsWithCI(base, "_CS")) { cs = true; base.resize(base.size() - 3); }

  if (IsEngineName(base)) return std::make_unique<EngineCollationImpl>(name, cs, as);

  // Only plain locale identifiers: letters, digits, "_" and "-".
  const bool plain = std::all_of(base.begin(), base.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  });
  if (plain) {
    const icu::Locale loc(base.c_str());
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(loc, st));
    // ICU answers every name with a collator, falling back to its root rules; the
    // valid locale tells whether it has rules for this locale (the root rules are
    // those of "en_US", whose valid locale is itself) or merely fell back (empty).
    bool supported = false;
    if (U_SUCCESS(st) && coll != nullptr && !loc.isBogus() && loc.getLanguage()[0] != '\0') {
      UErrorCode vs = U_ZERO_ERROR;
      const icu::Locale valid = coll->getLocale(ULOC_VALID_LOCALE, vs);
      supported = U_SUCCESS(vs) && valid.getName()[0] != '\0';
    }
    const std::uint32_t localeId = uloc_getLCID(loc.getName());
    if (supported) return std::make_unique<IcuCollation>(name, std::move(coll), cs, as, localeId);
    // A locale with an id is a locale of the platform, just not one it can collate.
    if (localeId != 0)
      throw ETdbEngine(135, {Arg("Locale " + std::to_string(localeId) + " (" + base +
                                 ") is not supported on this computer.")});
  }
  throw ETdbEngine(138, {Arg(AnsiToUtf8(name))});
}

}  // namespace

const TTdbCollation& GetCollation(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<TTdbCollation>> collations;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = collations.find(name);
  if (it == collations.end()) it = collations.emplace(name, MakeCollation(name)).first;
  return *it->second;
}

const TTdbCollation& EngineCollation() {
  static const TTdbCollation& engine = GetCollation("");
  return engine;
}

}  // namespace tdb
