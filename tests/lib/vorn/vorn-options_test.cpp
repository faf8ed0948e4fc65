/*
 * Checks the two readers of options, one for command-line arguments and one for a file with an
 * option on each line. Each fills its own table inside an Option_Tables object and also returns a
 * table, in which the tests look up flags and values. CHAR_MAX is undefined for the length of the
 * tests because an option has that name, and the standard macro would replace it.
 */
#include "lib/vorn/vorn-options.hpp"

#include <gtest/gtest.h>

#include "lib/q/q-errors.hpp"
#include "lib/vorn/vorn_test_support.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX

namespace {

using namespace Vorn::Options;
using O = Option_Enum;

// A missing value becomes a visible text, so a failed comparison prints it instead of
// dereferencing null.
std::wstring Value_Of(const Options_Table& t, O o) {
  return t[o]->Value() ? *t[o]->Value() : L"<none>";
}

TEST(VornOptions, CommandLineCases) {
  // A value may be the next argument or be attached, as in "-W10". Letters can be joined: "-hvn
  // 12" sets h and v, and n takes the 12. A leading word without a dash is passed over, and of a
  // repeated switch the last value counts.
  struct Case {
    std::vector<std::string> args;
    O option;
    const wchar_t* value;  // nullptr: set without value
  } cases[] = {
      {{"-V", "3.1.4a"}, O::VERSION, L"3.1.4a"},
      {{"-v"}, O::VERSION_EDITION, nullptr},
      {{"-w", "5"}, O::SELF_WAIT, L"5"},
      {{"-W10"}, O::USER_WAIT, L"10"},
      {{"-hvn", "12"}, O::NAME_LENGTH, L"12"},
      {{"skipped", "-c", "1", "-c", "2"}, O::CHAR_MAX, L"2"},
      {{"-o", "\xC3\xA9"}, O::OBJECTS_MAX, L"\u00e9"},
      {{"-lfr"}, O::LANG, L"fr"},
      {{"-g", "TRUE"}, O::WITH_GTK, L"TRUE"},
      {{"-a", "x"}, O::WITH_ADA, L"x"},
      {{"-s", "x"}, O::WITH_AWS, L"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Option_Tables tables;
    Options_Table t = Get_Options(tables, c.args);
    EXPECT_TRUE(t[c.option]->Is_Set);
    if (c.value) {
      EXPECT_EQ(Value_Of(t, c.option), c.value);
    }
    // Counting the set options shows that a switch touched no other one: three for "-hvn", one for
    // the other cases.
    int set = 0;
    for (const auto& o : t.Entries) set += o->Is_Set;
    EXPECT_EQ(set, c.args.front() == "-hvn" ? 3 : 1);
  }
}

TEST(VornOptions, CommandLineFailures) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
    bool spec_error;
  } cases[] = {
      {{"-i"}, "Invalid Switch i\n", false},
      {{"-t"}, "Invalid Switch t\n", false},
      {{"-hq"}, "Invalid Switch q\n", false},
      // As the core reader: "--" is a switch like any other, and "-" is no letter.
      {{"-h", "--", "-V", "1.0.0a"}, "Invalid Switch -\n", false},
      {{"-n"}, "No parameter for n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Option_Tables tables;
    testing::internal::CaptureStdout();
    // A known switch that lacks its value raises SPEC_ERROR, an unknown one Invalid_Switch. Both
    // write their line on standard output first.
    if (c.spec_error) EXPECT_THROW(Get_Options(tables, c.args), Q::Errors::SPEC_ERROR);
    else EXPECT_THROW(Get_Options(tables, c.args), Invalid_Switch);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
  Option_Tables tables;
  // This is U+4E00, beyond Latin-1. The command line refuses it, whereas the file reader puts a
  // blank in its place.
  EXPECT_THROW(Get_Options(tables, {"-o", "\xE4\xB8\x80"}), platform::Encoding_Error);
}

TEST(VornOptions, OptionsFile) {
  vorn_test::Temp_Dir dir;
  // The first character of a line is the switch and the rest its value. Lines starting with "#" or
  // an unknown letter are passed over, text after a plain flag such as h is ignored, and the last
  // line counts without a line end.
  vorn_test::Put_File(dir / "ok.txt", "v\nV3.1.4a\n# comment\nzzz\nn 12\nh and more\nl\xC4\x80x");
  Option_Tables tables;
  Options_Table t = Read_Options_File(tables, platform::From_Latin1(dir / "ok.txt"));
  EXPECT_TRUE(t[O::VERSION_EDITION]->Is_Set);
  EXPECT_EQ(Value_Of(t, O::VERSION), L"3.1.4a");
  EXPECT_EQ(Value_Of(t, O::NAME_LENGTH), L" 12");  // no separator: the blank is the value's
  EXPECT_TRUE(t[O::HELP]->Is_Set);
  EXPECT_EQ(Value_Of(t, O::LANG), L" x");  // a character above 255 becomes a blank
  EXPECT_FALSE(tables.Command_Line[O::HELP]->Is_Set);  // the other table is separate

  // A bad line stops the reader: what came before stays, nothing after it is read.
  struct Bad {
    const char* text;
    bool missing_value;  // else an empty line
  } bad_files[] = {
      {"v\nn\nh\n", true},
      {"v\n\nh\n", false},
  };
  for (const Bad& b : bad_files) {
    SCOPED_TRACE(b.text);
    vorn_test::Put_File(dir / "bad.txt", b.text);
    // New tables for each file, so that a flag found set can only come from this reading.
    Option_Tables fresh;
    auto read = [&] { Read_Options_File(fresh, platform::From_Latin1(dir / "bad.txt")); };
    if (b.missing_value) EXPECT_THROW(read(), Missing_Value);
    else EXPECT_THROW(read(), platform::Constraint_Error);
    // The table is filled line by line, so the v read before the error stays set although the call
    // threw.
    EXPECT_TRUE(fresh.Options_File[O::VERSION_EDITION]->Is_Set);
    EXPECT_FALSE(fresh.Options_File[O::HELP]->Is_Set);
  }
  EXPECT_THROW(Read_Options_File(tables, platform::From_Latin1(dir / "none.txt")),
               platform::Io_Error);

  // A name beyond ASCII names the file whose name is that text in UTF-8.
  vorn_test::Put_File(dir / "r\xC3\xA9glages.txt", "u9\n");
  Option_Tables accented;
  // Read as Latin-1, the byte E9 is U+00E9, which in UTF-8 is C3 A9: the name the file was created
  // with.
  Options_Table u = Read_Options_File(accented, platform::From_Latin1(dir / "r\xE9glages.txt"));
  EXPECT_EQ(Value_Of(u, O::UNIT_MAX), L"9");
}

}  // namespace

#pragma pop_macro("CHAR_MAX")
