/*
 * Checks a context that holds its parameters in levels, from Vorna at the top down to Projects,
 * against a given parameter set. The static type of the argument picks the level where Set_Context
 * and Check_Context start, so a cast to a base type leaves the levels above alone. A check goes
 * down level by level, printing Ok for each, and at the first mismatch it prints what differs
 * there and throws Program_Error. The last test sets the language flags and looks at the project
 * built from them.
 */
#include "lib/vorn/vorn-vorna.hpp"

#include <gtest/gtest.h>

#include "lib/vorn/vorn_test_support.hpp"

namespace {

using namespace Vorn;
using Parameters::VORNA_PARAMETERS_TYPE;

// The levels in the order they are checked; a check that starts lower prints only the tail of this
// text.
const char* const Success_Line =
    "Vorna Context :Ok, Neural Context :Ok, System Context :Ok, Objects Context :Ok, "
    "Language Context :Ok, Projects Context :Ok !\n";

// The agency's instance: default values and a kit with no rows.
struct VornVorna : ::testing::Test {
  // Members are built in this order, and each needs the one before it: the instance takes the
  // defaults and the context comes from the instance.
  VORNA_PARAMETERS_TYPE defaults;
  Vorna::Instance instance{defaults};
  std::unique_ptr<Vorna::VORNA_CONTEXT_RECORD> context = instance.New_Context();
};

TEST_F(VornVorna, NewContextChecksAndPrintsItsParameters) {
  EXPECT_EQ(context->Objects.size(), 65536u);
  EXPECT_EQ(context->Objects_Count, 0u);
  // Stdout_Of returns the captured text, so the check's own result comes out through this
  // variable.
  bool ok = false;
  EXPECT_EQ(vorn_test::Stdout_Of([&] { ok = context->Check_Context(instance.Parameters()); }),
            Success_Line);
  EXPECT_TRUE(ok);
  EXPECT_EQ(vorn_test::Stdout_Of([&] { context->Print_Context(); }),
            "Human_Lang : EN\n"
            "Self_Wait :  0.000050000\n"
            "User_Wait :  86400.000000000\n"
            "Self_Programming : FALSE\n"
            "Self_Executed : FALSE\n"
            "Objects_Max :  65536\n"
            "Char_Max :  256\n"
            "Version :  2016\n"
            "Name_Length :  1024\n"
            "Unit_Max :  1024\n"
            "With_Gtk : FALSE\n"
            "With_Ada : FALSE\n"
            "With_Aws : FALSE\n");
}

// The top level compares more than it prints: a changed Name_Length or Kit fails there, but only
// the heading appears, because neither is among the fields that level names.
TEST_F(VornVorna, FailedChecksNameTheFieldsOfTheFailingLevel) {
  struct Case {
    const char* what;
    void (*change)(VORNA_PARAMETERS_TYPE&);
    const char* out;
  } cases[] = {
      {"language", [](VORNA_PARAMETERS_TYPE& p) { p.Human_Lang = Human_Lang_Enum::FR; },
       "Vorna Context :\nHuman_Lang : EN /= FR\n"},
      {"lower field fails at the top", [](VORNA_PARAMETERS_TYPE& p) { p.Name_Length = 5; },
       "Vorna Context :\n"},
      {"kit rows", [](VORNA_PARAMETERS_TYPE& p) { p.Kit[Parameter_Enum::HELP] =
           std::make_shared<PARAMETER_TAGGED_RECORD_TYPE>(false); },
       "Vorna Context :\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VORNA_PARAMETERS_TYPE p = instance.Parameters();
    c.change(p);
    // Captured by hand because Stdout_Of drops the text when its function throws, and here both
    // the exception and the text are checked.
    testing::internal::CaptureStdout();
    EXPECT_THROW(context->Check_Context(p), Program_Error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

TEST_F(VornVorna, SetContextAtTheNeuralLevelLeavesTheVornaComponent) {
  VORNA_PARAMETERS_TYPE p = instance.Parameters();
  p.Self_Wait = std::chrono::seconds(2);
  p.With_Gtk = true;
  p.Human_Lang = Human_Lang_Enum::FR;
  // The cast starts the copy at the neural level: With_Gtk reaches the Projects component below,
  // while Human_Lang stays EN in the Vorna one.
  context->Set_Context(static_cast<const Parameters::NEURAL_PARAMETERS_TYPE&>(p));
  EXPECT_EQ(context->Projects_Parameters.With_Gtk, true);

  bool ok = false;
  EXPECT_EQ(vorn_test::Stdout_Of([&] {
              ok = context->Check_Context(static_cast<const Parameters::NEURAL_PARAMETERS_TYPE&>(p));
            }),
            std::string(Success_Line).substr(std::string("Vorna Context :Ok, ").size()));
  EXPECT_TRUE(ok);
  testing::internal::CaptureStdout();
  // The same values without the cast start at the top, where the language left behind is found.
  EXPECT_THROW(context->Check_Context(p), Program_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Vorna Context :\nHuman_Lang : EN /= FR\n");

  // Against the defaults, the neural level is the first that differs.
  VORNA_PARAMETERS_TYPE defaults = instance.Parameters();
  defaults.Human_Lang = Human_Lang_Enum::EN;
  // Replaces the top component alone, so that level now passes and the neural one still holds the
  // two seconds set earlier.
  context->Vorna_Parameters = defaults;
  testing::internal::CaptureStdout();
  EXPECT_THROW(context->Check_Context(defaults), Program_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Vorna Context :Ok, Neural Context :\nSelf_Wait :  2.000000000 /=  0.000050000\n");

  // Brings every level back in line, so that the two Projects fields changed next are the only
  // differences. Both are reported, the context's value on the left and the given one on the
  // right.
  context->Set_Context(defaults);
  context->Projects_Parameters.Unit_Max = 3;
  context->Projects_Parameters.With_Gtk = true;
  testing::internal::CaptureStdout();
  EXPECT_THROW(context->Check_Context(defaults), Program_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Vorna Context :Ok, Neural Context :Ok, System Context :Ok, Objects Context :Ok, "
            "Language Context :Ok, Projects Context :\nUnit_Max :  3 /=  1024\n"
            "with Gtk : TRUE /= FALSE\n");
}

TEST_F(VornVorna, PrepareProjectFollowsTheLanguageFlags) {
  vorn_test::Temp_Dir dir;
  // Makes the relative "ads/" below resolve inside the folder. Declared after dir, it is destroyed
  // first, so the old working directory is back before the folder is removed.
  vorn_test::Scoped_Cwd cwd(dir.Path());
  vorn_test::Put_File(dir / "ads/s.ads", "");
  VORNA_PARAMETERS_TYPE p = instance.Parameters();
  p.With_Ada = true;
  // Starts at the language level, which is enough to pass on With_Ada; the Gtk and Aws flags stay
  // false, and no "gui/" or "web/" folder is made.
  context->Set_Context(static_cast<const Parameters::LANGUAGE_PARAMETERS_TYPE&>(p));
  context->Prepare_Project("ads/", "gui/", "web/", "none");
  // ASSERT and not EXPECT, since the lines after it dereference the pointer.
  ASSERT_TRUE(context->Current_Project);
  ASSERT_TRUE(context->Current_Project->Specifications);
  EXPECT_EQ(context->Current_Project->Specifications->Count(), 1u);
}

}  // namespace
