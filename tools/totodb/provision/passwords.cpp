#include "tools/totodb/provision/passwords.h"

namespace toto::provision {
namespace {

// The two pieces the program stores at start-up.
constexpr char16_t kFirstPiece[] = u"ozW";
constexpr char16_t kSecondPiece[] = u"fx7";

}  // namespace

std::u16string WahlPassword() {
  return std::u16string(kFirstPiece) + u'-' + kFirstPiece + u'9';
}

std::u16string MannschaftPassword() {
  std::u16string password = kSecondPiece;
  password += u"Lq4";  // appended before the tables are opened
  password += u"t2K";  // appended after the tables are opened
  return password;
}

}  // namespace toto::provision
