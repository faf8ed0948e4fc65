// A program given the terminal: run in a session of its own on a pseudo-terminal, as `main`
// runs on the user's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.hpp"

namespace {

// Runs `script` with sh through Run_Program with the terminal option, in a forked process that
// leads a new session whose controlling terminal is a fresh pseudo-terminal, with the signal
// keys on. `keys`, when not empty, is typed on the terminal once the script has written "go"
// to its standard output; "@GROUP@" in it stands for the caller's process group. Answers the
// forked process's exit code: the program's status, or 250 and up when the terminal was not
// ours again afterwards or a key's signal reached us too.
// With `stop_at_once`, the run's Stop watch has fired before the program starts.
int Run_On_Terminal(const std::string& script, const std::string& keys = {},
                    bool stop_at_once = false) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 250;
  const std::string slave_name = ::ptsname(master);
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    int slave = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
    if (slave < 0) ::_exit(251);
    ::alarm(30);  // a program left stopped would hang the wait
    termios settings{};
    ::tcgetattr(slave, &settings);
    settings.c_lflag |= ISIG;
    ::tcsetattr(slave, TCSANOW, &settings);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // Blocked as in `main`, where a thread takes them from a signalfd: one that reached us
    // stays pending. The program still gets them with their default action.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGQUIT);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    int status = 252;
    try {
      platform::Run_Options options;
      options.Terminal = 0;
      if (stop_at_once) {
        const int fired = ::eventfd(1, EFD_CLOEXEC);
        options.Stop = platform::Stop_Watch{fired, {}, std::chrono::milliseconds(200)};
      }
      std::string line = script;
      const std::size_t at = line.find("@GROUP@");
      if (at != std::string::npos) line.replace(at, 7, std::to_string(::getpgrp()));
      status = platform::Run_Program({"/bin/sh", "-c", line}, options).Status;
    } catch (...) {
      ::_exit(253);
    }
    if (::tcgetpgrp(0) != ::getpgrp()) ::_exit(254);
    sigset_t pending;
    ::sigpending(&pending);
    if (sigismember(&pending, SIGINT) || sigismember(&pending, SIGQUIT)) ::_exit(255);
    ::_exit(status);
  }
  std::string seen;
  if (!keys.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    while (seen.find("go") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      char buffer[256];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::write(master, keys.data(), keys.size()) < 0) return 249;
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ::close(master);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 300 + WTERMSIG(raw);
}

// Waits until the program's group is the terminal's foreground group (fields 5 and 8 of its
// stat): the caller hands the terminal over once the program is started, so a program that
// looked at once could look before the hand-over. Exits 1 when it never comes (20 s).
const std::string Until_Foreground =
    "i=0; until read -r a b c d g f h t r < /proc/$$/stat; [ \"$g\" = \"$t\" ]; do "
    "i=$((i + 1)); [ $i -lt 2000 ] || exit 1; sleep 0.01; done; ";

// The program is in a group of its own, the terminal's foreground group while it runs.
TEST(Process_Terminal, TheProgramOwnsTheTerminalAndGivesItBack) {
  EXPECT_EQ(Run_On_Terminal(Until_Foreground + "[ \"$g\" != @GROUP@ ]"), 0);
}

// Says "go" once the program is in the terminal's foreground, then runs what follows.
const std::string Foreground_Then = Until_Foreground + "echo go; ";

// Ctrl-C and Ctrl-\ end the program alone; the caller has the terminal back.
TEST(Process_Terminal, SignalKeysReachTheProgramOnly) {
  EXPECT_EQ(Run_On_Terminal(Foreground_Then + "sleep 10", "\x03"), 128 + SIGINT);
  EXPECT_EQ(Run_On_Terminal(Foreground_Then + "sleep 10", "\x1c"), 128 + SIGQUIT);
}

// A stopped program (Ctrl-Z, or a stop of its own) is continued and runs to its end.
TEST(Process_Terminal, AStoppedProgramIsContinued) {
  EXPECT_EQ(Run_On_Terminal("kill -STOP $$; exit 7"), 7);
  EXPECT_EQ(Run_On_Terminal(Foreground_Then + "read line; exit 5", "\x1a" "x\n"), 5);
}

// A program on the terminal that must end before its time (the process shuts down): it is
// ended, and the terminal is ours again.
TEST(Process_Terminal, AStoppedRunGivesTheTerminalBack) {
  EXPECT_EQ(Run_On_Terminal("sleep 600", {}, true), 128 + SIGTERM);
}

}  // namespace
