/*
 * Checks the manager's helpers that read a command word, choose the next version, look up a
 * project by number, and turn a project into hours or form text. The tests are independent tables
 * of inputs and expected results. The exception is the pair of global change flags that steer
 * Next_Version: they must be set before the call and cleared after it, which a scoped object does.
 */
#include "agents/projects/q-agence-manager-words.hpp"

#include <gtest/gtest.h>

#include "lib/q/q-errors.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Q::Agence::Manager;
using Q::Versions::Version_IO::Image;
using Q::Versions::Version_IO::Value;

TEST(Manager_Words, ALineGivesTheCommandOfItsFirstWord) {
  // The first word ends at a blank and is compared whole, whatever its case, so "removal" is no
  // command. A leading blank makes the first word empty, which is why " make" gives NONE.
  const std::pair<const char*, Project_Cmd_Enum> cases[] = {
      {"remove 3", Project_Cmd_Enum::REMOVE}, {"REMOVE", Project_Cmd_Enum::REMOVE},
      {"Remove all", Project_Cmd_Enum::REMOVE}, {"make all", Project_Cmd_Enum::MAKE},
      {"Upgrade", Project_Cmd_Enum::UPGRADE},   {"add Io", Project_Cmd_Enum::ADD},
      {"removal", Project_Cmd_Enum::NONE},      {"   ", Project_Cmd_Enum::NONE},
      {" make", Project_Cmd_Enum::NONE},        {"", Project_Cmd_Enum::NONE},
      {"quit", Project_Cmd_Enum::QUIT},         {"help me", Project_Cmd_Enum::HELP},
  };
  for (const auto& [line, command] : cases)
    EXPECT_EQ(Value_Of_Project_Word(line), command) << '"' << line << '"';
}

// Holds both global change flags for one scope. The destructor sets them to false instead of
// bringing back earlier values, so two of these must not be nested.
struct Flags {
  Flags(bool description, bool action) {
    Q::Versions::New_Description = description;
    Q::Versions::New_Action = action;
  }
  ~Flags() {
    Q::Versions::New_Description = false;
    Q::Versions::New_Action = false;
  }
};

TEST(Manager_Words, NextVersionStepsByTheChangesFound) {
  struct Case {
    const char* from;
    bool description, action;
    const char* to;
  };
  // A changed description steps the middle number, as 1.2.3b to 1.3.0a; a changed action alone
  // steps the last, as 1.2.3r to 1.2.4r. With no change found the letter decides: a steps the
  // middle number and becomes b, b steps the last and becomes r. A full number carries on:
  // 0.254.5r gives 0.254.6r, and 1.2.1022r goes straight to 2.0.0r.
  const Case cases[] = {
      {"0.0.0a", false, false, "0.1.0b"},   {"0.1.0b", false, false, "0.1.1r"},
      {"0.1.1r", true, true, "0.2.0r"},     {"0.254.5r", true, true, "0.254.6r"},
      {"0.254.1022r", true, true, "1.0.0r"}, {"1.2.3b", true, false, "1.3.0a"},
      {"1.2.3r", false, true, "1.2.4r"},    {"1.2.1022r", false, true, "2.0.0r"},
      {"1.2.3a", false, false, "1.3.0b"},   {"1.2.3b", false, false, "1.2.4r"},
      {"1.255.1022b", false, false, "2.0.0r"},
  };
  for (const auto& c : cases) {
    Flags flags(c.description, c.action);
    EXPECT_EQ(Image(Next_Version(Value(c.from)), '.'), c.to) << c.from;
  }
}

