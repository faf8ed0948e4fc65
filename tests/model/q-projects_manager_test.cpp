/*
 * Tests the reading, writing and changing of the project lists, each test in a folder of its own.
 * One group loads lists made of directory names and seconds, checks the records and their numbers,
 * and saves them back. Another feeds faulty lists and expects an exact message while the projects
 * read earlier stay loaded. The last group drives a change through its journal: begin, make the
 * directory, note it, commit. It cuts that order short at chosen points and lets the next start
 * finish the change, undo it or refuse it.
 */
#include "model/q-projects_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// One list line as the writer forms it: the directory name, two blanks, the seconds with 17
// decimals and a line end, 40 bytes in all. It serves both as input and as the expected output, so
// a change of the number format shows up in several tests.
const std::string Ledger_Line = "Ledger-1.4.12c  3.60000000000000000E+03\n";

TEST(Projects_Manager, LedgerLineLoadsAndSavesBackByteForByte) {
  Folder folder;
  Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c");
  platform::Save_File(folder / "Projects.lst", Ledger_Line);

  PROJECTS_MANAGER_RECORD list;
  std::string said;
  // The callback gathers what the loader reports on its way; for a list of one project that is a
  // single line end.
  PM::Load_Projects(list, "Projects.lst", folder.Path(), [&](std::string_view s) { said += s; });
  EXPECT_EQ(said, "\n");
  ASSERT_EQ(list.Projects.size(), 1u);
  const auto& ledger = *list.Projects[0];
  EXPECT_EQ(ledger.Name, "Ledger");
  EXPECT_EQ(Q::Versions::Version_IO::Image(ledger.Version, '.'), "1.4.12c");
  // 3600 seconds are less than half a day, so they round to 0 days and stay whole in Work_Time.
  EXPECT_EQ(ledger.Work_Days, 0);
  EXPECT_EQ(ledger.Work_Time, platform::Duration(3600s));
  EXPECT_EQ(ledger.Project_Num, 1);
  EXPECT_EQ(list.Project_Count, 1);

  list.Projects.push_back(Q::Project::New_Blank_Project());  // writes no line
  // The file is overwritten first, so that the comparison below can succeed only if the save
  // really wrote the line again.
  platform::Save_File(folder / "Projects.lst", "changed\n");
  PM::Save_Projects(list, folder / "Projects.lst");
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), Ledger_Line);
}

// The days are the nearest whole number, a half going away from zero, and the rest makes up the
// difference, so it can have the opposite sign. 50000 s is about 0.58 days: 1 day and 50000 -
// 86400 = -36400 s. At 43200 the half rounds up to 1 day with -43200 left, while 43199 stays at 0
// days.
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
    // The table holds its rests in whole seconds, so the half second of 259200.5 needs this
    // branch; the 0 in its row is not compared. The value is exact in binary, which makes the
    // equality test reliable.
    if (c.seconds == 86400 * 3 + 0.5L) {
      EXPECT_EQ(split.Work_Time, platform::Duration(500ms));
    } else {
      EXPECT_EQ(split.Work_Time, platform::Duration(std::chrono::seconds(c.rest_seconds)))
          << static_cast<double>(c.seconds);
    }
  }
  // -43200 is still accepted above, and one second less is refused.
  EXPECT_THROW(PM::Split_Seconds(-43201), platform::Constraint_Error);
  // 2147483648 days is one more than a 32-bit signed count can hold.
  EXPECT_THROW(PM::Split_Seconds(86400.0L * 2147483648.0L), platform::Constraint_Error);
}

