#include "agency/q-agence-plan.hpp"

#include <utility>

#include "platform/errors.hpp"
#include "platform/terminal.hpp"

namespace Q::Agence::Plan {

using platform::Hold;

Plan_Task::Plan_Task(const Q::Ansi::Windows::Ansi_Windows& windows,
                     platform::Binary_Semaphore& draw_lock,
                     std::function<void(std::string_view)> bell)
    : Task("plan_process"),
      windows_(windows),
      draw_lock_(draw_lock),
      bell_(std::move(bell)),
      plan_window_(windows) {
  Start([this] { Body(); });
}

Plan_Task::~Plan_Task() { Stop(); }

void Plan_Task::Body() {
  // A terminal that cannot show the whole window gets no drawing at all: the geometry would be
  // refused, or the frame would not fit.
  fits_ = windows_.Term_Lines() >= Plan_Line + Plan_Lines - 1 &&
          windows_.Term_Columns() >= Plan_Column + Plan_Columns - 1;
  if (fits_)
    plan_window_.Initialize(Plan_Line, Plan_Column, Plan_Lines, Plan_Columns,
                            Q::Windows::Color::BLUE, Q::Windows::Color::RED);
  for (bool running = true; running;) {
    try {
      platform::Select(*this)
          .Accept(Draw_Plan, [this](const Work::Classes::OBJECT_VECTORS& objects) { Draw(objects); })
          .Accept(Halt, [&] { running = false; })
          .Run();
    } catch (const platform::Error&) {
      // The caller of Draw_Plan has the error; the task goes on serving.
    }
  }
}

void Plan_Task::Draw(const Work::Classes::OBJECT_VECTORS& objects) {
  if (fits_) {
    Hold hold(draw_lock_);
    plan_window_.Draw_Window();
    int line = 0;
    for (const auto& object : objects) {
      if (!object) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
      line = object->Draw(plan_window_, line);
    }
  }
  if (bell_)
    bell_("\a");
  else
    platform::Write_Output("\a");
}

}  // namespace Q::Agence::Plan
