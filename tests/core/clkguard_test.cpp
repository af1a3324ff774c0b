// The clock guard's rebase arithmetic and its hooks.
#include "core/clkguard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, uint32_t>> g_calls;  // (hook data, amount) in call order

void record_hook(uint32_t amount, void *data) {
  g_calls.emplace_back(static_cast<const char *>(data), amount);
}

class ClockGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    guard = clock_guard_create(&clk, CLOCK_GUARD_LIMIT);
  }
  void TearDown() override { clock_guard_free(guard); }
  uint32_t clk = 0;
  clock_guard *guard = nullptr;
};

TEST_F(ClockGuardTest, SetUpState) {
  EXPECT_EQ(guard->clock, &clk);
  EXPECT_EQ(guard->limit, 0xFFEFFFFFu);
  EXPECT_EQ(clock_guard_get_base(guard), 0u);
  EXPECT_EQ(guard->hooks, nullptr);
  clock_guard_set_base(guard, 19656);
  EXPECT_EQ(clock_guard_get_base(guard), 19656u);
}

TEST_F(ClockGuardTest, Rebase) {
  struct Case {
    uint32_t base;
    uint32_t clock;
    uint32_t amount;  // 0: nothing happens
    uint32_t after;
  };
  const Case cases[] = {
      {19656, 0xFFEFFFFEu, 0, 0xFFEFFFFEu},               // just below the limit
      {19656, 0xFFEFFFFFu, 4292850744u, 1067975},         // a whole number of PAL frames
      {0, 0xFFEFFFFFu, 0xFFE00000u, 0xFFFFF},             // no base
      {19656, 0xFFFFFFFFu, 4292850744u, 0xFFFFFFFFu - 4292850744u},  // lowered once only
      {0, 0xFFFFFFFFu, 0xFFE00000u, 0x1FFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << " clock " << c.clock);
    clock_guard_set_base(guard, c.base);
    clk = c.clock;
    EXPECT_EQ(clock_guard_check(guard), c.amount);
    EXPECT_EQ(clk, c.after);
  }
  // The main CPU's amount keeps the position within the 19656-cycle frame.
  EXPECT_EQ(4292850744u % 19656, 0u);
  EXPECT_EQ(1067975u % 19656, 0xFFEFFFFFu % 19656);
}

TEST_F(ClockGuardTest, HooksRunNewestFirstWithAmountAndData) {
  char a[] = "A";
  char b[] = "B";
  clock_guard_add_hook(guard, record_hook, a);
  clock_guard_add_hook(guard, record_hook, b);
  clock_guard_set_base(guard, 19656);

  clk = 0xFFEFFFFEu;
  EXPECT_EQ(clock_guard_check(guard), 0u);
  EXPECT_TRUE(g_calls.empty());

  clk = 0xFFEFFFFFu;
  EXPECT_EQ(clock_guard_check(guard), 4292850744u);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"B", 4292850744u},
                                                                  {"A", 4292850744u}};
  EXPECT_EQ(g_calls, expected);
  // After the rebase the clock is far below the limit: no second rebase.
  EXPECT_EQ(clock_guard_check(guard), 0u);
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST(ClockGuardInPlace, SetUpWithAnotherLimit) {
  uint32_t clk = 5000000;
  clock_guard guard;
  clock_guard_setup(&guard, &clk, 4000000);
  EXPECT_EQ(clock_guard_check(&guard), 4000000u - 0xFFFFFu);
  EXPECT_EQ(clk, 5000000u - (4000000u - 0xFFFFFu));
}

}  // namespace
