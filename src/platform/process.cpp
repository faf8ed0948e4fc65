#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.hpp"
#include "platform/signals.hpp"
#include "platform/terminal.hpp"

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

int Status_Of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int Wait_Child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return Status_Of(status);
}

// Owns the spawn attributes: a child starts with an empty signal mask (the process blocks the
// shut-down signals for the one thread that waits for them) and their default actions.
class Spawn_Attributes {
 public:
  explicit Spawn_Attributes(bool own_group) {
    posix_spawnattr_init(&attributes_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
      sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
      posix_spawnattr_setpgroup(&attributes_, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~Spawn_Attributes() { posix_spawnattr_destroy(&attributes_); }
  Spawn_Attributes(const Spawn_Attributes&) = delete;
  Spawn_Attributes& operator=(const Spawn_Attributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Reads the child's output (when `output` is open) and waits for its end, until `deadline`.
// True with the status once it has ended and its output is closed, or once it has ended and the
// deadline passed while something else (a grandchild) still held the output; false, the child
// still running, when the deadline passed first.
bool Wait_Until(pid_t pid, int output, std::string& captured,
                std::chrono::steady_clock::time_point deadline, int& status) {
  // A descriptor that becomes readable when the child ends, where the kernel has one; else
  // the end is looked for every 10 ms.
  Descriptor child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  bool reading = output >= 0;
  bool ended = false;
  while (reading || !ended) {
    if (!ended) {
      int raw = 0;
      pid_t done;
      do {
        done = ::waitpid(pid, &raw, WNOHANG);
      } while (done < 0 && errno == EINTR);
      if (done == pid || done < 0) {
        ended = true;
        status = done == pid ? Status_Of(raw) : -1;
        continue;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ended;
    pollfd fds[2];
    nfds_t count = 0;
    if (reading) fds[count++] = {output, POLLIN, 0};
    const bool watch_child = !ended && child.get() >= 0;
    if (watch_child) fds[count++] = {child.get(), POLLIN, 0};
    long long wait_ms = left.count() + 1;
    if (!ended && !watch_child) wait_ms = std::min<long long>(wait_ms, 10);
    if (::poll(fds, count, static_cast<int>(wait_ms)) < 0 && errno != EINTR) return ended;
    if (reading && fds[0].revents != 0) {
      char buffer[4096];
      ssize_t n = ::read(output, buffer, sizeof buffer);
      if (n > 0) {
        captured.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        reading = false;
      }
    }
  }
  return true;
}

// SIGTTOU and SIGTTIN ignored for the scope: while another group is in the terminal's
// foreground our tcsetpgrp and any thread's output must not stop the process.
class Ignore_Terminal_Stops {
 public:
  Ignore_Terminal_Stops() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &previous_[0]);
    ::sigaction(SIGTTIN, &ignore, &previous_[1]);
  }
  ~Ignore_Terminal_Stops() {
    ::sigaction(SIGTTOU, &previous_[0], nullptr);
    ::sigaction(SIGTTIN, &previous_[1], nullptr);
  }
  Ignore_Terminal_Stops(const Ignore_Terminal_Stops&) = delete;
  Ignore_Terminal_Stops& operator=(const Ignore_Terminal_Stops&) = delete;

 private:
  struct sigaction previous_[2]{};
};

// True once the child has ended; it is left to be reaped, so that its id, and with it the id
// of its group, cannot be taken by another process meanwhile.
bool Has_Ended(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;  // not our child (any longer): nothing to wait for
  }
  return info.si_pid == pid;
}

// Waits until the child has ended (not reaped) or `timeout` has passed; whether it ended.
// With `stop` >= 0, the wait ends too once `stop` is readable (then false, unless it ended).
bool Wait_End(pid_t pid, int child_fd, int stop, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Has_Ended(pid)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (timeout_ms >= 0 && left.count() <= 0) return false;
    pollfd fds[2];
    nfds_t count = 0;
    if (child_fd >= 0) fds[count++] = {child_fd, POLLIN, 0};
    if (stop >= 0) fds[count++] = {stop, POLLIN, 0};
    // Without a descriptor for the child's end it is looked for every 10 ms.
    long long wait_ms = timeout_ms < 0 ? -1 : left.count() + 1;
    if (child_fd < 0) wait_ms = wait_ms < 0 ? 10 : std::min<long long>(wait_ms, 10);
    if (::poll(fds, count, static_cast<int>(wait_ms)) < 0 && errno != EINTR) return Has_Ended(pid);
    if (stop >= 0 && fds[count - 1].revents != 0) return Has_Ended(pid);
  }
}

// The watch's signal to the child's group, its grace, then SIGKILL to what is left of the
// group, the child reaped last: until then its id is the group's and nobody else's.
int End_Group(pid_t pid, int child_fd, const Stop_Watch& stop) {
  int signal = stop.Signal ? stop.Signal() : 0;
  if (signal <= 0) signal = SIGTERM;
  ::kill(-pid, signal);
  ::kill(-pid, SIGCONT);  // a stopped member takes it only once continued
  Wait_End(pid, child_fd, -1, static_cast<int>(std::max<long long>(stop.Grace.count(), 0)));
  ::kill(-pid, SIGKILL);
  return Wait_Child(pid);
}

// Waits for the child's end. With `terminal` >= 0 the child owns that terminal until it ends; a
// stop is continued, with the terminal given to it again (a stop by its read before our
// tcsetpgrp, or Ctrl-Z: nobody here could resume it later). With `stop`, the child is ended as
// the watch says once it fires, and `stopped` is set.
int Wait_Program(pid_t pid, int terminal, const Stop_Watch* stop, bool& stopped) {
  if (terminal >= 0) ::tcsetpgrp(terminal, pid);
  const int watched = stop != nullptr ? stop->Descriptor : -1;
  Descriptor child(watched >= 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1);
  const int options = (terminal >= 0 ? WUNTRACED : 0) | (watched >= 0 ? WNOHANG : 0);
  for (;;) {
    int raw = 0;
    pid_t done = ::waitpid(pid, &raw, options);
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (done == pid && WIFSTOPPED(raw)) {
      ::tcsetpgrp(terminal, pid);
      ::kill(-pid, SIGCONT);
      continue;
    }
    if (done == pid) return Status_Of(raw);
    // Still running: its end, the watch, or (on a terminal) a stop, looked for every 100 ms.
    if (Wait_End(pid, child.get(), watched, terminal >= 0 ? 100 : -1)) continue;
    pollfd fired{watched, POLLIN, 0};
    if (::poll(&fired, 1, 0) == 1) {
      stopped = true;
      return End_Group(pid, child.get(), *stop);
    }
  }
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
  Descriptor input_read;
  if (options.Input) {
    // Filled and closed before the spawn: the child sees the bytes then end of file, and no
    // write of ours can block on it or meet a reader that is gone.
    if (options.Input->size() > Input_Limit) PLATFORM_RAISE(Constraint_Error);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Raise_Spawn(PLATFORM_UNIT_LINE(), arguments[0], errno);
    input_read.Reset(fds[0]);
    Descriptor input_write(fds[1]);
    ::fcntl(input_write.get(), F_SETPIPE_SZ, static_cast<int>(Input_Limit));
    std::string_view left = *options.Input;
    while (!left.empty()) {
      ssize_t n = ::write(input_write.get(), left.data(), left.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Raise_Spawn(PLATFORM_UNIT_LINE(), arguments[0], errno);
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    posix_spawn_file_actions_adddup2(actions.get(), input_read.get(), STDIN_FILENO);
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

  const bool limited = options.Time_Limit.has_value();
  if (options.Stop && (limited || capture)) PLATFORM_RAISE(Constraint_Error);
  const bool foreground = !limited && !capture && options.Terminal && ::isatty(*options.Terminal) &&
                          ::tcgetpgrp(*options.Terminal) == ::getpgrp();
  std::optional<Ignore_Terminal_Stops> no_stops;
  if (foreground) no_stops.emplace();
  Spawn_Attributes attributes(/*own_group=*/limited || foreground || options.Stop.has_value());
  pid_t pid;
  int error = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0) Raise_Spawn(PLATFORM_UNIT_LINE(), arguments[0], error);
  if (foreground || options.Stop) {
    Run_Result result;
    result.Pid = pid;
    result.Status = Wait_Program(pid, foreground ? *options.Terminal : -1,
                                 options.Stop ? &*options.Stop : nullptr, result.Stopped);
    if (foreground) ::tcsetpgrp(*options.Terminal, ::getpgrp());
    return result;
  }

  Run_Result result;
  result.Pid = pid;
  if (limited) {
    write_end.Close();
    int status = -1;
    if (!Wait_Until(pid, capture ? read_end.get() : -1, result.Output,
                    std::chrono::steady_clock::now() + *options.Time_Limit, status)) {
      // Its whole group, so that a script's own children (a sleep) go too; then reaped.
      ::kill(-pid, SIGKILL);
      Wait_Child(pid);
      result.Status = 128 + SIGKILL;
      result.Timed_Out = true;
      result.Output.clear();
      return result;
    }
    result.Status = status;
    read_end.Close();
    if (!options.Output_File.empty()) Save_File(options.Output_File, result.Output);
    return result;
  }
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

Stop_Watch On_Shutdown() {
  Stop_Watch watch;
  watch.Descriptor = Shutdown_Descriptor();
  watch.Signal = [] { return Shutdown_Signal(); };
  return watch;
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
