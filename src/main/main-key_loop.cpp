#include "main/main-key_loop.hpp"

#include <optional>
#include <thread>

#include "agency/q-agence-console.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace Main::Key_Loop {

using Q::Mode_Enum;

void Agency_Console::Forward_Character(wchar_t c) { console_.Forward_Character.Call(c); }
void Agency_Console::Halt_All_Agents() { console_.Halt_All_Agents.Call(); }
Mode_Enum Agency_Console::Get_Mode() { return console_.Get_Mode.Call(); }
void Agency_Console::Next_Agent() { console_.Next_Agent.Call(); }
void Agency_Console::Switch_Mode(Mode_Enum mode) { console_.Switch_Mode.Call(mode); }
void Agency_Console::Set_Escape(bool escape) { console_.Set_Escape.Call(escape); }

void Agency_Console::Key(int entry) {
  switch (entry) {
    case 8: console_.Page_Down.Call(); return;
    case 9: console_.Page_Up.Call(); return;
    case 10: console_.Line_Up.Call(); return;
    case 11: console_.Line_Down.Call(); return;
    case 12: console_.Left_Arrow.Call(); return;
    case 13: console_.Right_Arrow.Call(); return;
    case 14: console_.Home.Call(); return;
    case 15: console_.End_Key.Call(); return;
    default: throw platform::Constraint_Error("no console key entry " + std::to_string(entry));
  }
}

namespace {

constexpr wchar_t ESC = 27;

// The keyboard's own end, told apart from an End_Error that a console entry raises.
struct End_Of_Keys {};

class Loop {
 public:
  explicit Loop(const Loop_Parts& parts) : p_(parts), c_(parts.Console) {}

  void Run() {
    for (;;) {
      try {
        if (!Turn()) return;
      } catch (const End_Of_Keys&) {
        // The terminal is gone: take the ordered shut-down, which saves everything, rather
        // than cycling through the agents for ever.
        c_.Halt_All_Agents();
        return;
      } catch (const platform::End_Error&) {
        std::this_thread::sleep_for(p_.Error_Pause);
        c_.Next_Agent();
        quit_armed_ = false;
      }
    }
  }

 private:
  wchar_t Read() {
    if (pending_) {
      const wchar_t c = *pending_;
      pending_.reset();
      return c;
    }
    try {
      return p_.Read_Key();
    } catch (const platform::End_Error&) {
      throw End_Of_Keys{};
    }
  }

  // A key that follows at once, as the bytes of one sequence do; nothing otherwise.
  std::optional<wchar_t> Read_Following() {
    if (!p_.Read_Following_Key) return std::nullopt;
    try {
      return p_.Read_Following_Key();
    } catch (const platform::End_Error&) {
      throw End_Of_Keys{};
    }
  }

  // The rest of an xterm-style modified key after its ";": the modifier's digits and the
  // final character, all read, so that none of them is typed. The modifier is 2 for Shift
  // alone, 3 for Alt, 5 for Ctrl; 0 when no digit came.
  struct Modified {
    int modifier;
    wchar_t final;
  };
  Modified Read_Modifier() {
    int modifier = 0;
    wchar_t c = Read();
    for (; c >= L'0' && c <= L'9'; c = Read())
      if (modifier < 1000) modifier = modifier * 10 + (c - L'0');
    return {modifier, c};
  }

  void Switch(int position) { c_.Switch_Mode(platform::Val<Mode_Enum>(position)); }
  void Shifted(int n) { p_.Output(" -- Maj+F" + std::to_string(n) + "\n"); }
  void Next_And_Type(wchar_t c) {
    c_.Next_Agent();
    c_.Forward_Character(c);
  }
  // A character read to tell a sequence apart that turned out not to belong to it: the next
  // turn takes it, as if it had not been read.
  void Unread(wchar_t c) { pending_ = c; }

