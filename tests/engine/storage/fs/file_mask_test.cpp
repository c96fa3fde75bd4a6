/*
 * Checks MatchesFileMask against a table of name and pattern pairs, and HasWildcards on three
 * patterns.
 */
#include <gtest/gtest.h>

#include "engine/storage/fs/file_mask.h"

namespace tdb {
namespace {

TEST(FileMask, Matches) {
  // The cases fix the rules: matching is case-sensitive, '?' takes exactly one character, an empty
  // name fails even against '*', an empty pattern matches nothing, and "*.*" or "abc.*" also match
  // a name with no dot.
  const struct {
    const char *name, *pattern;
    bool match;
  } cases[] = {
      {"a.tdbt", "*", true},       {"abc", "*.*", true},        {"a.b.c", "*.c", true},
      {"a.b.c", "*.b", false},     {"abc", "a?c", true},        {"ac", "a?c", false},
      {"axxbyyb", "a*b", true},    {"axxbyyc", "a*b", false},   {"abc", "abc.*", true},
      {"abc.d", "abc.*", true},    {"abcd", "abc.*", false},    {"ABC", "abc", false},
      {"x!i.tdbi", "x!*.tdbi", true}, {"", "*", false},         {"a", "", false},
      {"aaa", "*a*a*a*", true},    {"aa", "*a*a*a*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesFileMask(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  EXPECT_TRUE(HasWildcards("a*"));
  EXPECT_TRUE(HasWildcards("a?"));
  EXPECT_FALSE(HasWildcards("a.tdbt"));
}

}  // namespace
}  // namespace tdb
