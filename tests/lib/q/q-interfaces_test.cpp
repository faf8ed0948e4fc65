/*
 * Covers how the program's options reach its parameter records, from the command line and from an
 * options file in a given directory. The fixture gives a test its own temporary directory, runs
 * the initialisation there and offers the printed listing, which shows what was set and which
 * source won. Failure cases check both the exception passed on and the text reported before it.
 * Other tests cover the help screen, the copying of options into records and the splitting of a
 * geometry text into lines and columns.
 */
#include "lib/q/q-interfaces.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/q/q-errors.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Q::Flag_Enum;
using Q::Interfaces::INTERFACE_RECORD;

class Q_Interfaces : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "q_interfaces_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // For runs expected to succeed: initialisation then has to stay silent, so anything it prints
  // fails the calling test.
  void Initialize(INTERFACE_RECORD& interface, const std::vector<std::string>& arguments) {
    std::ostringstream out;
    Q::Interfaces::Initialize_Main_Interface(interface, arguments, dir_, out);
    EXPECT_EQ(out.str(), "");
  }

  std::string Listing(const INTERFACE_RECORD& interface) {
    std::ostringstream out;
    Q::Interfaces::Print_Parameters(interface, out);
    return out.str();
  }

  fs::path dir_;
};

TEST_F(Q_Interfaces, HelpScreen) {
  INTERFACE_RECORD interface;
  Initialize(interface, {});
  std::ostringstream out;
  interface.Print_Help(out);
  const std::string expected =
      "Help: Pelora [ Options [ Parameters ] ]\n"
      "Help: Options : \n"
      "-F : Configuration filename => Wide_String\n"
      "-h : print this message => \n"
      "-q : quiet option => \n"
      "-v : print the version => \n"
      "-g : Descibe the term geometry ; (eg : 67x240) => String\n"
      "-e : user name => String\n"
      "-A : remote address => String\n"
      "-i : input text => Wide_String\n"
      "-N : Terminal name => String\n"
      "-f : Samples filename => Wide_String\n"
      "-m : Max_Epochs => Integer\n"
      "-c : Converged => Real number\n"
      "-r : Reuse => \n"
      "-l : Train => \n"
      "-n : Num_Samples => Integer\n"
      "-l : Human Language I18 abrev => Human_Lang_Enum\n"
      "-W : Line_Width => integer\n"
      "-L : Words_Max => integer\n"
      "-H : Num_hidden => integer\n"
      "-u : update => string\n"
      "-a : As server => \n"
      "-s : style => string : Black_And_White, Black_And_Color, Color_And_White\n"
      "                       White_And_Color, Color_And_Color, White_And_White\n"
      "-i : initiaize total value => fixed from -999999.99 to 999999.99\n"
      "-t : print fixed from -999999.99 to 999999.99 => \n"
      "-n : Name length max => Name_Index_Type\n"
      "-u : Units max => Unit_Index_Type\n"
      "-c : Line length max => Char_Index_Type\n"
      "-o : Object max => Object_index_type\n"
      "-p : Self programming => Boolean\n"
      "-e : Self Executed => Boolean\n"
      "-w : Self wait => Duration\n"
      "-W : User wait => Duration\n"
      "-g : with GtkAda => Boolean\n"
      "-a : with Ada => Boolean\n"
      "-s : with AWS => Boolean\n";
  // Line by line first, so that a difference names its line.
  std::istringstream got(out.str()), want(expected);
  std::string g, w;
  int line = 0;
  // The loop runs over the expected lines, so surplus lines at the end of the output go unseen
  // here and are caught by the whole-text comparison below.
  while (std::getline(want, w)) {
    ++line;
    ASSERT_TRUE(std::getline(got, g)) << "missing line " << line;
    EXPECT_EQ(g, w) << "line " << line;
  }
  EXPECT_EQ(out.str(), expected);
}

