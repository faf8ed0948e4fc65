/*
 * Tests the helpers behind a typed command line: splitting words, expanding variables and
 * wildcards, walking directories, changing directory and completing names. Most cases run in a
 * small scratch tree, because the helpers work from the process's working directory and read HOME.
 * Both belong to the whole process, so the fixture saves them before a test and puts them back
 * after it. The order in which a directory yields its entries is not fixed, so results are either
 * sorted or compared with the order read from platform::Entry_Names.
 */
#include "lib/q/q-tools.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directory.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(Q_Tools, TextHelpers) {
  // The prefix is dropped just when something follows it: "./a" gives "a" but "./" stays whole. A
  // "./" further inside, as in "a/./b", is kept.
  const std::pair<const char*, const char*> dot_slash[] = {
      {"./a", "a"}, {"./", "./"}, {".", "."}, {"a/./b", "a/./b"}, {"", ""}, {"./.x", ".x"}};
  for (auto [in, out] : dot_slash) EXPECT_EQ(Q::Tools::Without_Dot_Slash(in), out) << in;

  // Quotes are dropped wherever they stand, so x"y"z gives xyz, but a text that is nothing but two
  // quotes comes back unchanged.
  const std::pair<const char*, const char*> quotes[] = {
      {"\"a b\"", "a b"}, {"\"\"", "\"\""}, {"", ""}, {"x\"y\"z", "xyz"}, {"plain", "plain"}};
  for (auto [in, out] : quotes) EXPECT_EQ(Q::Tools::Remove_Quotes(in), out) << in;

  // Blanks separate words except between quotes, and the quotes themselves are dropped, so x="ls
  // -l" is one word. An empty pair of quotes still counts as an empty word, while a blank line has
  // no words at all.
  const std::pair<const char*, Strings> words[] = {
      {"cd", {"cd"}},
      {"  cd   a  ", {"cd", "a"}},
      {"cd \"my dir\"", {"cd", "my dir"}},
      {"alias x=\"ls -l\"", {"alias", "x=ls -l"}},
      {"alias \"\"", {"alias", ""}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& [in, out] : words) EXPECT_EQ(Q::Tools::Split_Words(in), out) << in;
}

// Runs in a fresh directory holding
//   a.txt  "b c.txt"  src/main.c  src/.hidden  src/sub/x  home/
// beside a directory "neighbour/" in a scratch folder of the test's own (so "../" holds two
// entries whatever the temporary folder holds), and restores the working directory and HOME
// afterwards.
class Q_Tools_Dir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    // getenv returns null when HOME is unset; saved_home_ then stays empty and TearDown unsets the
    // variable instead of giving it a value.
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    scratch_ = fs::temp_directory_path() /
               ("q-tools-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id would add entries the tests do not
    // expect.
    fs::remove_all(scratch_);
    root_ = scratch_ / "cwd";
    fs::create_directories(scratch_ / "neighbour");
    fs::create_directories(root_ / "src" / "sub");
    fs::create_directories(root_ / "home");
    for (const char* f : {"a.txt", "b c.txt", "src/main.c", "src/.hidden", "src/sub/x"})
      platform::Save_File(root_ / f, "");
    // The temporary path may contain symbolic links, while the system reports the working
    // directory resolved. Without this step, comparisons with cwd_ could fail. The directory must
    // already exist here.
    root_ = fs::canonical(root_);
    fs::current_path(root_);
    // The closing slash matches the form in which Current_Directory and Change_Directory return
    // their paths.
    cwd_ = root_.string() + "/";
  }
  void TearDown() override {
    // Going back comes first, so that the process is not standing in the tree when it is deleted.
    fs::current_path(saved_cwd_);
    if (saved_home_) setenv("HOME", saved_home_->c_str(), 1);
    else unsetenv("HOME");
    fs::remove_all(scratch_);
  }

  // Gathers the names the walk hands to its callback, sorted so that a test can compare them with
  // a fixed list.
  static Strings Walk(std::string_view path) {
    Strings found;
    Q::Tools::Wildcard_Walk(path, [&](const std::string& n) { found.push_back(n); });
    std::sort(found.begin(), found.end());
    return found;
  }

  // The match lines after the first, sorted, as 8-bit text.
  static Strings Matches(const Q::Tools::Search_Result& r) {
    Strings m;
    const auto& lines = *r.Matches->Lines;
    EXPECT_FALSE(lines.empty());
    // EXPECT_FALSE reports a failure but does not stop, so this return keeps lines[0] from being
    // read in an empty list.
    if (lines.empty()) return m;
    EXPECT_EQ(lines[0], L"");
    for (std::size_t i = 1; i < lines.size(); ++i)
      m.emplace_back(lines[i].begin(), lines[i].end());
    std::sort(m.begin(), m.end());
    return m;
  }

  fs::path saved_cwd_, scratch_, root_;
  std::optional<std::string> saved_home_;
  std::string cwd_;
};

