#include "main/standins.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace Main::Standins {

bool Read_Agent_Initialized(const std::filesystem::path&) { return false; }
bool Read_Main_Initialized(const std::filesystem::path&) { return false; }
std::size_t Restore_Invoices(const std::filesystem::path&) { return 0; }
std::size_t Restore_Outvoices(const std::filesystem::path&) { return 0; }
void Load_Stocks(const std::filesystem::path&) {}
void Save_Stocks(const std::filesystem::path&) {}

void Load_Projects(Projects_List& List, const std::filesystem::path& File_Name,
                   const Output_Function& Output) {
  List.Lines = platform::Read_Wide_Lines(File_Name);
  List.Project_Count = static_cast<std::int32_t>(List.Lines.size());
  Output("\n");
}

void Save_Projects(const Projects_List& List, const std::filesystem::path& File_Name) {
  if (List.Empty()) return;
  platform::Save_File(File_Name, platform::Wide_Lines_Text(List.Lines));
}

Server_Controller::Server_Controller() : Task("server") { Task::Start([this] { Body(); }); }
Server_Controller::~Server_Controller() { Task::Stop(); }

void Server_Controller::Body() {
  bool halted = false;
  while (!halted) {
    auto selected = platform::Select(*this)
                        .Accept(Initialize, [] {})
                        .Accept(Start, [] {})
                        .Accept(Is_Halted, [&] { return halted; })
                        .Accept(Stop, [] {})
                        .Accept(Halt, [&] { halted = true; })
                        .Or_Terminate()
                        .Run();
    if (selected == platform::Selected::TERMINATE) return;
  }
}

void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output) {
  Server.Halt.Call();
  Output("End of Ctrl_C_Process\n");
}

Astar_Task::Astar_Task(Output_Function Output) : Task("astar_task"), output_(std::move(Output)) {
  Start([this] { Body(); });
}
Astar_Task::~Astar_Task() { Stop(); }

void Astar_Task::Body() {
  for (bool running = true; running;) {
    auto selected = platform::Select(*this)
                        .Accept(Entry_1, [] {})
                        .Accept(Entry_2, [] {})
                        .Accept(Halt,
                                [&] {
                                  output_("\nAstar task halted.\n");
                                  running = false;
                                })
                        .Or_Terminate()
                        .Run();
    if (selected == platform::Selected::TERMINATE) return;
  }
}

}  // namespace Main::Standins
