/*
 * Checks how single constants in Ada source files are rewritten and how the stored version reaches
 * them. Change_Value copies a file line by line, passes the first line that mentions the name
 * through Rewritten_Line, and puts the result in place of the old file. The Version_IO calls read
 * the version from its file, build the path of the versions unit and hand one value each to that
 * rewriting. The tests compare whole files, since spacing and line ends are part of the result.
 */
#include "lib/vorn/vorn-versions-editting.hpp"

#include <gtest/gtest.h>

#include "lib/vorn/vorn-versions-version_io.hpp"
#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Vorn::Versions;
using vorn_test::Get_File;
using vorn_test::Put_File;
using vorn_test::Temp_Dir;

// The kept part runs to one character past the "=", which is normally a blank. For ":= 3;" that
// leaves ":= ", then come the new value and " ; ", and the old value with its semicolon is
// dropped.
TEST(VornEditting, RewrittenLines) {
  struct Case {
    const char* line;
    const char* value;
    const char* expected;
  } cases[] = {
      {"   Current_Major : constant := 3;", "4", "   Current_Major : constant := 4 ; "},
      {"X=1", "2", "X=12 ; "},  // the character after "=" stays and merges
      {"--X", "7", "-7 ; "},    // no "=": the first character alone
      {"X=", "9", "X=9 ; "},    // "=" last: kept up to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Editting::Rewritten_Line(c.line, c.value), c.expected);
  }
}

TEST(VornEditting, ChangeValueRewritesOnlyTheFirstMention) {
  Temp_Dir dir;
  const std::string file = dir / "unit.ads";
  Put_File(file,
           "-- Date is set by the tool\n"
           "   Date : constant String := \"old\";\n"
           "   Other_Date : constant String := \"x\";\n"
           "end Unit;");
  const std::string out =
      vorn_test::Stdout_Of([&] { Editting::Change_Value(file, "Date", "\"2025\""); });
  EXPECT_EQ(out, "Change value of Date to \"2025\" in " + file + " ; \n");
  // Later lines that contain the name, even inside Other_Date, are copied unchanged. The last line
  // had no line end and gains one.
  EXPECT_EQ(Get_File(file),
            "-\"2025\" ; \n"
            "   Date : constant String := \"old\";\n"
            "   Other_Date : constant String := \"x\";\n"
            "end Unit;\n");
  // The name of any work file would show up here, so the rewrite must leave nothing beside the
  // target.
  EXPECT_EQ(vorn_test::Names_In(dir.Path()), std::vector<std::string>{"unit.ads"});
}

TEST(VornEditting, FileWithoutTheNameIsCopiedAndMissingFileUntouched) {
  Temp_Dir dir;
  const std::string file = dir / "a.adb";
  Put_File(file, "line one\n\nline three");
  vorn_test::Stdout_Of([&] { Editting::Change_Value(file, "Absent", "1"); });
  EXPECT_EQ(Get_File(file), "line one\n\nline three\n");

  const std::string out =
      vorn_test::Stdout_Of([&] { Editting::Change_Value(dir / "none.adb", "X", "1"); });
  // The message is printed even when the file does not exist, so it is no proof of a change. The
  // count below shows that no file was created.
  EXPECT_EQ(out, "Change value of X to 1 in " + (dir / "none.adb") + " ; \n");
  EXPECT_EQ(vorn_test::Names_In(dir.Path()).size(), 1u);
}

TEST(VornEditting, FailedRewriteKeepsTheOriginal) {
  Temp_Dir dir;
  const std::string file = dir / "v.ads";
  const std::string original = "   Current_Minor : constant := 6;\n" + std::string(200, '-') + "\n";
  Put_File(file, original);
  platform::Failing_File_System failing(10);
  {
    // The failing file system is active in this block alone; the checks after it must read through
    // the normal one.
    platform::Scoped_File_System scoped(failing);
    testing::internal::CaptureStdout();
    EXPECT_THROW(Editting::Change_Value(file, "Current_Minor", "7"), platform::Error);
    // The text is not needed, but the capture has to be closed before another one can start.
    testing::internal::GetCapturedStdout();
  }
  // The old content must survive a write that fails partway, so the target may be replaced only
  // after the new text is complete.
  EXPECT_EQ(Get_File(file), original);
  EXPECT_EQ(vorn_test::Names_In(dir.Path()), std::vector<std::string>{"v.ads"});
}

