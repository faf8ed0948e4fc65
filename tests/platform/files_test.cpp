/*
 * Saves, appends and reads real files in a fresh temporary folder, and checks that a save either
 * replaces the whole target or leaves it as it was. Failures are staged with Failing_File_System,
 * whose budget is the number of bytes it writes before Io_Error is raised; Scoped_File_System
 * makes it current until the scope object dies. Reading the target and listing the folder then
 * show what is really on disk. Further tests cover paths that are refused and the conversion
 * between UTF-8 files and wide lines.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.hpp"

namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "files_test.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of pattern,
    // which afterwards holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every name in the folder: a save must leave no temporary file behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(Files, SaveCreatesThenReplacesTheWholeFile) {
  fs::path target = dir_ / "q.balance.balance";
  // The contents shrink from 21 bytes to 6 and then to none, so a save that wrote over the old
  // bytes without cutting the file would leave a visible tail.
  platform::Save_File(target, "first version, longer");
  EXPECT_EQ(platform::Read_File(target), "first version, longer");
  platform::Save_File(target, "second");
  EXPECT_EQ(platform::Read_File(target), "second");
  platform::Save_File(target, "");
  EXPECT_EQ(platform::Read_File(target), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"q.balance.balance"});
}

TEST_F(Files, InterruptedSaveLeavesThePreviousFileWhole) {
  fs::path target = dir_ / "billed.txt";
  const std::string old_content = "old line 1\nold line 2\n";
  const std::string new_content = "new content that is longer than the old one\n";
  platform::Save_File(target, old_content);
  // The new content has 44 bytes, so the budgets stop the write before its first byte, after 1,
  // after 10 and after 43. Even with one byte missing the old file must stay in place.
  for (std::size_t budget : {std::size_t{0}, std::size_t{1}, std::size_t{10}, new_content.size() - 1}) {
    platform::Failing_File_System failing(budget);
    // Declared after the file system it installs, so it is destroyed first and the failing one is
    // no longer current when it goes away.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(platform::Save_File(target, new_content), platform::Io_Error) << budget;
    EXPECT_EQ(platform::Read_File(target), old_content) << budget;
    EXPECT_EQ(Names(), std::vector<std::string>{"billed.txt"}) << budget;
  }
  // A budget of exactly 44 bytes is enough and ends at 0: the save writes the content once and
  // spends nothing on extra bytes.
  platform::Failing_File_System enough(new_content.size());
  platform::Scoped_File_System scope(enough);
  platform::Save_File(target, new_content);
  EXPECT_EQ(platform::Read_File(target), new_content);
  EXPECT_EQ(enough.Budget(), 0u);
}

// The rename is durable only once its folder is synced: a power cut right after a save that
// said it was done must not bring the old file back.
TEST_F(Files, SaveSyncsTheFolderAfterItsRename) {
  class Recording : public platform::Failing_File_System {
   public:
    // Minus one converted to std::size_t is the largest value, so the budget does not run out and
    // this class only records the calls.
    Recording() : Failing_File_System(static_cast<std::size_t>(-1)) {}
    void Rename(const fs::path& from, const fs::path& to) override {
      // The step is noted before the call is passed on, and only the target's name is kept, so the
      // test does not depend on the temporary file's name.
      steps.push_back("rename to " + to.filename().string());
      Failing_File_System::Rename(from, to);
    }
    void Sync_Directory(const fs::path& folder) override {
      steps.push_back("sync " + folder.string());
      Failing_File_System::Sync_Directory(folder);
    }
    std::vector<std::string> steps;
  } recording;
  platform::Scoped_File_System scope(recording);
  platform::Save_File(dir_ / "q-bank.txt", "line\n");
  // The whole list is compared, so a missing sync, a sync before the rename or a second rename
  // would each fail.
  EXPECT_EQ(recording.steps,
            (std::vector<std::string>{"rename to q-bank.txt", "sync " + dir_.string()}));
  EXPECT_EQ(platform::Read_File(dir_ / "q-bank.txt"), "line\n");
}

TEST_F(Files, TemporaryFileLeftByAKilledSaveIsReplacedByTheNextSave) {
  fs::path target = dir_ / "q-bank.txt";
  // What a save killed between its write and its rename leaves behind.
  platform::Append_File(dir_ / ".q-bank.txt.tmp", "half a file from a killed run");
  // The first save has to get past the leftover file; the second shows that the temporary name is
  // usable again after a normal save.
  platform::Save_File(target, "whole\n");
  platform::Save_File(target, "again\n");
  EXPECT_EQ(platform::Read_File(target), "again\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"q-bank.txt"});
}

TEST_F(Files, SavesOfOneTargetFromSeveralThreadsTakeTurns) {
  fs::path target = dir_ / "shared.txt";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread fills the file with its own letter, 'a' to 'd'. The number t is captured by
      // value because the loop changes it while threads run; target is shared by reference and
      // outlives them through the joins.
      for (int i = 0; i < 50; ++i) platform::Save_File(target, std::string(1000, char('a' + t)));
    });
  for (auto& thread : threads) thread.join();
  const std::string content = platform::Read_File(target);
  // Stops the test on a wrong size, so that content[0] below exists.
  ASSERT_EQ(content.size(), 1000u);
  // Any thread may finish last, so the check is only that all 1000 characters equal the first one.
  EXPECT_EQ(std::count(content.begin(), content.end(), content[0]), 1000) << "mixed saves";
  EXPECT_EQ(Names(), std::vector<std::string>{"shared.txt"});
}

TEST_F(Files, SaveIntoAMissingFolderFailsAndCreatesNothing) {
  // The parent folder is not created on demand, and the listing after it shows that nothing was
  // put in the outer folder either.
  EXPECT_THROW(platform::Save_File(dir_ / "missing" / "x.txt", "data"), platform::Io_Error);
  EXPECT_TRUE(Names().empty());
}

TEST_F(Files, AppendCreatesThenExtendsAndCanBeInterrupted) {
  fs::path log = dir_ / "log.txt";
  platform::Append_File(log, "one\n");
  platform::Append_File(log, "two\n");
  EXPECT_EQ(platform::Read_File(log), "one\ntwo\n");
  // Two bytes of "three\n" fit, so the file ends in "th". Unlike a save, an append works on the
  // target itself and leaves the partial text there.
  platform::Failing_File_System failing(2);
  {
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(platform::Append_File(log, "three\n"), platform::Io_Error);
  }
  // The interrupted append wrote what fit; the real file system is back in force afterwards.
  EXPECT_EQ(platform::Read_File(log), "one\ntwo\nth");
  // Compares addresses: leaving the inner block must have put another file system back.
  EXPECT_NE(&platform::Current_File_System(), static_cast<platform::File_System*>(&failing));
  platform::Append_File(log, "ree\n");
  EXPECT_EQ(platform::Read_File(log), "one\ntwo\nthree\n");
}

TEST_F(Files, ReadingWhatIsNotAReadableFileRaisesIoError) {
  EXPECT_THROW(platform::Read_File(dir_ / "absent"), platform::Io_Error);
  EXPECT_THROW(platform::Read_File(dir_), platform::Io_Error);
  // Only absence gives an empty result; a folder under the same kind of call still raises.
  EXPECT_FALSE(platform::Read_File_If_Exists(dir_ / "absent").has_value());
  EXPECT_THROW(platform::Read_File_If_Exists(dir_), platform::Io_Error);
  // The length 3 is needed: built from the literal alone, the string would end at the zero byte
  // and hold just "a".
  platform::Save_File(dir_ / "bin", std::string("a\0b", 3));
  EXPECT_EQ(platform::Read_File_If_Exists(dir_ / "bin"), std::string("a\0b", 3));
}

TEST_F(Files, WideLinesSplitAtEachLineFeed) {
  struct Case {
    std::string bytes;
    std::vector<std::wstring> lines;
  };
  // A line feed ends a line and does not open another, so "a\n" is one line and "\n" is one empty
  // line, while "a\nb" keeps its unended last line. A carriage return stays part of the line.
  const Case cases[] = {
      {"", {}},
      {"a\nb", {L"a", L"b"}},
      {"a\n", {L"a"}},
      {"\n", {L""}},
      {"\n\nx\n", {L"", L"", L"x"}},
      {"caf\xC3\xA9\r\n\xE2\x82\xAC", {L"caf\u00E9\r", L"\u20AC"}},
  };
  fs::path file = dir_ / "lines.txt";
  for (const auto& c : cases) {
    platform::Save_File(file, c.bytes);
    EXPECT_EQ(platform::Read_Wide_Lines(file), c.lines) << c.bytes;
  }
  // The byte C3 opens a two-byte UTF-8 sequence, but a line feed follows. The good first line does
  // not help: the whole read raises.
  platform::Save_File(file, "good\nbad \xC3\n");
  EXPECT_THROW(platform::Read_Wide_Lines(file), platform::Encoding_Error);
  EXPECT_THROW(platform::Read_Wide_Lines(dir_ / "absent"), platform::Io_Error);
}

TEST_F(Files, WideLinesTextEndsEveryLineAndReadsBack) {
  const std::vector<std::wstring> lines = {L"Rent", L"", L"\u00E9\u20AC"};
  // Every line gets its own line feed, so the empty middle line shows as two in a row, and an
  // empty list gives empty text rather than a lone line feed.
  const std::string text = platform::Wide_Lines_Text(lines);
  EXPECT_EQ(text, "Rent\n\n\xC3\xA9\xE2\x82\xAC\n");
  EXPECT_EQ(platform::Wide_Lines_Text({}), "");
  platform::Save_File(dir_ / "round.txt", text);
  EXPECT_EQ(platform::Read_Wide_Lines(dir_ / "round.txt"), lines);
}

// Only a regular file is read: a folder, a device or a named pipe in its place is refused at
// once (a pipe is never waited on), with the path and why; a missing file is "nothing" only
// for Read_File_If_Exists.
TEST_F(Files, ReadingRefusesWhatIsNotARegularFile) {
  fs::create_directory(dir_ / "folder");
  // This pipe has no writer, so a plain blocking open for reading would hang the test instead of
  // failing it.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const std::pair<fs::path, std::string> cases[] = {
      {dir_ / "folder", (dir_ / "folder").string() + ": Is a directory"},
      {dir_ / "pipe", (dir_ / "pipe").string() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {dir_ / "missing", (dir_ / "missing").string() + ": No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    try {
      platform::Read_File(path);
      ADD_FAILURE() << "read " << path;
    } catch (const platform::Io_Error& e) {
      // Searches for the path and reason inside the message, so text around them does not matter.
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(platform::Read_File_If_Exists(dir_ / "missing").has_value());
  EXPECT_THROW(platform::Read_File_If_Exists(dir_ / "pipe"), platform::Io_Error);
}

}  // namespace