TEST(Manager_Words, NextVersionRefusesAMajorStepFrom2398) {
  // The pairs and the messages share an index, so their order must match: each combination of
  // flags fails with its own message.
  const std::pair<bool, bool> flag_cases[] = {{false, true}, {true, true}, {true, false}};
  const char* messages[] = {"q-agence:630 instantiated at main:222",
                            "q-agence:643 instantiated at main:222",
                            "q-agence:658 instantiated at main:222"};
  for (int i = 0; i < 3; ++i) {
    Flags flags(flag_cases[i].first, flag_cases[i].second);
    try {
      // The lower numbers are full, so the step must carry into the major number, which is refused
      // at 2398. Reaching the next line means nothing was thrown.
      Next_Version(Value("2398.255.1022r"));
      ADD_FAILURE() << i;
    } catch (const Q::Errors::IMPL_LIMIT& error) {
      EXPECT_STREQ(error.what(), messages[i]);
    }
  }
  Flags none(false, false);
  EXPECT_THROW(Next_Version(Value("2398.255.1022a")), Q::Errors::IMPL_LIMIT);
  EXPECT_THROW(Next_Version(Value("2399.255.1022r")), Q::Errors::IMPL_LIMIT);
}

TEST(Manager_Words, InfoByNumberIsACopyOrTheBlankDescription) {
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD list;
  for (const char* name : {"A", "B", "C"}) {
    auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
    project->Name = name;
    list.Append(project);
  }
  auto info = Project_Info_By_Number(list, 2);
  EXPECT_EQ(info.Name, "B");
  // The result is a copy, so changing it must not reach the project in the list.
  info.Name = "changed";
  EXPECT_EQ(list.Projects[1]->Name, "B");
  const auto missing = Project_Info_By_Number(list, 9);
  EXPECT_EQ(missing.Name, "");
  EXPECT_EQ(Image(missing.Version, '.'), "0.0.0a");
  // A null entry in front makes the lookup give the blank description, although B is still in the
  // list.
  list.Projects.insert(list.Projects.begin(), nullptr);
  EXPECT_EQ(Project_Info_By_Number(list, 2).Name, "");
}

TEST(Manager_Words, HoursRoundTheSecondsHalvesAwayFromZero) {
  using namespace std::chrono_literals;
  struct Case {
    std::int32_t days;
    platform::Duration time;
    std::wstring image;
  };
  // Days count 24 hours each. The seconds are first rounded to whole ones, then cut to whole
  // hours: 3599.5 s becomes 3600 and gives 1, while 3599 s gives 0. Two days and 5400 s give 48 +
  // 1 = 49. The leading blank is the place of the minus sign.
  const Case cases[] = {
      {1, 0s, L" 24 hours"},
      {0, 3599s, L" 0 hours"},
      {0, 3600s, L" 1 hours"},
      {0, 3599s + 500ms, L" 1 hours"},
      {2, 5400s, L" 49 hours"},
      {1, -43200s, L" 12 hours"},
      {0, -7200s, L"-2 hours"},
  };
  for (const auto& c : cases) {
    Q::Project::PROJECT_INFO_RECORD info;
    info.Work_Days = c.days;
    info.Work_Time = c.time;
    EXPECT_EQ(Hours_Image(info), c.image) << c.days << " " << c.time.count();
  }
}

TEST(Manager_Words, FillProjectFormTakesNameVersionAndAuthor) {
  Q::Agence::PROJECT_FORM form;
  form.Current = 1;
  Q::Project::PROJECT_RECORD project;
  project.Name = "Ledger";
  project.Version = Value("1.4.12b");
  project.Copyright = "nobody";
  Fill_Project_Form(form, project);
  EXPECT_EQ(form.Current, 5);
  EXPECT_EQ(form.Fields[2].Text.substr(0, 7), L"Ledger ");
  EXPECT_EQ(form.Fields[2].Text.size(), 78u);
  EXPECT_EQ(form.Fields[2].Length, 6);
  EXPECT_EQ(form.Fields[3].Text.substr(0, form.Fields[3].Length), L"1.4.12b");
  EXPECT_EQ(form.Fields[4].Length, 6);

  // A field holds 78 characters. With 79 the form refuses the text, but trailing blanks do not
  // count, so 78 characters and three blanks still fit.
  project.Copyright = std::string(79, 'x');
  EXPECT_THROW(Fill_Project_Form(form, project), platform::Constraint_Error);
  project.Copyright = std::string(78, 'x') + "   ";
  Fill_Project_Form(form, project);
  EXPECT_EQ(form.Fields[4].Length, 78);
}

}  // namespace
