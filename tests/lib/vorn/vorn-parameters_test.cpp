/*
 * Checks how start-up arguments, an options file and the built-in defaults are merged into one
 * parameter record. The tests write option files into a temporary folder, call Initialize with an
 * argument list, and compare the result, the printed text and the record's fields. The kit rows
 * are shared between the tables and the record, so a run changes the tables it was given and a
 * second run needs fresh ones. The last tests skip Initialize and work directly on kits and their
 * rows.
 */
#include "lib/vorn/vorn-parameters.hpp"

#include <gtest/gtest.h>

#include "lib/vorn/vorn-versions.hpp"
#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Vorn;
using namespace Vorn::Parameters;
using vorn_test::Temp_Dir;

// The text is compared byte for byte, so the odd spellings and the blank after "Options :" are
// part of the expected output.
const char* const Help_Text =
    "Help: vornic [ Options [ Parameters ] ]\n"
    "Help: Options : \n"
    "-F : Configuration filename => Wide_String\n"
    "-h : print this message => \n"
    "-v : print the edition version => \n"
    "-n : Name length max => Name_Index_Type\n"
    "-u : Units max => Unit_Index_Type\n"
    "-c : Line length max => Char_Index_Type\n"
    "-V : Language version => Version_Index_Type\n"
    "-o : Object max => Objetcs_index_type\n"
    "-p : Self programming => Boolean\n"
    "-e : Self Executed => Boolean\n"
    "-w : Self wait => Duration\n"
    "-W : User wait => Duration\n"
    "-l : Human Language I18 abrev => Human_Lang_Enum\n"
    "-g : with GtkAda => Boolean\n"
    "-a : with Ada => Boolean\n"
    "-s : with AWS => Boolean\n";

// Holds the tables together with the record that refers to their rows. Use a new object for each
// run, because Initialize leaves merged values in the tables.
struct Start_Up {
  Kit_Tables kits;
  Options::Option_Tables options;
  VORNA_PARAMETERS_TYPE parameters;
  bool result = false;
  std::string out;

  void Initialize(const std::vector<std::string>& args, const Temp_Dir& dir) {
    out = vorn_test::Stdout_Of([&] { result = parameters.Initialize(kits, options, args, dir.Path()); });
  }
};

TEST(VornParameters, NothingGivenKeepsDefaultsAndTheDefaultKit) {
  Temp_Dir dir;
  Start_Up run;
  run.Initialize({}, dir);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.parameters.Kit, run.kits.Default_Kit);
  VORNA_PARAMETERS_TYPE defaults;
  // Equality of the records includes the kit, so a freshly built record matches only after it is
  // given the same default rows.
  defaults.Kit = run.kits.Default_Kit;
  EXPECT_EQ(run.parameters, defaults);
  EXPECT_EQ(defaults.Self_Wait, std::chrono::microseconds(50));
  EXPECT_EQ(defaults.Version, 2016);
}

TEST(VornParameters, HelpShowsTheTypeNameOfTheRowInForce) {
  Temp_Dir dir;
  Start_Up help;
  help.Initialize({"-h"}, dir);
  EXPECT_TRUE(help.result);
  EXPECT_EQ(help.out, Help_Text);

  Start_Up with_object;
  // With -o given, the object row in force is the command line's, whose type name is spelled
  // differently from the default row's. The other help lines stay as they are. The value 10 is
  // still stored although -h comes first, so help does not cut the merge short.
  with_object.Initialize({"-h", "-o", "10"}, dir);
  std::string expected = Help_Text;
  expected.replace(expected.find("Objetcs_index_type"), 18, "Object_index_type");
  EXPECT_EQ(with_object.out, expected);
  EXPECT_EQ(with_object.parameters.Objects_Max, 10);
}

TEST(VornParameters, VersionLineComesFromThePersistentVersion) {
  Temp_Dir dir;
  Versions::Store store(dir.Path());
  // Dots join the three numbers and the release letter follows without one, so 2025, 3, 1 and 'b'
  // print as 2025.3.1b.
  store.Version = {2025, 3, 1, 'b'};
  store.Write_Version();
  Start_Up run;
  run.Initialize({"-v"}, dir);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.out, "2025.3.1b\n");
}

