// The 21 agents of the agency, made in mode order.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"

namespace Q::Agence {

// Makes one agent per mode, NONE to PROCESS (stand-ins for the modes whose agent is not built),
// starts their threads and hands them to the console (`Set_Agents`). The command shell works
// from `folder` (the agency's data directory) and asks `cpu` for the usage. `app` and `cpu`
// must outlive the agents; the caller keeps the vector for as long as the agency runs.
std::vector<std::unique_ptr<ALL_MODE>> Create_Agents(AGENCE_RECORD& app, Cpu::Cpu_Task& cpu,
                                                     const std::filesystem::path& folder);

}  // namespace Q::Agence
