#include "platform/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.hpp"

extern char** environ;

namespace platform {
namespace {

// Owns the file actions of one spawn.
class File_Actions {
 public:
  File_Actions() { posix_spawn_file_actions_init(&actions_); }
  ~File_Actions() { posix_spawn_file_actions_destroy(&actions_); }
  File_Actions(const File_Actions&) = delete;
  File_Actions& operator=(const File_Actions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

int Wait_Child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

[[noreturn]] void Raise_Spawn(const std::string& where, const std::string& program, int code) {
  throw Spawn_Error(where + ": " + program + ": " + std::strerror(code), code);
}

}  // namespace

Run_Result Run_Program(const std::vector<std::string>& arguments, const Run_Options& options) {
  if (arguments.empty()) PLATFORM_RAISE(Constraint_Error);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  File_Actions actions;
  if (!options.Directory.empty()) {
    // The child changes directory between fork and exec; ours never moves.
    posix_spawn_file_actions_addchdir_np(actions.get(), options.Directory.c_str());
  }
  bool capture = options.Capture || !options.Output_File.empty();
  Descriptor read_end, write_end;
  if (capture) {
    // Close-on-exec, so that children started meanwhile by other threads do not keep the
    // pipe open; the duplicates made in the child are not marked.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Raise_Spawn(PLATFORM_UNIT_LINE(), arguments[0], errno);
    read_end.Reset(fds[0]);
    write_end.Reset(fds[1]);
    posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDERR_FILENO);
  }

  pid_t pid;
  int error = ::posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
  if (error != 0) Raise_Spawn(PLATFORM_UNIT_LINE(), arguments[0], error);

  Run_Result result;
  if (capture) {
    write_end.Close();
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
      if (n > 0) {
        result.Output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    read_end.Close();
  }
  result.Pid = pid;
  result.Status = Wait_Child(pid);
  if (!options.Output_File.empty()) Save_File(options.Output_File, result.Output);
  return result;
}

Run_Result Run_Shell(std::string_view command_line, const Run_Options& options) {
  return Run_Program({"/usr/bin/sh", "-c", std::string(command_line)}, options);
}

namespace {
bool Is_Executable_File(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::string Locate_Program(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return Is_Executable_File(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    if (Is_Executable_File(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace platform
