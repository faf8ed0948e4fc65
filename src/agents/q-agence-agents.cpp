/*
 * Builds the agency's agents in one pass over the mode positions and tells the console where they
 * are. Each turn of the loop pushes one owning pointer on the vector and writes the same object's
 * plain address in the table at the mode's position. The returned vector therefore owns the
 * agents, while the console is handed addresses only. The table goes over once, after the loop has
 * filled it, so a constructor that throws leaves the console without it and destroys the agents
 * already made.
 */
#include "agents/q-agence-agents.hpp"

#include "agency/q-agence-computer.hpp"
#include "agency/q-agence-logs.hpp"
#include "agency/q-agence-menu.hpp"
#include "agency/q-agence-shell.hpp"
#include "agents/admin/q-agence-kestrune.hpp"
#include "agents/admin/q-agence-wopr.hpp"
#include "agents/dialog/q-agence-dialog.hpp"
#include "agents/editors/q-agence-editors.hpp"
#include "agents/organizer/q-agence-workstation.hpp"
#include "agents/organizer/q-organizer-agents.hpp"
#include "agents/organizer/q-library.hpp"
#include "agents/organizer/q-planning-agents.hpp"
#include "agents/money/q-agence-activity.hpp"
#include "agents/money/q-agence-bank.hpp"
#include "agents/money/q-agence-moneybox.hpp"
#include "agents/money/q-agence-stocks.hpp"
#include "agents/projects/q-agence-manager.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"

#include <cstdlib>

namespace Q::Agence {

std::vector<std::unique_ptr<ALL_MODE>> Create_Agents(
    AGENCE_RECORD& app, Cpu::Cpu_Task& cpu, const std::filesystem::path& folder,
    const Composition::COMPOSITION* composition, Work::Wargame::Search::Astar_Task* astar,
    Q::Servers::Server_Controller* server, Q::Servers::Catalogue* catalogue) {
  // Declared before the agents so that, when a constructor throws, the agents are destroyed first
  // and the composition they were built from after them. On a normal return it ends with this
  // call.
  std::unique_ptr<Composition::COMPOSITION> own_composition;
  // From here on `composition` is not null, so the cases below read its members without a test.
  if (composition == nullptr) {
    own_composition = std::make_unique<Composition::COMPOSITION>(app);
    composition = own_composition.get();
  }
  std::vector<std::unique_ptr<ALL_MODE>> agents;
  Agent_Table table{};
  // Agents are pushed in counting order, so agents[m] is the agent of the mode at position m,
  // starting with NONE at 0.
  for (std::size_t m = 0; m < Agent_Count; ++m) {
    const Q::Mode_Enum mode = platform::Val<Q::Mode_Enum>(static_cast<long long>(m));
    switch (mode) {
      case Q::Mode_Enum::NONE:
        agents.push_back(std::make_unique<Shell::NONE_RECORD>(app, cpu, folder));
        break;
      case Q::Mode_Enum::LOG:
        agents.push_back(std::make_unique<Logs::LOGS_RECORD>(app));
        break;
      // The braces give the local settings a scope of their own; C++ forbids jumping to a later
      // case past their initialisation.
      case Q::Mode_Enum::DIALOG: {
        Dialog::Dialog_Setting dialog;
        dialog.Folder = folder;
        agents.push_back(std::make_unique<Dialog::VBRAIN_RECORD>(app, dialog));
        break;
      }
      case Q::Mode_Enum::MANAGER:
        // The constructor starts the agent's thread, so this agent may already run before the
        // later ones exist and before the console has its table.
        agents.push_back(std::make_unique<Manager::MANAGER_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::MONEYBOX:
        agents.push_back(std::make_unique<Moneybox::MONEYBOX_RECORD>(app));
        break;
      case Q::Mode_Enum::ACTIVITY:
        agents.push_back(std::make_unique<Activity::ACTIVITY_RECORD>(app));
        break;
      case Q::Mode_Enum::STOCKS:
        agents.push_back(std::make_unique<Stocks::STOCKS_RECORD>(app));
        break;
      case Q::Mode_Enum::BANK:
        agents.push_back(std::make_unique<Bank::BANK_RECORD>(app));
        break;
      case Q::Mode_Enum::MENU:
        agents.push_back(
            std::make_unique<Menu::MENU_RECORD>(app, composition->Main_Menu_Items, folder));
        break;
      case Q::Mode_Enum::ORGANIZER:
        agents.push_back(std::make_unique<Q::Organizer::ORGANIZER_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::PLANNING:
        agents.push_back(std::make_unique<Q::Organizer::PLANNING_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::CONTACTS:
        agents.push_back(std::make_unique<Q::Organizer::CONTACTS_RECORD>(app));
        break;
      case Q::Mode_Enum::LIBRARY:
        agents.push_back(std::make_unique<Q::Organizer::LIBRARY_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::ENTREPRISE:
        agents.push_back(std::make_unique<Q::Organizer::PERSON_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::NAVIGATION:
        agents.push_back(std::make_unique<Editors::MASTER_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::ENGINEER:
        agents.push_back(std::make_unique<Editors::ENGINE_RECORD>(app, folder));
        break;
      case Q::Mode_Enum::AGENT:
        agents.push_back(std::make_unique<Computer::COMPUTER_RECORD>(app));
        break;
      case Q::Mode_Enum::TERMINATOR:
        // A composition made for this call ends with it: the agent then makes its own.
        agents.push_back(std::make_unique<Workstation::WORKSTATION_RECORD>(
            app, own_composition ? nullptr : composition, astar, folder));
        break;
      case Q::Mode_Enum::JOSHUA:
        agents.push_back(std::make_unique<Kestrune::KESTRUNE_RECORD>(app));
        break;
      case Q::Mode_Enum::ADMIN: {
        Wopr::Settings wopr;
        // The settings are completed before the agent is made, then moved into the constructor
        // call. Server and catalogue are passed on as received and may be null.
        wopr.Folder = folder;
        wopr.Server = server;
        wopr.Catalogue = catalogue;
        wopr.Labels = composition->Wopr_Menu_Items;
        // Where the crawler starts: the machine's own name on port 80 unless set.
        if (const char* host = std::getenv("PELORA_SEARCH_HOST")) wopr.Crawl.Start_Host = host;
        // Digits are read in base 10 up to the first other character, so "8080" gives 8080. An
        // unset variable leaves the port of the settings as it was.
        if (const char* port = std::getenv("PELORA_SEARCH_PORT")) {
          wopr.Crawl.Start_Port = static_cast<std::uint16_t>(std::strtoul(port, nullptr, 10));
        }
        agents.push_back(std::make_unique<Wopr::WOPR_RECORD>(app, std::move(wopr)));
        break;
      }
      case Q::Mode_Enum::PROCESS:
        agents.push_back(std::make_unique<Computer::WORLD_RECORD>(app));
        break;
      // A mode added within the counted range without its own case raises here during start-up,
      // instead of leaving its table entry unset.
      default:
        // AUTH and QUIT have no agent; the loop never reaches them.
        PLATFORM_RAISE(platform::Constraint_Error);
    }
    // back() is the agent pushed in this turn, so each case must push exactly one; a case that
    // pushed none would enter the previous mode's agent here. The address stays good when the
    // vector grows or is returned, because the agents live on the heap and only their pointers
    // move.
    table[m] = agents.back().get();
  }
  app.console.Set_Agents(table);
  return agents;
}

}  // namespace Q::Agence
