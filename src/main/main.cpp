// The program `main`: the agency's console in a terminal.
#include <string>
#include <vector>

#include "main/main-procedure.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Main::Procedure::Main(arguments);
}
