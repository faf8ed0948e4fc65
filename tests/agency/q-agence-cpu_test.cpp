#include "agency/q-agence-cpu.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Q::Agence::Cpu::Cpu_Task;

// A home directory of its own for each test, with the measuring program written on demand.
class Cpu_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cpu_home_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    fs::create_directory(home_ / "bin");
  }
  void TearDown() override { fs::remove_all(home_); }

  // The measuring program: a shell script of `body`.
  void Write_Program(const std::string& body) {
    platform::Save_File(home_ / "bin" / "cpu", "#!/bin/sh\n" + body + "\n");
    fs::permissions(home_ / "bin" / "cpu", fs::perms::owner_all, fs::perm_options::replace);
  }

  fs::path home_;
};

TEST_F(Cpu_Test, UsageIsTheFirstLineRightAlignedWithAPercentSign) {
  struct Case {
    const char* program;
    const char* usage;
  };
  const Case cases[] = {
      {"echo 12.5", " 12.5%"},
      {"echo 7; echo 99", "    7%"},  // only the first line counts
      {"echo", "     %"},            // an empty first line
      {"echo 100.25", "100.2%"},     // a longer line keeps its first five characters
      {"true", "      "},            // no line at all: nothing measured
  };
  for (const auto& c : cases) {
    Write_Program(c.program);
    Cpu_Task cpu(home_.string());
    cpu.Measure.Call();
    EXPECT_EQ(cpu.Get_Usage.Call(), c.usage) << c.program;
    EXPECT_FALSE(fs::exists(home_ / ".cpu_usage.txt")) << c.program;
  }
}

TEST_F(Cpu_Test, AFailedRunKeepsTheLastUsage) {
  Cpu_Task cpu(home_.string());
  cpu.Measure.Call();  // no program yet
  EXPECT_EQ(cpu.Get_Usage.Call(), "      ");

  Write_Program("echo 3");
  cpu.Measure.Call();
  EXPECT_EQ(cpu.Get_Usage.Call(), "    3%");

  fs::remove(home_ / "bin" / "cpu");
  cpu.Measure.Call();
  EXPECT_EQ(cpu.Get_Usage.Call(), "    3%");
}

TEST_F(Cpu_Test, AProgramThatNeverEndsIsKilledAfterTheLimitWithItsChildren) {
  Write_Program("echo 5");
  Cpu_Task cpu(home_.string());
  cpu.Measure.Call();
  ASSERT_EQ(cpu.Get_Usage.Call(), "    5%");

  // Writes a line, then waits for ever in a child of its own that holds the output open.
  Write_Program("echo 9; echo $$ > \"$HOME_FOR_TEST/pid\"; sleep 1000 & echo $! >> \"$HOME_FOR_TEST/pid\"; wait");
  ::setenv("HOME_FOR_TEST", home_.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  cpu.Measure.Call();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, Q::Agence::Cpu::Time_Limit);
  EXPECT_LT(took, Q::Agence::Cpu::Time_Limit + std::chrono::seconds(5));  // bounded
  EXPECT_EQ(cpu.Get_Usage.Call(), "      ");
  EXPECT_FALSE(fs::exists(home_ / ".cpu_usage.txt"));
  // Both the script and its sleep are gone (reaped or killed).
  std::string pids = platform::Read_File(home_ / "pid");
  for (std::size_t at = 0, end; (end = pids.find('\n', at)) != std::string::npos; at = end + 1) {
    const pid_t pid = std::stoi(pids.substr(at, end - at));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = ::kill(pid, 0) != 0 || fs::exists("/proc/" + std::to_string(pid) + "/stat") == false;
      if (!gone) {
        // A zombie of another parent counts as gone: it runs no more.
        std::string stat = platform::Read_File_If_Exists("/proc/" + std::to_string(pid) + "/stat").value_or("");
        gone = stat.find(") Z") != std::string::npos;
      }
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "process " << pid << " still runs";
  }
  // For a while the program is not run again: a measure stays blank.
  Write_Program("touch \"$HOME_FOR_TEST/ran\"; echo 4");
  cpu.Measure.Call();
  EXPECT_EQ(cpu.Get_Usage.Call(), "      ");
  EXPECT_FALSE(fs::exists(home_ / "ran"));
}

TEST_F(Cpu_Test, NoHomeDirectoryMeasuresNothing) {
  Cpu_Task cpu("");
  EXPECT_EQ(cpu.Program_Path(), fs::path("/bin/cpu"));
  cpu.Measure.Call();
  EXPECT_EQ(cpu.Get_Usage.Call(), "      ");
}

TEST_F(Cpu_Test, HaltEndsTheTask) {
  Cpu_Task cpu(home_.string());
  cpu.Halt.Call();
  EXPECT_THROW(cpu.Measure.Call(), platform::Tasking_Error);
  EXPECT_THROW(cpu.Get_Usage.Call(), platform::Tasking_Error);
}

}  // namespace
