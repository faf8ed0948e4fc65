// The CPU-usage task, `cpu_process`: runs the user's own measuring program, "bin/cpu" under the
// home directory, reads the one line it writes and keeps it as the 6-character usage text that
// the command shell shows in its prompt.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tasking.hpp"

namespace Q::Agence::Cpu {

// Width of the usage text: at most five characters of the measure, then "%".
inline constexpr std::size_t Usage_Width = 6;

// The longest a measure may take: start-up, the prompt and the quit never wait longer on it.
inline constexpr std::chrono::milliseconds Time_Limit{2000};
inline constexpr std::chrono::seconds Rest_After_Time_Out{30};

class Cpu_Task : public platform::Task {
 public:
  // Runs the program at Home_Directory/bin/cpu with its output in Home_Directory/.cpu_usage.txt,
  // then reads the file's first line and removes the file. The usage becomes that line
  // right-aligned in five columns followed by "%" (a longer line keeps its first five
  // characters; an empty file gives six blanks). A program that cannot run leaves the usage as
  // it was. With an empty home directory nothing is run and the usage stays blank. The caller
  // waits until the program has ended, at most Time_Limit: a program still running then is
  // killed with its process group and reaped, and the usage becomes six blanks; for
  // Rest_After_Time_Out after that, Measure runs nothing and returns at once.
  platform::Entry<void()> Measure{*this};
  // A copy of the usage: six blanks until a measurement has succeeded.
  platform::Entry<std::string()> Get_Usage{*this};
  // Ends the thread; later calls raise platform::Tasking_Error.
  platform::Entry<void()> Halt{*this};

  // Starts the thread "cpu_process". `home_directory` is the value of HOME, empty when unset.
  explicit Cpu_Task(std::string home_directory);
  ~Cpu_Task() override;

  std::filesystem::path Program_Path() const;
  std::filesystem::path Result_Path() const;

 private:
  void Body();
  void Do_Measure();

  const std::string home_;
  std::string usage_;  // the thread's own; copied out by Get_Usage
  std::optional<std::chrono::steady_clock::time_point> resting_until_;  // the thread's own
};

// The usage text of a result file's content: its first line (up to the first LF) right-aligned
// in five columns, then "%"; the first five characters of a longer line; six blanks for a
// content without any line.
std::string Usage_Of(const std::string& content);

}  // namespace Q::Agence::Cpu