TEST(Projects_Manager, LoadStopsAtTheFirstBadLineKeepingTheProjectsBefore) {
  const std::string bad_lines[] = {
      "Gone-1.0.0a  1.0E+00\n",      // no such directory
      "B-1.0.0a  abc\n",             // seconds that are no number
      "B-1.0.0a  -9.0E+04\n",        // days below the range
  };
  // Both directories exist, so the two bad lines for B fail on their seconds and not on a missing
  // directory. -9.0E+04 s is about -1.04 days.
  for (const auto& bad : bad_lines) {
    Folder folder;
    Make_Project(folder / "A-1.0.0a", "A", "1.0.0a");
    Make_Project(folder / "B-1.0.0a", "B", "1.0.0a");
    // A good line follows the bad one: a loader that skipped the bad line and went on would end
    // with two projects and fail the size check.
    platform::Save_File(folder / "Projects.lst", "A-1.0.0a 60\n" + bad + "B-1.0.0a 1\n");
    PROJECTS_MANAGER_RECORD list;
    // The class of the failure differs by case, a missing directory being an Io_Error and bad
    // seconds a Constraint_Error, so any exception is accepted here; the message table further
    // down checks the classes.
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
  // Loading does not clear the record, so a caller that wants a fresh list must pass an empty one.
  // The same two directories are accepted again, since the check for a directory listed twice does
  // not refuse entries from an earlier load.
  PM::Load_Projects(list, "Projects.lst", folder.Path());
  ASSERT_EQ(list.Projects.size(), 4u);
  EXPECT_EQ(list.Projects[2]->Project_Num, 1);
  EXPECT_EQ(list.Projects[3]->Project_Num, 2);
  // After the second load the count is that of the lines just read, 2, and not the size of the
  // vector, 4.
  EXPECT_EQ(list.Project_Count, 2);

  // Only a missing list is absent; a folder of that name is refused, naming it.
  std::filesystem::create_directories(folder / "Folder.lst");
  // A missing list file is no error for either loader: both return, and the size check at the end
  // of the test shows that nothing was added.
  PM::Load_Projects(list, "Missing.lst", folder.Path());
  PM::Load_Archives(list, "Missing.lst", folder.Path());
  for (const bool archives : {false, true}) {
    try {
      if (archives)
        PM::Load_Archives(list, "Folder.lst", folder.Path());
      else
        PM::Load_Projects(list, "Folder.lst", folder.Path());
      ADD_FAILURE() << "a folder read as a list";
    } catch (const platform::Io_Error& e) {
      // The text is searched for and not compared whole, so the message may carry more around it.
      EXPECT_NE(std::string(e.what()).find("Folder.lst: Is a directory"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(list.Projects.size(), 4u);
}

// The list path is relative to the folder passed in, and the entries are looked up beside the
// list: the line says "Ledger-1.4.12c" without "Archives/", yet the project lies in "Archives".
// 86400 seconds come back as exactly one day with no rest.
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
  // Both files start with a line in them, so a save that skipped an empty list would leave the old
  // project behind and be noticed.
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

// A save must replace the list whole or not at all, because a list cut in the middle would lose
// projects at the next load.
TEST(Projects_Manager, AFailedSaveLeavesThePreviousFileWhole) {
  Folder folder;
  platform::Save_File(folder / "Projects.lst", "old\n");
  PROJECTS_MANAGER_RECORD list;
  auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
  project->Name = "Ledger";
  project->Work_Time = 3600s;
  list.Append(project);
  // The file system gives out after 10 bytes. The seconds alone take 23 characters, so the write
  // is sure to break off inside the first line.
  platform::Failing_File_System failing(10);
  {
    // The failing file system is in place only for this block; the check after it reads through
    // the normal one.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(PM::Save_Projects(list, folder / "Projects.lst"), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), "old\n");
}

// A number is given in order of arrival and does not follow the position. The blank project gets
// 1, then the next one is put in front of it at index 0 and gets 2.
TEST(Projects_Manager, NumbersGrowAndStopAtTheCapacity) {
  PROJECTS_MANAGER_RECORD list;
  list.Max_Projects = 2;
  list.Append(Q::Project::New_Blank_Project());
  list.Insert_Before_Last(std::make_shared<Q::Project::PROJECT_RECORD>());
  EXPECT_EQ(list.Projects[0]->Project_Num, 2);
  EXPECT_EQ(list.Projects[1]->Project_Num, 1);
  // The capacity is checked before anything changes, so the refused third project leaves both the
  // vector and the count at 2.
  EXPECT_THROW(list.Append(std::make_shared<Q::Project::PROJECT_RECORD>()),
               platform::Constraint_Error);
  EXPECT_EQ(list.Projects.size(), 2u);
  EXPECT_EQ(list.Project_Count, 2);
}

// Every refusal of a list file names the file, the line and what is wrong, with the failure
// of its kind; the projects of the lines before it stay loaded.
TEST(Projects_Manager, ARefusedLineNamesTheFileTheLineAndTheFault) {
  // The class of exception expected for a case, since callers can tell failures apart by class as
  // well as by text.
  enum Kind { CONSTRAINT, IO, END };
  struct Case {
    std::string list;
    // Prepares the directories a case needs, after A has been made and before the list is saved.
    std::function<void(const Folder&)> setup;
    Kind kind;
    std::string message;
  };
  // For cases whose fault shows without further directories being made.
  auto none = [](const Folder&) {};
  const Case cases[] = {
      {"Gone-1.0.0a 1\n", none, IO, "Projects.lst:2: no such project directory: Gone-1.0.0a"},
      {"Ledger-1.4.12c\n", none, CONSTRAINT, "Projects.lst:2: no blank between the directory and its seconds"},
      {"\n", none, CONSTRAINT, "Projects.lst:2: no blank between the directory and its seconds"},
      {"Ledger-1.4.12c abc\n", none, CONSTRAINT, "Projects.lst:2: bad seconds: abc"},
      // A name with a blank, as a list saved it before names were checked.
      {"My Proj-1.0.0a  0.00000000000000000E+00\n", none, CONSTRAINT,
       "Projects.lst:2: bad seconds: Proj-1.0.0a  0.00000000000000000E+00"},
      {"Ledger-1.4.12c -9.0E+04\n", none, CONSTRAINT, "Projects.lst:2: seconds out of range"},
      {"A-1.0.0a 5\n", none, CONSTRAINT, "Projects.lst:2: directory listed twice: A-1.0.0a"},
      {"../A-1.0.0a 5\n", none, CONSTRAINT, "Projects.lst:2: not a project directory name: \"../A-1.0.0a\""},
      // A file's control characters are quoted as escapes, never as they are.
      {"-\x1B]0;pwned\x07\x1B[2J\x1B[41m\x9Bred 5\n", none, CONSTRAINT,
       "Projects.lst:2: not a project directory name: \"-\\x1B]0;pwned\\x07\\x1B[2J\\x1B[41m\\x9Bred\""},
      {"Ledger-1.4.12c 5\x1B[2J\n", none, CONSTRAINT, "Projects.lst:2: bad seconds: 5\\x1B[2J"},
      {"Gone\x1B[41m-1.0.0a 1\n", none, IO, "Projects.lst:2: no such project directory: Gone\\x1B[41m-1.0.0a"},
      {"Other-1.0.0a 5\n", [](const Folder& f) { Make_Project(f / "Other-1.0.0a", "Ledger", "1.0.0a"); },
       CONSTRAINT, "Projects.lst:2: Other-1.0.0a: its files name the project Ledger-1.0.0a"},
      {"Old-1.0.0a 5\n", [](const Folder& f) { Make_Project(f / "Old-1.0.0a", "Old", "junk"); },
       CONSTRAINT, "Projects.lst:2: Old-1.0.0a: its files name the project Old-0.0.0a"},
      {"Short-1.0.0a 5\n",
       [](const Folder& f) {
         // The project is made complete and then one file is spoiled, so that the file under test
         // is the only thing wrong with it.
         Make_Project(f / "Short-1.0.0a", "Short", "1.0.0a");
         // The file ends after one line, and the message names the line that was expected next.
         // The inner file and line follow the place in the list, so both can be found.
         platform::Save_File(f / "Short-1.0.0a/Project.lst", "Short\n");
       },
       END, "Projects.lst:2: Short-1.0.0a/Project.lst:2: no second line"},
      {"Blank-1.0.0a 5\n",
       [](const Folder& f) {
         Make_Project(f / "Blank-1.0.0a", "Blank", "1.0.0a");
         platform::Save_File(f / "Blank-1.0.0a/Versions.lst", "");
       },
       END, "Projects.lst:2: Blank-1.0.0a/Versions.lst:1: no version line"},
      {"Anon-1.0.0a 5\n",
       [](const Folder& f) {
         Make_Project(f / "Anon-1.0.0a", "Anon", "1.0.0a");
         platform::Save_File(f / "Anon-1.0.0a/Copyright", "");
       },
       END, "Projects.lst:2: Anon-1.0.0a/Copyright:1: no author line"},
      {"Lost-1.0.0a 5\n",
       [](const Folder& f) {
         Make_Project(f / "Lost-1.0.0a", "Lost", "1.0.0a");
         // A removed file is an Io_Error, whereas the emptied one in the case before is an
         // End_Error.
         std::filesystem::remove(f / "Lost-1.0.0a/Copyright");
       },
       IO, "Projects.lst:2: Lost-1.0.0a/Copyright: no such file"},
      {"Big-1.0.0a 5\n",
       [](const Folder& f) {
         std::vector<std::string> units;
         for (int i = 1; i <= 257; ++i) units.push_back("U" + std::to_string(i));
         Make_Project(f / "Big-1.0.0a", "Big", "1.0.0a", units);
       },
       CONSTRAINT, "Projects.lst:2: Big-1.0.0a/Project.lst:259: more than 256 components"},
      {"Two-1.0.0a 5\n", [](const Folder& f) { Make_Project(f / "Two-1.0.0a", "Two Words", "1.0.0a"); },
       CONSTRAINT, "Projects.lst:2: Two-1.0.0a: its files name the project Two Words-1.0.0a"},
  };
  for (const auto& c : cases) {
    Folder folder;
    Make_Project(folder / "A-1.0.0a", "A", "1.0.0a");
    c.setup(folder);
    platform::Save_File(folder / "Projects.lst", "A-1.0.0a 60\n" + c.list);
    PROJECTS_MANAGER_RECORD list;
    try {
      PM::Load_Projects(list, "Projects.lst", folder.Path());
      ADD_FAILURE() << "loaded: " << c.list;
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // The catch is by reference to the common base, which keeps the real class of the error for
      // these casts.
      const Kind kind = dynamic_cast<const platform::Constraint_Error*>(&error) ? CONSTRAINT
                        : dynamic_cast<const platform::End_Error*>(&error)      ? END
                        : dynamic_cast<const platform::Io_Error*>(&error)       ? IO
                                                                                : Kind(-1);
      EXPECT_EQ(kind, c.kind) << c.message;
    }
    // Only the good first line counts: neither the refused project nor a half-read one may be left
    // in the list.
    ASSERT_EQ(list.Projects.size(), 1u) << c.message;
    EXPECT_EQ(list.Projects[0]->Name, "A");
  }

  // The archive list names the directory as it is read: under "Archives/".
  Folder folder;
  std::filesystem::create_directories(folder / "Archives");
  platform::Save_File(folder / "Archives/Projects.lst", "Gone-1.0.0a 1\n");
  PROJECTS_MANAGER_RECORD archives;
  try {
    PM::Load_Archives(archives, "Archives/Projects.lst", folder.Path());
    ADD_FAILURE() << "loaded a missing archive";
  } catch (const platform::Io_Error& error) {
    EXPECT_EQ(std::string(error.what()), "Archives/Projects.lst:1: no such project directory: Archives/Gone-1.0.0a");
  }
}

// Each project read waits a tenth of a second: the bound is checked before the first one, so
// a list of 4097 lines is refused at its line 4097 without reading any project.
TEST(Projects_Manager, AListBeyondTheBoundIsRefusedBeforeAnyProjectIsRead) {
  Folder folder;
  Make_Project(folder / "A-1.0.0a", "A", "1.0.0a");
  std::string text;
  // The names all differ, which keeps the refusal of a directory listed twice from getting in
  // first.
  for (int i = 1; i <= 4097; ++i) text += (i == 1 ? std::string("A-1.0.0a") : "P" + std::to_string(i) + "-1.0.0a") + " 0\n";
  platform::Save_File(folder / "Projects.lst", text);
  PROJECTS_MANAGER_RECORD list;
  // An arbitrary count that no load of this list would give; finding it unchanged shows that the
  // refusal comes before the record is touched.
  list.Project_Count = 7;
  try {
    PM::Load_Projects(list, "Projects.lst", folder.Path());
    ADD_FAILURE() << "loaded 4097 projects";
  } catch (const platform::Constraint_Error& error) {
    EXPECT_EQ(std::string(error.what()), "Projects.lst:4097: more than 4096 projects");
  }
  EXPECT_TRUE(list.Projects.empty());
  EXPECT_EQ(list.Project_Count, 7);
}

TEST(Projects_Manager, TheWriterRefusesTwoEntriesForOneDirectory) {
  Folder folder;
  platform::Save_File(folder / "Projects.lst", Ledger_Line);
  PROJECTS_MANAGER_RECORD list;
  // Two separate records with the same name and version stand for the same directory. Append takes
  // both, so it is the save that has to catch them.
  for (int i = 0; i < 2; ++i) {
    auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
    project->Name = "Ledger";
    project->Version = Q::Versions::Version_IO::Value("1.3.0b");
    list.Append(project);
  }
  // The whole directory name has to match, down to the letter that ends the version.
  EXPECT_TRUE(PM::Names_Directory(list, "Ledger-1.3.0b"));
  EXPECT_FALSE(PM::Names_Directory(list, "Ledger-1.3.0a"));
  EXPECT_THROW(PM::Save_Projects(list, folder / "Projects.lst"), platform::Constraint_Error);
  // The refusal comes before the file is replaced, so the old list survives.
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), Ledger_Line);
}

// A move and both list files are one change: a failed write puts everything back; a change
// whose undo failed too is finished by the next start.
TEST(Projects_Manager, AListChangeIsWholeOrUndoneOrFinishedAtTheNextStart) {
  const std::string alpha = "Alpha-1.0.0a  6.00000000000000000E+01\n";
  const std::string beta = "Beta-1.0.0a  6.00000000000000000E+01\n";
  // Both rounds fail at the same step, the write of "Projects.lst"; they differ in whether the
  // undo can still succeed.
  for (const bool undo_fails : {false, true}) {
    Folder folder;
    Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c");
    std::filesystem::create_directories(folder / "Archives");
    platform::Save_File(folder / "Projects.lst", Ledger_Line + alpha);
    // An old archive text to write back makes the undo fail once the budget is spent.
    const std::string old_archives = undo_fails ? beta : "";
    platform::Save_File(folder / "Archives/Projects.lst", old_archives);
    PM::List_Change change;
    change.Move_From = "Ledger-1.4.12c";
    change.Move_To = "Archives/Ledger-1.4.12c";
    // The texts are the complete new contents of the files, not lines to add, which is why the old
    // archive text is put in front.
    change.Archives_Text = old_archives + Ledger_Line;
    change.Projects_Text = alpha;
    PM::Begin_Change(folder.Path(), change);  // only to learn the journal's size
    const auto journal = std::filesystem::file_size(folder / PM::Journal_Name);
    // The trial journal must go, or the commit would not start from a folder without a pending
    // change.
    std::filesystem::remove(folder / PM::Journal_Name);
    {
      // The journal and "Archives/Projects.lst" are written; "Projects.lst" fails.
      platform::Failing_File_System failing(journal + change.Archives_Text->size() + 5);
      platform::Scoped_File_System scope(failing);
      EXPECT_THROW(PM::Commit_Change(folder.Path(), change), platform::Io_Error);
    }
    // With an empty old archive list the undo has no bytes to write back, so it succeeds even on
    // the used-up budget. It also removes the journal, so the next start finds nothing to do.
    if (!undo_fails) {
      EXPECT_TRUE(std::filesystem::is_directory(folder / "Ledger-1.4.12c"));
      EXPECT_FALSE(std::filesystem::exists(folder / "Archives/Ledger-1.4.12c"));
      EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), Ledger_Line + alpha);
      EXPECT_EQ(platform::Read_File(folder / "Archives/Projects.lst"), "");
      EXPECT_FALSE(std::filesystem::exists(folder / PM::Journal_Name));
      continue;
    }
    // The undo needed to write the beta line and could not. The journal that remains is the sole
    // record from which the next start can bring the folder to a whole state.
    ASSERT_TRUE(std::filesystem::exists(folder / PM::Journal_Name));
    // Writing works again here. The change is carried forward to its new state and not rolled
    // back: the project ends in "Archives" and both lists hold their new texts.
    EXPECT_EQ(PM::Finish_Interrupted_Change(folder.Path()),
              std::string(PM::Journal_Name) +
                  ": a change of the lists finished (Ledger-1.4.12c moved to Archives/Ledger-1.4.12c)");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Archives/Ledger-1.4.12c"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Ledger-1.4.12c"));
    EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), alpha);
    EXPECT_EQ(platform::Read_File(folder / "Archives/Projects.lst"), beta + Ledger_Line);
    EXPECT_FALSE(std::filesystem::exists(folder / PM::Journal_Name));
  }
}

