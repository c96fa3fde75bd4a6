/*
 * Keeps one replaceable clock for the whole process; Now calls it when one is set and otherwise
 * reads the system time.
 */
#include "app/program_clock.h"

namespace toto::app {
namespace {

TClock& Clock() {
  static TClock clock;
  return clock;
}

}  // namespace

void SetClock(TClock clock) { Clock() = std::move(clock); }

QDateTime Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

}  // namespace toto::app
