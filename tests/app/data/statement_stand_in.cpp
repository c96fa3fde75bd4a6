// Stand-ins for the handle interface's statement operations, for as long as the
// engine's statement layer is not linked into this test program: each one fails, so a
// query of the data module cannot open here. They are weak, so the real operations
// replace them as soon as the library provides them. The data module's tests use no
// query.
#include "engine/access/session/api.h"

namespace tdb {
namespace {
constexpr TdbResult kNichtVerfuegbar = -104;  // "bad handle": no statement exists
}  // namespace

#define TOTO_STAND_IN __attribute__((weak))
TOTO_STAND_IN TdbResult TdbStatementCreate(int, int& h) { return h = 0, kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementSetText(int, const std::u16string&) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementGetErrorPosition(int, int&, int&) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementAddParameter(int, const std::u16string&, int, int) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementPrepare(int, int) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementSetParamValue(int, const std::u16string&, const std::u16string&, int) {
  return kNichtVerfuegbar;
}
TOTO_STAND_IN TdbResult TdbStatementExecute(int, std::int32_t&) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementHasResult(int, bool&) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementOpenResult(int, int&) { return kNichtVerfuegbar; }
TOTO_STAND_IN TdbResult TdbStatementResultIsLive(int, bool&) { return kNichtVerfuegbar; }
#undef TOTO_STAND_IN

}  // namespace tdb
