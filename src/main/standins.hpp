// TEMPORARY stand-ins for the operations that the start-up and the shut-down call in
// subsystems whose own code has not landed yet. Each goes when its subsystem lands:
//   Money and stocks: Read_Agent_Initialized and Read_Main_Initialized stand for the balance
//     readers (Read_Balance, Read_Initialized, Read_Main_Balance, Read_Created), which leave
//     their defaults (no amount above 0.00, flags False); Restore_Invoices and
//     Restore_Outvoices read no voice; Load_Stocks and Save_Stocks keep two empty tables, so
//     the stock files are never touched.
//   Projects and versions: Projects_List, Load_Projects, Save_Projects, Load_Archives and
//     Save_Archives keep each list file's lines as they were read and write them back, so
//     nothing in them is lost; the unnamed default project writes no line.
//   Servers: Server_Controller stands for `server` and the three threads of the servers
//     (it opens no socket), Ctrl_C_Process only halts it.
//   Path search: Astar_Task stands for `astar_task`; it only halts.
// Nothing stands for the dialog's lexics and handler, whose set-up has no effect of its own
// here; the agents not built yet are the agency's own stand-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tasking.hpp"

namespace Main::Standins {

using Output_Function = std::function<void(std::string_view)>;

// ---- Money and stocks.
bool Read_Agent_Initialized(const std::filesystem::path& Folder);
bool Read_Main_Initialized(const std::filesystem::path& Folder);
std::size_t Restore_Invoices(const std::filesystem::path& File_Name);
std::size_t Restore_Outvoices(const std::filesystem::path& File_Name);
void Load_Stocks(const std::filesystem::path& Folder);
void Save_Stocks(const std::filesystem::path& Folder);

// ---- Projects.
struct Projects_List {
  std::int32_t Project_Count = 0;  // the projects read from the file
  std::vector<std::wstring> Lines;  // their lines, as read
  bool Default_Appended = false;    // the unnamed default project at the end
  bool Empty() const { return Lines.empty() && !Default_Appended; }
};
// Reads every line of File_Name (platform::Io_Error, Encoding_Error when it cannot be read),
// then writes one empty line on Output, as the projects reader does when it is done.
void Load_Projects(Projects_List& List, const std::filesystem::path& File_Name,
                   const Output_Function& Output);
// When the list is not empty, rewrites File_Name with its lines (through a temporary file).
void Save_Projects(const Projects_List& List, const std::filesystem::path& File_Name);

// ---- Servers.
class Server_Controller : public platform::Task {
 public:
  platform::Entry<void()> Initialize{*this};  // 1
  platform::Entry<void()> Start{*this};       // 2
  platform::Entry<bool()> Is_Halted{*this};   // 3
  platform::Entry<void()> Stop{*this};        // 4
  platform::Entry<void()> Halt{*this};        // 5

  Server_Controller();
  ~Server_Controller() override;

 private:
  void Body();
};

// Halts the controller, then writes "End of Ctrl_C_Process".
void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output);

// ---- Path search.
class Astar_Task : public platform::Task {
 public:
  platform::Entry<void()> Entry_1{*this};
  platform::Entry<void()> Entry_2{*this};
  // Writes a line end and "Astar task halted." and ends.
  platform::Entry<void()> Halt{*this};

  explicit Astar_Task(Output_Function Output);
  ~Astar_Task() override;

 private:
  void Body();
  Output_Function output_;
};

}  // namespace Main::Standins
