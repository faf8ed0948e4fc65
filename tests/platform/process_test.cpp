/*
 * Runs small real programs through Run_Program and Run_Shell and checks what comes back: the exit
 * status, the collected output, the output file or the error raised when nothing could be started.
 * Every test gets a fresh scratch folder from the fixture, which is removed at the end of the
 * test. The last test looks programs up along a PATH it sets for the whole process and puts back
 * when done.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/process_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Links are resolved here so that the path equals what `pwd` prints in the child, even where
    // /tmp is itself a link.
    dir_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Process, ExitStatusOfTheChild) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // A program ended by a signal reports 128 plus the signal's number, as a shell does: SIGTERM is
  // 15, so 143.
  const Case cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"sh", "-c", "exit 7"}, 7},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(Run_Program(c.arguments).Status, c.status);
  }
}

TEST_F(Process, CapturesOutputAndErrorWithArgumentsPassedAsIs) {
  Run_Result r = Run_Program({"sh", "-c", "echo out; echo err >&2; exit 3"}, {.Capture = true});
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Output, "out\nerr\n");

  // No shell between: blanks, quotes, variables and wildcards reach the program unchanged.
  r = Run_Program({"printf", "%s|", "a b", "$HOME", "*", "'q'; ls"}, {.Capture = true});
  EXPECT_EQ(r.Output, "a b|$HOME|*|'q'; ls|");

  // Not captured: nothing collected.
  EXPECT_EQ(Run_Program({"true"}).Output, "");
}

TEST_F(Process, OutputFileReplacesThePreviousOne) {
  fs::path file = dir_ / "nimb-spawn.stdout";
  // Longer than the new output on purpose: a file opened without being cut to nothing would keep
  // the tail of this line.
  Save_File(file, "previous run, much longer than the next one\n");
  Run_Result r = Run_Program({"sh", "-c", "echo one; echo two >&2"}, {.Output_File = file});
  EXPECT_EQ(Read_File(file), "one\ntwo\n");
  EXPECT_EQ(r.Output, "one\ntwo\n");
}

TEST_F(Process, ProgramThatCannotStartIsReported) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    fs::path directory;
  };
  const Case cases[] = {
      {"not on the PATH", {"no-such-program-pelora"}, {}},
      {"no such working directory", {"true"}, "/nonexistent/pelora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Run_Program(c.arguments, {.Directory = c.directory, .Capture = true});
      ADD_FAILURE() << "no error";
    } catch (const Spawn_Error& e) {
      EXPECT_EQ(e.Code(), ENOENT);
      EXPECT_STREQ(e.Full_Name(), "SPAWN_ERROR");
    }
  }
  // With no program named at all, the call is refused as a misuse, not reported as a failed start.
  EXPECT_THROW(Run_Program({}), Constraint_Error);
}

TEST_F(Process, WorkingDirectoryIsTheChildsOnly) {
  fs::path ours = fs::current_path();
  Run_Result r = Run_Program({"pwd"}, {.Directory = dir_, .Capture = true});
  EXPECT_EQ(r.Output, dir_.string() + "\n");
  EXPECT_EQ(fs::current_path(), ours);

  // Relative names in the child are taken from its own directory.
  Run_Program({"touch", "made-here"}, {.Directory = dir_});
  EXPECT_TRUE(fs::exists(dir_ / "made-here"));
  EXPECT_FALSE(fs::exists(ours / "made-here"));
}

TEST_F(Process, ShellRunsTheTypedLine) {
  // The sum gives 5, which tr turns into x: the arithmetic, the pipe and the `&&` were all the
  // shell's work.
  Run_Result r = Run_Shell("cd / && echo $((2 + 3)) | tr 5 x; exit 4", {.Capture = true});
  EXPECT_EQ(r.Output, "x\n");
  EXPECT_EQ(r.Status, 4);
  Run_Shell("echo kept > typed.txt", {.Directory = dir_});
  EXPECT_EQ(Read_File(dir_ / "typed.txt"), "kept\n");
}

}  // namespace
}  // namespace platform

// In the test's own scratch folder, which its end removes.
class Locate_Program : public platform::Process {};

TEST_F(Locate_Program, FindsExecutablesAlongThePath) {
  const char* saved = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv gave.
  const std::string old_path = saved ? saved : "";
  setenv("PATH", "/nonexistent-dir:/usr/bin:/bin", 1);
  // Qualified because the plain name means the fixture class here, not the function.
  EXPECT_EQ(platform::Locate_Program("sh"), "/usr/bin/sh");
  EXPECT_EQ(platform::Locate_Program("no-such-program-anywhere"), "");
  EXPECT_EQ(platform::Locate_Program(""), "");
  EXPECT_EQ(platform::Locate_Program("/bin/sh"), "/bin/sh");       // a path is taken as it is
  const std::string plain = (dir_ / "locate-plain-file").string();
  platform::Save_File(plain, "#!/bin/sh\n");
  ::chmod(plain.c_str(), 0644);
  EXPECT_EQ(platform::Locate_Program(plain), "");  // not executable
  setenv("PATH", old_path.c_str(), 1);
}
