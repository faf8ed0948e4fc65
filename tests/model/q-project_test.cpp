/*
 * Builds projects from directories on disk and checks the record that comes out, then exercises
 * that record in memory. The loading tests have Make_Project write a full directory below a
 * Folder, in some cases overwrite one of its files, and call Create_Project with the directory
 * name and the parent path. The record tests set fields or call methods directly and compare the
 * totals or the printed line. Failures are told apart by exception type: Io_Error for an absent
 * directory, End_Error for a file that ends too early, Constraint_Error for a capacity or range
 * exceeded.
 */
#include "model/q-project.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/project_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using Q::Project::Create_Project;
using Q::Project::PROJECT_RECORD;
using project_test::Folder;
using project_test::Make_Project;
using namespace std::chrono_literals;

// Counts from 1, so the last name carries the count; a count of 0 gives an empty list.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("Unit_" + std::to_string(i));
  return names;
}

TEST(Create_Project, ReadsNameVersionComponentsAndAuthorFromTheDirectory) {
  Folder folder;
  Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c", {"Ledger.Core", "Ledger.Io"},
               "Ann Author");
  auto project = Create_Project("Ledger-1.4.12c", folder.Path());
  EXPECT_EQ(project->Name, "Ledger");
  EXPECT_EQ(Q::Versions::Version_IO::Image(project->Version, '.'), "1.4.12c");
  ASSERT_EQ(project->Component_Count(), 2);
  EXPECT_EQ(project->Components[0].Name, "Ledger.Core");
  EXPECT_EQ(project->Components[1].Name, "Ledger.Io");
  EXPECT_EQ(project->Copyright, "Ann Author");
  // This is the capacity, not the number found, which is 2 here.
  EXPECT_EQ(project->Max_Components(), 256);
  // What the list sets is left to it.
  EXPECT_EQ(project->Project_Num, 0);
  EXPECT_EQ(project->Work_Days, 0);
  EXPECT_EQ(project->Work_Time.count(), 0);
}

TEST(Create_Project, TakesAtMost256ComponentsAndAnyVersionLine) {
  struct Case {
    // Two of these lines are not components: 258 lines hold 256 names and just fit, 259 hold 257
    // and are refused.
    int lines;  // of "Project.lst"
    std::string version_line;
    int components;  // -1: fails
    std::string version;
  };
  const Case cases[] = {
      {2, "1.2.3b", 0, "1.2.3b"},
      {258, "abc", 256, "0.0.0a"},
      {259, "1.2.3b", -1, ""},
  };
  for (const auto& c : cases) {
    Folder folder;
    Make_Project(folder / "P-1.0.0a", "P", c.version_line, Numbered(c.lines - 2));
    if (c.components < 0) {
      EXPECT_THROW(Create_Project("P-1.0.0a", folder.Path()), platform::Constraint_Error);
      continue;
    }
    auto project = Create_Project("P-1.0.0a", folder.Path());
    EXPECT_EQ(project->Component_Count(), c.components) << c.lines;
    // The directory says 1.0.0a throughout, so the version must come from the file; the unreadable
    // "abc" gives 0.0.0a instead of an error.
    EXPECT_EQ(Q::Versions::Version_IO::Image(project->Version, '.'), c.version) << c.lines;
    // back() needs a non-empty list, which the two-line case does not have.
    if (c.components > 0) {
      EXPECT_EQ(project->Components.back().Name, "Unit_256");
    }
  }
}

TEST(Create_Project, FailsOnAMissingOrShortFile) {
  Folder folder;
  EXPECT_THROW(Create_Project("Absent-1.0.0a", folder.Path()), platform::Io_Error);

  Make_Project(folder / "Short-1.0.0a", "Short", "1.0.0a");
  // The project is complete before this file is cut to one line, so the error can only come from
  // the cut; the two blocks below work the same way.
  platform::Save_File(folder / "Short-1.0.0a/Project.lst", "Short\n");
  EXPECT_THROW(Create_Project("Short-1.0.0a", folder.Path()), platform::End_Error);

  Make_Project(folder / "Anon-1.0.0a", "Anon", "1.0.0a");
  platform::Save_File(folder / "Anon-1.0.0a/Copyright", "");
  EXPECT_THROW(Create_Project("Anon-1.0.0a", folder.Path()), platform::End_Error);

  Make_Project(folder / "Blank-1.0.0a", "Blank", "1.0.0a");
  platform::Save_File(folder / "Blank-1.0.0a/Versions.lst", "");
  EXPECT_THROW(Create_Project("Blank-1.0.0a", folder.Path()), platform::End_Error);
}

