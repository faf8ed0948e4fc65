// Loads the workstation's data sets of the working directory into one vector, as the selector
// does, and has the plan task draw it twice into the plan window; then prints "plan done".
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "agency/q-agence-plan.hpp"
#include "lib/q/q-ansi-console.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "model/work-classes.hpp"
#include "platform/errors.hpp"
#include "platform/tasking.hpp"
#include "platform/terminal.hpp"

namespace {

using namespace Work::Classes;

// Every record of the file, in order, until it ends or a record fails to read (that record is
// dropped and the rest of the file left). A missing file gives nothing.
void Load_File(const char* path, Object_Kind kind, OBJECT_VECTORS& objects) {
  std::ifstream file(path);
  if (!file) return;
  while (file.peek() != std::ifstream::traits_type::eof()) {
    Object_Access object = New_Object(kind);
    Init_Object(*object, kind);
    try {
      object->Load(file);
    } catch (const platform::Error& e) {
      std::fprintf(stderr, "plan_demo: %s: %s %s\n", path, e.Full_Name(), e.what());
      return;
    }
    objects.Append(object);
  }
}

}  // namespace

int main() {
  try {
    winsize size{};
    int lines = 67, columns = 240;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      lines = std::min<int>(size.ws_row, 82);
      columns = std::min<int>(size.ws_col, 320);
    }
    const auto& windows = Q::Ansi::Windows::Set_Up(
        Q::Ansi::Windows::Configuration{lines, columns, Q::Style_Enum::COLOR_AND_COLOR, {}});
    Q::Ansi::Console::Clear_Screen();

    OBJECT_VECTORS objects;
    Load_File("data/sets/content.txt", Object_Kind::CONTENT, objects);
    Load_File("data/sets/event.txt", Object_Kind::EVENT, objects);
    Load_File("data/sets/job.txt", Object_Kind::JOB, objects);

    platform::Binary_Semaphore draw_lock{1};
    {
      Q::Agence::Plan::Plan_Task plan(windows, draw_lock);
      plan.Draw_Plan.Call(objects);
      plan.Draw_Plan.Call(objects);
      plan.Halt.Call();
    }
    platform::Write_Output(Q::Ansi::Console::Move_Cursor_Sequence(std::min(lines, 24), 1) +
                           "plan done\n");
    return 0;
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "plan_demo: %s %s\n", e.Full_Name(), e.what());
    return 1;
  }
}
