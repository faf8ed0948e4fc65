// A plain agent for tests: it serves the entry layout of its mode, wakes by drawing a framed
// window titled with its mode's name (full width, or the right half beside the current agent),
// suspends and halts; keys change nothing. Tests use it where an agent of some mode must exist
// without the behaviour of the real one.
#pragma once

#include <memory>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/enums.hpp"
#include "platform/wide.hpp"

namespace test_support {

class Plain_Agent final : public Q::Agence::ALL_MODE {
 public:
  // Any agent mode (NONE .. PROCESS). Starts the thread; `agence` must outlive the record.
  Plain_Agent(Q::Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence) : ALL_MODE(mode, agence) {
    Start();
  }
  ~Plain_Agent() override { End_Thread(); }

 protected:
  void On_Wake(int offset, bool) override {
    const auto& drawing = Agence->Drawing();
    int lines = Agence->Term_Lines;
    int columns = offset == 0 ? Agence->Term_Columns : Agence->Term_Columns - offset;
    if (lines < 3 || columns < 5 || lines > drawing.Term_Lines() ||
        offset + columns > drawing.Term_Columns())
      return;
    Q::Windows::WINDOW_RECORD window = Agence->New_Window(
        1, offset + 1, lines, columns, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
    window.Draw_Window();
    std::wstring title = platform::From_Latin1(platform::Image(Mode));
    if (Q::Ansi::Windows::Visible_Length(title) <= columns - 2)
      drawing.Draw_Centered_Text(window.Win, title);
  }
};

inline std::unique_ptr<Q::Agence::ALL_MODE> Make_Plain_Agent(Q::Mode_Enum mode,
                                                         Q::Agence::AGENCE_RECORD& agence) {
  return std::make_unique<Plain_Agent>(mode, agence);
}

}  // namespace test_support
