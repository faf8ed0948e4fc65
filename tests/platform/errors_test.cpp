/*
 * Checks what a raised error tells its catcher: the message is the source file's bare name and
 * line, while the full name is a separate string read through the base class. Unit_Line is tested
 * on its own first, then PLATFORM_RAISE must produce the same form.
 */
#include "platform/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

PLATFORM_DECLARE_ERROR(Spec_Error, "Q.ERRORS.SPEC_ERROR");

TEST(Unit_Line, NamesTheFileWithoutFoldersOrExtension) {
  struct Case {
    const char* file;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"/work/main/src/lib/q/q-ansi-windows.cpp", 152, "q-ansi-windows:152"},
      {"src/main/main.cpp", 283, "main:283"},
      {"q-ansi-windows.hpp", 7, "q-ansi-windows:7"},
      {"grelm", 1, "grelm:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Unit_Line(c.file, c.line), c.message) << c.file;
}

TEST(Raise, CarriesTheRaisingLineAndTheFullName) {
  int line = 0;
  try {
    // The + 1 holds only while the raise stands directly below this line; anything inserted
    // between them shifts the expected number.
    line = __LINE__ + 1;
    PLATFORM_RAISE(Spec_Error);
  } catch (const platform::Error& e) {
    EXPECT_EQ(std::string(e.what()), "errors_test:" + std::to_string(line));
    EXPECT_STREQ(e.Full_Name(), "Q.ERRORS.SPEC_ERROR");
    return;
  }
  FAIL() << "nothing raised";
}

TEST(Raise, BuiltInErrorsReportTheirNamesThroughTheBase) {
  struct Case {
    std::function<void()> raise;
    const char* full_name;
  };
  const Case cases[] = {
      {[] { throw platform::Constraint_Error(); }, "CONSTRAINT_ERROR"},
      {[] { throw platform::End_Error(); }, "END_ERROR"},
      {[] { throw platform::Encoding_Error(); }, "ENCODING_ERROR"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Records the failure without leaving the loop, so the remaining errors are still checked.
      ADD_FAILURE() << c.full_name << " not raised";
    } catch (const platform::Error& e) {
      EXPECT_STREQ(e.Full_Name(), c.full_name);
    }
  }
}

}  // namespace
