// The clock of an organizer view: once a second, while its agent owns the screen, the UTC date
// and time in the view's clock band (window 2, inner line 1, inner column C / 4 - 10).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "agents/organizer/q-organizer-layouts.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence {
class AGENCE_RECORD;
}

namespace Q::Organizer {

// Waiting: Start -> Ticking, Stop stays, End ends. Ticking: a call within the period (Start:
// a new full period, nothing drawn; Stop -> Waiting; End ends) or a tick: ESC "[s", the time
// "YYYY-MM-DD HH:MM:SS" (UTC) in WHITE, ESC "[u", written as one piece under the output lock.
// A terminal under 46 columns skips the tick. The first tick comes one period after Start.
class Clock_Task : public platform::Task {
 public:
  platform::Entry<void()> Start{*this};  // 1
  platform::Entry<void()> Stop{*this};   // 2
  platform::Entry<void()> End{*this};    // 3

  // `band` gives the clock band's window as it is laid out now (the view's window 2; the agent
  // may lay its view out again meanwhile, so it answers under the agent's view lock);
  // `agence` (geometry, output, windows) must outlive the thread, named `name` ("organizer",
  // "entreprise"). `now` reads the time (the clock by default); `period` is 1 second unless a
  // test shortens it.
  Clock_Task(std::function<Q::Ansi::Windows::Window_Type()> band,
             const Q::Agence::AGENCE_RECORD& agence, std::string name,
             std::function<platform::Time()> now = {},
             platform::Duration period = std::chrono::seconds(1));
  ~Clock_Task() override;

  // Whether it is Ticking now (a snapshot for tests).
  bool Ticking() const;

 private:
  void Body();
  void Tick() const;

  const std::function<Q::Ansi::Windows::Window_Type()> band_;
  const Q::Agence::AGENCE_RECORD& agence_;
  const std::function<platform::Time()> now_;
  const platform::Duration period_;
  mutable std::mutex state_mutex_;
  bool ticking_ = false;
};

}  // namespace Q::Organizer
