#pragma once
// Keeps today's date and the time of day in two labels of the status bar: the date in
// the locale's short format, the time as hours and minutes. It wakes once a minute, on
// the minute (and when asked), so an idle program uses no processor time.
#include <QObject>
#include <QTimer>

class QLabel;

namespace toto::app {

class TStatusClock : public QObject {
  Q_OBJECT

 public:
  TStatusClock(QLabel* dateLabel, QLabel* timeLabel, QObject* parent = nullptr);

  // Shows the current date and time now and aligns the timer to the next minute.
  void Update();
  // The texts for a moment, as the labels show them.
  static QString DateText(const QDateTime& moment);
  static QString TimeText(const QDateTime& moment);

 private:
  QLabel* FDate;
  QLabel* FTime;
  QTimer FTimer;
};

}  // namespace toto::app
