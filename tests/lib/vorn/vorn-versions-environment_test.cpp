/*
 * Checks the two jobs of the environment unit: stepping the stored version and finding sources
 * modified since the start date. Both work from small files in a folder that separate Store
 * objects share, so the tests write state with one Store and often read it back with another.
 * Update_Version steps the major towards the given year, then applies the description and action
 * flags, and saves the result. The source checks walk the current project's table and compare each
 * file's modification time with the stored start date.
 */
#include "lib/vorn/vorn-versions-environment.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Vorn::Versions;
using vorn_test::Get_File;
using vorn_test::Put_File;
using vorn_test::Temp_Dir;

// Flag files as another process would leave them.
void Put_Flags(const Temp_Dir& dir, bool new_description, bool new_action) {
  Store s(dir.Path());
  s.New_Description = new_description;
  s.New_Action = new_action;
  // A flag that is false gets no file, so the cases also cover how a missing flag file is read.
  if (new_description) s.Write_New_Description();
  if (new_action) s.Write_New_Action();
}

TEST(VornUpdateVersion, FreshFolderStepsTheMajorAndWritesThirteenBytes) {
  Temp_Dir dir;
  Store store(dir.Path());
  EXPECT_EQ(Environment::Update_Version(store, 2025), 0);
  EXPECT_EQ(store.Version, (Version_Type{4, 0, 0, 'r'}));
  // Three four-byte numbers, lowest byte first, and one byte for the release letter make 13. The
  // explicit length keeps the zero bytes in the string.
  const std::string expected("\x04\0\0\0\0\0\0\0\0\0\0\0\x72", 13);
  EXPECT_EQ(Get_File(dir / "vorn.versions.version"), expected);
}

TEST(VornUpdateVersion, RuleCases) {
  struct Case {
    const char* what;
    Version_Type start;
    bool new_description, new_action;
    int year;
    // The year step comes first and clears minor and revision, so 2024.365.0 with a new
    // description becomes 2025.0.0 and then 2025.1.0 without meeting the guard at 365. A
    // description raises the minor and clears the revision, and an action then raises the
    // revision, so both flags turn 2025.10.7 into 2025.11.1. Either flag sets the release to 'a';
    // without them 'a' moves to 'b' and other letters stay.
    Version_Type expected;
    // A guard returns -1 and leaves the numbers alone. The release may still change, as in the
    // minor guard case, where 'b' is saved as 'a'.
    int result;
  } cases[] = {
      {"a becomes b", {2025, 10, 7, 'a'}, false, false, 2025, {2025, 10, 7, 'b'}, 0},
      {"other release stays", {2025, 10, 7, 'b'}, false, false, 2025, {2025, 10, 7, 'b'}, 0},
      {"new description", {2025, 10, 7, 'b'}, true, false, 2025, {2025, 11, 0, 'a'}, 0},
      {"new action", {2025, 10, 7, 'b'}, false, true, 2025, {2025, 10, 8, 'a'}, 0},
      {"both", {2025, 10, 7, 'b'}, true, true, 2025, {2025, 11, 1, 'a'}, 0},
      {"year step then minor", {2024, 365, 0, 'a'}, true, false, 2025, {2025, 1, 0, 'a'}, 0},
      {"one year per call", {2020, 3, 3, 'c'}, false, false, 2025, {2021, 0, 0, 'c'}, 0},
      {"minor guard", {2030, 365, 5, 'b'}, true, false, 2025, {2030, 365, 5, 'a'}, -1},
      {"revision guard", {2025, 1, 86399, 'a'}, false, true, 2025, {2025, 1, 86399, 'a'}, -1},
      {"major guard", {2398, 1, 1, 'a'}, false, false, 2399, {2398, 1, 1, 'a'}, -1},
      {"last major step", {2397, 1, 1, 'a'}, false, false, 2399, {2398, 0, 0, 'b'}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_Dir dir;
    Store setup(dir.Path());
    setup.Version = c.start;
    setup.Write_Version();
    Put_Flags(dir, c.new_description, c.new_action);

    Store store(dir.Path());
    EXPECT_EQ(Environment::Update_Version(store, c.year), c.result);
    // Read back through a new Store, because the file and not the memory of the first one is what
    // a later process sees.
    Store reread(dir.Path());
    reread.Read_Version();
    EXPECT_EQ(reread.Version, c.expected);
  }
}

TEST(VornUpdateVersion, SecondCallAfterBChangesNothing) {
  Temp_Dir dir;
  Store store(dir.Path());
  store.Version = {2025, 10, 7, 'a'};
  store.Write_Version();
  ASSERT_EQ(Environment::Update_Version(store, 2025), 0);
  // The release is 'b' by now, and without flags or a later year there is nothing left to step.
  ASSERT_EQ(Environment::Update_Version(store, 2025), 0);
  Store reread(dir.Path());
  reread.Read_Version();
  EXPECT_EQ(reread.Version, (Version_Type{2025, 10, 7, 'b'}));
}

TEST(VornUpdateVersion, NewVersionFalseWritesNothing) {
  Temp_Dir dir;
  Store store(dir.Path());
  store.New_Version = false;
  store.Write_New_Version();
  // The result is 0 here too, so it does not tell whether a version was written.
  EXPECT_EQ(Environment::Update_Version(store, 2025), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "vorn.versions.version"));
  EXPECT_EQ(store.Version, Initial_Version);
}

