// The agency with its 21 agents on a real terminal: reads keys in raw mode, decodes the linux
// console's function keys and escapes as far as the end-to-end tests need, and drives the
// console with them until two double escapes quit. Prints "Agents ended" when every agent and
// the console have ended.
#include "lib/q/q.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "agency/q-agence-computer.hpp"
#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence-logs.hpp"
#include "agency/q-agence-shell.hpp"
#include "agency/q-agence.hpp"
#include "agency/standin-agents.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"

namespace {

using Q::Mode_Enum;
constexpr wchar_t ESC = 27;

Mode_Enum Mode_At(int position) { return platform::Val<Mode_Enum>(position); }

class Key_Loop {
 public:
  explicit Key_Loop(Q::Agence::Console_Task& console) : console_(console) {}

  void Run() {
    for (;;) {
      try {
        if (!Turn()) return;
      } catch (const platform::End_Error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        console_.Next_Agent.Call();
        quit_armed_ = false;
      }
    }
  }

 private:
  wchar_t Read() { return platform::Read_Key(); }

  // One key; false once the quit is confirmed.
  bool Turn() {
    Mode_Enum mode = console_.Get_Mode.Call();
    wchar_t c = Read();
    if (c != ESC) {
      if (mode == Mode_Enum::QUIT) console_.Switch_Mode.Call(Mode_Enum::NONE);
      console_.Set_Escape.Call(false);
      console_.Forward_Character.Call(c);
      quit_armed_ = false;
      return true;
    }
    console_.Set_Escape.Call(true);
    wchar_t c2 = Read();
    if (c2 == ESC) return Double_Escape(mode);
    Mode_Enum fresh = console_.Get_Mode.Call();
    if (fresh == Mode_Enum::QUIT && quit_armed_) {
      console_.Halt_All_Agents.Call();
      return false;
    }
    if (fresh != Mode_Enum::QUIT) console_.Set_Escape.Call(false);
    if (c2 == L'[') Decode_Bracket();
    quit_armed_ = false;
    return true;
  }

  bool Double_Escape(Mode_Enum mode) {
    int m = platform::Pos(mode);
    if (mode == Mode_Enum::NONE) {
      console_.Set_Escape.Call(false);
      console_.Switch_Mode.Call(Mode_Enum::QUIT);
      console_.Set_Escape.Call(false);
      quit_armed_ = true;
    } else if (m >= 1 && m <= 9) {
      console_.Next_Agent.Call();
      console_.Set_Escape.Call(false);
    } else if (mode == Mode_Enum::MENU) {
      console_.Set_Escape.Call(false);
      platform::Write_Output("\x1b[;H\x1b[2J");
      console_.Switch_Mode.Call(Mode_Enum::NONE);
      console_.Set_Escape.Call(false);
      quit_armed_ = true;
    } else if (quit_armed_) {
      console_.Halt_All_Agents.Call();
      return false;
    } else {
      console_.Set_Escape.Call(false);
    }
    return true;
  }

  void Switch(int position) { console_.Switch_Mode.Call(Mode_At(position)); }
  void Shifted(int n) { platform::Write_Output(" -- Maj+F" + std::to_string(n) + "\n"); }

  // The linux console's sequences after ESC "[".
  void Decode_Bracket() {
    wchar_t c = Read();
    switch (c) {
      case L'A': console_.Line_Up.Call(); return;
      case L'B': console_.Line_Down.Call(); return;
      case L'C': console_.Right_Arrow.Call(); return;
      case L'D': console_.Left_Arrow.Call(); return;
      case L'[': {
        wchar_t f = Read();
        if (f >= L'A' && f <= L'E') Switch(1 + (f - L'A'));
        return;
      }
      case L'1': {
        wchar_t d = Read();
        if (d == L'~') {
          console_.Home.Call();
        } else if (d >= L'7' && d <= L'9') {
          Switch(6 + (d - L'7'));
          Read();
        }
        return;
      }
      case L'2': {
        wchar_t d = Read();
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
        wchar_t d = Read();
        if (d >= L'1' && d <= L'4') {
          Switch(17 + (d - L'1'));
          Read();
        }
        return;
      }
      case L'4': Read(); console_.End_Key.Call(); return;
      case L'5': console_.Page_Up.Call(); Read(); return;
      case L'6': console_.Page_Down.Call(); Read(); return;
      default:
        console_.Next_Agent.Call();
        console_.Forward_Character.Call(c);
        return;
    }
  }

  Q::Agence::Console_Task& console_;
  bool quit_armed_ = false;
};

}  // namespace

int main() {
  try {
    Q::Ansi::Windows::Set_Up(
        Q::Ansi::Windows::Configuration{67, 240, Q::Style_Enum::COLOR_AND_COLOR, {}});
    const char* home = std::getenv("HOME");
    Q::Agence::Cpu::Cpu_Task cpu(home != nullptr ? home : "");
    Q::Agence::AGENCE_RECORD app;
    app.Term = Q::Term_Enum::LINUX;

    std::vector<std::unique_ptr<Q::Agence::ALL_MODE>> agents;
    Q::Agence::Agent_Table table{};
    for (std::size_t m = 0; m < Q::Agence::Agent_Count; ++m) {
      Mode_Enum mode = Mode_At(static_cast<int>(m));
      switch (mode) {
        case Mode_Enum::NONE:
          agents.push_back(std::make_unique<Q::Agence::Shell::NONE_RECORD>(
              app, cpu, std::filesystem::current_path()));
          break;
        case Mode_Enum::LOG:
          agents.push_back(std::make_unique<Q::Agence::Logs::LOGS_RECORD>(app));
          break;
        case Mode_Enum::AGENT:
          agents.push_back(std::make_unique<Q::Agence::Computer::COMPUTER_RECORD>(app));
          break;
        case Mode_Enum::PROCESS:
          agents.push_back(std::make_unique<Q::Agence::Computer::WORLD_RECORD>(app));
          break;
        default:
          agents.push_back(Q::Agence::Standin::Make_Standin(mode, app));
      }
      table[m] = agents.back().get();
    }
    app.console.Set_Agents(table);

    platform::Raw_Terminal raw;
    app.console.Init_All_Agents.Call();
    platform::Write_Output("Console ok!\n");
    app.console.Switch_Mode.Call(Mode_Enum::NONE);
    Key_Loop(app.console).Run();

    // Threads end right after their last entry: wait for them, bounded.
    auto all_ended = [&] {
      bool ended = app.console.Terminated();
      for (const auto& agent : agents) ended = ended && agent->proc.Terminated();
      return ended;
    };
    for (int i = 0; i < 300 && !all_ended(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool ended = all_ended();
    cpu.Halt.Call();
    platform::Write_Output(ended ? "\r\nAgents ended\r\n" : "\r\nAgents still running\r\n");
    return ended ? 0 : 1;
  } catch (const std::exception& error) {
    platform::Restore_Terminal();
    platform::Write_Output(std::string("\r\nHarness failed: ") + error.what() + "\r\n");
    return 1;
  }
}
