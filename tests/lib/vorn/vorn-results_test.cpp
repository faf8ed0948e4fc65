/*
 * Runs real programs through Spawn and checks the result record it fills: command, arguments,
 * captured lines, exit code and process id. Spawn collects output in a file under HOME and removes
 * it before returning, so the fixture points HOME at a temporary folder and the tests look at what
 * is left there. The last test needs no process and covers the defaults of the result types and
 * how copies share their lines.
 */
#include "lib/vorn/vorn-results.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Vorn::Results;

// HOME points to a fresh folder for the capture files of each test.
class VornSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // Copied into a string because the setenv below may invalidate the pointer. The optional tells
    // an unset HOME from an empty one.
    if (home) saved_home_ = home;
    setenv("HOME", home_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) setenv("HOME", saved_home_->c_str(), 1);
    else unsetenv("HOME");
  }
  vorn_test::Temp_Dir home_;
  std::optional<std::string> saved_home_;
};

TEST_F(VornSpawn, RunsAProgramAndCapturesItsLines) {
  vorn_test::Put_File(home_ / "listed.txt", "");
  const SPAWN_RESULT_TYPE r = Spawn("ls -a " + home_.Path().string());
  EXPECT_EQ(r.Command, L"ls");
  ASSERT_TRUE(r.Arguments);
  // The program name is held in Command and is not repeated among the arguments.
  ASSERT_EQ(r.Arguments->size(), 2u);
  EXPECT_EQ(*(*r.Arguments)[0], "-a");
  EXPECT_TRUE(r.Success);
  EXPECT_EQ(r.Error_Code, 0);
  EXPECT_TRUE(r.Errors_To_Output);
  ASSERT_TRUE(r.Lines);
  EXPECT_NE(std::find(r.Lines->begin(), r.Lines->end(), L"listed.txt"), r.Lines->end());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // name continues after the prefix.
  EXPECT_EQ(platform::To_Latin1(r.Output_File).rfind(home_.Path().string() + "/.Tovanrek-out_file", 0), 0u);
  // The capture file is gone, so the listing named it but the folder no longer holds it.
  EXPECT_EQ(vorn_test::Names_In(home_.Path()), std::vector<std::string>{"listed.txt"});
}

TEST_F(VornSpawn, OutputCases) {
  struct Case {
    const char* command;
    // A program without output still yields one empty line, and a last line without a line end is
    // kept. Error output is mixed in at the place where it was written, so "err" lands between
    // "out" and "end". The bytes C3 A9 are read as UTF-8 and become one character.
    WIDE_LINES lines;
    bool success;
    int error_code;
  } cases[] = {
      {"true", {L""}, true, 0},
      {"printf a\\n\\nb", {L"a", L"", L"b"}, true, 0},
      {"printf \"a b\"", {L"a b"}, true, 0},  // one argument, quotes removed
      {"sh -c \"echo out; echo err >&2; echo end\"", {L"out", L"err", L"end"}, true, 0},
      {"sh -c \"echo partial; exit 3\"", {L"partial"}, false, 3},
      {"printf \xC3\xA9t\xC3\xA9", {L"\u00e9t\u00e9"}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const SPAWN_RESULT_TYPE r = Spawn(c.command);
    ASSERT_TRUE(r.Lines);
    EXPECT_EQ(*r.Lines, c.lines);
    EXPECT_EQ(r.Success, c.success);
    EXPECT_EQ(r.Error_Code, c.error_code);
  }
  EXPECT_TRUE(vorn_test::Names_In(home_.Path()).empty());
}

TEST_F(VornSpawn, ProgramThatCannotRunIsNotFound) {
  vorn_test::Put_File(home_ / "plain", "#!/bin/sh\n");  // not executable
  // A file without execute permission is reported just like a name that does not exist.
  for (std::string name : {std::string("no-such-program-vorn"), home_ / "plain"}) {
    SCOPED_TRACE(name);
    const SPAWN_RESULT_TYPE r = Spawn(name + " arg");
    ASSERT_TRUE(r.Lines);
    EXPECT_EQ(*r.Lines, WIDE_LINES{platform::From_Latin1(name) + L" : command not found."});
    // 127 is the code a shell uses for a command that is not found. No process id is available,
    // hence -1 below.
    EXPECT_EQ(r.Error_Code, 127);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Pid, -1);
  }
  EXPECT_EQ(vorn_test::Names_In(home_.Path()), std::vector<std::string>{"plain"});
  // Blanks alone contain no program name, which is an error of the caller and not a failed run.
  EXPECT_THROW(Spawn("   "), platform::Constraint_Error);
}

TEST_F(VornSpawn, RunsDoNotShareACaptureFile) {
  const SPAWN_RESULT_TYPE a = Spawn("echo one");
  const SPAWN_RESULT_TYPE b = Spawn("echo two");
  EXPECT_NE(a.Output_File, b.Output_File);
  EXPECT_GT(a.Pid, 0);
  EXPECT_GT(b.Pid, 0);
  EXPECT_EQ(*a.Lines, WIDE_LINES{L"one"});
  EXPECT_EQ(*b.Lines, WIDE_LINES{L"two"});
}

TEST(VornResults, DefaultsAndAppendLine) {
  SPAWN_RESULT_TYPE spawn;
  EXPECT_TRUE(spawn.Success);
  EXPECT_EQ(spawn.Error_Code, 0);
  EXPECT_FALSE(spawn.Errors_To_Output);
  EXPECT_TRUE(spawn.Command.empty() && spawn.Output_File.empty());
  EXPECT_FALSE(spawn.Arguments);
  // Appending needs an existing list; it is not created on demand.
  EXPECT_THROW(Append_Line(spawn, L"x"), platform::Constraint_Error);
  EXPECT_THROW(Append_Line(static_cast<WIDE_RESULT_TYPE*>(nullptr), L"x"), platform::Constraint_Error);

  SEARCH_RESULT_TYPE search;
  ASSERT_TRUE(search.Target);
  EXPECT_TRUE(search.Target->empty());
  EXPECT_FALSE(search.Request);
  EXPECT_FALSE(search.Location);

  search.Lines = std::make_shared<WIDE_LINES>();
  Append_Line(search, L"a");
  SEARCH_RESULT_TYPE copy = search;
  EXPECT_EQ(copy.Lines, search.Lines);
  // The copy shares its list with the original until this call, which gives it a list of its own.
  // The original therefore keeps one line while the copy has two.
  Append_Line(copy, L"a");
  EXPECT_EQ(*copy.Lines, (WIDE_LINES{L"a", L"a"}));
  EXPECT_EQ(*search.Lines, WIDE_LINES{L"a"});
  Release_Lines(search);
  EXPECT_FALSE(search.Lines);
}

}  // namespace