TEST(VornUpdateVersion, BadVersionFileFails) {
  Temp_Dir dir;
  // Four bytes hold the major alone. A shortened record must fail and not be filled up with
  // defaults.
  Put_File(dir / "vorn.versions.version", std::string("\x01\0\0\0", 4));
  Store store(dir.Path());
  EXPECT_THROW(Environment::Update_Version(store, 2025), platform::End_Error);
}

// A project context whose sources are the given paths, padded as the project tables hold them.
std::unique_ptr<Vorn::Projects::PROJECTS_CONTEXT_RECORD> Context_With(
    const std::vector<std::string>& paths) {
  auto context = std::make_unique<Vorn::Projects::PROJECTS_CONTEXT_RECORD>();
  context->Current_Project = std::make_unique<Vorn::Projects::PROJECT_RECORD_TYPE>(true);
  for (const std::string& p : paths) {
    std::string padded = p;
    // Blanks at the end make the check trim the path before it looks up the file. Resizing also
    // cuts, so the paths given here must not exceed 64 characters.
    padded.resize(64, ' ');
    context->Current_Project->Sources.Units.push_back({"", padded});
  }
  return context;
}

void Set_Mtime(const std::string& path, std::time_t seconds) {
  // The first entry is the access time and the second the modification time, which is the one the
  // checks depend on. A failed assertion below leaves only this helper, not the calling test.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class VornChangedSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start date is a calendar day without a zone. With local time set to UTC, its midnight is
    // exactly the value of Start.
    setenv("TZ", "UTC", 1);
    tzset();
    for (const char* name : {"a.ads", "b.ads", "c.ads", "m.adb", "n.adb", "u.ADS", "x.txt"}) {
      Put_File(dir / name, "x\n");
      // A file just written carries the present time and would count as new, so all are first set
      // to a day before the start.
      Set_Mtime(dir / name, Old);
    }
    // Start: 2025-01-02 00:00:00 UTC = 1735776000.
    Store s(dir.Path());
    s.Start_Date = {2025, 1, 2, platform::Duration::zero()};
    s.Write_Start_Date();
  }
  static constexpr std::time_t Start = 1735776000;
  static constexpr std::time_t Old = Start - 86400;
  Temp_Dir dir;
  // Built before SetUp writes the start date, so the tests rely on the date being read during the
  // check and not on construction.
  Store store{dir.Path()};
  Environment::New_Files files;
};

