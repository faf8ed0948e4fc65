#include "agency/q-agence-cpu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
