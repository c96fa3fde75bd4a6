#pragma once
// String collations: the engine's own ("Orvane", the empty name) and named ones that
// select a locale of the platform (ICU). A collation object is shared and immutable;
// Compare may be called from several threads.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tdb {

class TTdbCollation {
 public:
  virtual ~TTdbCollation() = default;
  // Three-way comparison (<0, 0, >0). Only the characters up to each length take
  // part, and a string is cut at its first zero character.
  virtual int Compare(const char* a, std::size_t la, const char* b, std::size_t lb) const = 0;
  virtual int Compare(const char16_t* a, std::size_t la, const char16_t* b,
                      std::size_t lb) const = 0;
  // A character that no other character sorts above: the fill of maximum values for
  // open index ranges.
  virtual char MaxChar() const = 0;
  virtual char16_t MaxWideChar() const = 0;

  // A sort prefix of 8-bit text: a number that orders strings consistently with
  // Compare (PrimaryPrefix(a) < PrimaryPrefix(b) implies Compare(a, b) < 0; equal
  // prefixes tell nothing). Sorting by it first spares most full comparisons.
  // HasPrimaryPrefix is false for collations without one (the default).
  virtual bool HasPrimaryPrefix() const { return false; }
  virtual std::uint64_t PrimaryPrefix(const char* /*s*/, std::size_t /*n*/) const { return 0; }

  const std::string& Name() const { return FName; }
  // The platform's numeric id of a named collation's locale (a Windows LCID, 0x0407
  // for "de_DE"); 0 for the engine's own collation.
  std::uint32_t LocaleId() const { return FLocaleId; }
  bool CaseSensitive() const { return FCaseSensitive; }
  bool AccentSensitive() const { return FAccentSensitive; }

 protected:
  TTdbCollation(std::string name, bool caseSensitive, bool accentSensitive,
                std::uint32_t localeId = 0)
      : FName(std::move(name)),
        FCaseSensitive(caseSensitive),
        FAccentSensitive(accentSensitive),
        FLocaleId(localeId) {}

 private:
  std::string FName;
  bool FCaseSensitive;
  bool FAccentSensitive;
  std::uint32_t FLocaleId;
};

// The shared collation of a name. The name may end in "_CI" or "_CS" (case
// insensitive, the default, or sensitive) followed by "_AI" or "_AS" (accent
// insensitive, or sensitive, the default); the suffixes are taken off the end,
// accents first, then case. The rest, when empty or "Orvane", is the engine's own
// collation; otherwise it names a locale of the platform ("de_DE"). A name that is no
// locale raises engine error 138 with the name; a locale the platform knows by its id
// but has no collation for raises "Locale %d (%s) is not supported on this computer."
// (engine error 135, with the locale id and the locale name).
const TTdbCollation& GetCollation(const std::string& name);

// The engine's own collation with its default options (case insensitive, accent
// sensitive).
const TTdbCollation& EngineCollation();

}  // namespace tdb
