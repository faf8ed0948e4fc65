// Runs the built `project` program in a scratch directory holding made-up description files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/time.hpp"

namespace {

namespace fs = std::filesystem;

// The second to fifth lines of progress, after the dated first one. They come out once the
// versions, abstract and notice have been read, and are compared byte for byte.
const char* const Five_Lines_Tail =
    "The version is 3.1.4\nOpen Abstract.txt...\nOpen gtl.txt...\nEnd traitment...\n";
const char* const Read_List = "Enter your name : Name ok ! ! ! !  open project file ";

// Ends every line with a newline, the last one included; an empty string gives a blank line.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A made-up notice of `count` lines: line k is "#notice k", except three lines that show how
// the first character is dropped.
std::string Notice(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    if (k == 300) {
      text += "    four blanks before\n";
    } else if (k == 301) {
      text += "x\n";
    } else if (k == 302) {
      text += "\n";
    } else {
      text += "#notice " + std::to_string(k) + "\n";
    }
  }
  return text;
}

// What one run of the program left behind, with clock readings taken just before and after it. The
// date stays empty if the output does not open with the expected words.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::string date;  // the date image the run announced
  int year_before = 0, year_after = 0;
  std::string before, after;  // UTC images around the run
};

// Gives each test its own scratch tree. The program runs in root_/work, one level below the root,
// so a source written through ".." still lands where Sources finds it and TearDown removes it.
class Generator : public ::testing::Test {
 public:
  void SetUp() override {
    // Ten hours behind UTC, so a local date could not pass for the UTC one.
    setenv("TZ", "XYZ+10", 1);
    tzset();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/project_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
    work_ = root_ / "work";
    fs::create_directory(work_);
    Describe();
  }
  void TearDown() override { fs::remove_all(root_); }

  // The project's description files, as every run finds them unless a test spoils one.
  void Describe() {
    // The last line is the one in use, so 3.1.4 is the version expected in the progress and in the
    // headers.
    Write("Versions.lst", "1.0.0\n2.0.0\n3.1.4\n");
    Write("Abstract.txt", "A made-up abstract for tests.\nNot this line.\n");
    Write("gpl.txt", Notice(320));
    // One byte a character, a wider one in brackets.
    Write("Copyright", "Ana Mar\xED" "a [\"0141\"]ukasz\nNot the holder\n");
  }