TEST_F(Q_Tools_Dir, WalkForms) {
  // Results for relative paths begin with "./", while those for paths starting with "../" or "/"
  // keep that beginning. A closing slash asks for the entries of the directory, hidden ones
  // included but without "." and "..". Missing directories and the empty path yield nothing.
  const std::pair<std::string, Strings> rows[] = {
      {"src/", {"./src/.hidden", "./src/main.c", "./src/sub"}},
      {"src/*.c", {"./src/main.c"}},
      {"*/", {"./src/.hidden", "./src/main.c", "./src/sub"}},  // plain files yield nothing
      {"*/*/x", {"./src/sub/x"}},
      {"{src,home}", {"./home", "./src"}},
      {"./x", {"./a.txt", "./b c.txt", "./home", "./src"}},  // every entry of "."
      {"./src/m*", {"./src/main.c"}},
      {"../" + root_.filename().string() + "/a.*", {"../" + root_.filename().string() + "/a.txt"}},
      {root_.string() + "/src/", {root_.string() + "/src/.hidden", root_.string() + "/src/main.c",
                                  root_.string() + "/src/sub"}},
      {"src/sub/./", {"./src/sub/./x"}},
      {"missing/", {}},
      {"a.txt/", {}},  // not a directory
      {"", {}},
  };
  for (const auto& [path, expected] : rows) EXPECT_EQ(Walk(path), expected) << path;
}

TEST_F(Q_Tools_Dir, ChangeDirectoryRemembersTheDirectoryLeft) {
  const std::string home = (root_ / "home").string();
  setenv("HOME", home.c_str(), 1);
  std::ostringstream out;

  // A bare "cd" goes to HOME. The return value is the directory just left, which the caller keeps
  // and passes to the next call, since "cd -" takes its target from there.
  std::string previous = Q::Tools::Change_Directory("cd", "", out);
  EXPECT_EQ(previous, cwd_);
  EXPECT_EQ(platform::Current_Directory(), home + "/");

  // "cd -" also returns the directory it leaves, so repeating it swaps between two directories.
  previous = Q::Tools::Change_Directory("cd -", previous, out);  // back
  EXPECT_EQ(platform::Current_Directory(), cwd_);
  previous = Q::Tools::Change_Directory("cd -", previous, out);  // and again
  EXPECT_EQ(platform::Current_Directory(), home + "/");
  EXPECT_EQ(previous, cwd_);

  // Two arguments: nothing changes, the previous directory is kept.
  EXPECT_EQ(Q::Tools::Change_Directory("cd src home", previous, out), previous);
  EXPECT_EQ(platform::Current_Directory(), home + "/");

  previous = Q::Tools::Change_Directory("cd ../src", previous, out);  // relative
  EXPECT_EQ(platform::Current_Directory(), cwd_ + "src/");
  EXPECT_EQ(previous, home + "/");
  EXPECT_EQ(out.str(), "");
}

TEST_F(Q_Tools_Dir, ChangeDirectoryFailures) {
  std::ostringstream out;
  // "cd -" before any other "cd".
  EXPECT_EQ(Q::Tools::Change_Directory("cd -", "", out), "");
  EXPECT_EQ(out.str(), "no old_pwd.\n");
  EXPECT_EQ(platform::Current_Directory(), cwd_);

  // A missing directory: the error reaches the caller, whose previous directory stays valid.
  std::string previous = Q::Tools::Change_Directory("cd src", "", out);
  // The throw comes before the assignment, so previous still holds the starting directory and the
  // "cd -" below can return there.
  EXPECT_THROW(previous = Q::Tools::Change_Directory("cd missing", previous, out),
               platform::Directory_Error);
  EXPECT_EQ(platform::Current_Directory(), cwd_ + "src/");
  Q::Tools::Change_Directory("cd -", previous, out);
  EXPECT_EQ(platform::Current_Directory(), cwd_);

  unsetenv("HOME");
  // Without HOME a bare "cd" has no target, even though a previous directory is known.
  EXPECT_THROW(Q::Tools::Change_Directory("cd", previous, out), platform::Directory_Error);
  EXPECT_EQ(platform::Current_Directory(), cwd_);
}