TEST_F(VornChangedSources, FindsFilesModifiedStrictlyAfterStartDate) {
  Set_Mtime(dir / "a.ads", Start);      // exactly at the start: not new
  Set_Mtime(dir / "b.ads", Start + 1);  // one second later: new
  Set_Mtime(dir / "u.ADS", Start + 9);  // upper-case extension: not a specification
  Set_Mtime(dir / "m.adb", Start + 5);
  Set_Mtime(dir / "n.adb", Start + 5);
  Set_Mtime(dir / "x.txt", Start + 5);
  auto context = Context_With(
      {dir / "a.ads", dir / "b.ads", dir / "u.ADS", dir / "n.adb", dir / "x.txt", dir / "m.adb"});

  std::string out = vorn_test::Stdout_Of(
      [&] { EXPECT_TRUE(Environment::Check_New_Specifications(store, files, *context)); });
  // The specification check prints nothing, while the implementation check names the files it
  // finds, in table order: n.adb before m.adb.
  EXPECT_EQ(out, "");
  EXPECT_EQ(*files.New_Specifications,
            (Vorn::Results::WIDE_LINES{platform::From_Latin1(dir / "b.ads")}));

  out = vorn_test::Stdout_Of(
      [&] { EXPECT_TRUE(Environment::Check_New_Implementations(store, files, *context)); });
  EXPECT_EQ(out, "Modified filename : " + (dir / "n.adb") + "\nModified filename : " +
                     (dir / "m.adb") + "\n");
  EXPECT_EQ(files.New_Implementations->size(), 2u);
}

TEST_F(VornChangedSources, ListIsReplacedOnlyByACheckThatFindsFiles) {
  auto context = Context_With({dir / "a.ads", dir / "b.ads", dir / "c.ads"});
  Set_Mtime(dir / "a.ads", Start + 1);
  Set_Mtime(dir / "b.ads", Start + 1);
  ASSERT_TRUE(Environment::Check_New_Specifications(store, files, *context));
  // Keeps a second reference to the first list, to tell a replaced list from one changed in place.
  const auto first = files.New_Specifications;
  EXPECT_EQ(first->size(), 2u);

  Set_Mtime(dir / "a.ads", Old);
  Set_Mtime(dir / "b.ads", Old);
  EXPECT_FALSE(Environment::Check_New_Specifications(store, files, *context));
  EXPECT_EQ(files.New_Specifications, first);  // kept as it was

  Set_Mtime(dir / "c.ads", Start + 1);
  ASSERT_TRUE(Environment::Check_New_Specifications(store, files, *context));
  EXPECT_EQ(*files.New_Specifications,
            (Vorn::Results::WIDE_LINES{platform::From_Latin1(dir / "c.ads")}));
  EXPECT_EQ(first->size(), 2u);  // the earlier list itself is not changed

  // A project without sources finds nothing either, so the list with c.ads stays.
  auto empty = Context_With({});
  EXPECT_FALSE(Environment::Check_New_Specifications(store, files, *empty));
  EXPECT_EQ(files.New_Specifications->size(), 1u);
}

TEST_F(VornChangedSources, DefaultStartDateMakesEveryFileNew) {
  // Without the file the default start date applies, and it lies before Old, so even untouched
  // files count as modified.
  std::filesystem::remove(dir / "vorn.versions.start_date");
  auto context = Context_With({dir / "a.ads", dir / "c.ads"});
  EXPECT_TRUE(Environment::Check_New_Specifications(store, files, *context));
  EXPECT_EQ(files.New_Specifications->size(), 2u);
}

TEST_F(VornChangedSources, Failures) {
  Vorn::Projects::PROJECTS_CONTEXT_RECORD no_project;
  // A context without a current project is refused before the list is touched, so it is still the
  // empty one it began with.
  EXPECT_THROW(Environment::Check_New_Specifications(store, files, no_project),
               platform::Constraint_Error);
  EXPECT_TRUE(files.New_Specifications->empty());

  // A source that is in the table but not on disk is an error and is not skipped.
  auto missing = Context_With({dir / "gone.ads"});
  EXPECT_THROW(Environment::Check_New_Specifications(store, files, *missing), platform::Error);

  Store bad(dir.Path());
  // Writing accepts 31 April. The failure comes in the check, which needs a real point in time to
  // compare with.
  bad.Start_Date = {2025, 4, 31, platform::Duration::zero()};  // no such day
  bad.Write_Start_Date();
  auto context = Context_With({dir / "a.ads"});
  EXPECT_THROW(Environment::Check_New_Specifications(store, files, *context), platform::Error);
}

}  // namespace
