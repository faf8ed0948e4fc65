/*
 * Checks how options get into an OPTIONS_TABLE, from command line arguments and from a file with
 * one option per line. An OPTIONS_READERS object keeps the options it has applied, even after a
 * failure, and returns them as a table. The command line cases therefore create a new reader each,
 * while the file fixture shares one across the reads of a test. Set_Options reduces a table to a
 * map that can be compared in one step.
 */
#include "lib/q/q-options.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/q/q-errors.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Q::Flag_Enum;
using Q::Options::OPTIONS_READERS;
using Q::Options::OPTIONS_TABLE;

// What a table holds: each set flag with its value ("" for an option without one).
std::map<Flag_Enum, std::wstring> Set_Options(const OPTIONS_TABLE& table) {
  // Flags that are not set stay out of the map, so equality with an expected map also proves that
  // nothing else was set. A set option with no value and one with an empty value look the same
  // here.
  std::map<Flag_Enum, std::wstring> set;
  for (std::size_t i = 0; i < Q::Options::Flag_Count; ++i) {
    auto flag = static_cast<Flag_Enum>(i);
    const auto& option = table[flag];
    if (option.Is_Set) set[flag] = option.Value.value_or(L"");
  }
  return set;
}

TEST(Q_Options, TablesHaveAnOptionPerFlag) {
  auto table = OPTIONS_TABLE::Initial();
  int without_value = 0;
  for (std::size_t i = 0; i < Q::Options::Flag_Count; ++i) {
    const auto& option = table[static_cast<Flag_Enum>(i)];
    EXPECT_FALSE(option.Is_Set);
    EXPECT_FALSE(option.Value);
    if (!option.Has_Value) ++without_value;
  }
  EXPECT_EQ(without_value, 8);
  EXPECT_FALSE(table[Flag_Enum::TOTAL].Has_Value);
  EXPECT_TRUE(table[Flag_Enum::INITIALIZE].Has_Value);
}

