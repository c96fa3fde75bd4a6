#pragma once
// The program's "now": the system clock, replaceable so that tests can set the day and
// time the start-up selection and the status bar see.
#include <QDateTime>
#include <functional>

namespace toto::app {

using TClock = std::function<QDateTime()>;
void SetClock(TClock clock);  // nullptr: the system clock
QDateTime Now();

}  // namespace toto::app
