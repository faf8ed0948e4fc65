// The main procedure of `main`: the command line and its one-shot actions, the agency with its
// threads, the start-up that restores every data file of the directory `main` started in, the
// console key loop and the ordered shut-down. Runs on the program's main thread only.
#pragma once

#include <span>
#include <string>

namespace Main::Procedure {

// Runs the program with `arguments` (without the program name) and returns its exit status:
// 0 after a one-shot action or a confirmed quit, non-zero when an error ended it. Every thread
// it started has ended and the terminal is restored when it returns.
int Main(std::span<const std::string> arguments);

}  // namespace Main::Procedure