TEST(Projects_Manager, ATreeCutShortBeforeItsListLineIsRemovedAtTheNextStart) {
  Folder folder;
  platform::Save_File(folder / "Projects.lst", Ledger_Line);
  PM::List_Change change;
  change.Made = "New-1.0.0a";
  change.Projects_Text = Ledger_Line + "New-1.0.0a  0.00000000000000000E+00\n";
  // The order matters: the journal is written before the directory exists, so a stop at a later
  // step leaves a trace of what was being made.
  PM::Begin_Change(folder.Path(), change);
  std::filesystem::create_directory(folder / "New-1.0.0a");
  // Notes the identity of the directory just created, while it is still empty. Without that note
  // the undo would refuse to remove the tree, as the Zeta-1.0.0a case below shows.
  PM::Record_Made(folder.Path(), change);
  Make_Project(folder / "New-1.0.0a", "New", "1.0.0a");  // killed before the list was saved
  // The change was begun but not committed, so the start undoes it: the tree goes and the list,
  // which was never rewritten, stays as it is.
  EXPECT_EQ(PM::Finish_Interrupted_Change(folder.Path()),
            std::string(PM::Journal_Name) + ": the making of New-1.0.0a undone");
  EXPECT_FALSE(std::filesystem::exists(folder / "New-1.0.0a"));
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), Ledger_Line);
  EXPECT_FALSE(std::filesystem::exists(folder / PM::Journal_Name));

  // Committed: the tree stays and is listed.
  change.Made_Identity.reset();
  // The same steps run to their end this time. The identity cleared above belonged to the removed
  // directory, and Record_Made has to note the one made now.
  PM::Begin_Change(folder.Path(), change);
  std::filesystem::create_directory(folder / "New-1.0.0a");
  PM::Record_Made(folder.Path(), change);
  Make_Project(folder / "New-1.0.0a", "New", "1.0.0a");
  PM::Commit_Change(folder.Path(), change);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "New-1.0.0a"));
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), *change.Projects_Text);

  // A journal this unit did not write is refused, naming its line; it is left for the user.
  platform::Save_File(folder / PM::Journal_Name, "made ../etc\nfrom \nto \nready 0\nprojects -1\narchives -1\n");
  try {
    PM::Finish_Interrupted_Change(folder.Path());
    ADD_FAILURE() << "a journal naming a directory above the folder was taken";
  } catch (const platform::Constraint_Error& error) {
    EXPECT_EQ(std::string(error.what()), std::string(PM::Journal_Name) + ":1: not a project directory: ../etc");
  }
  // Refusing must not delete the journal, so that the cause can still be looked at.
  EXPECT_TRUE(std::filesystem::exists(folder / PM::Journal_Name));
}

