// The two timer tasks of the space game: each moves one position of a game object on its own
// thread, one column at a time, until its halt entry is called.
//
// A position is a 32-bit atomic integer that other threads read and step too (the game's frame
// moves its invaders as well): every step here is one atomic read-modify-write, so no step of
// either side is lost and no lock is needed. The position (and the moving flag) must outlive the
// task; the owner destroys the task before them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Timers {

using Position = std::atomic<std::int32_t>;

// One step to the left within 1 .. Max: Max when the position is below 2, else one less.
// Constraint_Error, the position unchanged, when it is found beyond Max + 1.
void Step_Back(Position& position, std::int32_t max);

// One step to the right within 1 .. Max: one more while below Max, else 1.
// Constraint_Error, the position unchanged, when it is found below 0.
void Step_Forward(Position& position, std::int32_t max);

// Steps `position` back every `period` (0.1 s) without a call of Halt. A position found out of
// range ends the task (Terminated becomes true; a later Halt raises platform::Tasking_Error).
class Step_Back_Task : public platform::Task {
 public:
  // Entry 1: ends the task.
  platform::Entry<void()> Halt{*this};

  // Starts the thread `name`. `max` is the terminal's columns - 4.
  Step_Back_Task(Position& position, std::int32_t max, std::string name = "step_back",
                 platform::Duration period = std::chrono::milliseconds(100));
  ~Step_Back_Task() override;

 private:
  void Body();

  Position& position_;
  const std::int32_t max_;
  const platform::Duration period_;
};

// Steps `position` forward every `period` (0.05 s) without a call of Halt, only while `moving`
// holds. A position found out of range ends the task, as for Step_Back_Task.
class Step_Forward_Task : public platform::Task {
 public:
  // Entry 1: ends the task.
  platform::Entry<void()> Halt{*this};

  Step_Forward_Task(Position& position, const std::atomic<bool>& moving, std::int32_t max,
                    std::string name = "step_forward",
                    platform::Duration period = std::chrono::milliseconds(50));
  ~Step_Forward_Task() override;

 private:
  void Body();

  Position& position_;
  const std::atomic<bool>& moving_;
  const std::int32_t max_;
  const platform::Duration period_;
};

}  // namespace Q::Agence::Timers
