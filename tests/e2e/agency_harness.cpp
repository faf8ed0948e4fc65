// The agency with its 21 agents on a real terminal, without the rest of the main program: the
// console key loop reads keys in raw mode and drives the console until two double escapes
// quit. Prints "Agents ended" when every agent and the console have ended.
#include "lib/q/q.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "agents/q-agence-agents.hpp"
#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "main/main-key_loop.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"

int main() {
  try {
    Q::Ansi::Windows::Set_Up(
        Q::Ansi::Windows::Configuration{67, 240, Q::Style_Enum::COLOR_AND_COLOR, {}});
    const char* home = std::getenv("HOME");
    Q::Agence::Cpu::Cpu_Task cpu(home != nullptr ? home : "");
    Q::Agence::AGENCE_RECORD app;
    app.Term = Q::Term_Enum::LINUX;

    auto agents = Q::Agence::Create_Agents(app, cpu, std::filesystem::current_path());

    platform::Raw_Terminal raw;
    app.console.Init_All_Agents.Call();
    platform::Write_Output("Console ok!\n");
    app.console.Switch_Mode.Call(Q::Mode_Enum::NONE);
    Main::Key_Loop::Agency_Console port(app.console);
    Main::Key_Loop::Run({port, [] { return platform::Read_Key(); },
                         [](std::string_view bytes) { platform::Write_Output(bytes); },
                         [&app] { return app.Term; }});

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
