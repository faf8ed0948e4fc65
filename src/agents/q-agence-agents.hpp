// The 21 agents of the agency, made in mode order.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "agency/q-agence-composition.hpp"
#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"
#include "servers/q-servers.hpp"
#include "servers/work-wargame-search.hpp"

namespace Q::Agence {

// Makes one agent per mode, NONE to PROCESS, starts their threads and hands them to the
// console (`Set_Agents`). The command shell works
// from `folder` (the agency's data directory) and asks `cpu` for the usage. `app` and `cpu`
// must outlive the agents; the caller keeps the vector for as long as the agency runs.
// `composition`, when given, must outlive the agents too: the agents that read it are handed
// it (the MENU copies its labels). Null: the MENU takes those of a composition made for the call.
// `astar`, the path search, when given must outlive the agents: the WORKSTATION halts it.
// `server` and `catalogue`, when given, must outlive the agents: the WOPR agent stops and
// starts the servers and lists published products in the catalogue.
std::vector<std::unique_ptr<ALL_MODE>> Create_Agents(
    AGENCE_RECORD& app, Cpu::Cpu_Task& cpu, const std::filesystem::path& folder,
    const Composition::COMPOSITION* composition = nullptr,
    Work::Wargame::Search::Astar_Task* astar = nullptr,
    Q::Servers::Server_Controller* server = nullptr, Q::Servers::Catalogue* catalogue = nullptr);

}  // namespace Q::Agence
