/*
 * Gives a mode a minimal agent whose one visible effect is a framed, titled window. The
 * constructor starts the inherited thread, a wake leads to On_Wake, which draws through the shared
 * agency record, and the destructor ends the thread.
 */
#include "agency/standin-agents.hpp"

#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Standin {

Standin_Agent::Standin_Agent(Q::Mode_Enum mode, AGENCE_RECORD& agence) : ALL_MODE(mode, agence) {
  Start();
}

Standin_Agent::~Standin_Agent() { End_Thread(); }

// Full width from the left edge, the right half when drawn beside the current agent.
void Standin_Agent::On_Wake(int offset, bool) {
  const auto& drawing = Agence->Drawing();
  int lines = Agence->Term_Lines;
  int columns = offset == 0 ? Agence->Term_Columns : Agence->Term_Columns - offset;
  // Skips the wake's drawing when the window would not fit. With 100 columns and offset 40 it is
  // 60 wide and starts at column 41.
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

std::unique_ptr<ALL_MODE> Make_Standin(Q::Mode_Enum mode, AGENCE_RECORD& agence) {
  return std::make_unique<Standin_Agent>(mode, agence);
}

}  // namespace Q::Agence::Standin
