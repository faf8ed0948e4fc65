#include "model/q-projects_manager.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/project_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using Q::Projects_Manager::PROJECTS_MANAGER_RECORD;
using project_test::Folder;
using project_test::Make_Project;
using namespace std::chrono_literals;
namespace PM = Q::Projects_Manager;

const std::string Ledger_Line = "Ledger-1.4.12c  3.60000000000000000E+03\n";

TEST(Projects_Manager, LedgerLineLoadsAndSavesBackByteForByte) {
  Folder folder;
  Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c");
  platform::Save_File(folder / "Projects.lst", Ledger_Line);

  PROJECTS_MANAGER_RECORD list;
  std::string said;
  PM::Load_Projects(list, "Projects.lst", folder.Path(), [&](std::string_view s) { said += s; });
  EXPECT_EQ(said, "\n");
  ASSERT_EQ(list.Projects.size(), 1u);
  const auto& ledger = *list.Projects[0];
  EXPECT_EQ(ledger.Name, "Ledger");
  EXPECT_EQ(Q::Versions::Version_IO::Image(ledger.Version, '.'), "1.4.12c");
  EXPECT_EQ(ledger.Work_Days, 0);
  EXPECT_EQ(ledger.Work_Time, platform::Duration(3600s));
  EXPECT_EQ(ledger.Project_Num, 1);
  EXPECT_EQ(list.Project_Count, 1);

  list.Projects.push_back(Q::Project::New_Blank_Project());  // writes no line
  platform::Save_File(folder / "Projects.lst", "changed\n");
  PM::Save_Projects(list, folder / "Projects.lst");
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), Ledger_Line);
}

TEST(Projects_Manager, SecondsSplitIntoRoundedDaysAndASignedRest) {
  struct Case {
    long double seconds;
    std::int32_t days;
    std::int64_t rest_seconds;
  };
  const Case cases[] = {
      {3600, 0, 3600}, {50000, 1, -36400}, {43200, 1, -43200}, {43199, 0, 43199},
      {-43200, -1, 43200}, {86400 * 3 + 0.5L, 3, 0},
  };
  for (const auto& c : cases) {
    auto split = PM::Split_Seconds(c.seconds);
    EXPECT_EQ(split.Work_Days, c.days) << static_cast<double>(c.seconds);
    if (c.seconds == 86400 * 3 + 0.5L) {
      EXPECT_EQ(split.Work_Time, platform::Duration(500ms));
    } else {
      EXPECT_EQ(split.Work_Time, platform::Duration(std::chrono::seconds(c.rest_seconds)))
          << static_cast<double>(c.seconds);
    }
  }
  EXPECT_THROW(PM::Split_Seconds(-43201), platform::Constraint_Error);
  EXPECT_THROW(PM::Split_Seconds(86400.0L * 2147483648.0L), platform::Constraint_Error);
}

TEST(Projects_Manager, LoadStopsAtTheFirstBadLineKeepingTheProjectsBefore) {
  const std::string bad_lines[] = {
      "Gone-1.0.0a  1.0E+00\n",      // no such directory
      "B-1.0.0a  abc\n",             // seconds that are no number
      "B-1.0.0a  -9.0E+04\n",        // days below the range
  };
  for (const auto& bad : bad_lines) {
    Folder folder;
    Make_Project(folder / "A-1.0.0a", "A", "1.0.0a");
    Make_Project(folder / "B-1.0.0a", "B", "1.0.0a");
    platform::Save_File(folder / "Projects.lst", "A-1.0.0a 60\n" + bad + "B-1.0.0a 1\n");
    PROJECTS_MANAGER_RECORD list;
    EXPECT_ANY_THROW(PM::Load_Projects(list, "Projects.lst", folder.Path())) << bad;
    ASSERT_EQ(list.Projects.size(), 1u) << bad;
    EXPECT_EQ(list.Projects[0]->Name, "A");
    EXPECT_EQ(list.Projects[0]->Work_Time, platform::Duration(60s));  // a plain integer reads
    EXPECT_EQ(list.Project_Count, 1);
  }
}

