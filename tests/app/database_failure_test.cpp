// A missing or damaged "Vozudedev_Ider.ozer": the program tells the user in German
// which file is wrong, does not show its window and leaves the file as it was.
#include <gtest/gtest.h>

#include <QFile>

#include "app/form_toto.h"
#include "tests/app/program_fixture.h"
#include "tools/totodb/provision/provision.h"

namespace toto::app::test {
namespace {

QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(DatabaseFailureTest, MissingOrDamagedDatabaseGivesAMessageAndAnOrderlyStop) {
  // A real database to take damaged copies from.
  toto::test::TempDir source;
  const QByteArray good = Bytes(toto::provision::CreateTotoDatabase(source.Path()));
  ASSERT_GT(good.size(), 8192);
  struct Case {
    const char* Name;
    std::optional<QByteArray> Content;  // none: no file
    const char* Says;
  } const cases[] = {
      {"missing", std::nullopt, "nicht gefunden"},
      {"empty", QByteArray(), "beschädigt"},
      {"not a database", QByteArray(20000, 'x'), "beschädigt"},
      {"cut after its first tile", good.left(8192), "beschädigt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    toto::test::TempDir dir;
    const std::string file = dir.File("Vozudedev_Ider.ozer");
    if (c.Content) Write(file, *c.Content);
    {
      TProgram program(QString::fromStdString(dir.Path() + "/"));
      EXPECT_FALSE(program.Start());
      EXPECT_FALSE(program.Main().isVisible());
      program.Shutdown();
    }
    ASSERT_EQ(Messages().Shown.size(), 1u);
    EXPECT_EQ(Messages().Shown[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(Messages().Shown[0].Text.contains("Vozudedev_Ider.ozer"));
    EXPECT_TRUE(Messages().Shown[0].Text.contains(c.Says)) << Messages().Shown[0].Text.toStdString();
    if (c.Content) {
      EXPECT_EQ(Bytes(file), *c.Content);
    }
  }
}

}  // namespace
}  // namespace toto::app::test
