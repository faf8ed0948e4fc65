#include "lib/vorn/vorn-projects.hpp"

#include <gtest/gtest.h>

#include "lib/vorn/vorn-engineering.hpp"
#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Vorn::Projects;
using vorn_test::Put_File;

// Removes the padding so that paths can be compared as plain text, and keeps the table order,
// which the tests rely on.
std::vector<std::string> Paths(const LIBRARY_RECORD_TYPE& table) {
  std::vector<std::string> out;
  for (const UNIT_RECORD_TYPE& u : table.Units) out.push_back(Trimmed(u.Path));
  return out;
}

// A project tree in a temporary working directory.
class VornProjects : public ::testing::Test {
 protected:
  void SetUp() override {
    Put_File(dir / "Foo-1.0.0a/Project.lst", "Foo\nignored\nlib\n\nextra\n");
    for (const char* f : {"Foo/Foo/src/main.adb", "Foo/Foo/src/b_main.adb", "Foo/Foo/src/notes.txt",
                          "Foo/lib/src/lib/b.ads", "Foo/lib/src/lib/a.adb", "Foo/lib/src/lib/c.ada",
                          "Foo/lib/src/lib/d.txt", "Foo/extra/src/lib/z.ads"})
      Put_File(dir / (std::string("Foo-1.0.0a/") + f), "");
  }
  vorn_test::Temp_Dir dir;
  // Must stay below dir: members are built in this order and destroyed in reverse, so the folder
  // exists before it is entered and is left before it goes away.
  vorn_test::Scoped_Cwd cwd{dir.Path()};
  // The first number is the width of the stored texts, the second the largest number of units in a
  // table.
  Instance projects{1024, 1024};
};

TEST_F(VornProjects, LoadsMainSourcesThenEachLibraryInLineOrder) {
  PROJECT_RECORD_TYPE project(true);
  projects.Load_Project(project, "Foo-1.0.0a");
  // Files of one folder come in name order, so b_main.adb precedes main.adb. The folders follow
  // the list file instead, so lib comes before extra.
  EXPECT_EQ(Paths(project.Sources), (std::vector<std::string>{
                                        "./Foo-1.0.0a/Foo/Foo/src/b_main.adb",
                                        "./Foo-1.0.0a/Foo/Foo/src/main.adb",
                                        "./Foo-1.0.0a/Foo/lib/src/lib/a.adb",
                                        "./Foo-1.0.0a/Foo/lib/src/lib/b.ads",
                                        "./Foo-1.0.0a/Foo/lib/src/lib/c.ada",
                                        "./Foo-1.0.0a/Foo/extra/src/lib/z.ads",
                                    }));
  EXPECT_EQ(project.Sources.Units[0].Name.size(), 1024u);
  EXPECT_EQ(Trimmed(project.Sources.Units[0].Name), "b_main.adb");
  EXPECT_EQ(project.Main_Name, "Foo");
  EXPECT_EQ(project.Library_Name, "c.ada");  // the last entry after line 3; no ".ads" to cut
  ASSERT_TRUE(project.Project);
  EXPECT_TRUE(dynamic_cast<Vorn::Engineering::VORNA_PROJECT_TYPE*>(project.Project.get()));
}

