// The helper threads of one estimate: every index runs once, no two threads share a slot, errors
// reach the caller, and helpers work only while the estimate is alone. Run under ThreadSanitizer
// by `make test-thread`.
#include "pipeline/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace trellon {
namespace {

TEST(ThreadTeamTest, ForEachRunsEveryIndexOnceWithASlotToItself) {
  for (const int threads : {1, 2, 4}) {
    ThreadTeam team(threads);
    const ThreadTeam::Session session(&team);
    ASSERT_EQ(team.threadsNow(), threads);
    constexpr int kCount = 2000;
    std::vector<std::atomic<int>> runs(kCount);
    std::vector<std::atomic<bool>> busy(threads);
    std::atomic<int> shared{0};
    std::atomic<int> slotsUsed{0};
    std::vector<std::atomic<bool>> used(threads);
    team.ForEach(kCount, [&](int index, int slot) {
      ASSERT_GE(slot, 0);
      ASSERT_LT(slot, threads);
      if (busy[slot].exchange(true)) ++shared;
      if (!used[slot].exchange(true)) ++slotsUsed;
      ++runs[index];
      busy[slot] = false;
    });
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(runs[i], 1) << i << " at " << threads;
    EXPECT_EQ(shared, 0) << threads;
    EXPECT_GE(slotsUsed, 1);
  }
}

TEST(ThreadTeamTest, ErrorsReachTheCallerAfterTheOtherWorkIsDone) {
  ThreadTeam team(3);
  const ThreadTeam::Session session(&team);
  std::atomic<int> runs{0};
  EXPECT_THROW(team.ForEach(64,
                            [&](int index, int) {
                              ++runs;
                              if (index == 5) throw std::runtime_error("block 5");
                            }),
               std::runtime_error);
  EXPECT_EQ(runs, 64);
  const auto job = team.Start([] { throw std::runtime_error("job"); });
  EXPECT_THROW(team.Join(job), std::runtime_error);
  // The team still works afterwards.
  std::atomic<int> after{0};
  team.ForEach(10, [&](int, int) { ++after; });
  EXPECT_EQ(after, 10);
}

TEST(ThreadTeamTest, HelpersWorkOnlyInsideASessionOfTheOnlyEstimate) {
  ThreadTeam first(4), second(4);
  EXPECT_EQ(first.threadsNow(), 1) << "outside a session";
  {
    const ThreadTeam::Session one(&first);
    EXPECT_EQ(first.threadsNow(), 4);
    {
      const ThreadTeam::Session nested(&first);
      EXPECT_EQ(first.threadsNow(), 4) << "the outermost session decides";
    }
    EXPECT_EQ(first.threadsNow(), 4);
    const ThreadTeam::Session other(&second);
    EXPECT_EQ(second.threadsNow(), 1) << "another estimate is running";
    // A job it starts runs at once on the caller, and every index of its work on slot 0.
    bool ran = false;
    const auto job = second.Start([&] { ran = true; });
    EXPECT_TRUE(ran);
    second.Join(job);
    second.ForEach(20, [](int, int slot) { EXPECT_EQ(slot, 0); });
  }
  const ThreadTeam::Session alone(&second);
  EXPECT_EQ(second.threadsNow(), 4);
  EXPECT_EQ(ThreadTeam(0).threads(), AutomaticThreads());
  EXPECT_EQ(ThreadTeam(1000).threads(), kMostThreads);
}

}  // namespace
}  // namespace trellon
