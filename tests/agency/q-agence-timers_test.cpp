/*
 * Checks the stepping of a shared atomic position, first by direct calls and then through tasks
 * that step it on a timer. The direct tests pin down the wrap, the accepted range and the result
 * under contention. The task tests poll the same position from the test thread until an expected
 * value shows up. Each position is declared before the task that works on it, so it outlives that
 * task.
 */
#include "agency/q-agence-timers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Agence::Timers::Position;
using namespace std::chrono_literals;

// Polls `done` every few milliseconds for at most five seconds.
bool Eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(Timer_Steps, BackAndForwardWrapWithinOneToMax) {
  struct Case {
    bool back;
    std::int32_t from, to;
  };
  const Case cases[] = {
      {true, 5, 4},    {true, 2, 1},    {true, 1, 10}, {true, 0, 10},
      {true, 11, 10},  // Max + 1 is still taken
      {false, 0, 1},   {false, 1, 2},   {false, 9, 10}, {false, 10, 1}, {false, 11, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.back ? " back" : " forward"));
    Position p{c.from};
    if (c.back) {
      Q::Agence::Timers::Step_Back(p, 10);
    } else {
      Q::Agence::Timers::Step_Forward(p, 10);
    }
    EXPECT_EQ(p.load(), c.to);
  }
  // 12 is one past the accepted Max + 1 and -1 is one below 0; a refused step must leave the
  // position as it was.
  Position beyond{12}, below{-1};
  EXPECT_THROW(Q::Agence::Timers::Step_Back(beyond, 10), platform::Constraint_Error);
  EXPECT_THROW(Q::Agence::Timers::Step_Forward(below, 10), platform::Constraint_Error);
  EXPECT_EQ(beyond.load(), 12);
  EXPECT_EQ(below.load(), -1);
}

// Two threads stepping one position: every step counts, none is lost.
TEST(Timer_Steps, ConcurrentStepsAreNeverLost) {
  constexpr std::int32_t max = 100000;
  Position p{max};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) Q::Agence::Timers::Step_Back(p, max);
    });
  // Destroying a jthread joins it, so both loops are done before the position is read. 2 * 20000
  // steps down from 100000 leave 60000, so no wrap blurs the count.
  threads.clear();
  EXPECT_EQ(p.load(), max - 40000);
}

TEST(Step_Back_Task, StepsEveryPeriodWrapsAtOneAndEndsOnHalt) {
  Position p{2};
  Q::Agence::Timers::Step_Back_Task task(p, 5, "test_back");
  ASSERT_TRUE(Eventually([&] { return p.load() == 5; }));  // 2, 1, then Max
  // Two more periods, 5 to 4 to 3, show that stepping goes on after the wrap.
  ASSERT_TRUE(Eventually([&] { return p.load() == 3; }));
  task.Halt.Call();
  EXPECT_THROW(task.Halt.Call(), platform::Tasking_Error);
  EXPECT_TRUE(task.Terminated());
}

TEST(Step_Forward_Task, MovesOnlyWhileTheFlagHolds) {
  Position p{3};
  std::atomic<bool> moving{false};
  Q::Agence::Timers::Step_Forward_Task task(p, moving, 4, "test_forward");
  // An absence: four periods without a step.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(p.load(), 3);
  moving = true;
  ASSERT_TRUE(Eventually([&] { return p.load() == 1; }));  // 3, 4, then wraps to 1
  moving = false;
  task.Halt.Call();
  EXPECT_THROW(task.Halt.Call(), platform::Tasking_Error);
}

TEST(Timer_Tasks, APositionOutOfRangeEndsTheTask) {
  // With Max 5 the highest accepted value is 6, so 7 and -3 both fail at the first step. The tasks
  // end without a Halt, which is why calling it afterwards throws.
  Position beyond{7}, below{-3};
  std::atomic<bool> moving{true};
  Q::Agence::Timers::Step_Back_Task back(beyond, 5, "test_back", 1ms);
  Q::Agence::Timers::Step_Forward_Task forward(below, moving, 5, "test_forward", 1ms);
  EXPECT_TRUE(Eventually([&] { return back.Terminated() && forward.Terminated(); }));
  EXPECT_EQ(beyond.load(), 7);
  EXPECT_EQ(below.load(), -3);
  EXPECT_THROW(back.Halt.Call(), platform::Tasking_Error);
}

}  // namespace
