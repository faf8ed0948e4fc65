#include "agents/projects/q-agence-manager-words.hpp"

#include <cmath>
#include <exception>

#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-errors.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Manager {

using Q::Windows::Color;

// "make all" gives the word "make" and so MAKE, while " make" gives an empty word and NONE. An
// unknown word is ordinary input here, so the conversion's Constraint_Error is turned into NONE.
Project_Cmd_Enum Value_Of_Project_Word(std::string_view Line) {
  const std::string_view word = Line.substr(0, Line.find(' '));
  if (word.empty()) return Project_Cmd_Enum::NONE;
  try {
    return platform::Value<Project_Cmd_Enum>(word);
  } catch (const platform::Constraint_Error&) {
    return Project_Cmd_Enum::NONE;
  }
}

Q::Project::PROJECT_INFO_RECORD Project_Info_By_Number(
    const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, std::int32_t Number) {
  for (const auto& project : Manager.Projects) {
    if (!project) break;  // a broken walk gives the blank description
    if (project->Project_Num == Number) return *project;
  }
  return Q::Project::Null_Project;
}

namespace {

// Only an excess made of blanks may be cut; the check comes before the field is touched, so a text
// that is too long leaves it as it was.
void Fill_Field(PROJECT_FORM_FIELD& Field, const std::string& Text) {
  std::size_t length = Text.size();
  if (length > static_cast<std::size_t>(Form_Text_Width)) {
    if (Text.find_first_not_of(' ', Form_Text_Width) != std::string::npos)
      throw platform::Constraint_Error("length error");
    length = Form_Text_Width;
  }
  std::wstring text = platform::From_Latin1(std::string_view(Text).substr(0, length));
  // The text is padded to the full width, and Length keeps how much of it counts.
  text.resize(Form_Text_Width, L' ');
  Field.Text = std::move(text);
  Field.Length = static_cast<std::int32_t>(Text.size() > length ? length : Text.size());
}

// One row of the decision in Next_Version: the text raised at the major limit, which step is tried
// first, and the release letter to set.
struct Step_Case {
  const char* Message;
  bool Minor_First;
  char Release;  // 0: unchanged
};

}  // namespace

// Current is set last, so a text that does not fit leaves it unchanged.
void Fill_Project_Form(PROJECT_FORM& Form, const Q::Project::PROJECT_RECORD& Project) {
  Fill_Field(Form.Fields[2], Project.Name);
  Fill_Field(Form.Fields[3], Q::Versions::Version_IO::Image(Project.Version, '.'));
  Fill_Field(Form.Fields[4], Project.Copyright);
  Form.Current = 5;
}

// From 1.2.3 the action flag alone gives 1.2.4, and both flags give 1.3.0. The description flag
// alone gives 1.3.0 with letter a. With neither flag, letter a leads to 1.3.0 with letter b, and
// another letter to 1.2.4 with letter r.
Q::Versions::version_type Next_Version(const Q::Versions::version_type& Version) {
  const bool description = Q::Versions::New_Description;
  const bool action = Q::Versions::New_Action;
  Step_Case step;
  if (!description && action) {
    step = {"q-agence:630 instantiated at main:222", false, 0};
  } else if (description && action) {
    step = {"q-agence:643 instantiated at main:222", true, 0};
  } else if (description) {
    step = {"q-agence:658 instantiated at main:222", true, 'a'};
  } else if (static_cast<char>(Version.Release) == 'a') {
    step = {"q-agence:672 instantiated at main:222", true, 'b'};
  } else {
    step = {"q-agence:688 instantiated at main:222", false, 'r'};
  }
  // Only the first case tries the revision alone before the major step; the others try the
  // minor step first, except the last, which tries it second.
  const bool with_minor = !(!description && action);
  // The steps test Version and write to this copy only when they succeed, so a refused step leaves
  // nothing behind for the next one.
  Q::Versions::version_type next = Version;
  auto revision_step = [&] {
    // The highest revision reached is 1022 and the highest minor 254. With the action flag alone
    // 1.2.1022 goes to 2.0.0, as the minor step is closed to it; in the last case it goes to
    // 1.3.0.
    if (Version.Revision > 1021) return false;
    next.Revision = Version.Revision + 1;
    return true;
  };
  auto minor_step = [&] {
    if (!with_minor || Version.Minor > 253) return false;
    next.Minor = Version.Minor + 1;
    next.Revision = 0;
    return true;
  };
  const bool done = step.Minor_First ? (minor_step() || revision_step())
                                     : (revision_step() || minor_step());
  if (!done) {
    if (Version.Major >= 2398) throw Q::Errors::IMPL_LIMIT(step.Message);
    next.Major = Version.Major + 1;
    next.Minor = 0;
    next.Revision = 0;
  }
  // The letter is set after the number, so it applies to a major step too.
  if (step.Release != 0) next.Release = step.Release;
  return next;
}

