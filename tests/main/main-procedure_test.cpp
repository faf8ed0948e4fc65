// The built program, run in a directory of its own: the one-shot actions, the command-line
// checks and the ways the start-up ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;

class Main_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("main-cmd-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  platform::Run_Result Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), MAIN_PROGRAM);
    platform::Run_Options options;
    options.Directory = folder_;
    options.Capture = true;
    return platform::Run_Program(arguments, options);
  }

  // Runs the program with no keyboard (its input at its end at once) and HOME in the folder;
  // LANG names a language, so that the MANAGER agent says nothing at its start.
  platform::Run_Result Run_Without_Keyboard() {
    platform::Run_Options options;
    options.Directory = folder_;
    options.Capture = true;
    return platform::Run_Program(
        {"sh", "-c", "HOME=\"$1\" LANG=en_US.UTF-8 exec \"$0\" < /dev/null", MAIN_PROGRAM,
         folder_.string()},
        options);
  }

  std::optional<std::string> Total_File() {
    return platform::Read_File_If_Exists(folder_ / "q.shared.total_sum");
  }

  static std::string Bytes_Of(std::int32_t count) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xFF);
    return bytes;
  }

  // A project directory as the project lists read it back.
  void Make_Project(const fs::path& directory, const std::string& name, const std::string& version) {
    fs::create_directories(directory);
    platform::Save_File(directory / "Versions.lst", version + "\n");
    platform::Save_File(directory / "Project.lst", name + "\n" + name + "\n");
    platform::Save_File(directory / "Copyright", "nobody\n");
  }

  fs::path folder_;
};

const std::string Set_Line = "Going to set parameters...\n";
const std::string Halted_Line = "Message box halted\n";

// Each of `texts` as it occurs in `output`, in order of occurrence: a line that is the text, or a
// line of screen drawing (it holds an escape sequence) that an agent wrote without a line end
// and that ends with the text. Threads write their lines in between, so each writer's lines are
// compared in their order, not the whole output.
std::vector<std::string> Lines_Among(const std::string& output,
                                     const std::vector<std::string>& texts) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + start, end - start);
    // A line that ends a stretch of screen drawing counts for the longest text it ends with
    // ("...initialized" is "initialized", not "d").
    const std::string* best = nullptr;
    for (const std::string& text : texts) {
      const bool whole = line == text;
      if (whole || (line.find('\x1b') != std::string_view::npos && line.ends_with(text))) {
        if (whole) {
          best = &text;
          break;
        }
        if (best == nullptr || text.size() > best->size()) best = &text;
      }
    }
    if (best != nullptr) found.push_back(*best);
    start = end + 1;
  }
  return found;
}

TEST_F(Main_Program, Help_Lists_Every_Parameter_And_Ends_With_Success) {
  auto result = Run({"-h"});
  EXPECT_EQ(result.Status, 0);
  const std::string& out = result.Output;
  EXPECT_EQ(out.rfind(Set_Line + "Help: Pelora [ Options [ Parameters ] ]\nHelp: Options : \n", 0),
            0u)
      << out;
  EXPECT_NE(out.find("\n-g : Descibe the term geometry ; (eg : 67x240) => String\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n-t : print fixed from -999999.99 to 999999.99 => \n"), std::string::npos);
  EXPECT_NE(out.find("\n-s : with AWS => Boolean\n" + Halted_Line), std::string::npos) << out;
}

TEST_F(Main_Program, Only_The_First_Given_One_Shot_Action_Acts) {
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line_after_set;  // the line printed right after "Going to set ..."
    bool total_written;
  };
  const std::vector<Case> cases = {
      {{"-v"}, "0.25.0a\n", false},
      {{"-h", "-v"}, "Help: Pelora [ Options [ Parameters ] ]\n", false},
      {{"-v", "-i", "5", "-t"}, "0.25.0a\n", false},
      {{"-t", "-i", "5"}, Halted_Line, true},  // -i acts, -t is not looked at
      {{"-t"}, " 0.00\n", false},              // no file: the total is 0
      {{"-h", "-g", "999x1", "-s", "pink"}, "Help: Pelora [ Options [ Parameters ] ]\n", false},
      {{"-v", "-g", "67x"}, "0.25.0a\n", false},
  };
  for (const auto& c : cases) {
    fs::remove(folder_ / "q.shared.total_sum");
    auto result = Run(c.arguments);
    std::string label = c.arguments.front() + " ...";
    EXPECT_EQ(result.Status, 0) << label;
    EXPECT_EQ(result.Output.rfind(Set_Line + c.first_line_after_set, 0), 0u)
        << label << ": " << result.Output;
    EXPECT_TRUE(result.Output.ends_with(Halted_Line)) << label;
    EXPECT_EQ(Total_File().has_value(), c.total_written) << label;
  }
  auto version = Run({"-v"});
  EXPECT_EQ(version.Output, Set_Line + "0.25.0a\n" + Halted_Line);
}

