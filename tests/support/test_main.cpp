// Entry of every test program: runs a helper process body when asked to, else the tests.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/helper_process.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--toto-helper") == 0) {
    std::vector<std::string> args(argv + 3, argv + argc);
    return toto::test::RunHelper(argv[2], args);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