TEST_F(Q_Tools_Dir, ChangeDirectoryOutOfARemovedDirectory) {
  fs::create_directories(root_ / "gone");
  fs::current_path(root_ / "gone");
  fs::remove(root_ / "gone");
  std::ostringstream out;
  // The directory left no longer exists, so there is no path to return and the result is empty;
  // the change itself still takes place.
  EXPECT_EQ(Q::Tools::Change_Directory("cd " + root_.string(), "", out), "");
  EXPECT_EQ(platform::Current_Directory(), cwd_);
}

TEST_F(Q_Tools_Dir, SearchCompletesAUniqueMatch) {
  const std::optional<std::wstring> given = L"given";
  // Expected completion, or none for Given.
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"ls sr", "ls " + cwd_ + "src"},  // a word without "/": absolute names
      {"sr", cwd_ + "src"},
      {"ls src/ma", "ls src/main.c"},  // "./" dropped
      {"cat  src/sub/", "cat  src/sub/x"},
      {"ls ../", std::nullopt},  // two entries: "cwd" and "neighbour"
  };
  for (const auto& [line, expected] : rows) {
    Q::Tools::Search_Result r = Q::Tools::Search(line, given);
    if (!expected) {
      // With more than one match, Completed falls back to the given line.
      EXPECT_EQ(r.Completed, given) << line;
      continue;
    }
    // One match makes two lines, because the list begins with an empty one.
    EXPECT_EQ(r.Matches->Lines->size(), 2u) << line;
    EXPECT_EQ(r.Completed, std::wstring(expected->begin(), expected->end())) << line;
  }
}

TEST_F(Q_Tools_Dir, SearchListsMatches) {
  const std::optional<std::wstring> given = L"given";
  const Strings everything = {cwd_ + "a.txt", cwd_ + "b c.txt", cwd_ + "home", cwd_ + "src"};
  // A word without a slash may match anywhere in a name: ".txt" finds both a.txt and "b c.txt". An
  // empty or blank line matches every entry. No match and several matches alike leave Completed as
  // the given line.
  const std::pair<const char*, Strings> rows[] = {
      {"ls src/", {"./src/.hidden", "./src/main.c", "./src/sub"}},
      {"", everything},
      {"   ", everything},
      {"ls .txt", {cwd_ + "a.txt", cwd_ + "b c.txt"}},
      {"ls zzz", {}},
      {"ls missing/x", {}},
  };
  for (const auto& [line, expected] : rows) {
    Q::Tools::Search_Result r = Q::Tools::Search(line, given);
    EXPECT_EQ(Matches(r), expected) << '"' << line << '"';
    EXPECT_EQ(r.Completed, given) << '"' << line << '"';
  }
  // Without a given line there is nothing to complete with.
  EXPECT_FALSE(Q::Tools::Search("ls zzz", std::nullopt).Completed);
}

TEST_F(Q_Tools_Dir, MatchesComeInDirectoryOrder) {
  // The walk and the search keep the order in which the directory yields its entries.
  Strings in_src, txt;
  // The walk leaves out "." and "..", so they are skipped here as well.
  for (const std::string& e : platform::Entry_Names("src/"))
    if (e != "." && e != "..") in_src.push_back("./src/" + e);
  for (const std::string& e : platform::Entry_Names("."))
    if (e.ends_with(".txt")) txt.push_back(cwd_ + e);
  ASSERT_EQ(txt.size(), 2u);

  Strings walked;
  Q::Tools::Wildcard_Walk("src/", [&](const std::string& n) { walked.push_back(n); });
  EXPECT_EQ(walked, in_src);

  // Two matches: the empty line, then both names in directory order; Completed is Given.
  const std::optional<std::wstring> given = L"given";
  Q::Tools::Search_Result r = Q::Tools::Search("ls .txt", given);
  Q::Tools::Results::WIDE_LINES expected{L""};
  for (const std::string& n : txt) expected.emplace_back(n.begin(), n.end());
  EXPECT_EQ(*r.Matches->Lines, expected);
  EXPECT_EQ(r.Completed, given);
}

TEST_F(Q_Tools_Dir, SearchMatchesEntryNamesNotTheDirectoryPath) {
  // Every entry's path holds "wordy"; only names are searched.
  fs::create_directories(root_ / "wordy");
  platform::Save_File(root_ / "wordy" / "alpha", "");
  fs::current_path(root_ / "wordy");
  // The match would have to come from the absolute path, as "alpha" does not contain "wor". The
  // list therefore holds just its empty first line, which Matches strips.
  Q::Tools::Search_Result r = Q::Tools::Search("ls wor", std::nullopt);
  EXPECT_EQ(Matches(r), Strings{});
  EXPECT_FALSE(r.Completed);
  r = Q::Tools::Search("ls ../wordy/w", std::nullopt);
  EXPECT_EQ(Matches(r), Strings{});
}

