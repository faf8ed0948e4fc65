// A program that the process cannot wait for: ended through its Stop watch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/signals.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits (at most 20 s) until `check` holds.
template <class Check>
bool Eventually(Check check) {
  const auto deadline = Clock::now() + 20s;
  while (!check()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A process that still runs: one that has ended (a zombie that nobody reaped) counts as gone.
bool Alive(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] != 'Z';
}

long Pid_In(const fs::path& file) { return std::stol(Read_File(file)); }

// The script's "echo $$ > ready" has written its line, not just made the file: a stop fired
// in between would leave it empty.
bool Written(const fs::path& file) {
  std::error_code error;
  return fs::file_size(file, error) > 0 && !error;
}

class Process_Stop : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/process_stop_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = fs::canonical(pattern);
    fd_ = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    fs::remove_all(dir_);
  }

  // Runs `script` in the scratch folder with a watch on the test's descriptor, which fires once
  // the script has written the file "ready".
  Run_Result Run_Until_Stopped(const std::string& script, Stop_Watch watch) {
    // A fresh descriptor: one that fired stays readable.
    ::close(fd_);
    fd_ = ::eventfd(0, EFD_CLOEXEC);
    watch.Descriptor = fd_;
    fs::remove(dir_ / "ready");
    auto firing = std::async(std::launch::async, [this] {
      if (!Eventually([&] { return Written(dir_ / "ready"); })) return;
      const std::uint64_t one = 1;
      EXPECT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    });
    Run_Options options;
    options.Directory = dir_;
    options.Stop = std::move(watch);
    const auto start = Clock::now();
    Run_Result result = Run_Program({"/bin/sh", "-c", script}, options);
    took_ = Clock::now() - start;
    firing.get();
    return result;
  }

  fs::path dir_;
  int fd_ = -1;
  Clock::duration took_{};
};

// The watch's signal goes to the program's whole group; the program has its grace to end, and
// whatever of the group is still there after it, or after the program, is killed.
TEST_F(Process_Stop, TheProgramsGroupGetsTheSignalThenItsGraceThenSigkill) {
  struct Case {
    const char* name;
    std::string script;
    int signal;
    std::chrono::milliseconds grace;
    int status;
    bool waits_out_the_grace;
  };
  const Case cases[] = {
      // Ignores it: ended once the grace is over, its own children with it.
      {"ignores SIGTERM", "trap '' TERM; sleep 600 & echo $! > child; echo $$ > ready; "
                          "while :; do sleep 0.05; done",
       0, 300ms, 128 + SIGKILL, true},
      // Ends on it: at once, far within its grace.
      {"ends on SIGTERM", "sleep 600 & echo $! > child; echo $$ > ready; wait", 0, 60s,
       128 + SIGTERM, false},
      // The signal the watch names, not SIGTERM.
      {"ends on SIGHUP", "trap 'echo hup > got; exit 3' HUP; sleep 600 & echo $! > child; "
                         "echo $$ > ready; wait",
       SIGHUP, 60s, 3, false},
      // Ends at once, leaving in its group a child that ignores the signal: not left behind.
      {"leaves a child", "sh -c \"trap '' TERM; exec sleep 600\" & echo $! > child; "
                         "sleep 0.2; echo $$ > ready; wait",
       SIGTERM, 60s, 128 + SIGTERM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop_Watch watch;
    if (c.signal != 0) watch.Signal = [signal = c.signal] { return signal; };
    watch.Grace = c.grace;
    const Run_Result result = Run_Until_Stopped(c.script, watch);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Status, c.status);
    ASSERT_TRUE(fs::exists(dir_ / "ready"));
    EXPECT_EQ(result.Pid, Pid_In(dir_ / "ready"));
    if (c.waits_out_the_grace) {
      EXPECT_GE(took_, c.grace);
    } else {
      EXPECT_LT(took_, c.grace / 2);
    }
    const long child = Pid_In(dir_ / "child");
    EXPECT_TRUE(Eventually([&] { return !Alive(child); })) << "child " << child;
    if (c.signal == SIGHUP) {
      EXPECT_EQ(Read_File(dir_ / "got"), "hup\n");
    }
  }
}

// A watch that does not fire changes nothing: the program's own end and status.
TEST_F(Process_Stop, AProgramThatEndsFirstIsNotStopped) {
  Run_Options options;
  options.Stop = Stop_Watch{fd_, {}, 10ms};
  const Run_Result result = Run_Program({"/bin/sh", "-c", "sleep 0.2; exit 4"}, options);
  EXPECT_FALSE(result.Stopped);
  EXPECT_EQ(result.Status, 4);
  // Only where the process waits for the program itself.
  options.Capture = true;
  EXPECT_THROW(Run_Program({"true"}, options), Constraint_Error);
}

// On the process's shut-down: a signal sent to the process ends the program it waits for, with
// that same signal passed on.
TEST_F(Process_Stop, TheShutdownSignalEndsTheProgramWithTheSameSignal) {
  Shutdown_Signals signals;
  EXPECT_EQ(Shutdown_Signal(), 0);
  auto sending = std::async(std::launch::async, [this] {
    if (Eventually([&] { return Written(dir_ / "ready"); })) ::kill(::getpid(), SIGINT);
  });
  Run_Options options;
  options.Directory = dir_;
  options.Stop = On_Shutdown();
  const Run_Result result =
      // Short sleeps: a signal that reaches a sleep between its fork and its exec is lost to
      // it, and the shell runs its trap only once the sleep has ended.
      Run_Program({"/bin/sh", "-c",
                   "trap 'exit 9' INT; echo $$ > ready; while :; do sleep 0.1; done"},
                  options);
  sending.get();
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(result.Status, 9);
  EXPECT_EQ(Shutdown_Signal(), SIGINT);
}

}  // namespace
}  // namespace platform
