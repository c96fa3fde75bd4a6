#pragma once
// Saves a picture of a window for looking at: into $TOTO_SCREENSHOT_DIR when set, else
// into the build's screenshots folder. Fails the test when nothing could be saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace toto::test {

inline QPixmap SaveScreenshot(QWidget& window, const QString& name) {
  const char* chosen = std::getenv("TOTO_SCREENSHOT_DIR");
  const QString dir = chosen && *chosen ? QString::fromLocal8Bit(chosen) : QString(TOTO_BINARY_DIR) + "/screenshots";
  QDir().mkpath(dir);
  const QPixmap picture = window.grab();
  EXPECT_FALSE(picture.isNull()) << name.toStdString();
  EXPECT_TRUE(picture.save(dir + "/" + name)) << (dir + "/" + name).toStdString();
  return picture;
}

}  // namespace toto::test