TEST_F(Q_Tools_Dir, CollectMatchesNeedsAList) {
  Q::Tools::Results::SPAWN_RESULT_RECORD r;
  Q::Tools::Collect_Matches("", "*", r);  // empty directory: nothing, not even a check
  EXPECT_THROW(Q::Tools::Collect_Matches("src/", "*", r), platform::Constraint_Error);
  // The list starts with a line of its own to show that matches are added after what is already
  // there.
  r.Lines = std::make_shared<Q::Tools::Results::WIDE_LINES>(1, L"kept");
  Q::Tools::Collect_Matches("src/", "*.c", r);
  EXPECT_EQ(*r.Lines, (Q::Tools::Results::WIDE_LINES{L"kept", L"./src/main.c"}));
}

TEST_F(Q_Tools_Dir, ExpandLine) {
  setenv("HOME", (root_ / "home").c_str(), 1);
  setenv("QT_V", "val", 1);
  fs::create_directories(root_ / "my dir");
  platform::Save_File(root_ / "my dir" / "notes", "");

  // The two .txt names come out in directory order.
  Strings txt;
  // A name with a blank is written in quotes, as Expand_Line puts it out so that it stays one
  // word.
  for (const std::string& e : platform::Entry_Names("."))
    if (e.size() > 4 && e.ends_with(".txt")) txt.push_back(e == "b c.txt" ? "\"b c.txt\"" : e);
  ASSERT_EQ(txt.size(), 2u);

  // Blanks around the line are dropped, and a pattern without a match stays as typed. An unset
  // variable leaves an empty word between its two blanks, hence "echo  x". Names found by a
  // pattern come out without "./".
  const std::pair<std::string, std::string> rows[] = {
      {"ls *.txt", "ls " + txt[0] + " " + txt[1]},
      {"  ls *.txt  ", "ls " + txt[0] + " " + txt[1]},
      {"ls  *.txt", "ls  *.txt"},  // the second word begins with a blank
      {"echo $HOME", "echo " + (root_ / "home").string()},
      {"echo ${HOME}", "echo " + (root_ / "home").string()},
      {"cat my*/notes", "cat \"my dir/notes\""},
      {"ls src/*.c", "ls src/main.c"},
      {"echo $QT_UNSET_VARIABLE x", "echo  x"},
      {"ls zzz*", "ls zzz*"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(Q::Tools::Expand_Line(in), out) << in;
}

TEST_F(Q_Tools_Dir, ExpandWordLetterCase) {
  fs::create_directories(root_ / "case");
  platform::Save_File(root_ / "case" / "README.TXT", "");
  fs::current_path(root_ / "case");
  // By default letter case counts, so nothing matches and the word comes back as typed, "./"
  // included. The insensitive form finds the entry and returns its real spelling without the
  // prefix.
  EXPECT_EQ(Q::Tools::Expand_Word("./readme.txt", "./readme.txt"), "./readme.txt");
  EXPECT_EQ(Q::Tools::Expand_Word("./readme.txt", "./readme.txt", platform::Glob_Case::Insensitive),
            "README.TXT");
}

TEST(Q_Tools, ExpandEnvironment) {
  setenv("QT_V", "val", 1);
  unsetenv("QT_UNSET_VARIABLE");
  // A name ends at the first character that cannot belong to it, so "a$QT_V.b" gives "aval.b".
  // What is not a complete reference stays as typed: a lone dollar, a missing brace, a name
  // starting with a digit, or a command substitution. In "$$QT_V" the first dollar is plain text
  // and the second starts the reference.
  const std::pair<const char*, const char*> rows[] = {
      {"$QT_V", "val"},           {"${QT_V}x", "valx"},     {"$QT_V/x", "val/x"},
      {"a$QT_V.b", "aval.b"},     {"$QT_UNSET_VARIABLE", ""}, {"a$", "a$"},
      {"${QT_V", "${QT_V"},       {"$1", "$1"},             {"${}", "${}"},
      {"${1x}", "${1x}"},         {"$$QT_V", "$val"},       {"$(ls)", "$(ls)"},
      {"`ls`", "`ls`"},           {"plain", "plain"},
  };
  for (auto [in, out] : rows) EXPECT_EQ(Q::Tools::Expand_Environment(in), out) << in;
}

}  // namespace
