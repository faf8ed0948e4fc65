#include "agents/q-agence-agents.hpp"

#include "agency/q-agence-computer.hpp"
#include "agency/q-agence-logs.hpp"
#include "agency/q-agence-shell.hpp"
#include "agency/standin-agents.hpp"
#include "platform/enums.hpp"

namespace Q::Agence {

std::vector<std::unique_ptr<ALL_MODE>> Create_Agents(AGENCE_RECORD& app, Cpu::Cpu_Task& cpu,
                                                     const std::filesystem::path& folder) {
  std::vector<std::unique_ptr<ALL_MODE>> agents;
  Agent_Table table{};
  for (std::size_t m = 0; m < Agent_Count; ++m) {
    const Q::Mode_Enum mode = platform::Val<Q::Mode_Enum>(static_cast<long long>(m));
    switch (mode) {
      case Q::Mode_Enum::NONE:
        agents.push_back(std::make_unique<Shell::NONE_RECORD>(app, cpu, folder));
        break;
      case Q::Mode_Enum::LOG:
        agents.push_back(std::make_unique<Logs::LOGS_RECORD>(app));
        break;
      case Q::Mode_Enum::AGENT:
        agents.push_back(std::make_unique<Computer::COMPUTER_RECORD>(app));
        break;
      case Q::Mode_Enum::PROCESS:
        agents.push_back(std::make_unique<Computer::WORLD_RECORD>(app));
        break;
      default:
        agents.push_back(Standin::Make_Standin(mode, app));
    }
    table[m] = agents.back().get();
  }
  app.console.Set_Agents(table);
  return agents;
}

}  // namespace Q::Agence
