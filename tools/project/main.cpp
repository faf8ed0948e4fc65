// project [unit list file [Max_Lines]]: writes the missing skeleton sources of a new project
// from the description files of the working directory.
#include <iostream>
#include <string>
#include <vector>

#include "tools/project/project.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Project::Run(arguments, std::cout, std::cerr);
}
