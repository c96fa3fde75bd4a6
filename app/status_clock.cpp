#include "app/status_clock.h"

#include <QLabel>
#include <QLocale>

#include "app/program_clock.h"

namespace toto::app {

TStatusClock::TStatusClock(QLabel* dateLabel, QLabel* timeLabel, QObject* parent)
    : QObject(parent), FDate(dateLabel), FTime(timeLabel) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::CoarseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TStatusClock::Update);
}

QString TStatusClock::DateText(const QDateTime& moment) {
  return QLocale().toString(moment.date(), QLocale::ShortFormat);
}

QString TStatusClock::TimeText(const QDateTime& moment) {
  // The short time format is the long one without the seconds (and without the time
  // zone that some locales add to the long one).
  return QLocale().toString(moment.time(), QLocale::ShortFormat);
}

void TStatusClock::Update() {
  QDateTime now = Now();
  FDate->setText(DateText(now));
  FTime->setText(TimeText(now));
  int msToNextMinute = 60000 - (now.time().second() * 1000 + now.time().msec());
  FTimer.start(msToNextMinute + 50);  // a little after the minute turns
}

}  // namespace toto::app
