// The console key loop: the main thread reads the keyboard one key at a time and turns each key
// into calls of the console's numbered entries. Escape sequences are decoded by one of two
// decoders, chosen at every turn from the terminal kind: the linux console's and the fvwm
// terminal's; both read the usual Home and End sequences, so that those keys work in any
// terminal. A lone Esc followed by a key's sequence is that key, not a double escape. The
// loop ends when the user confirms the quit (two double escapes from the command shell), or
// when the keyboard input ends, in both cases after the console's halt (entry 3) has
// returned.
#pragma once

#include "lib/q/q.hpp"

#include <functional>
#include <optional>
#include <string_view>

#include "platform/time.hpp"

namespace Q::Agence {
class Console_Task;
}

namespace Main::Key_Loop {

// The console's entries as the loop calls them; every call blocks until the console is done.
class Console_Port {
 public:
  virtual ~Console_Port() = default;
  virtual void Forward_Character(wchar_t Character) = 0;  // 2
  virtual void Halt_All_Agents() = 0;                     // 3
  virtual Q::Mode_Enum Get_Mode() = 0;                    // 4
  virtual void Next_Agent() = 0;                          // 5
  virtual void Switch_Mode(Q::Mode_Enum Mode) = 0;        // 6
  virtual void Set_Escape(bool Escape) = 0;               // 7
  // The parameterless keys: 8 page down, 9 page up, 10 line up, 11 line down, 12 left,
  // 13 right, 14 home, 15 end.
  virtual void Key(int Entry) = 0;
};

// The port of the agency's console thread.
class Agency_Console final : public Console_Port {
 public:
  explicit Agency_Console(Q::Agence::Console_Task& Console) : console_(Console) {}
  void Forward_Character(wchar_t Character) override;
  void Halt_All_Agents() override;
  Q::Mode_Enum Get_Mode() override;
  void Next_Agent() override;
  void Switch_Mode(Q::Mode_Enum Mode) override;
  void Set_Escape(bool Escape) override;
  void Key(int Entry) override;

 private:
  Q::Agence::Console_Task& console_;
};

struct Loop_Parts {
  Console_Port& Console;
  // Reads one key, blocking; platform::End_Error once the input has ended.
  std::function<wchar_t()> Read_Key;
  // Where the loop's own output goes (" -- Maj+F1" lines, the clear-screen sequence).
  std::function<void(std::string_view)> Output;
  // Reads the agency's terminal kind (again at every turn).
  std::function<Q::Term_Enum()> Terminal;
  // The pause before moving on after an end-of-input error raised by a console entry.
  platform::Duration Error_Pause = std::chrono::milliseconds(500);
  // Reads a key only when it follows at once, as the bytes of one key's sequence do; nothing
  // otherwise. It tells an escape that starts a sequence from a second Esc press. Unset: every
  // escape after an escape is a double escape.
  std::function<std::optional<wchar_t>()> Read_Following_Key = {};
};

// Runs turns until the quit is confirmed or the keyboard input ends, then returns; the
// console has been halted (entry 3) either way. An End_Error raised by a console entry is
// handled in the loop (pause, next agent); every other error leaves the loop unhandled.
void Run(const Loop_Parts& Parts);

}  // namespace Main::Key_Loop