  void Write(const fs::path& name, const std::string& content) {
    platform::Save_File(work_ / name, content);
  }
  // Missing parents are created as well. A path such as "../up/src" goes beside the work directory
  // but stays inside the scratch root.
  void Directories(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) fs::create_directories(work_ / p);
  }
  std::string Read(const fs::path& name) { return platform::Read_File(work_ / name); }

  // Standard error goes to a file of its own, so that standard output is seen alone.
  Outcome Run(const std::vector<std::string>& arguments) {
    // The program path becomes $0 and the arguments become "$@", so blanks or special characters
    // in them need no quoting. With exec the program takes the place of the shell, and its exit
    // status comes back directly. The redirection is relative to the work directory, which puts
    // the file in root_, where it is read back below.
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>../stderr.txt",
                                        PROJECT_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Outcome o;
    platform::Time start = platform::Time::Clock();
    o.before = platform::UTC_Image(start);
    o.year_before = start.Local().Year;
    platform::Run_Result r =
        platform::Run_Program(command, {.Directory = work_, .Capture = true});
    platform::Time end = platform::Time::Clock();
    o.after = platform::UTC_Image(end);
    o.year_after = end.Local().Year;
    o.status = r.Status;
    o.out = r.Output;
    o.err = platform::Read_File(root_ / "stderr.txt");
    const std::string lead = "We are the ";
    // Asks for the 19 characters of the date and at least one more after them, so a cut-off first
    // line is not taken for a date.
    if (o.out.compare(0, lead.size(), lead) == 0 && o.out.size() >= lead.size() + 20) {
      o.date = o.out.substr(lead.size(), 19);
    }
    return o;
  }

  // The announced date is the UTC time of the run; the copyright year is the local one.
  void Check_Date(const Outcome& o) {
    // Compares the images as strings, which puts them in time order only as long as they are
    // zero-padded and run from year down to second.
    EXPECT_LE(o.before, o.date);
    EXPECT_LE(o.date, o.after);
  }
  std::string Year(const Outcome& o) { return " " + std::to_string(o.year_after); }

  std::string Header(const std::string& main_unit, const Outcome& o,
                     const std::string& version = "3.1.4") {
    return Lines({
        "-- A made-up abstract for tests.",
        "-- " + main_unit + " is Copyright (C)" + Year(o) + " Ana Mar\u00eda \u0141ukasz ; ",
        "--notice 295", "--notice 296", "--notice 297", "--notice 298", "--notice 299",
        "--   four blanks before", "--", "--", "--notice 303", "--notice 304",
        "--notice 305", "--notice 306", "--notice 307", "--notice 308", "--notice 309",
        "-- Date := \"" + o.date + "\"",
        "-- Version := \"" + version + "\"",
    });
  }

  // Every generated source anywhere under the scratch root.
  std::vector<fs::path> Sources() {
    std::vector<fs::path> found;
    // Starts at root_ rather than work_, so a source that escaped from the work directory is
    // counted as well.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".adb" || ext == ".ads")) found.push_back(entry.path());
    }
    return found;
  }

  // The standard output of a complete run up to its "Create adb file: ".
  std::string Full_Output(const Outcome& o) {
    // The last part has no newline and appears only when the main procedure is about to be
    // created; a rerun that finds it already there ends at Read_List.
    return "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List + "Create adb file: ";
  }

  fs::path root_, work_;
};