TEST(Project_Record, AddComponentStopsAtTheCapacity) {
  PROJECT_RECORD project(2);
  project.Add_Component("A");
  project.Add_Component("B");
  EXPECT_THROW(project.Add_Component("C"), platform::Constraint_Error);
  ASSERT_EQ(project.Component_Count(), 2);
  EXPECT_EQ(project.Components[1].Name, "B");
  EXPECT_THROW(PROJECT_RECORD(8193), platform::Constraint_Error);
  // A blank project has no room even for a first component.
  EXPECT_THROW(Q::Project::New_Blank_Project()->Add_Component("X"), platform::Constraint_Error);
}

TEST(Project_Record, WorkTimeGrowsByTheSpanSinceTheSessionStart) {
  const platform::Time start = platform::Time::Of_Local(2026, 3, 1, 10h);
  PROJECT_RECORD project;
  project.Set_Session_Start(start);
  project.Add_Work_Time(start + 90s);
  EXPECT_EQ(project.Work_Time, platform::Duration(90s));
  // The session start stays: a second call adds the span again; an earlier time lowers it.
  project.Add_Work_Time(start + 90s);
  EXPECT_EQ(project.Work_Time, platform::Duration(180s));
  // The span is -200 s, taking 180 s to -20 s; nothing is borrowed from Work_Days.
  project.Add_Work_Time(start - 200s);
  EXPECT_EQ(project.Work_Time, platform::Duration(-20s));
  EXPECT_EQ(project.Work_Days, 0);

  PROJECT_RECORD never_started;
  // With no session start set, the span counts from time zero, so 5,000,000 microseconds add 5 s.
  never_started.Add_Work_Time(platform::Time::From_Microseconds(5'000'000));
  EXPECT_EQ(never_started.Work_Time, platform::Duration(5s));

  PROJECT_RECORD full;
  // Leaves room for 10 ticks, fewer than one microsecond takes, so the addition throws and the
  // total must stay as it was.
  full.Work_Time = platform::Duration(INT64_MAX - 10);
  EXPECT_THROW(full.Add_Work_Time(platform::Time::From_Microseconds(1)), platform::Constraint_Error);
  EXPECT_EQ(full.Work_Time.count(), INT64_MAX - 10);
}

TEST(Project_Record, ListLineHasTheDirectoryAndAnEighteenDigitTotal) {
  PROJECT_RECORD ledger;
  ledger.Name = "Ledger";
  ledger.Version = Q::Versions::Version_IO::Value("1.4.12c");
  ledger.Work_Time = 3600s;
  std::ostringstream line;
  ledger.Put_Project_Line(line);
  // Of the two spaces before the number, the second is the sign position of a non-negative value.
  EXPECT_EQ(line.str(), "Ledger-1.4.12c  3.60000000000000000E+03\n");

  ledger.Work_Days = 1;
  // One day is 86400 s, and 86400 - 36400 = 50000, printed as 5.0E+04.
  ledger.Work_Time = -36400s;
  // Empties the buffer, otherwise the first line would still precede the second.
  line.str("");
  ledger.Put_Project_Line(line);
  EXPECT_EQ(line.str(), "Ledger-1.4.12c  5.00000000000000000E+04\n");

  std::ostringstream blank;
  Q::Project::Null_Project.Put_Project_Line(blank);
  EXPECT_EQ(blank.str(), "");
}

TEST(Project_Record, SecondsImageKeepsItsSignPosition) {
  EXPECT_EQ(Q::Project::Seconds_Image(0.0L), " 0.00000000000000000E+00");
  EXPECT_EQ(Q::Project::Seconds_Image(-36400.0L), "-3.64000000000000000E+04");
  EXPECT_EQ(Q::Project::Seconds_Image(1.5e-3L), " 1.50000000000000000E-03");
  // The exponent has at least two digits and widens to three here, so the image is not of fixed
  // length.
  EXPECT_EQ(Q::Project::Seconds_Image(1.0e120L), " 1.00000000000000000E+120");
}

}  // namespace