// Every entry below `root` with its kind and, for a file, its content.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    // Links are tested first because is_directory follows them, and a link to a project would
    // otherwise be recorded as a plain folder. The iterator does not descend into linked
    // directories by default.
    if (entry.is_symlink())
      entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = "file " + platform::Read_File(entry.path());
  }
  return entries;
}

// A journal that does not name a change this program could have made, or that does not match
// the folder (a journal come with a folder from elsewhere), is refused with the line that is
// wrong, and nothing is touched: above all, an undo never removes what the change did not
// make, listed or not.
TEST(Projects_Manager, AJournalNamingWhatNoChangeMadeIsRefusedAtItsLineAndNothingChanges) {
  // The remaining lines of a journal that is not ready and carries no list texts; a length of -1
  // means no text, while 0 means an empty one.
  const std::string tail = "ready 0\nprojects -1\narchives -1\n";
  struct Case {
    std::string journal;
    std::string refusal;  // after ".projects.journal:"
    bool no_archives = false;  // the folder "Archives" removed
  };
  // A text follows its length line as raw bytes, here "projects 40" and then the 40 bytes of the
  // line. The next field starts right after them, which is why "xyz" runs into "old-archives" in a
  // case below.
  const std::string ledger = "projects " + std::to_string(Ledger_Line.size()) + "\n" + Ledger_Line;
  // A well-formed move that passes the checks of its own lines, so the cases built on it fail on
  // the state of the folder instead.
  const std::string ready_move = "made \nfrom Ledger-1.4.12c\nto Archives/Ledger-1.4.12c\nready 1\n";
  const Case cases[] = {
      {"made .\nfrom \nto \n" + tail, "1: not a project directory: ."},
      {"made ..\nfrom \nto \n" + tail, "1: not a project directory: .."},
      {"made Archives\nfrom \nto \n" + tail, "1: not a project directory: Archives"},
      {"made billed.txt\nfrom \nto \n" + tail, "1: not a project directory: billed.txt"},
      {"made New 1-1.0.0a\nfrom \nto \n" + tail, "1: not a project directory: New 1-1.0.0a"},
      {"made New-1.0\nfrom \nto \n" + tail, "1: not a project directory: New-1.0"},
      {"made Ledger-1.4.12c\nfrom \nto \n" + tail,
       "1: a listed project, not made by this change: Ledger-1.4.12c"},
      {"made Link-1.0.0a\nfrom \nto \n" + tail,
       "1: not a directory this change made: Link-1.0.0a"},
      {"mode New-1.0.0a\nfrom \nto \n" + tail, "1: \"made \" expected"},
      {"made \nfrom Archives\nto Archives/Archives\n" + tail, "2: not a project directory: Archives"},
      {"made \x1B]0;x\x07-1.0.0a\nfrom \nto \n" + tail,
       "1: not a project directory: \\x1B]0;x\\x07-1.0.0a"},
      {"made \nfrom Ledger-1.4.12c\nto \x1B[2J\n" + tail,
       "3: not a move of Ledger-1.4.12c to or from Archives: \\x1B[2J"},
      {"made \nfrom Ledger-1.4.12c\nto ../Ledger-1.4.12c\n" + tail,
       "3: not a move of Ledger-1.4.12c to or from Archives: ../Ledger-1.4.12c"},
      {"made \nfrom Ledger-1.4.12c\nto Other-1.0.0a\n" + tail,
       "3: not a move of Ledger-1.4.12c to or from Archives: Other-1.0.0a"},
      {"made \nfrom \nto \nready 2\nprojects -1\narchives -1\n", "4: ready is 0 or 1"},
      // Torn: cut inside the new list's text.
      {"made \nfrom Ledger-1.4.12c\nto Archives/Ledger-1.4.12c\nready 1\nprojects 50\nAlpha",
       "5: shorter than its length"},
      {"made New-1.0.0a\nfrom \nto \n" + tail + tail, "6: more than one change"},
      // An unlisted project tree (the order model's own sources) that no journal noted as made.
      {"made Zeta-1.0.0a\nfrom \nto \n" + tail,
       "1: not known as the directory this change made: Zeta-1.0.0a (left as it is)"},
      {"made Zeta-1.0.0a\nfrom \nto \n" + tail + "made-id 1 2\nold-projects -1\nold-archives -1\n",
       "1: not the directory this change made: Zeta-1.0.0a"},
      {"made New-1.0.0a\nfrom \nto \nready 1\nprojects -1\narchives -1\n",
       "1: the directory this change made is missing: New-1.0.0a"},
      // Not ready, yet the list already is the new one: some other folder's journal.
      {"made Ledger-1.4.12c\nfrom \nto \nready 0\n" + ledger + "archives -1\n",
       "5: Projects.lst holds the new list already: not a change of this folder"},
      {ready_move + "projects 0\narchives -1\nmade-id -\nold-projects 3\nxyzold-archives -1\n",
       "5: Projects.lst holds neither its list before nor after the change"},
      {"made \nfrom Gone-1.0.0a\nto Archives/Gone-1.0.0a\nready 1\nprojects 0\narchives 0\n",
       "2: neither Gone-1.0.0a nor Archives/Gone-1.0.0a is a directory here"},
      {ready_move + "projects 0\narchives -1\n",
       "3: cannot move Ledger-1.4.12c to Archives/Ledger-1.4.12c: no folder Archives", true},
  };
  for (const Case& c : cases) {
    Folder folder;
    // Every case gets the same folder, holding one example of each thing a journal might wrongly
    // name: a listed project, an archived one, a plain file, a link and an unlisted tree.
    Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c");
    Make_Project(folder / "Archives/Old-1.0.0a", "Old", "1.0.0a");
    platform::Save_File(folder / "Projects.lst", Ledger_Line);
    platform::Save_File(folder / "Archives/Projects.lst", "Old-1.0.0a  6.00000000000000000E+01\n");
    platform::Save_File(folder / "billed.txt", " 1\n");
    // The name has the form of a project directory, but the entry is a link. Following it in an
    // undo would reach the files of the listed Ledger project.
    std::filesystem::create_directory_symlink(folder / "Ledger-1.4.12c", folder / "Link-1.0.0a");
    // A complete project that neither list mentions. Being unlisted is no proof that the change
    // made it, so it has to survive.
    Make_Project(folder / "Zeta-1.0.0a", "Zeta", "1.0.0a");
    if (c.no_archives) std::filesystem::remove_all(folder / "Archives");
    platform::Save_File(folder / PM::Journal_Name, c.journal);
    // Taken after the journal is saved, so the comparison at the end also shows that the refused
    // journal itself is left unchanged.
    const auto before = Snapshot(folder.Path());
    try {
      PM::Finish_Interrupted_Change(folder.Path());
      ADD_FAILURE() << "taken: " << c.journal;
    } catch (const platform::Constraint_Error& error) {
      EXPECT_EQ(std::string(error.what()), std::string(PM::Journal_Name) + ":" + c.refusal);
    }
    EXPECT_EQ(Snapshot(folder.Path()), before) << c.journal;
  }
}

}  // namespace
