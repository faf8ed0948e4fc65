/*
 * Runs a command as a child process and returns its output lines, process id and status in one
 * record. Spawn splits the text into words, locates the program, runs it with its output going to
 * a temporary file and reads that file back. A program that is not found is reported in the result
 * with code 127, whereas a blank command or a capture file that cannot be created raises.
 */
#include "lib/vorn/vorn-results.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/vorn/vorn-tools.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/wide.hpp"

namespace Vorn::Results {

namespace {

// Blank-separated words; a double-quoted part keeps its blanks and its quotes in the word.
std::vector<std::string> Split_Command(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : command) {
    if (c == ' ' && !quoted) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    // The quote toggles the state and is kept: cat "my file" x gives three words, the second still
    // in quotes. An unclosed quote takes in the rest of the command.
    if (c == '"') quoted = !quoted;
    word.push_back(c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A fresh capture file under HOME, removed when the run is over whatever happened.
class Capture_File {
 public:
  Capture_File() {
    const char* home = std::getenv("HOME");
    std::string name = std::string(home ? home : "") + "/.Tovanrek-out_file-XXXXXX";
    // mkstemp replaces the six X in place, so it needs the string's writable buffer, and it
    // creates the file, which reserves the name.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
      throw platform::Io_Error(PLATFORM_UNIT_LINE() + ": " + name + ": " + std::strerror(errno));
    ::close(fd);
    // Set only on success; when the constructor throws, no destructor runs and there is nothing to
    // remove.
    name_ = name;
  }
  ~Capture_File() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(name_, ec);
  }
  // Two copies would both remove the same file.
  Capture_File(const Capture_File&) = delete;
  Capture_File& operator=(const Capture_File&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

SPAWN_RESULT_TYPE SPAWN_RESULT_TYPE::Spawn(std::string_view Command) const {
  SPAWN_RESULT_TYPE result;
  const std::vector<std::string> words = Split_Command(Command);
  if (words.empty()) PLATFORM_RAISE(platform::Constraint_Error);
  const std::string& program = words.front();
  if (program.empty()) {
    result.Lines = std::make_shared<WIDE_LINES>(WIDE_LINES{L" : command not found."});
    result.Error_Code = 127;
    result.Success = false;
    return result;
  }

  result.Command = platform::From_Latin1(program);
  result.Arguments = std::make_shared<Argument_List>();
  for (std::size_t i = 1; i < words.size(); ++i)
    result.Arguments->push_back(std::make_shared<std::string>(Tools::Remove_Quotes(words[i])));
  // These values stand for "not run" and are what the caller sees when the program is not found,
  // apart from the code 127.
  result.Pid = -1;
  result.Success = false;
  result.Error_Code = 0;
  result.Errors_To_Output = true;

  const std::string full_path = platform::Locate_Program(program);
  if (full_path.empty()) {
    result.Lines = std::make_shared<WIDE_LINES>(
        WIDE_LINES{platform::From_Latin1(program) + L" : command not found."});
    result.Error_Code = 127;
    return result;
  }

  // Created only once the program is located. The file lives until this function returns, so its
  // lines must be read before then, and Output_File in the result names a file already removed.
  Capture_File capture;
  result.Output_File = platform::From_Latin1(capture.Name());
  std::vector<std::string> argv{full_path};
  for (const String_Access& argument : *result.Arguments) argv.push_back(*argument);
  platform::Run_Options options;
  options.Output_File = capture.Name();  // standard output and standard error together
  const platform::Run_Result run = platform::Run_Program(argv, options);
  result.Pid = static_cast<std::int32_t>(run.Pid);
  result.Success = run.Status == 0;

  std::vector<std::wstring> lines = platform::Read_Wide_Lines(capture.Name());
  // A silent program still yields one empty line, so Lines has at least one entry.
  if (lines.empty()) lines.emplace_back();
  result.Lines = std::make_shared<WIDE_LINES>(std::move(lines));

  // The child's own status tells why it failed; the caller's errno would not.
  if (!result.Success) result.Error_Code = run.Status;
  return result;
}

SPAWN_RESULT_TYPE Spawn(std::string_view Command) { return SPAWN_RESULT_TYPE().Spawn(Command); }

}  // namespace Vorn::Results
