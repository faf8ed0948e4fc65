// TEMPORARY stand-ins for the operations that the start-up and the shut-down call in
// subsystems whose own code has not landed yet. Each goes when its subsystem lands:
//   Servers: none left; Server_Controller and Ctrl_C_Process are the real ones
//     (src/servers/q-servers), named here for the main procedure.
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
#include "servers/q-servers.hpp"

namespace Main::Standins {

using Output_Function = std::function<void(std::string_view)>;

// ---- Servers.
using Server_Controller = Q::Servers::Server_Controller;

// Wakes both listeners, halts the controller and waits for the servers' ends, then writes
// "End of Ctrl_C_Process".
void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output);

}  // namespace Main::Standins
