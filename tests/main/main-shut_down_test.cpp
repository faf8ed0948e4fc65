// The ordered shut-down when one save fails: the main procedure runs in a child process (a
// death test), with the file-write seam failing every write of one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main/main-procedure.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;

// The real file system, but every file whose name holds `victim` fails to open for writing.
class One_File_Fails : public platform::File_System {
 public:
  explicit One_File_Fails(std::string victim) : victim_(std::move(victim)) {}
  std::unique_ptr<platform::Output_File> Open(const fs::path& path, bool append) override {
    if (path.filename().string().find(victim_) != std::string::npos)
      throw platform::Io_Error("injected: no space left on device");
    return real_.Open(path, append);
  }
  void Rename(const fs::path& from, const fs::path& to) override { real_.Rename(from, to); }
  void Remove(const fs::path& path) override { real_.Remove(path); }

 private:
  std::string victim_;
  platform::Failing_File_System real_{static_cast<std::size_t>(-1)};
};

// Runs the main procedure in `folder`, its keyboard at end of input at once, its output and
// errors in files of the folder, and exits with its status.
[[noreturn]] void Run_Main_In(const fs::path& folder, const std::string& failing) {
  One_File_Fails file_system(failing);
  platform::Scoped_File_System scope(file_system);
  if (::chdir(folder.c_str()) != 0) std::_Exit(90);
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("LANG", "en_US.UTF-8", 1);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open((folder / "said.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = ::open((folder / "errors.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) std::_Exit(91);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  const std::vector<std::string> arguments;
  std::exit(Main::Procedure::Main(arguments));
}

TEST(Main_Shut_DownDeathTest, AFailedSaveIsReportedAndEveryOtherSaveAndHaltStillRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this body again up to the statement: it must find the same folder.
  if (std::getenv("MAIN_SHUT_DOWN_FOLDER") == nullptr) {
    const fs::path mine = fs::temp_directory_path() / ("main-shut-down-" + std::to_string(::getpid()));
    ::setenv("MAIN_SHUT_DOWN_FOLDER", mine.c_str(), 1);
  }
  const fs::path folder = std::getenv("MAIN_SHUT_DOWN_FOLDER");
  fs::remove_all(folder);
  fs::create_directories(folder / "Archives");
  // Saved before the failing log table: the bank lines and the archived projects; after it:
  // the catalogue, whose cut second product is dropped by the rewrite.
  platform::Save_File(folder / "main_game.txt", "n\nd\np\n1\n2\n3\n4\nm\nhalf\n");
  // Written back in the writer's own form: the amount's image tells that it was rewritten.
  platform::Save_File(folder / "q-bank.txt",
                      "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-500\n");

  EXPECT_EXIT(Run_Main_In(folder, "nimb-logs"), testing::ExitedWithCode(1), "");

  const std::string said = platform::Read_File(folder / "said.log");
  // The halts, in order, after the failed save (the servers add lines of their own).
  std::size_t at = said.find("\nConsole ok!\n");
  ASSERT_NE(at, std::string::npos) << said;
  for (const char* line : {"\nHalting CPU process...\n", "\nCPU process halted.\n",
                           "\n 4.00\n", "\nHalting message box\n", "\nMessage box halted\n",
                           "\nHalting Servers\n", "\nEnd of Ctrl_C_Process\n"}) {
    at = said.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << said;
  }
  const std::string errors = platform::Read_File(folder / "errors.log");
  EXPECT_EQ(errors, "main: nimb-logs.txt not saved: injected: no space left on device\n");

  EXPECT_FALSE(fs::exists(folder / "nimb-logs.txt"));
  EXPECT_EQ(platform::Read_File(folder / "main_game.txt"),
            "n\nd\np\n 1.00\n 2.00\n 3.00\n 4.00\n");  // rewritten after the failure
  EXPECT_EQ(platform::Read_File(folder / "q-bank.txt"),
            "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n");
  EXPECT_TRUE(fs::exists(folder / "Projects.lst"));
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  fs::remove_all(folder);
}

}  // namespace