  // Home and End are the same keys whatever the terminal kind: ESC [ 1 ~, ESC [ 7 ~, ESC O H,
  // ESC [ H and ESC [ 4 ~, ESC [ 8 ~, ESC O F, ESC [ F, as xterm, rxvt, tmux and screen send
  // them. After "O": true when `c` was one of them.
  bool Home_Or_End_After_O(wchar_t c) {
    if (c == L'H') c_.Key(14);
    else if (c == L'F') c_.Key(15);
    else return false;
    return true;
  }
  // After "[" and `digit` ("7", "8", or "4" of the fvwm decoder): "~" ends the key; any other
  // character is left for the next turn and the digit is typed as before.
  void Home_Or_End_After_Digit(wchar_t digit, int entry) {
    const wchar_t d = Read();
    if (d == L'~') {
      c_.Key(entry);
      return;
    }
    Unread(d);
    Next_And_Type(digit);
  }

  // One key; false once the quit is confirmed.
  bool Turn() {
    const bool linux_keys = p_.Terminal() == Q::Term_Enum::LINUX;
    const Mode_Enum mode = c_.Get_Mode();
    const wchar_t c = Read();
    if (c != ESC) {
      if (mode == Mode_Enum::QUIT) c_.Switch_Mode(Mode_Enum::NONE);
      c_.Set_Escape(false);
      c_.Forward_Character(c);
      quit_armed_ = false;
      return true;
    }
    c_.Set_Escape(true);
    wchar_t c2 = Read();
    if (c2 == ESC) {
      // An escape whose sequence follows at once is a key pressed after a lone Esc: the key
      // counts, the lone Esc is dropped.
      const std::optional<wchar_t> next = Read_Following();
      if (next == L'[' || next == L'O') {
        c2 = *next;
      } else {
        if (next) Unread(*next);
        return Double_Escape(mode);
      }
    }
    const Mode_Enum fresh = c_.Get_Mode();
    if (fresh == Mode_Enum::QUIT && quit_armed_) {
      c_.Halt_All_Agents();
      return false;
    }
    if (fresh != Mode_Enum::QUIT) c_.Set_Escape(false);
    if (linux_keys) Decode_Linux(c2);
    else Decode_Fvwm(c2);
    quit_armed_ = false;
    return true;
  }

  bool Double_Escape(Mode_Enum mode) {
    const int m = platform::Pos(mode);
    if (mode == Mode_Enum::NONE) {
      c_.Set_Escape(false);
      c_.Switch_Mode(Mode_Enum::QUIT);
      c_.Set_Escape(false);
      quit_armed_ = true;
    } else if (m >= 1 && m <= 9) {
      c_.Next_Agent();
      c_.Set_Escape(false);
    } else if (mode == Mode_Enum::MENU) {
      c_.Set_Escape(false);
      p_.Output("\x1b[2J");
      c_.Switch_Mode(Mode_Enum::NONE);
      c_.Set_Escape(false);
      quit_armed_ = true;
    } else if (quit_armed_) {
      c_.Halt_All_Agents();
      return false;
    } else {
      c_.Set_Escape(false);
    }
    return true;
  }

  void Decode_Linux(wchar_t c2) {
    if (c2 == L'O') {
      const wchar_t c = Read();
      c_.Set_Escape(false);
      if (!Home_Or_End_After_O(c)) Unread(c);  // only the "O" is dropped
      return;
    }
    if (c2 != L'[') {  // anything else: dropped
      c_.Set_Escape(false);
      return;
    }
    const wchar_t c = Read();
    c_.Set_Escape(false);
    switch (c) {
      case L'A': c_.Key(10); return;
      case L'B': c_.Key(11); return;
      case L'C': c_.Key(13); return;
      case L'D': c_.Key(12); return;
      case L'H': c_.Key(14); return;
      case L'F': c_.Key(15); return;
      case L'7': Home_Or_End_After_Digit(c, 14); return;
      case L'8': Home_Or_End_After_Digit(c, 15); return;
      case L'1': {
        const wchar_t d = Read();
        if (d == L'~') {
          c_.Key(14);
        } else if (d >= L'7' && d <= L'9') {
          Switch(6 + (d - L'7'));
          Read();
        }
        return;  // "5", ";" and the rest end the sequence here
      }
      case L'2': {
        const wchar_t d = Read();
        if (d == L'0' || d == L'1') {
          Switch(9 + (d - L'0'));
          Read();
        } else if (d == L'3' || d == L'4') {
          Switch(11 + (d - L'3'));
          Read();
        } else if (d == L'5' || d == L'6') {
          Shifted(1 + (d - L'5'));
          Switch(13 + (d - L'5'));
          Read();
        } else if (d == L'8' || d == L'9') {
          Shifted(3 + (d - L'8'));
          Read();
          Switch(15 + (d - L'8'));
        }
        return;
      }
      case L'3': {
        const wchar_t d = Read();
        if (d >= L'1' && d <= L'4') {
          Switch(17 + (d - L'1'));
          Read();
        }
        return;
      }
      case L'4':
        Read();
        c_.Key(15);
        return;
      case L'5':
        c_.Key(9);
        Read();
        return;
      case L'6':
        c_.Key(8);
        Read();
        return;
      case L'[': {
        const wchar_t d = Read();
        if (d >= L'A' && d <= L'E') Switch(1 + (d - L'A'));
        return;
      }
      default:
        Next_And_Type(c);
        return;
    }
  }