TEST_F(Generator, CompleteRunWritesTheMainProcedureAndTheSpecification) {
  // The first line names the base directory and the main source file, the second the main unit,
  // and each further line a package with its own specification.
  Write("units.lst", Lines({"myprog", "myprog", "myprog-tools"}));
  // The program does not create directories, so every one that it writes into must exist
  // beforehand.
  Directories({"myprog/myprog/src", "myprog/myprog-tools/src/lib"});
  Outcome o = Run({"units.lst"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // Checked first because the date goes into all the expected texts; an empty one would make the
  // later failures hard to read.
  ASSERT_EQ(o.date.size(), 19u);
  Check_Date(o);
  ASSERT_TRUE(o.year_before == o.year_after) << "run crossed a new year; run again";
  EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List +
                       "Create adb file: ");

  EXPECT_EQ(Read("myprog/myprog/src/myprog.adb"),
            Header("Myprog", o) + Lines({"with Myprog.Tools ; ", "procedure Myprog is", "",
                                         "begin", "", "   null;", "end Myprog ; "}));
  EXPECT_EQ(Read("myprog/myprog-tools/src/lib/myprog-tools.ads"),
            Header("Myprog", o) + Lines({"package Myprog.Tools is", "", "end Myprog.Tools ; "}));
}

TEST_F(Generator, UnitNamesTakeTheirUnitForm) {
  struct Spec {
    std::string path;
    std::string unit;
  };
  // One list of units with the files and names it must produce. The main file follows the first
  // line of the list and the unit name the second: "tree" and "a-b-c" give tree/tree/src/tree.adb
  // holding procedure A.B.C.
  struct Case {
    std::vector<std::string> list;
    std::vector<std::string> arguments;
    std::string main_file;
    std::string main_unit;
    std::vector<std::string> withs;
    std::vector<Spec> specs;
  };
  // The second argument is the limit on lines in the list: 16 leaves room to spare, 4 is just met.
  // A third argument changes nothing.
  const Case cases[] = {
      // Two lines: the main procedure alone.
      {{"solo", "solo"}, {"units.lst", "16", "ignored"}, "solo/solo/src/solo.adb", "Solo", {}, {}},
      // Every "-" becomes ".", even two in a row; the main unit names the copyright everywhere.
      {{"tree", "a-b-c", "a-b-c", "ab--c"},
       {"units.lst", "4"},  // exactly Max_Lines lines
       "tree/tree/src/tree.adb",
       "A.B.C",
       {"with A.B.C ; ", "with Ab..C ; "},
       {{"tree/a-b-c/src/lib/a-b-c.ads", "A.B.C"}, {"tree/ab--c/src/lib/ab--c.ads", "Ab..C"}}},
      // Upper case of Latin-1; a wider character in an upper-cased place becomes a blank.
      {{"proj", "\u00e9lan-\u014dmega-\u00df", "\u00e9lan-x"},
       {"units.lst"},
       "proj/proj/src/proj.adb",
       "\u00c9lan. mega.\u00df",
       {"with \u00c9lan.X ; "},
       {{"proj/\u00e9lan-x/src/lib/\u00e9lan-x.ads", "\u00c9lan.X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_file);
    Write("units.lst", Lines(c.list));
    Directories({fs::path(c.main_file).parent_path().string()});
    for (const Spec& s : c.specs) Directories({fs::path(s.path).parent_path().string()});
    Outcome o = Run(c.arguments);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List +
                         "Create adb file: ");
    std::vector<std::string> body = c.withs;
    for (const char* line : {"", "begin", "", "   null;"}) body.push_back(line);
    // Puts the procedure line behind the with clauses and before the blank line. With two clauses
    // it goes in at index 2, and with none it comes first.
    body.insert(body.begin() + static_cast<long>(c.withs.size()),
                "procedure " + c.main_unit + " is");
    body.push_back("end " + c.main_unit + " ; ");
    EXPECT_EQ(Read(c.main_file), Header(c.main_unit, o) + Lines(body));
    for (const Spec& s : c.specs) {
      EXPECT_EQ(Read(s.path), Header(c.main_unit, o) + Lines({"package " + s.unit + " is", "",
                                                                "end " + s.unit + " ; "}));
    }
    // One main procedure plus one specification per package, and no other source anywhere.
    EXPECT_EQ(Sources().size(), 1 + c.specs.size());
    // Removes this case's tree, since its sources would otherwise be counted in the next one.
    fs::remove_all(work_ / c.list[0]);
  }
}

TEST_F(Generator, RerunCreatesOnlyTheMissingSources) {
  Write("units.lst", Lines({"myprog", "myprog", "myprog-tools"}));
  // The directory for myprog-extra exists from the start although the first list leaves that unit
  // out, so the second run lacks only its source.
  Directories({"myprog/myprog/src", "myprog/myprog-tools/src/lib", "myprog/myprog-extra/src/lib"});
  ASSERT_EQ(Run({"units.lst"}).status, 0);
  // Edited by hand since: a rerun must not bring back the generated text.
  Write("myprog/myprog/src/myprog.adb", "edited main\n");
  Write("myprog/myprog-tools/src/lib/myprog-tools.ads", "edited tools\n");

  Write("units.lst", Lines({"myprog", "myprog", "myprog-tools", "myprog-extra"}));
  Outcome o = Run({"units.lst"});
  ASSERT_EQ(o.status, 0) << o.err;
  // "Create adb file: " is missing because the main procedure already exists. It is not rewritten,
  // so it gains no with clause for the new unit either.
  EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List);
  EXPECT_EQ(Read("myprog/myprog/src/myprog.adb"), "edited main\n");
  EXPECT_EQ(Read("myprog/myprog-tools/src/lib/myprog-tools.ads"), "edited tools\n");
  EXPECT_EQ(Read("myprog/myprog-extra/src/lib/myprog-extra.ads"),
            Header("Myprog", o) + Lines({"package Myprog.Extra is", "", "end Myprog.Extra ; "}));
}

TEST_F(Generator, ArgumentMessagesEndTheRunWithoutAnySource) {
  Write("units.lst", Lines({"myprog", "myprog", "myprog-tools"}));
  Directories({"myprog/myprog/src", "myprog/myprog-tools/src/lib"});
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The second row names a file that does not exist, the third a directory; both get the same
  // message. Zero, a negative number and a word are likewise treated alike.
  const Case cases[] = {
      {{}, "Project name requiered.\n"},
      {{"missing.lst"}, "File name : \"missing.lst\" is not regulary file.\n"},
      {{"myprog"}, "File name : \"myprog\" is not regulary file.\n"},
      {{"units.lst", "0"}, "Max lines is not a positive.\n"},
      {{"units.lst", "-3"}, "Max lines is not a positive.\n"},
      {{"units.lst", "abc"}, "Max lines is not a positive.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome o = Run(c.arguments);
    // These messages count as a normal end: status zero, standard output only. A broken list or
    // unreadable input gives a nonzero status and a report on standard error instead.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + c.message);
    EXPECT_TRUE(Sources().empty());
  }
}

TEST_F(Generator, BrokenUnitListIsRefusedBeforeAnySource) {
  struct Case {
    std::string name;
    std::vector<std::string> list;
    std::vector<std::string> arguments;
    std::vector<std::string> directories;  // what writing the bad source would need
  };
  // The directories exist even though the list is bad, so a refusal cannot be mistaken for the
  // failure caused by a missing directory.
  const std::vector<std::string> tree = {"myprog/myprog/src", "myprog/myprog-tools/src/lib"};
  const Case cases[] = {
      {"one line", {"myprog"}, {"units.lst"}, tree},
      {"empty line", {"myprog", "myprog", "", "myprog-tools"}, {"units.lst"}, tree},
      {"empty base name", {"", "myprog", "myprog-tools"}, {"units.lst"}, tree},
      {"main unit ends with -", {"myprog", "myprog-", "myprog-tools"}, {"units.lst"}, tree},
      {"unit ends with -", {"myprog", "myprog", "myprog-tools", "myprog-"}, {"units.lst"},
       {"myprog/myprog/src", "myprog/myprog-tools/src/lib", "myprog/myprog-/src/lib"}},
      {"more lines than Max_Lines", {"myprog", "myprog", "myprog-tools"}, {"units.lst", "2"},
       tree},
      {"parent directory", {"myprog", "myprog", "../escape"}, {"units.lst"},
       {"myprog/myprog/src", "escape/src/lib"}},
      {"separator", {"myprog", "myprog", "sub/unit"}, {"units.lst"},
       {"myprog/myprog/src", "myprog/sub/unit/src/lib/sub"}},
      {"hidden name", {"myprog", "myprog", ".hidden"}, {"units.lst"},
       {"myprog/myprog/src", "myprog/.hidden/src/lib"}},
      {"base name leaves the tree", {"../up", "up"}, {"units.lst"}, {"../up/src"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("units.lst", Lines(c.list));
    Directories(c.directories);
    Outcome o = Run(c.arguments);
    EXPECT_NE(o.status, 0);
    // rfind with position 0 looks only at the start of the text, so this holds just when the
    // report begins with "project: ".
    EXPECT_EQ(o.err.rfind("project: ", 0), 0u) << o.err;
    // Read_List is complete but "Create adb file: " does not follow: the whole list is checked
    // before the first source, so a bad last line also prevents the main procedure.
    EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List);
    EXPECT_TRUE(Sources().empty());
  }
}

TEST_F(Generator, UnreadableInputEndsWithAnErrorReport) {
  struct Case {
    std::string name;
    std::function<void(Generator&)> spoil;
    std::string last;  // the last progress written before the failure
  };
  const Case cases[] = {
      {"no versions", [](Generator& g) { fs::remove(g.work_ / "Versions.lst"); }, "\n"},
      {"empty versions", [](Generator& g) { g.Write("Versions.lst", ""); }, "\n"},
      {"no abstract", [](Generator& g) { fs::remove(g.work_ / "Abstract.txt"); },
       "The version is 3.1.4\n"},
      {"abstract not UTF-8", [](Generator& g) { g.Write("Abstract.txt", "caf\xE9\n"); },
       "Open Abstract.txt...\n"},
      {"short notice", [](Generator& g) { g.Write("gpl.txt", Notice(308)); },
       "Open gtl.txt...\n"},
      {"long notice", [](Generator& g) { g.Write("gpl.txt", Notice(4097)); },
       "Open gtl.txt...\n"},
      {"no copyright", [](Generator& g) { fs::remove(g.work_ / "Copyright"); },
       "Enter your name : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the files that the previous case removed or overwrote, so that each case has a
    // single thing wrong.
    Describe();
    Write("units.lst", Lines({"myprog", "myprog", "myprog-tools"}));
    Directories({"myprog/myprog/src", "myprog/myprog-tools/src/lib"});
    c.spoil(*this);
    Outcome o = Run({"units.lst"});
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.err.rfind("project: ", 0), 0u) << o.err;
    const std::string full = Full_Output(o);
    // Cuts the output of a complete run just after the first occurrence of the last progress. For
    // "\n" that leaves only the dated line.
    EXPECT_EQ(o.out, full.substr(0, full.find(c.last) + c.last.size()));
    EXPECT_TRUE(Sources().empty());
  }
}

TEST_F(Generator, MissingDirectoryStopsAfterTheSourcesBeforeIt) {
  // The unit whose directory will be missing stands before one that could be written, which shows
  // whether the run goes on past the failure.
  Write("units.lst", Lines({"myprog", "myprog", "myprog-absent", "myprog-tools"}));
  // Without the main procedure's directory nothing is made, nor announced.
  Directories({"myprog/myprog-absent/src/lib", "myprog/myprog-tools/src/lib"});
  Outcome o = Run({"units.lst"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("myprog/myprog/src"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "We are the " + o.date + "\n" + Five_Lines_Tail + Read_List);
  EXPECT_TRUE(Sources().empty());

  // Second arrangement: the main procedure now has its directory, and only that of myprog-absent
  // is missing.
  fs::remove_all(work_ / "myprog");
  Directories({"myprog/myprog/src", "myprog/myprog-tools/src/lib"});
  o = Run({"units.lst"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("myprog/myprog-absent/src/lib"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, Full_Output(o));
  // The main procedure is whole; the units after the missing one wait for the next run.
  EXPECT_EQ(Read("myprog/myprog/src/myprog.adb"),
            Header("Myprog", o) + Lines({"with Myprog.Absent ; ", "with Myprog.Tools ; ",
                                         "procedure Myprog is", "", "begin", "", "   null;",
                                         "end Myprog ; "}));
  // No specification was made for myprog-tools although its directory exists. The main procedure
  // names both packages all the same, as its with clauses come from the list and not from the
  // files present.
  EXPECT_EQ(Sources().size(), 1u);
}

// Progress goes out one byte a character (a wider one in brackets); sources are UTF-8.
TEST_F(Generator, ProgressAndSourcesKeepTheirOwnEncodings) {
  // U+00F1 fits in one byte and is announced as F1. U+20AC does not and is announced as ["20AC"],
  // while the Version line of the source holds both as they are.
  Write("Versions.lst", "0.9\n1.0-\u00f1\u20ac\n");
  Write("units.lst", Lines({"myprog", "myprog"}));
  Directories({"myprog/myprog/src"});
  Outcome o = Run({"units.lst"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "We are the " + o.date + "\nThe version is 1.0-\xF1[\"20AC\"]\n" +
                       "Open Abstract.txt...\nOpen gtl.txt...\nEnd traitment...\n" + Read_List +
                       "Create adb file: ");
  EXPECT_EQ(Read("myprog/myprog/src/myprog.adb"),
            Header("Myprog", o, "1.0-\u00f1\u20ac") +
                Lines({"procedure Myprog is", "", "begin", "", "   null;", "end Myprog ; "}));
}

}  // namespace