TEST_F(Main_Program, Initialize_Stores_The_Four_Byte_Total_Within_Its_Range) {
  struct Case {
    const char* amount;
    std::optional<std::int32_t> stored;  // none: refused, the file unchanged
  };
  const std::vector<Case> cases = {
      {"1234.5", 123450},  {"999999.99", 99999999}, {"-999999.99", -99999999},
      {"1000000", {}},     {"-1000000", {}},        {"12,5", {}},
      {"abc", {}},
  };
  for (const auto& c : cases) {
    platform::Save_File(folder_ / "q.shared.total_sum", Bytes_Of(777));
    auto result = Run({"-i", c.amount});
    if (c.stored) {
      EXPECT_EQ(result.Status, 0) << c.amount;
      EXPECT_EQ(result.Output, Set_Line + Halted_Line) << c.amount;
      EXPECT_EQ(Total_File(), Bytes_Of(*c.stored)) << c.amount;
    } else {
      EXPECT_NE(result.Status, 0) << c.amount;
      EXPECT_EQ(Total_File(), Bytes_Of(777)) << c.amount;
    }
  }
  ASSERT_EQ(Run({"-i", "-12.3"}).Status, 0);
  EXPECT_EQ(Run({"-t"}).Output, Set_Line + "-12.30\n" + Halted_Line);
}

TEST_F(Main_Program, Bad_Geometry_Style_Or_Switch_Is_Refused) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;           // goes on to build the agency
    const char* said = "";   // a line the program must have printed
  };
  const std::vector<Case> cases = {
      {{"-g", "83x100"}, false},
      {{"-g", "40x321"}, false},
      {{"-g", "0x10"}, false},
      {{"-g", "67x"}, false},
      {{"-g", "axb"}, false},
      {{"-s", "pink"}, false, "Style error : not an style\n"},
      {{"-x"}, false, "Invalid Switch x\nOther error in initialization of Main_Interface.\n"},
      {{"-g", "82x320"}, true},
      {{"-g", "1x1"}, true},
      {{"-g", "80"}, true},  // no "x": 56 x 160
      {{"-s", " color_and_white "}, true},
  };
  for (const auto& c : cases) {
    // No catalogue in the folder: an accepted command line ends at "Step 1".
    auto result = Run(c.arguments);
    std::string label = c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
    EXPECT_NE(result.Status, 0) << label;
    EXPECT_EQ(result.Output.find("Going to make Agence...") != std::string::npos, c.accepted)
        << label << ": " << result.Output;
    EXPECT_NE(result.Output.find(c.said), std::string::npos) << label << ": " << result.Output;
    EXPECT_NE(result.Output.find(Halted_Line), std::string::npos) << label;
  }
}

TEST_F(Main_Program, Start_Up_Stops_Before_Step_1_Without_Home_And_At_It_Without_Catalogue) {
  platform::Save_File(folder_ / "main_game.txt", "");
  const char* home = std::getenv("HOME");
  std::string saved = home != nullptr ? home : "";
  ::unsetenv("HOME");
  auto without_home = Run({});
  if (home != nullptr) ::setenv("HOME", saved.c_str(), 1);
  EXPECT_NE(without_home.Status, 0);
  EXPECT_NE(without_home.Output.find("Step 0\n"), std::string::npos) << without_home.Output;
  EXPECT_EQ(without_home.Output.find("Step 1"), std::string::npos) << without_home.Output;

  fs::remove(folder_ / "main_game.txt");
  auto without_catalogue = Run({});
  EXPECT_NE(without_catalogue.Status, 0);
  EXPECT_NE(without_catalogue.Output.find(
                "Step 1\nProducts file : main_game.txt : not found.\n"),
            std::string::npos)
      << without_catalogue.Output;
  EXPECT_FALSE(fs::exists(folder_ / "main_game.txt"));
}