// Two days and 3599.6 seconds round to 172800 + 3600 = 176400 seconds, which is 49 hours; with
// 3599.4 seconds the result is 48.
std::int64_t Hours_Of(const Q::Project::PROJECT_INFO_RECORD& Project) {
  const std::int64_t nanoseconds = Project.Work_Time.count();
  // Nearest second, halves away from zero.
  std::int64_t seconds = nanoseconds / 1'000'000'000;
  const std::int64_t rest = nanoseconds % 1'000'000'000;
  if (rest >= 500'000'000) ++seconds;
  if (rest <= -500'000'000) --seconds;
  return (static_cast<std::int64_t>(Project.Work_Days) * 86400 + seconds) / 3600;
}

std::wstring Hours_Image(const Q::Project::PROJECT_INFO_RECORD& Project) {
  const std::int64_t hours = Hours_Of(Project);
  return (hours >= 0 ? L" " : L"") + std::to_wstring(hours) + L" hours";
}

void Put_Text(const Q::Windows::WINDOW_RECORD& Window, int Line, int Column, std::wstring_view Text) {
  // The frame takes one column on each side: 80 columns leave 78, and a text at column 70 has room
  // for 9.
  const int width = Window.Win.Columns - 2;
  if (Line < 1 || Line > Window.Win.Lines - 2 || Column < 1 || Column > width) return;
  const int room = width - Column + 1;
  std::wstring cut;
  int visible = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const wchar_t c = Text[i];
    if (c == 27) {  // an escape sequence up to its "m" takes no room
      const std::size_t end = Text.find(L'm', i);
      // A sequence without its "m" takes the rest of the text with it.
      const std::size_t last = end == std::wstring_view::npos ? Text.size() - 1 : end;
      cut.append(Text.substr(i, last - i + 1));
      i = last;
      continue;
    }
    const int size = c == L'\t' ? 4 : 1;
    if (visible + size > room) break;
    visible += size;
    cut.push_back(c);
  }
  if (cut.empty()) return;
  Window.Draw_Text(Line, Column, Color::WHITE, cut);
}

void Draw_Project_Header(const Q::Project::PROJECT_RECORD& Project,
                         const Q::Windows::WINDOW_RECORD& Window, const std::string& User_Name,
                         Manager_Language_Enum Language) {
  // The greeting is 9 characters before the name and 6 after it, hence n + 15 dashes. The
  // right-hand texts start at n + 17, one blank column further: a name of 4 letters gives 19
  // dashes and column 21.
  const int n = static_cast<int>(User_Name.size());
  const std::wstring dashes(static_cast<std::size_t>(n + 15), L'-');
  const wchar_t* greeting = Language == Manager_Language_Enum::FR  ? L"-- Salut "
                            : Language == Manager_Language_Enum::C ? L"-- Error "
                                                                    : L"-- Hello ";
  Put_Text(Window, 1, 1, dashes);
  Put_Text(Window, 2, 1,
           std::wstring(greeting) + L"\x1b[01;36m" + platform::From_Latin1(User_Name) +
               L"\x1b[00m !  --");
  Put_Text(Window, 3, 1, dashes);
  Put_Text(Window, 1, n + 17, L"Project name  : " + platform::From_Latin1(Project.Name));
  Put_Text(Window, 2, n + 17, L"Elapsed       : " + Hours_Image(Project));
}

}  // namespace Q::Agence::Manager
