#include "agency/q-agence-cpu.hpp"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace Q::Agence::Cpu {

std::string Usage_Of(const std::string& content) {
  if (content.empty()) return std::string(Usage_Width, ' ');
  std::string line = content.substr(0, content.find('\n'));
  // Five columns of text before the "%": keep the start of a longer line, where its
  // significant digits are.
  if (line.size() > Usage_Width - 1) line.resize(Usage_Width - 1);
  std::string usage(Usage_Width - 1 - line.size(), ' ');
  usage += line;
  usage += '%';
  return usage;
}

Cpu_Task::Cpu_Task(std::string home_directory)
    : Task("cpu_process"), home_(std::move(home_directory)), usage_(Usage_Width, ' ') {
  Start([this] { Body(); });
}

Cpu_Task::~Cpu_Task() { Stop(); }

std::filesystem::path Cpu_Task::Program_Path() const { return home_ + "/bin/cpu"; }

std::filesystem::path Cpu_Task::Result_Path() const { return home_ + "/.cpu_usage.txt"; }

void Cpu_Task::Body() {
  for (bool running = true; running;) {
    platform::Select(*this)
        .Accept(Measure, [this] { Do_Measure(); })
        .Accept(Get_Usage, [this] { return usage_; })
        .Accept(Halt, [&] { running = false; })
        .Run();
  }
}

void Cpu_Task::Do_Measure() {
  // Without a home directory the paths would fall to the root of the file system, where a
  // program of that name is nobody's measuring program: run nothing.
  if (home_.empty()) return;

  // A program that hung lately is left alone for a while: the prompt asks every second, and a
  // redraw must not wait Time_Limit each time.
  const auto now = std::chrono::steady_clock::now();
  if (resting_until_ && now < *resting_until_) return;
  resting_until_.reset();

  const std::filesystem::path result = Result_Path();
  try {
    platform::Run_Options options;
    options.Output_File = result;
    options.Time_Limit = Time_Limit;
    if (platform::Run_Program({Program_Path().string()}, options).Timed_Out) {
      // Killed past its time: no measure.
      usage_.assign(Usage_Width, ' ');
      resting_until_ = std::chrono::steady_clock::now() + Rest_After_Time_Out;
      return;
    }
  } catch (const platform::Error&) {
    // Not there or not runnable: a result file left from before is still read below.
  }

  std::error_code ec;
  if (!std::filesystem::is_regular_file(result, ec)) return;
  std::optional<std::string> content;
  try {
    content = platform::Read_File_If_Exists(result);
  } catch (const platform::Error&) {
    return;  // unreadable: keep the last usage
  }
  if (!content) return;
  usage_ = Usage_Of(*content);
  try {
    platform::Current_File_System().Remove(result);
  } catch (const platform::Error&) {
    // A file we cannot remove is measured again next time; the usage is already taken.
  }
}

}  // namespace Q::Agence::Cpu
