#include "main/standins.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;

// The projects lists stand in for their subsystem, but the files they rewrite are the user's:
// what was read must come back whole, and a list that never had a file makes none.
TEST(Standin_Projects, A_List_Writes_Back_What_It_Read_And_An_Empty_One_Nothing) {
  const fs::path folder = fs::temp_directory_path() / ("standins-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string content = "alpha-1.0.0a 120.5\nb\xc3\xa9ta-0.2.1b 0.0\n";
  platform::Save_File(folder / "Projects.lst", content);

  Main::Standins::Projects_List list;
  std::string said;
  Main::Standins::Load_Projects(list, folder / "Projects.lst",
                                [&](std::string_view text) { said += text; });
  EXPECT_EQ(list.Project_Count, 2);
  EXPECT_EQ(said, "\n");  // the reader's closing empty line
  list.Default_Appended = true;  // the unnamed default project writes no line
  platform::Save_File(folder / "Projects.lst", "changed\n");
  Main::Standins::Save_Projects(list, folder / "Projects.lst");
  EXPECT_EQ(platform::Read_File(folder / "Projects.lst"), content);

  Main::Standins::Projects_List archives;
  Main::Standins::Save_Projects(archives, folder / "Archived.lst");
  EXPECT_FALSE(fs::exists(folder / "Archived.lst"));
  fs::remove_all(folder);
}

}  // namespace
