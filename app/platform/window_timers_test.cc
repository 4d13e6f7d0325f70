// Window timers by id: ticks carry their id, a kill stops them at once, a set re-arms.
#include "app/platform/window_timers.h"

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "app/dialog_test_support.h"

namespace trellon {
namespace {

TEST(WindowTimersTest, TicksCarryTheirIdAndStopWhenKilled) {
  std::vector<int> ticks;
  WindowTimers timers([&](int id) { ticks.push_back(id); });
  timers.SetTimer(2, 5);
  timers.SetTimer(4, 5);
  timers.KillTimer(4);
  EXPECT_TRUE(timers.IsActive(2));
  EXPECT_FALSE(timers.IsActive(4));
  EXPECT_FALSE(timers.IsActive(3)) << "never set";
  // Under load ticks come late, never early: wait for two, then stop.
  for (int waited = 0; ticks.size() < 2 && waited < 5000; waited += 5) QTest::qWait(5);
  timers.KillTimer(2);
  const size_t seen = ticks.size();
  QTest::qWait(30);

  EXPECT_GE(seen, 2u);
  EXPECT_EQ(ticks.size(), seen) << "no tick after the kill";
  for (int id : ticks) EXPECT_EQ(id, 2);
}

TEST(WindowTimersTest, AKillInsideTheTickEndsTheTimerAndASetReArmsIt) {
  int ticks = 0;
  WindowTimers* self = nullptr;
  WindowTimers timers([&](int id) {
    self->KillTimer(id);
    if (++ticks < 3) self->SetTimer(id, 5);  // the kill-then-re-arm rule
  });
  self = &timers;
  timers.SetTimer(1, 5);
  for (int waited = 0; ticks < 3 && waited < 5000; waited += 5) QTest::qWait(5);
  QTest::qWait(30);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timers.IsActive(1));
}

}  // namespace
}  // namespace trellon
