// Outside programs: started with an argument vector, in their own working directory when they
// need one (the process itself never changes directory), with their output captured on demand.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace platform {

// A program that could not be started (not found on the PATH, not executable, a working
// directory that does not exist, ...). Code() is the system's error number.
class Spawn_Error : public Error {
 public:
  Spawn_Error(const std::string& message, int code) : Error(message), code_(code) {}
  const char* Full_Name() const noexcept override { return "SPAWN_ERROR"; }
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// The end of a program that the process cannot wait for: once Descriptor is readable (it
// stays so), the program's process group gets Signal() (SIGTERM when unset or 0), and a
// stopped member SIGCONT so that it takes it; the program has Grace to end. Then whatever is
// left of its group is killed (SIGKILL) and the program is reaped: no process of the group
// outlives the call. A Descriptor of -1 never fires.
struct Stop_Watch {
  int Descriptor = -1;
  std::function<int()> Signal{};
  std::chrono::milliseconds Grace{3000};
};

// The Stop_Watch of the process's shut-down: fires on the Shutdown_Descriptor (terminal.hpp)
// as it is at the call, with the signal that asked for the shut-down (signals.hpp).
Stop_Watch On_Shutdown();

struct Run_Options {
  // Where the program runs; empty: our own working directory.
  std::filesystem::path Directory{};
  // Standard output and standard error, together, into Run_Result::Output.
  bool Capture = false;
  // When not empty, standard output and standard error, together, are saved into this file
  // once the program has ended (through Save_File); Output holds them too. A relative path is
  // taken from our own working directory, not from Directory.
  std::filesystem::path Output_File{};
  // When set, the longest the program may run: past it the program and every process of its
  // group (it then runs in a process group of its own) are killed and reaped, its output is
  // dropped (no Output_File is written) and Run_Result::Timed_Out is set.
  std::optional<std::chrono::milliseconds> Time_Limit{};
  // When set, the child's standard input is a pipe that holds these bytes and then ends (the
  // bytes are in the pipe before the child starts, so at most Input_Limit of them:
  // Constraint_Error beyond). Unset: the child reads our standard input.
  std::optional<std::string> Input{};
  // When set to a terminal descriptor (with neither Time_Limit nor capture): the program owns that
  // terminal while it runs. It starts in a process group of its own, which becomes the
  // terminal's foreground group, so the keys that send signals (Ctrl-C, Ctrl-\, Ctrl-Z) reach
  // it and not us; a stop (Ctrl-Z, or its first read before the hand-over) is continued at
  // once, so it never keeps the terminal stopped. When it has ended, however it ended, our own
  // group is the foreground group again. SIGTTOU and SIGTTIN are ignored by the whole process
  // meanwhile, so that our hand-over and other threads' output never stop us. Not a terminal,
  // or one whose foreground group is not ours: as if unset.
  std::optional<int> Terminal{};
  // When set (with neither Time_Limit nor capture): how the program is ended before its time
  // when the process must stop. The program then runs in a process group of its own.
  std::optional<Stop_Watch> Stop{};
};

inline constexpr std::size_t Input_Limit = 64 * 1024;

struct Run_Result {
  // The exit status; 128 plus the signal number when a signal ended the program.
  int Status = 0;
  // The child's process id (it has been waited for: only a record of which child it was).
  long Pid = -1;
  // What the program wrote, when captured.
  std::string Output;
  // The program ran past Run_Options::Time_Limit and was killed.
  bool Timed_Out = false;
  // Run_Options::Stop fired before the program ended: it was ended as the watch says.
  bool Stopped = false;
};

// The full path of the executable file `name` along the directories of PATH (an empty
// directory meaning the current one); a name holding "/" is taken as it is. Empty when none.
std::string Locate_Program(const std::string& name);

// Starts arguments[0], looked up on the PATH, with `arguments` as its argument vector and our
// environment; standard input, and output when not captured, are ours. The child starts with
// no signal blocked and the default action for the signals that end a program, whatever this
// process blocks or handles. Waits for that child only (at most Time_Limit when set; until
// the Stop watch fires when set). Raises Spawn_Error when it cannot start, Constraint_Error on
// an empty vector or on Stop with Time_Limit or capture, Io_Error when the output file cannot
// be saved. Any thread may call.
Run_Result Run_Program(const std::vector<std::string>& arguments, const Run_Options& options = {});

// Runs `command_line` with "/usr/bin/sh -c": only where running the user's typed line is the
// job. Otherwise as Run_Program.
Run_Result Run_Shell(std::string_view command_line, const Run_Options& options = {});

}  // namespace platform