TEST(Projects_Manager, ASecondLoadAppendsNumberedFromOneAndNoFileChangesNothing) {
  Folder folder;
  Make_Project(folder / "A-1.0.0a", "A", "1.0.0a");
  Make_Project(folder / "B-2.0.0b", "B", "2.0.0b");
  platform::Save_File(folder / "Projects.lst", "A-1.0.0a 1\nB-2.0.0b 2\n");
  PROJECTS_MANAGER_RECORD list;
  PM::Load_Projects(list, "Projects.lst", folder.Path());
  PM::Load_Projects(list, "Projects.lst", folder.Path());
  ASSERT_EQ(list.Projects.size(), 4u);
  EXPECT_EQ(list.Projects[2]->Project_Num, 1);
  EXPECT_EQ(list.Projects[3]->Project_Num, 2);
  EXPECT_EQ(list.Project_Count, 2);

  std::filesystem::create_directories(folder / "Folder.lst");
  PM::Load_Projects(list, "Missing.lst", folder.Path());
  PM::Load_Projects(list, "Folder.lst", folder.Path());
  PM::Load_Archives(list, "Folder.lst", folder.Path());
  EXPECT_EQ(list.Projects.size(), 4u);
}

TEST(Projects_Manager, ArchivesAreReadFromTheFilesOwnDirectory) {
  Folder folder;
  Make_Project(folder / "Archives/Ledger-1.4.12c", "Ledger", "1.4.12c");
  platform::Save_File(folder / "Archives/Projects.lst", "Ledger-1.4.12c  8.64000000000000000E+04\n");
  PROJECTS_MANAGER_RECORD archives;
  PM::Load_Archives(archives, "Archives/Projects.lst", folder.Path());
  ASSERT_EQ(archives.Projects.size(), 1u);
  EXPECT_EQ(archives.Projects[0]->Work_Days, 1);
  EXPECT_EQ(archives.Projects[0]->Work_Time.count(), 0);
  EXPECT_EQ(archives.Projects[0]->Project_Num, 1);
}

TEST(Projects_Manager, EmptiedListsAreSavedAsEmptyFiles) {
  Folder folder;
  platform::Save_File(folder / "Projects.lst", Ledger_Line);
  std::filesystem::create_directories(folder / "Archives");
  platform::Save_File(folder / "Archives/Projects.lst", Ledger_Line);

  PROJECTS_MANAGER_RECORD projects;  // only the blank project
  projects.Projects.push_back(Q::Project::New_Blank_Project());
  PM::Save_Projects(projects, folder / "Projects.lst");
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), "");

  PROJECTS_MANAGER_RECORD archives;  // the last archived project was restored
  PM::Save_Archives(archives, folder / "Archives/Projects.lst");
  EXPECT_EQ(platform::Read_File(folder / "Archives/Projects.lst"), "");
}

TEST(Projects_Manager, AFailedSaveLeavesThePreviousFileWhole) {
  Folder folder;
  platform::Save_File(folder / "Projects.lst", "old\n");
  PROJECTS_MANAGER_RECORD list;
  auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
  project->Name = "Ledger";
  project->Work_Time = 3600s;
  list.Append(project);
  platform::Failing_File_System failing(10);
  {
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(PM::Save_Projects(list, folder / "Projects.lst"), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), "old\n");
}

TEST(Projects_Manager, NumbersGrowAndStopAtTheCapacity) {
  PROJECTS_MANAGER_RECORD list;
  list.Max_Projects = 2;
  list.Append(Q::Project::New_Blank_Project());
  list.Insert_Before_Last(std::make_shared<Q::Project::PROJECT_RECORD>());
  EXPECT_EQ(list.Projects[0]->Project_Num, 2);
  EXPECT_EQ(list.Projects[1]->Project_Num, 1);
  EXPECT_THROW(list.Append(std::make_shared<Q::Project::PROJECT_RECORD>()),
               platform::Constraint_Error);
  EXPECT_EQ(list.Projects.size(), 2u);
  EXPECT_EQ(list.Project_Count, 2);
}

}  // namespace
