// Per-row evaluation of numeric and date work allocates no memory: every node computes
// into the buffer binding made for it. Counted through the address sanitizer's
// allocation hooks, so the test runs in sanitized builds only.
#include "tests/engine/access/eval/eval_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t), void (*free_hook)(const volatile void*));

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void OnMalloc(const volatile void*, std::size_t) {
  if (gCounting) ++gAllocations;
}
void OnFree(const volatile void*) {}
}  // namespace
#endif

namespace tdb::test {
namespace {

TEST(EvaluationCost, NumericWorkAllocatesNothingPerRow) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocation hooks need the address sanitizer";
#else
  static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  ASSERT_NE(installed, 0);
  EvalFixture f;
  auto cond = CompileCondition(
      u"I * 3 + F / 2 - ABS(S) > :P AND D + 1 > D AND B MOD 7 IN (0, 1) "
      u"AND ROUND(F, 1) BETWEEN 0 AND 10 AND CASE WHEN N IS NULL THEN 1 ELSE 2 END = 1",
      f.Scope());
  auto expr = CompileExpression(u"(I + U.I) * 2 - Year(D) + EXTRACT(MINUTE FROM TS)", f.Scope());
  ASSERT_EQ(cond->Evaluate(), TTdbTruth::True);
  gAllocations = 0;
  gCounting = true;
  long sum = 0;
  for (int i = 0; i < 1000; ++i) {
    f.FTable.SetCurrentRow(static_cast<std::size_t>(i % 2));
    sum += cond->Evaluate() == TTdbTruth::True;
    sum += expr->Evaluate().IsNull() ? 0 : 1;
  }
  gCounting = false;
  EXPECT_EQ(sum, 1000);  // row 0 passes and has a value; row 1 (all NULL) neither
  EXPECT_EQ(gAllocations.load(), 0);
#endif
}

}  // namespace
}  // namespace tdb::test
