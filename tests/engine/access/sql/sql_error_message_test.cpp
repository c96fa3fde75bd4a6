// A parse error travels as the session's last error and comes out of the dataset layer
// as the SQL syntax message.
#include <gtest/gtest.h>

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/api_messages.h"
#include "engine/access/errors/dataset_errors.h"
#include "tests/engine/access/sql/parse_helpers.h"

namespace tdb {
namespace {

TEST(SqlErrorMessage, SyntaxErrorOnTheSecondLine) {
  const std::string sql = "SELECT *\r\n  WHERE Jahr = 2020";
  TTdbLastError last;
  int row = 0, col = 0;
  std::int16_t result = 0;
  try {
    test::ParseAll(sql);
  } catch (const ESqlParser& e) {
    row = e.ErrorLineNo;
    col = e.ErrorCharNo;
    last.Record(e);
    result = kApiSqlSyntaxError;
  }
  ASSERT_EQ(result, -59);
  EXPECT_EQ(last.Code(), 56);
  EXPECT_EQ(last.ErrorLine(), "  WHERE Jahr = 2020");
  try {
    RaiseSqlSyntaxError(last, sql, row, col);
  } catch (const EQuilletError& e) {
    EXPECT_EQ(e.ErrorRow, 2);
    EXPECT_EQ(e.ErrorCol, 3);
    EXPECT_EQ(e.Message(),
              "The SQL command has an error at row 2, column 3: \r\n  \r\n\"FROM\" expected but "
              "\"WHERE\" found.");
  }
}

}  // namespace
}  // namespace tdb