  void Decode_Fvwm(wchar_t c2) {
    if (c2 == L'O') {
      const wchar_t c = Read();
      c_.Set_Escape(false);
      if (c >= L'P' && c <= L'S') Switch(1 + (c - L'P'));
      else Home_Or_End_After_O(c);
      return;
    }
    if (c2 != L'[') {
      c_.Set_Escape(false);
      return;
    }
    c_.Set_Escape(false);
    const wchar_t c = Read();
    switch (c) {
      case L'A': c_.Key(10); return;
      case L'B': c_.Key(11); return;
      case L'C': c_.Key(13); return;
      case L'D': c_.Key(12); return;
      case L'H': c_.Key(14); return;
      case L'F': c_.Key(15); return;
      case L'4': Home_Or_End_After_Digit(c, 15); return;
      case L'7': Home_Or_End_After_Digit(c, 14); return;
      case L'8': Home_Or_End_After_Digit(c, 15); return;
      case L'1': {
        const wchar_t d = Read();
        if (d == L'~') {
          c_.Key(14);
        } else if (d == L'5' || (d >= L'7' && d <= L'9')) {
          const int plain = d == L'5' ? 5 : 6 + (d - L'7');
          const wchar_t e = Read();
          if (e == L'~') {
            Switch(plain);
          } else {  // any modifier: the shifted key
            if (e == L';') {
              Read_Modifier();
            } else {
              Read();
              Read();
            }
            Switch(plain + 12);
          }
        } else if (d == L';') {
          // Shift with F1 to F4; any other modifier with them (or with an arrow) is no key.
          const auto [modifier, f] = Read_Modifier();
          if (modifier == 2 && f >= L'P' && f <= L'S') {
            Shifted(1 + (f - L'P'));
            Switch(13 + (f - L'P'));
          }
        }
        return;
      }
      case L'2': {
        const wchar_t d = Read();
        if (d == L'0' || d == L'1' || d == L'3' || d == L'4') {
          // F9 to F12; with a modifier, no key.
          const int position = d <= L'1' ? 9 + (d - L'0') : 11 + (d - L'3');
          if (Read() == L';') Read_Modifier();
          else Switch(position);
        } else if (d == L';') {
          Read_Modifier();
        }
        return;
      }
      case L'3':
        if (Read() == L';') Read_Modifier();
        return;
      case L'5':
        c_.Key(9);
        if (Read() == L';') Read_Modifier();
        return;
      case L'6':
        c_.Key(8);
        if (Read() == L';') Read_Modifier();
        return;
      case L'[':
        if (Read() == L'E') Read();
        return;
      default:
        Next_And_Type(c);
        return;
    }
  }

  const Loop_Parts& p_;
  Console_Port& c_;
  bool quit_armed_ = false;
  std::optional<wchar_t> pending_;
};

}  // namespace

void Run(const Loop_Parts& Parts) { Loop(Parts).Run(); }

}  // namespace Main::Key_Loop
