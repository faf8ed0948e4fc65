/*
 * Moves a shared position one column at a time around a cyclic range, by direct call or from a
 * thread that repeats the step. Both task bodies pass their step to one loop, which waits on the
 * halt entry with the period as its timeout. The arithmetic stays apart from the atomic store,
 * which a single retry loop does for all callers.
 */
#include "agency/q-agence-timers.hpp"

#include <functional>
#include <utility>

#include "platform/errors.hpp"

namespace Q::Agence::Timers {

namespace {

// Replaces the position by `next` of the value actually found, retrying when another thread
// stepped it in between.
template <class Next>
void Update(Position& position, Next next) {
  std::int32_t found = position.load();
  // A failed exchange reloads `found`, so `next` is computed again from the fresh value; when
  // `next` throws, nothing has been stored.
  while (!position.compare_exchange_weak(found, next(found))) {
  }
}

// The body shared by both tasks: a step after each period without a halt; a failed step ends
// the task.
void Run_Steps(platform::Task& task, platform::Entry<void()>& halt, platform::Duration period,
               const std::function<void()>& step) {
  for (bool halted = false; !halted;) {
    platform::Select(task).Accept(halt, [&] { halted = true; }).Or_Delay(period).Run();
    if (halted) return;
    try {
      step();
    } catch (const platform::Constraint_Error&) {
      return;
    }
  }
}

}  // namespace

void Step_Back(Position& position, std::int32_t max) {
  Update(position, [max](std::int32_t p) {
    // With max 76, position 77 is still accepted and gives 76, 1 wraps to 76, and 78 raises.
    if (p > max + 1) PLATFORM_RAISE(platform::Constraint_Error);
    return p < 2 ? max : p - 1;
  });
}

void Step_Forward(Position& position, std::int32_t max) {
  Update(position, [max](std::int32_t p) {
    if (p < 0) PLATFORM_RAISE(platform::Constraint_Error);
    // 0 gives 1, and a position beyond max wraps to 1 without an error.
    return p < max ? p + 1 : 1;
  });
}

Step_Back_Task::Step_Back_Task(Position& position, std::int32_t max, std::string name,
                               platform::Duration period)
    : Task(std::move(name)), position_(position), max_(max), period_(period) {
  Start([this] { Body(); });
}

Step_Back_Task::~Step_Back_Task() { Stop(); }

void Step_Back_Task::Body() {
  Run_Steps(*this, Halt, period_, [this] { Step_Back(position_, max_); });
}

Step_Forward_Task::Step_Forward_Task(Position& position, const std::atomic<bool>& moving,
                                     std::int32_t max, std::string name,
                                     platform::Duration period)
    : Task(std::move(name)), position_(position), moving_(moving), max_(max), period_(period) {
  Start([this] { Body(); });
}

Step_Forward_Task::~Step_Forward_Task() { Stop(); }

void Step_Forward_Task::Body() {
  Run_Steps(*this, Halt, period_, [this] {
    // Read anew each period: clearing the flag pauses the steps while the thread still answers
    // Halt.
    if (moving_.load()) Step_Forward(position_, max_);
  });
}

}  // namespace Q::Agence::Timers