TEST(Q_Options, CommandLineSwitches) {
  struct Case {
    std::vector<std::string> arguments;
    std::map<Flag_Enum, std::wstring> expected;
  };
  // Letters may be grouped behind one hyphen. A letter that takes a value uses the rest of its
  // argument, as in -g67x240, or else the whole next argument. When a switch is repeated the last
  // value wins. The two bytes C3 A9 are UTF-8 for the single character U+00E9.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"-hv"}, {{Flag_Enum::HELP, L""}, {Flag_Enum::VERSION, L""}}},
      {{"-s", "COLOR_AND_WHITE", "-s", "WHITE_AND_WHITE"}, {{Flag_Enum::STYLE, L"WHITE_AND_WHITE"}}},
      {{"-g67x240"}, {{Flag_Enum::GEOMETRY, L"67x240"}}},
      {{"-g", "67x240"}, {{Flag_Enum::GEOMETRY, L"67x240"}}},
      // A value-less letter may lead a group whose last letter takes the next argument.
      {{"-tg", "5x5"}, {{Flag_Enum::TOTAL, L""}, {Flag_Enum::GEOMETRY, L"5x5"}}},
      {{"-ti12.5"}, {{Flag_Enum::TOTAL, L""}, {Flag_Enum::INITIALIZE, L"12.5"}}},
      // Arguments that are not switches are skipped; a value may begin with a hyphen.
      {{"word", "-F", "-cfg", "-"}, {{Flag_Enum::CONFIG_FILENAME, L"-cfg"}}},
      {{"-F", "caf\xc3\xa9.txt"}, {{Flag_Enum::CONFIG_FILENAME, L"caf\u00e9.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    OPTIONS_READERS readers;
    std::ostringstream out;
    EXPECT_EQ(Set_Options(readers.Get_Options(c.arguments, out)), c.expected);
    // The stream is for error lines only; a good command line prints nothing.
    EXPECT_EQ(out.str(), "");
  }
}

TEST(Q_Options, CommandLineErrorsAreReportedInTheReadersOwnWords) {
  struct Case {
    std::vector<std::string> arguments;
    std::string printed;
  };
  // The message names the offending letter alone, without its hyphen. In -hq the h is valid, so q
  // is the one reported.
  const Case invalid[] = {{{"-x"}, "Invalid Switch x\n"}, {{"-hq"}, "Invalid Switch q\n"}};
  for (const Case& c : invalid) {
    OPTIONS_READERS readers;
    std::ostringstream out;
    EXPECT_THROW(readers.Get_Options(c.arguments, out), Q::Options::Invalid_Switch);
    EXPECT_EQ(out.str(), c.printed);
  }
  // F is the last letter of its group and no argument follows, so there is nowhere to take its
  // value from.
  const Case missing[] = {{{"-g"}, "No parameter for g\n"}, {{"-t", "-hF"}, "No parameter for F\n"}};
  for (const Case& c : missing) {
    OPTIONS_READERS readers;
    std::ostringstream out;
    EXPECT_THROW(readers.Get_Options(c.arguments, out), Q::Errors::SPEC_ERROR);
    EXPECT_EQ(out.str(), c.printed);
  }
  // Values must be UTF-8 within the 8-bit range.
  for (std::string bad : {"\xff", "\xe2\x82\xac"}) {
    OPTIONS_READERS readers;
    std::ostringstream out;
    std::vector<std::string> arguments = {"-i", bad};
    // The byte FF cannot occur in UTF-8 at all. E2 82 AC is well formed but stands for U+20AC,
    // which is 8364 and so above 255. Both end in the same exception.
    EXPECT_THROW(readers.Get_Options(arguments, out), platform::Encoding_Error);
  }
}

class Q_Options_File : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern must be a writable string, and after the
    // call it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "q_options_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Goes through the shared readers_, so options set by an earlier read in the same test are still
  // set in the table returned.
  OPTIONS_TABLE Read(const std::string& content) {
    platform::Save_File(dir_ / "options", content);
    return readers_.Read_Options_File(L"options", dir_);
  }

  fs::path dir_;
  OPTIONS_READERS readers_;
};

TEST_F(Q_Options_File, OneOptionALine) {
  // The first character of a line is the option letter and the rest is its value, taken as it
  // stands: the blank after s stays in the value, unlike on the command line. Unknown letters, #
  // among them, are skipped without an error. C4 80 encodes character 256, the first one too large
  // to keep.
  auto table = Read(
      "s WHITE_AND_WHITE\n"
      "# a comment\n"
      "zzz\n"
      "tthe rest is ignored\n"
      "g67x240\n"
      "F\xc4\x80name\n"  // a character above 255 becomes a blank
      "i12.5");          // no final line break
  std::map<Flag_Enum, std::wstring> expected = {
      {Flag_Enum::STYLE, L" WHITE_AND_WHITE"},
      {Flag_Enum::TOTAL, L""},
      {Flag_Enum::GEOMETRY, L"67x240"},
      {Flag_Enum::CONFIG_FILENAME, L" name"},
      {Flag_Enum::INITIALIZE, L"12.5"},
  };
  EXPECT_EQ(Set_Options(table), expected);
}

TEST_F(Q_Options_File, BadFilesFail) {
  {
    OPTIONS_READERS readers;
    // The line with h is good, but s needs a value and its line ends at once. A separate reader
    // keeps that h out of readers_.
    platform::Save_File(dir_ / "alone", "h\ns\n");
    EXPECT_THROW(readers.Read_Options_File(L"alone", dir_), Q::Options::Missing_Value);
  }
  EXPECT_THROW(readers_.Read_Options_File(L"missing", dir_), platform::Io_Error);
}

TEST_F(Q_Options_File, LinesBeforeAFailureStayApplied) {
  // The t is applied, the empty line stops the reading, and the h after it is never reached.
  platform::Save_File(dir_ / "options", "t\n\nh\n");
  EXPECT_THROW(readers_.Read_Options_File(L"options", dir_), platform::Constraint_Error);
  // The table's options live on: a second read of a good file shows the earlier line's effect.
  auto table = Read("v\n");
  // TOTAL comes from the failed read and VERSION from the good file. HELP stays unset because its
  // line came after the failure.
  EXPECT_TRUE(table[Flag_Enum::TOTAL].Is_Set);
  EXPECT_FALSE(table[Flag_Enum::HELP].Is_Set);
  EXPECT_TRUE(table[Flag_Enum::VERSION].Is_Set);
}

}  // namespace
