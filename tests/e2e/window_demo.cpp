// Draws a framed, coloured window through the console windows, then waits for input so that a
// screen test can read the terminal back. Ends at the end of its input.
#include "lib/q/q-windows.hpp"

#include <cstdio>

#include "platform/errors.hpp"
#include "platform/wide.hpp"

int main() {
  using Q::Ansi::Console::Color;
  try {
    Q::Ansi::Windows::Set_Up(
        Q::Ansi::Windows::Configuration{67, 240, Q::Style_Enum::COLOR_AND_COLOR, {}});
    Q::Ansi::Console::Clear_Screen();

    Q::Windows::WINDOW_RECORD main_window;
    main_window.Initialize(2, 3, 9, 70, Color::BLUE, Color::RED);
    main_window.Draw_Window();
    main_window.Draw_Text(1, 2, Color::GREEN, L"Hello from the console windows");
    main_window.Draw_Text(3, 2, Color::YELLOW, L"\tTabbed d\u00e9j\u00e0 vu");

    Q::Windows::WINDOW_RECORD bold_window;
    bold_window.Initialize(12, 3, 4, 20, Color::CYAN, Color::MAGENTA);
    bold_window.Draw_Window_Bold();
    Q::Ansi::Windows::Configured().Draw_Centered_Text(bold_window.Win, L"Centre");

    // A window that does not fit is refused and leaves the screen as it was.
    Q::Windows::WINDOW_RECORD too_low;
    too_low.Initialize(64, 3, 6, 20, Color::RED, Color::RED);
    try {
      too_low.Draw_Window();
    } catch (const Q::Ansi::Windows::METRIC_ERROR& e) {
      main_window.Draw_Text(5, 2, Color::WHITE, L"refused: " + platform::From_Latin1(e.what()));
    }
    main_window.Draw_Text(6, 2, Color::WHITE, L"READY");
    for (;;) Q::Ansi::Console::Get();
  } catch (const platform::End_Error&) {
    return 0;
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "window_demo: %s %s\n", e.Full_Name(), e.what());
    return 1;
  }
}