TEST(VornParameters, CommandLineOverridesTheOptionsFile) {
  Temp_Dir dir;
  // A line of an options file is the switch letter with its value directly behind it, so n100
  // means the same as -n 100. The command line then replaces 100 by 200, while u7 and lfr have no
  // rival and stay.
  vorn_test::Put_File(dir / "opts.txt", "n100\nu7\nlfr\n");
  vorn_test::Put_File(dir / "Config_File.txt", "u9\n");
  Start_Up run;
  // The wait is given in seconds with a fraction, so 1.5 becomes 1500 milliseconds. The blanks
  // around "true" must not spoil the Boolean.
  run.Initialize({"-F", dir / "opts.txt", "-n", "200", "-w", "1.5", "-p", " true "}, dir);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.parameters.Name_Length, 200);
  EXPECT_EQ(run.parameters.Unit_Max, 7);  // -F wins over Config_File.txt
  EXPECT_EQ(run.parameters.Human_Lang, Human_Lang_Enum::FR);
  EXPECT_EQ(run.parameters.Self_Wait, std::chrono::milliseconds(1500));
  EXPECT_TRUE(run.parameters.Self_Programming);
  // The rows are shared: the default table now holds the merged state.
  EXPECT_EQ(*run.kits.Default_Kit[Parameter_Enum::NAME_LENGTH]->Value(), L"200");

  // Fresh tables are needed here, or the values merged by the first run would show through.
  // Without -F the folder's Config_File.txt is read, which gives 9.
  Start_Up plain;
  plain.Initialize({}, dir);
  EXPECT_EQ(plain.parameters.Unit_Max, 9);  // Config_File.txt of the folder
}

TEST(VornParameters, BadValuesFailAfterTheExceptionLine) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
    bool invalid_switch;  // else a constraint error
  } cases[] = {
      {{"-c", "0"}, "", false},
      {{"-c", "257"}, "", false},
      {{"-V", "1982"}, "", false},
      {{"-l", "de"}, "", false},
      {{"-g", "yes"}, "", false},
      {{"-w", "soon"}, "", false},
      {{"-x"}, "Invalid Switch x\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    Temp_Dir dir;
    Kit_Tables kits;
    Options::Option_Tables options;
    VORNA_PARAMETERS_TYPE parameters;
    // The capture stays open across the throw, because the text printed before the exception
    // leaves Initialize is part of the check.
    testing::internal::CaptureStdout();
    auto initialize = [&] { parameters.Initialize(kits, options, c.args, dir.Path()); };
    if (c.invalid_switch) EXPECT_THROW(initialize(), Options::Invalid_Switch);
    else EXPECT_THROW(initialize(), platform::Constraint_Error);
    // An unknown switch prints its own line first and then the common exception line. A value that
    // is out of range or cannot be read prints the common line alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(c.out) + "Exception in initialization of \n");
  }
}

TEST(VornParameters, ListingOfGivenParameters) {
  Kit_Tables kits;
  Options::Option_Tables options;
  Kit_Type kit = kits.Command_Line_Kit;
  // Just the two given switches are listed, and a switch with a value gets a different sentence
  // from one without.
  Set_Parameters(kit, Options::Get_Options(options, {"-F", "x.txt", "-h"}));
  EXPECT_EQ(vorn_test::Stdout_Of([&] { Print_Parameters(kit); }),
            "CONFIG_FILENAME setted with parameter : x.txt ; \nHELP setted without parameter.\n");
}

TEST(VornParameters, MissingRowsAndKitEquality) {
  Kit_Type empty;
  // A kit built by default has no rows, so a lookup must throw instead of returning an empty row.
  EXPECT_THROW(Get_Parameter(empty, Parameter_Enum::HELP), platform::Constraint_Error);
  EXPECT_THROW(Print_Help(empty), platform::Constraint_Error);

  Kit_Tables kits;
  PARAMETER_TAGGED_RECORD_TYPE row = Get_Parameter(kits.Default_Kit, Parameter_Enum::OBJECT_MAX);
  EXPECT_EQ(*row.Type_Name(), L"Objetcs_index_type");
  EXPECT_EQ(row.Switch, kits.Default_Kit[Parameter_Enum::OBJECT_MAX]->Switch);  // texts shared

  PROJECTS_PARAMETERS_TYPE a, b;
  a.Kit = kits.Default_Kit;
  b.Kit = kits.Command_Line_Kit;  // equal fields, other rows
  EXPECT_FALSE(a == b);
  b.Kit = kits.Default_Kit;
  EXPECT_TRUE(a == b);
  b.With_Aws = true;
  EXPECT_FALSE(a == b);
}

}  // namespace
