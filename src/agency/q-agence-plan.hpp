// The plan display task, `plan_process`: draws a vector of work objects, one below the other,
// into the WORKSTATION screen's plan window (rows 3 to 22, columns 120 to 179), each time it is
// given one.
#pragma once

#include <functional>
#include <string_view>

#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-windows.hpp"
#include "model/work-classes.hpp"
#include "platform/tasking.hpp"

namespace Q::Agence::Plan {

// The plan window's drawn geometry: outer size 20 x 60 at line 3, column 120.
inline constexpr int Plan_Line = 3;
inline constexpr int Plan_Column = 120;
inline constexpr int Plan_Lines = 20;
inline constexpr int Plan_Columns = 60;

class Plan_Task : public platform::Task {
 public:
  // Under Draw_Lock: draws the framed empty plan window, then each object's Draw in vector
  // order, from line 0, each from the last line the previous one used (objects that no longer
  // fit draw nothing and later, smaller ones may still fit). Then writes the bell (code 7). The
  // caller goes on once the whole vector is drawn. A terminal too small for the window (under
  // 22 lines or 179 columns) gets no drawing, only the bell. A null element, or a failure of
  // the window layer, reaches the caller as the error and without the bell; the lock is free
  // again and the task keeps serving.
  platform::Entry<void(Work::Classes::OBJECT_VECTORS)> Draw_Plan{*this};
  // Ends the thread; later calls raise platform::Tasking_Error.
  platform::Entry<void()> Halt{*this};

  // Starts the thread "plan_process", which sets up the plan window on `windows` (blue frame,
  // red mark, through the windows' colour style). `windows` and `draw_lock` must outlive the
  // task. `bell` receives the bell's byte; empty: standard output under the output lock.
  Plan_Task(const Q::Ansi::Windows::Ansi_Windows& windows, platform::Binary_Semaphore& draw_lock,
            std::function<void(std::string_view)> bell = {});
  ~Plan_Task() override;

 private:
  void Body();
  void Draw(const Work::Classes::OBJECT_VECTORS& objects);

  const Q::Ansi::Windows::Ansi_Windows& windows_;
  platform::Binary_Semaphore& draw_lock_;
  const std::function<void(std::string_view)> bell_;
  Q::Windows::WINDOW_RECORD plan_window_;
  bool fits_ = false;  // the terminal shows the whole window; set by the thread
};

}  // namespace Q::Agence::Plan