TEST_F(Q_Interfaces, CommandLineWinsOverTheOptionsFile) {
  struct Case {
    const char* name;
    const char* config_file;  // content of ".config_file", or null for none
    std::vector<std::string> arguments;
    std::string listing;
  };
  // A file line is the switch letter with its value right behind it, without a dash. In the mixed
  // case the command line's 20x20 beats the file's 10x10, while help and style, given only in the
  // file, are kept. The listing does not follow the order of input: -v comes after -g on the
  // command line but is printed before it.
  const Case cases[] = {
      {"nothing given", nullptr, {}, ""},
      {"both give the style", "sWHITE_AND_WHITE\n", {"-s", "BLACK_AND_WHITE"},
       "STYLE setted with parameter : BLACK_AND_WHITE ; \n"},
      {"file only", "g50x100\n", {}, "GEOMETRY setted with parameter : 50x100 ; \n"},
      {"mixed", "h\ng10x10\nsWHITE_AND_COLOR\n", {"-g", "20x20", "-v"},
       "HELP setted without parameter.\n"
       "VERSION setted without parameter.\n"
       "GEOMETRY setted with parameter : 20x20 ; \n"
       "STYLE setted with parameter : WHITE_AND_COLOR ; \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so the file of the case before has to go; removing a missing
    // file is no error.
    fs::remove(dir_ / ".config_file");
    if (c.config_file) platform::Save_File(dir_ / ".config_file", c.config_file);
    INTERFACE_RECORD interface;
    Initialize(interface, c.arguments);
    EXPECT_EQ(Listing(interface), c.listing);
    // The kit entries are handles, so equality means the very same record: the options file's kit
    // is in force when a file was read, the command line's otherwise.
    const auto& expected_kit = c.config_file ? interface.Options_File_Kit : interface.Command_Line_Kit;
    EXPECT_EQ(interface.Parameters[Flag_Enum::HELP], expected_kit[Flag_Enum::HELP]);
  }
}

TEST_F(Q_Interfaces, OnlyARegularConfigFileIsRead) {
  fs::create_directory(dir_ / ".config_file");
  INTERFACE_RECORD interface;
  Initialize(interface, {"-t"});
  EXPECT_EQ(Listing(interface), "TOTAL setted without parameter.\n");
  EXPECT_EQ(interface.Parameters[Flag_Enum::TOTAL], interface.Command_Line_Kit[Flag_Enum::TOTAL]);
}

TEST_F(Q_Interfaces, AnOptionsFileNamedOnTheCommandLineReplacesTheStandardOne) {
  platform::Save_File(dir_ / ".config_file", "g1x1\n");
  platform::Save_File(dir_ / "cfg.txt", "t\n");
  INTERFACE_RECORD interface;
  // The relative name is resolved against the directory handed to the initialisation, where
  // cfg.txt was saved.
  Initialize(interface, {"-F", "cfg.txt"});
  EXPECT_EQ(Listing(interface),
            "CONFIG_FILENAME setted with parameter : cfg.txt ; \n"
            "TOTAL setted without parameter.\n");
  EXPECT_TRUE(interface.Get_Parameter(Flag_Enum::TOTAL).Given);
  // The standard file does hold a geometry, so finding none here shows that it was not read in
  // addition.
  EXPECT_FALSE(interface.Get_Parameter(Flag_Enum::GEOMETRY).Given);
}

TEST_F(Q_Interfaces, FailuresAreReportedAndPassedOn) {
  {
    INTERFACE_RECORD interface;
    std::ostringstream out;
    EXPECT_THROW(Q::Interfaces::Initialize_Main_Interface(interface, {{"-x"}}, dir_, out),
                 Q::Options::Invalid_Switch);
    // A bad switch is reported twice, first by its own message and then by the general one; the
    // two failures below print only the general line.
    EXPECT_EQ(out.str(), "Invalid Switch x\nOther error in initialization of Main_Interface.\n");
  }
  {
    INTERFACE_RECORD interface;
    std::ostringstream out;
    // A file named with -F must exist, whereas a missing ".config_file" is simply skipped.
    std::vector<std::string> arguments = {"-F", "missing.txt"};
    EXPECT_THROW(Q::Interfaces::Initialize_Main_Interface(interface, arguments, dir_, out),
                 platform::Io_Error);
    EXPECT_EQ(out.str(), "Other error in initialization of Main_Interface.\n");
  }
  {
    // The style switch needs a value, and a bare s in the file has none.
    platform::Save_File(dir_ / ".config_file", "s\n");
    INTERFACE_RECORD interface;
    std::ostringstream out;
    EXPECT_THROW(Q::Interfaces::Initialize_Main_Interface(interface, {}, dir_, out),
                 Q::Options::Missing_Value);
    EXPECT_EQ(out.str(), "Other error in initialization of Main_Interface.\n");
  }
}

TEST(Q_Interfaces_Set_Parameters, GivenFollowsTheOptionAndAValueIsCopiedOnlyWhenSet) {
  auto kit = Q::Parameters::PARAMETER_KIT::Initial();
  auto& style = *kit[Flag_Enum::STYLE];
  auto& help = *kit[Flag_Enum::HELP];
  style.Given = true;
  style.Value = L"BLACK_AND_WHITE";
  help.Given = true;

  // Nothing set: both records lose their Given, the earlier value stays.
  auto options = Q::Options::OPTIONS_TABLE::Initial();
  // Given is overwritten in both directions but Value only when the option is set, so a cleared
  // parameter still carries its old text.
  Q::Interfaces::Set_Parameters(kit, options);
  EXPECT_FALSE(style.Given);
  EXPECT_FALSE(help.Given);
  EXPECT_EQ(style.Value, L"BLACK_AND_WHITE");

  options[Flag_Enum::STYLE].Is_Set = true;
  options[Flag_Enum::STYLE].Value = L"WHITE_AND_WHITE";
  options[Flag_Enum::HELP].Is_Set = true;
  Q::Interfaces::Set_Parameters(kit, options);
  EXPECT_TRUE(style.Given);
  EXPECT_TRUE(help.Given);
  EXPECT_EQ(style.Value, L"WHITE_AND_WHITE");
  EXPECT_FALSE(help.Value);
  // The record holds a copy of its own.
  options[Flag_Enum::STYLE].Value = L"changed";
  EXPECT_EQ(style.Value, L"WHITE_AND_WHITE");
}

TEST_F(Q_Interfaces, GetParameterGivesACopy) {
  INTERFACE_RECORD interface;
  // Asking before initialisation raises, and so does asking for NONE at the end, even though the
  // interface is initialised by then.
  EXPECT_THROW(interface.Get_Parameter(Flag_Enum::STYLE), platform::Constraint_Error);
  Initialize(interface, {"-s", "white_and_white"});
  auto style = interface.Get_Parameter(Flag_Enum::STYLE);
  EXPECT_TRUE(style.Given);
  EXPECT_EQ(style.Value, L"white_and_white");
  style.Value = L"other";
  EXPECT_EQ(interface.Get_Parameter(Flag_Enum::STYLE).Value, L"white_and_white");
  EXPECT_THROW(interface.Get_Parameter(Flag_Enum::NONE), platform::Constraint_Error);
}

TEST(Q_Interfaces_Geometry, HalvesAroundTheFirstLowerCaseX) {
  struct Case {
    const wchar_t* text;
    int lines;    // 0: fails
    int columns;  // 0: fails
  };
  // Without a lower-case x the results are the defaults, 56 lines and 160 columns, which "67X240"
  // gets too. Otherwise each half is converted on its own: "0x5" fails for lines because 0 is
  // refused, yet gives 5 columns. In "5x6x7" the right half is "6x7", which is no number. Blanks
  // around a number are ignored.
  const Case cases[] = {
      {L"67x240", 67, 240}, {L"100", 56, 160},     {L"67X240", 56, 160},
      {L" 50 x 100 ", 50, 100}, {L"x240", 0, 240}, {L"0x5", 0, 5},
      {L"5x-1", 5, 0},      {L"axb", 0, 0},        {L"5x6x7", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    if (c.lines) EXPECT_EQ(Q::Interfaces::Geometry_Lines(c.text), c.lines);
    else EXPECT_THROW(Q::Interfaces::Geometry_Lines(c.text), platform::Constraint_Error);
    if (c.columns) EXPECT_EQ(Q::Interfaces::Geometry_Columns(c.text), c.columns);
    else EXPECT_THROW(Q::Interfaces::Geometry_Columns(c.text), platform::Constraint_Error);
  }
}

}  // namespace