TEST_F(Main_Program, An_Error_After_Step_1_Ends_Every_Thread_And_Saves_Nothing) {
  platform::Save_File(folder_ / "main_game.txt", "");
  platform::Save_File(folder_ / "q-bank.txt",
                      "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-500\nno tabs here\n");
  auto result = Run({});  // would never return if a thread were left running
  EXPECT_NE(result.Status, 0);
  // The file and the line where reading stopped.
  EXPECT_NE(result.Output.find("raised CONSTRAINT_ERROR : q-bank.txt:2: not a bank line"),
            std::string::npos)
      << result.Output;
  EXPECT_NE(result.Output.find("Loading stocks...\nDone.\n"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Output.find("Console ok!"), std::string::npos);
  EXPECT_TRUE(result.Output.ends_with(Halted_Line)) << result.Output;
  EXPECT_FALSE(fs::exists(folder_ / "Projects.lst"));
  EXPECT_EQ(platform::Read_File(folder_ / "main_game.txt"), "");
}

TEST_F(Main_Program, Trees_Are_Taken_In_Or_Refused_At_Their_Place_In_The_Start_Up) {
  // The trees are read while the start-up pauses, but a refusal is told where a tree's restore
  // stands: after what the steps before it say, and only when nothing before it was refused.
  struct Case {
    const char* label;
    bool catalogue;
    const char* file;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"organizer", true, "q-organizer.txt", "raised CONSTRAINT_ERROR : q-organizer.txt:2: "},
      {"person", true, "q-person.txt", "raised CONSTRAINT_ERROR : q-person.txt:2: "},
      {"catalogue first", false, "q-organizer.txt",
       "Products file : main_game.txt : not found.\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (c.catalogue) platform::Save_File(folder_ / "main_game.txt", "");
    platform::Save_File(folder_ / c.file, "UNIVERSE\n x\n");
    const auto result = Run_Without_Keyboard();
    EXPECT_NE(result.Status, 0) << c.label;
    const auto said = result.Output.find(c.said);
    ASSERT_NE(said, std::string::npos) << c.label << ": " << result.Output;
    const auto restore = result.Output.find("Going to restore Organizer...\n");
    if (c.catalogue) {
      EXPECT_LT(restore, said) << c.label << ": " << result.Output;
    } else {
      EXPECT_EQ(restore, std::string::npos) << c.label << ": " << result.Output;
      EXPECT_EQ(result.Output.find(c.file), std::string::npos) << c.label << ": " << result.Output;
    }
    EXPECT_EQ(result.Output.find("Going to set App.Initialized..."), std::string::npos)
        << c.label << ": " << result.Output;
    EXPECT_EQ(platform::Read_File(folder_ / c.file), "UNIVERSE\n x\n") << c.label;
  }

  // Whole trees are read ahead and taken in: the start-up goes on past them.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  platform::Save_File(folder_ / "main_game.txt", "");
  const std::string tree = "UNIVERSE\n 1\n2024-05-02 08:30:00\nUniverse\n 1\n 0\n"
                           "CONTENT\n 1\n2024-05-02 08:30:00\nItem\n 0\nnote\n 0.00\n 0\n";
  platform::Save_File(folder_ / "q-organizer.txt", tree);
  platform::Save_File(folder_ / "q-person.txt", tree);
  const auto result = Run_Without_Keyboard();
  EXPECT_EQ(result.Status, 0) << result.Output;
  const std::vector<std::string> lines = {"Going to restore Organizer...",
                                          "Going to set App.Initialized...", "Console ok!"};
  EXPECT_EQ(Lines_Among(result.Output, lines),
            (std::vector<std::string>{lines[0], lines[1], lines[1], lines[2]}))
      << result.Output;
}

TEST_F(Main_Program, An_End_Of_File_At_Start_Up_Saves_Nothing) {
  // A log file cut inside a pair ends in an end-of-file error at start-up: the refusal names
  // it, and no file is written, not even the catalogue.
  platform::Save_File(folder_ / "main_game.txt", "n\nd\np\n1\n2\n3\n4\n");
  platform::Save_File(folder_ / "nimb-logs.txt", " 12.0\n");
  platform::Save_File(folder_ / "Projects.lst", "alpha-1.0.0a 5.0\n");
  Make_Project(folder_ / "alpha-1.0.0a", "alpha", "1.0.0a");
  auto result = Run({});
  EXPECT_NE(result.Status, 0);
  EXPECT_EQ(result.Output.find("Halting"), std::string::npos) << result.Output;
  EXPECT_EQ(result.Output.find("CPU ok!"), std::string::npos) << result.Output;
  EXPECT_NE(result.Output.find(Halted_Line), std::string::npos) << result.Output;
  EXPECT_NE(result.Output.find("raised END_ERROR : nimb-logs.txt: ends after line 1, inside a "
                               "pair (seconds, then a percentage)"),
            std::string::npos)
      << result.Output;
  EXPECT_EQ(platform::Read_File(folder_ / "main_game.txt"), "n\nd\np\n1\n2\n3\n4\n");
  EXPECT_EQ(platform::Read_File(folder_ / "nimb-logs.txt"), " 12.0\n");
  EXPECT_EQ(platform::Read_File(folder_ / "Projects.lst"), "alpha-1.0.0a 5.0\n");
}

TEST_F(Main_Program, Without_Keyboard_It_Starts_Then_Shuts_Down_In_Order_And_Saves) {
  const std::string product = "n\nd\np\n 1.00\n 2.00\n 3.00\n 4.00\n";
  // The second product is cut short: it is dropped, and the quit writes back only the first.
  platform::Save_File(folder_ / "main_game.txt", "n\nd\np\n1\n2\n3\n4\nm\nhalf\n");
  fs::create_directories(folder_ / "Archives");
  platform::Save_File(folder_ / "Archives/Projects.lst", "old-1.0.0a 3.0\n");
  Make_Project(folder_ / "Archives/old-1.0.0a", "old", "1.0.0a");

  auto result = Run_Without_Keyboard();
  EXPECT_EQ(result.Status, 0) << result.Output;
  const auto console_ok = result.Output.find("\nConsole ok!\n");
  ASSERT_NE(console_ok, std::string::npos) << result.Output;
  const std::string start_up = result.Output.substr(0, console_ok + 1);
  EXPECT_TRUE(start_up.starts_with(Set_Line)) << result.Output;
  // The main procedure's own lines, in order; the agents' and the servers' threads write theirs
  // in between.
  const std::vector<std::string> main_lines = {
      "Going to set parameters...", "Going to make Agence...", "Step 0", "Step 1",
      "n", "d", "p", " 1.00", " 2.00", " 3.00", " 4.00", "m", "half",
      "Going to Term initialization...", "Going to restore Organizer...",
      "Going to set App.Initialized...", "initialized",
      "Going to restore Billed...", "Going to restore Charged...",
      "Going to set App.Initialized...",
      "Going to restore Billed...", "Going to restore Charged...",
      "Loading stocks...", "Done.",
      "Loading Archives/Projects.lst..", "Done.",  // only the list that is there
      "CPU ok!"};
  EXPECT_EQ(Lines_Among(start_up, main_lines), main_lines) << result.Output;
  // The DIALOG agent's, in order (no glossary and no samples here: each fails to its pane).
  const std::vector<std::string> dialog_lines = {
      "Loading ./data/glossary.txt, please wait...", "initializing sample_set",
      "Samples set initialization...", "Going to train"};
  EXPECT_EQ(Lines_Among(start_up, dialog_lines), dialog_lines) << result.Output;
  // The two listening threads', once the catalogue is read: each announces its sockets, then
  // that they are initialized.
  const std::string initialize = "Server initialize sockets...";
  const std::string initialized = "Server sockets initialized.";
  const auto listeners =
      Lines_Among(start_up.substr(start_up.find("\nhalf\n")), {initialize, initialized});
  EXPECT_EQ(listeners.size(), 4u) << result.Output;
  EXPECT_EQ(std::count(listeners.begin(), listeners.end(), initialize), 2) << result.Output;
  if (!listeners.empty()) {
    EXPECT_EQ(listeners.front(), initialize) << result.Output;
  }
  const std::string shut_down = "Halting CPU process...\nCPU process halted.\n" + product +
                                "Halting message box\nMessage box halted\n"
                                "Halting Servers\nMain server halted\nProduct server halted\n"
                                "End of Ctrl_C_Process\n";
  EXPECT_TRUE(result.Output.ends_with(shut_down)) << result.Output;
  EXPECT_GT(result.Output.find("Halting CPU"), console_ok);

  EXPECT_EQ(platform::Read_File(folder_ / "main_game.txt"), product);
  EXPECT_EQ(platform::Read_File_If_Exists(folder_ / "Projects.lst"), "");  // no named project
  EXPECT_EQ(platform::Read_File(folder_ / "Archives/Projects.lst"),
            "old-1.0.0a  3.00000000000000000E+00\n");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "nimb-logs.txt"));
  for (const char* untouched : {"q-bank.txt", "hardstock.txt", "softstock.txt"})
    EXPECT_FALSE(fs::exists(folder_ / untouched)) << untouched;
}

}  // namespace