TEST(VornEditting, FileNamesOfTheVariants) {
  // The folder keeps the letter case of the name while the file is lower case: Bar gives
  // Bar-versions and bar-versions.ads.
  EXPECT_EQ(Editting::Spec_File_Name("foo", "Bar", "versions"),
            "foo/Bar-versions/src/lib/bar-versions.ads");
  // An empty root still contributes its slash, so the path starts at the file system root.
  EXPECT_EQ(Editting::Spec_File_Name("", "Bar", "versions"), "/Bar-versions/src/lib/bar-versions.ads");
  EXPECT_EQ(Editting::Body_File_Name("foo-bar", "foo", "-bar"), "foo-bar/foo-bar/src/foo-bar.adb");
}

TEST(VornVersionIO, Images) {
  EXPECT_EQ(Version_IO::Image({3, 6, 14, 'r'}, '.'), "3.6.14r");
  EXPECT_EQ(Version_IO::Image({2025, 0, 0, 'a'}, '.'), "2025.0.0a");
  // The separator stands between the numbers only; the release letter follows directly.
  EXPECT_EQ(Version_IO::Image({1, 2, 3, 'z'}, '-'), "1-2-3z");
}

TEST(VornVersionIO, SetCurrentConstantsFromThePersistentVersion) {
  Temp_Dir dir;
  vorn_test::Scoped_Cwd cwd(dir.Path());
  Store store(dir.Path());
  store.Version = {2025, 11, 42, 'b'};
  store.Write_Version();
  store.Version = Initial_Version;  // the file, not memory, is what counts
  const std::string versions_unit = "root/Proj-versions/src/lib/proj-versions.ads";
  Put_File(dir / versions_unit,
           "package Proj.Versions is\n"
           "   Current_Major : constant := 3;\n"
           "   Current_Minor : constant := 6;\n"
           "   Current_Revision : constant := 14;\n"
           "   Current_Release : constant Character := 'r';\n"
           "end Proj.Versions;\n");
  // The four calls rewrite the same file in turn, so each must keep what the earlier ones changed.
  const std::string out = vorn_test::Stdout_Of([&] {
    Version_IO::Set_Current_Major(store, "root", "Proj");
    Version_IO::Set_Current_Minor(store, "root", "Proj");
    Version_IO::Set_Current_Revision(store, "root", "Proj");
    Version_IO::Set_Current_Release(store, "root", "Proj");
  });
  // The release is written as a character literal in quotes, the three numbers without them.
  EXPECT_EQ(Get_File(dir / versions_unit),
            "package Proj.Versions is\n"
            "   Current_Major : constant := 2025 ; \n"
            "   Current_Minor : constant := 11 ; \n"
            "   Current_Revision : constant := 42 ; \n"
            "   Current_Release : constant Character := 'b' ; \n"
            "end Proj.Versions;\n");
  EXPECT_NE(out.find("Change value of Current_Release to 'b' in versions ; \nwith filename : " +
                     versions_unit + "\n"),
            std::string::npos);
}

TEST(VornVersionIO, BadVersionFailsBeforeAnyFileIsTouched) {
  Temp_Dir dir;
  // The length is passed because the text contains zero bytes, at which a plain literal would end.
  // Three bytes are too few for a version record.
  Put_File(dir / "vorn.versions.version", std::string("\x01\0\0", 3));
  Store store(dir.Path());
  testing::internal::CaptureStdout();
  EXPECT_THROW(Version_IO::Set_Current_Major(store, (dir / "r"), "P"), platform::End_Error);
  // Empty output shows that the version is read before the change is announced, so a bad version
  // file stops the call ahead of any rewriting.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
