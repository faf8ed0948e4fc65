/*
 * Passes the shut-down request unchanged to the Servers operation of the same name.
 */
#include "main/standins.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace Main::Standins {

void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output) {
  Q::Servers::Ctrl_C_Process(Server, Output);
}

}  // namespace Main::Standins