TEST_F(VornProjects, ListFileCases) {
  struct Case {
    const char* what;
    const char* list;
    std::vector<const char*> files;
    const char* main_name;
    const char* library_name;
    std::size_t count;
  } cases[] = {
      {"library ending in b.ads", "P\n\nlib\n", {"P/P/src/m.adb", "P/lib/src/lib/b.ads"}, "P", "b", 2},
      {"one main source, empty library", "P\n\n\n", {"P/P/src/m.adb"}, "P", "", 1},
      {"missing library", "P\n\nnone\n", {"P/P/src/m.adb"}, "P", "", 1},
      {"two main sources, empty line 3", "P\n\n\n", {"P/P/src/m.adb", "P/P/src/n.adb"}, "P",
       "n.adb", 2},
      {"suffix .adb", "demo.adb\n\n", {"demo.adb/demo.adb/src/m.adb"}, "demo", "", 1},
      {"trailing blanks kept in the path", "demo   \nx", {"demo   /demo   /src/m.adb"}, "demo", "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vorn_test::Temp_Dir root;
    Put_File(root / "Project.lst", c.list);
    for (const char* f : c.files) Put_File(root / f, "");
    PROJECT_RECORD_TYPE project(false);
    projects.Load_Project(project, root.Path().string());
    EXPECT_EQ(project.Main_Name, c.main_name);
    EXPECT_EQ(project.Library_Name, c.library_name);
    EXPECT_EQ(project.Sources.Count(), c.count);
  }
}

TEST_F(VornProjects, MissingOrShortListFile) {
  PROJECT_RECORD_TYPE project(true);
  project.Main_Name = "kept";
  project.Sources.Units.push_back({"x", "y"});
  projects.Load_Project(project, "Nowhere");
  // A missing list file is not an error. The old sources are cleared all the same, while the main
  // name keeps its earlier value.
  EXPECT_EQ(project.Sources.Count(), 0u);
  EXPECT_EQ(project.Main_Name, "kept");
  EXPECT_TRUE(project.Project);

  Put_File(dir / "Short/Project.lst", "OnlyOne\n");
  project.Project.reset();
  EXPECT_THROW(projects.Load_Project(project, "Short"), platform::End_Error);
  // The project object is attached before the list is read, so it is there even after the failure.
  EXPECT_TRUE(project.Project);
}

TEST_F(VornProjects, TableLimits) {
  PROJECT_RECORD_TYPE project(true);
  projects.Add_Sources(project, "Foo-1.0.0a/Foo/lib/src/lib/");
  projects.Add_Sources(project, "Foo-1.0.0a/Foo/lib/src/lib/");
  EXPECT_EQ(project.Sources.Count(), 6u);  // every file twice

  Instance small(1024, 2);
  PROJECT_RECORD_TYPE full(true);
  // The third file breaks the limit of 2. The two entries added before it stay in the table, so a
  // caller that catches the error holds a partial list.
  EXPECT_THROW(small.Add_Sources(full, "Foo-1.0.0a/Foo/lib/src/lib/"), platform::Constraint_Error);
  EXPECT_EQ(Paths(full.Sources), (std::vector<std::string>{"./Foo-1.0.0a/Foo/lib/src/lib/a.adb",
                                                           "./Foo-1.0.0a/Foo/lib/src/lib/b.ads"}));

  // The name a.adb fits into 20 characters, but its path with the leading "./" has 34, so the
  // entry is refused as a whole.
  Instance narrow(20, 1024);
  PROJECT_RECORD_TYPE longer(true);
  EXPECT_THROW(narrow.Add_Sources(longer, "Foo-1.0.0a/Foo/lib/src/lib/"), platform::Constraint_Error);
  EXPECT_EQ(longer.Sources.Count(), 0u);

  EXPECT_THROW(Instance(0, 1), platform::Constraint_Error);
  EXPECT_THROW(Instance(1, 65537), platform::Constraint_Error);
}

TEST_F(VornProjects, PrepareProjectCollectsWhatTheFlagsAsk) {
  Put_File(dir / "ads/a.ads", "");
  Put_File(dir / "ads/a.adb", "");
  Put_File(dir / "gui/g.ads", "");
  Vorn::Parameters::PROJECTS_PARAMETERS_TYPE flags;
  flags.With_Ada = true;
  flags.With_Gtk = true;
  PROJECTS_CONTEXT_RECORD context;
  projects.Prepare_Project(context, flags, "ads/", "gui/", "web/", "Foo-1.0.0a");
  ASSERT_TRUE(context.Current_Project);
  // With_Ada decides which record type is created, so the cast checks that choice.
  auto* with_ada = dynamic_cast<PROJECT_WITH_ADA_RECORD_TYPE*>(context.Current_Project.get());
  ASSERT_NE(with_ada, nullptr);
  EXPECT_TRUE(with_ada->With_Gui);
  // The folder also holds a.adb, which is left out because a specification table takes .ads files.
  EXPECT_EQ(Paths(*with_ada->Specifications), std::vector<std::string>{"./ads/a.ads"});
  EXPECT_EQ(Paths(with_ada->Gui_Specifications), std::vector<std::string>{"./gui/g.ads"});
  EXPECT_EQ(with_ada->Web_Specifications.Count(), 0u);
  EXPECT_EQ(with_ada->Sources.Count(), 6u);

  flags.With_Ada = false;
  // The context gets a new project here, so with_ada must not be used after this call.
  projects.Prepare_Project(context, flags, "ads/", "gui/", "web/", "Nowhere");
  EXPECT_NE(dynamic_cast<PROJECT_WITHOUT_ADA_RECORD_TYPE*>(context.Current_Project.get()), nullptr);
  EXPECT_FALSE(context.Current_Project->Specifications.has_value());

  PROJECT_RECORD_TYPE plain(true);
  projects.Collect_Specifications(plain, "gui/none/");
  // A missing folder yields a table that is present but empty. That differs from the case above,
  // where no table was asked for and the optional has no value.
  EXPECT_EQ(plain.Specifications->Count(), 0u);
}

TEST(VornEngineering, AttachGivesTheHolderItsOwnCopy) {
  Vorn::Engineering::VORNA_PROJECT_TYPE p;
  p.First_Text = std::make_shared<std::string>("one");
  PROJECT_RECORD_TYPE holder(false);
  Vorn::Engineering::Attach_Project(holder, p);
  auto first = holder.Project;
  // Replaces the pointer in p, not the text behind it. The test therefore shows that the record
  // was copied, not that the text was.
  p.First_Text = std::make_shared<std::string>("changed");
  EXPECT_EQ(*first->First_Text, "one");
  Vorn::Engineering::Attach_Project(holder, p);
  // A second attach makes a new object instead of overwriting the first, so whoever still holds
  // the earlier one sees no change.
  EXPECT_NE(holder.Project, first);
  EXPECT_EQ(*first->First_Text, "one");  // the earlier copy is left alone

  Vorn::Classified::PROJECT_CLASS a, b;
  a.Third_Text = std::make_shared<std::string>("t");
  b.Third_Text = std::make_shared<std::string>("t");
  EXPECT_FALSE(a == b);  // same text, other objects
  b.Third_Text = a.Third_Text;
  EXPECT_TRUE(a == b);
}

}  // namespace
