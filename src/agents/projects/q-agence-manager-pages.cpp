/*
 * Places the windows for the agency's terminal size and paints forms, lists and component rows
 * into them. Layout comes first: Manager_Windows_Layout fills the window records, and
 * Project_Form_Layout then copies five of them into the form that Draw_Form_Fields paints. The
 * project and archive lists share Draw_Boxes and differ in colours and third row.
 * Draw_Component_Lines numbers the components from 1, and Component_Prompt_Accept collects such a
 * number key by key and hands it to Remove_Component.
 */
#include "agents/projects/q-agence-manager-pages.hpp"

#include <cwctype>

#include "agency/q-agence.hpp"
#include "agents/projects/q-agence-manager-words.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Manager {

using Q::Windows::Color;
using Q::Windows::WINDOW_RECORD;

namespace {

// Stacks six windows over the full height, with Components_Window alone taking up the slack. With
// Term_Lines 24 they cover rows 1-3, 4-6, 7-15, 16-18, 19-21 and 22-24, so a change to one height
// must be balanced in the others or rows overlap.
void Set_Layout(Form_Windows& Set, const AGENCE_RECORD& Agence, int Offset) {
  const int l = Agence.Term_Lines;
  const int half = Agence.Term_Columns / 2;
  auto at = [&](int line, int lines) {
    return Agence.New_Window(line, Offset + 1, lines, half, Color::BLUE, Color::WHITE);
  };
  Set.Abstract_Window = at(1, 3);
  Set.Name_Window = at(4, 3);
  Set.Components_Window = at(7, l - 15);
  Set.Version_Window = at(l - 8, 3);
  Set.Author_Window = at(l - 5, 3);
  Set.Bottom_Window = at(l - 2, 3);
}

// Bold frames are followed by the reset of the display attributes.
void Draw_Box(const AGENCE_RECORD& Agence, const WINDOW_RECORD& Box, bool Bold) {
  if (Bold) {
    Box.Draw_Window_Bold();
    Agence.Put("\x1b[0m");
  } else {
    Box.Draw_Window();
  }
}

// The boxes of a project list: three rows a project, the third given by Third_Row.
template <class Third_Row>
void Draw_Boxes(const AGENCE_RECORD& Agence,
                const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, int Top,
                int Current_Num, int Lines, int Columns, int Offset, Color Frame, Color Mark,
                Third_Row third_row) {
  const auto& projects = Manager.Projects;
  int y = 7;
  // Top counts entries of Projects, empty ones included, although an empty entry takes no room on
  // the screen. A negative Top starts at the first entry.
  for (std::size_t i = static_cast<std::size_t>(std::max(Top, 0)); i < projects.size(); ++i) {
    const auto& project = projects[i];
    if (!project) continue;
    if (y + 4 > Lines) break;
    const WINDOW_RECORD box = Agence.New_Window(y, Offset + 2, 5, Columns / 2 - 2, Frame, Mark);
    const bool bold = project->Project_Num == Current_Num;
    Draw_Box(Agence, box, bold);
    Put_Text(box, 1, 1, L"Project Name : " + platform::From_Latin1(project->Name));
    Put_Text(box, 2, 1,
             L"Version      : " +
                 platform::From_Latin1(Q::Versions::Version_IO::Image(project->Version, '.')));
    Put_Text(box, 3, 1, third_row(*project));
    if (bold) Agence.Put("\x1b[0m");
    if (y + 9 > Lines) break;
    y += 5;
  }
}

}  // namespace

void Manager_Windows_Layout(Manager_Windows& Windows, const AGENCE_RECORD& Agence, int Offset) {
  const int l = Agence.Term_Lines;
  const int half = Agence.Term_Columns / 2;
  Set_Layout(Windows.Form_Set, Agence, Offset);
  Set_Layout(Windows.Project_Set, Agence, Offset);
  Windows.Header_Window = Agence.New_Window(1, Offset + 1, 5, half, Color::BLUE, Color::WHITE);
  Windows.List_Window = Agence.New_Window(6, Offset + 1, l - 5, half, Color::BLUE, Color::WHITE);
  // Boxes and output lie over the area of List_Window. With l = 24 the list covers rows 6 to 24,
  // the boxes 6 to 14 and the output 15 to 22.
  Windows.Boxes_Window =
      Agence.New_Window(6, Offset + 1, (l - 8) / 2 + 1, half, Color::BLUE, Color::RED);
  Windows.Output_Window = Agence.New_Window((l - 8) / 2 + 7, Offset + 1, (l - 8) / 2, half,
                                            Color::WHITE, Color::MAGENTA);
}

PROJECT_FORM Project_Form_Layout(const Form_Windows& Windows) {
  PROJECT_FORM form;
  const std::pair<const char*, const WINDOW_RECORD*> rows[] = {
      {"Abstract  : ", &Windows.Abstract_Window}, {"Name      : ", &Windows.Name_Window},
      {"Version   : ", &Windows.Version_Window},  {"Author    : ", &Windows.Author_Window},
      {"Library   : ", &Windows.Bottom_Window},
  };
  // Fields is filled from index 1 to agree with Id and Current, while rows counts from 0. The
  // window record is copied, so a form built before a new layout keeps the old positions.
  for (std::uint8_t i = 1; i <= 5; ++i) {
    auto& field = form.Fields[i];
    field.Label = rows[i - 1].first;
    field.Id = i;
    field.Window = *rows[i - 1].second;
  }
  form.Current = 1;
  return form;
}

void Draw_Form_Fields(const PROJECT_FORM& Form) {
  for (int i = 1; i <= Form.Current && i <= 5; ++i) {
    const auto& field = Form.Fields[static_cast<std::size_t>(i)];
    field.Window.Draw_Window();
    Put_Text(field.Window, field.Line, 1, platform::From_Latin1(field.Label));
    Put_Text(field.Window, field.Line, field.Column,
             std::wstring_view(field.Text).substr(0, static_cast<std::size_t>(field.Length)));
  }
}

void Draw_Project_List(const AGENCE_RECORD& Agence,
                       const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, int Top,
                       int Current_Num, int Lines, int Columns, int Offset) {
  Draw_Boxes(Agence, Manager, Top, Current_Num, Lines, Columns, Offset, Color::CYAN, Color::WHITE,
             [](const Q::Project::PROJECT_RECORD& project) {
               return L"Project path : " + platform::From_Latin1(project.Project_Path);
             });
}

void Draw_Archive_List(const AGENCE_RECORD& Agence,
                       const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, int Top,
                       int Current_Num, int Lines, int Columns, int Offset) {
  Draw_Boxes(Agence, Manager, Top, Current_Num, Lines, Columns, Offset, Color::BLUE, Color::RED,
             [](const Q::Project::PROJECT_RECORD& project) {
               return L"Elapsed      : " + Hours_Image(project);
             });
}

void Draw_Component_Boxes(const AGENCE_RECORD& Agence, const Q::Project::PROJECT_RECORD& Project,
                          int Top, int Selected, int Height, int Columns, int Offset) {
  const int count = Project.Component_Count();
  int y = 7;
  for (int i = std::max(Top, 0) + 1; i <= count; ++i) {
    const auto& component = Project.Components[static_cast<std::size_t>(i - 1)];
    // An unnamed component gets no box but keeps its number, so Selected remains a position in
    // Components.
    if (component.Name.empty()) continue;
    if (y + 2 > Agence.Term_Lines) break;
    const WINDOW_RECORD box =
        Agence.New_Window(y, Offset + 2, 3, Columns / 2 - 2, Color::CYAN, Color::YELLOW);
    Draw_Box(Agence, box, Selected != 0 && i == Selected);
    Put_Text(box, 1, 1, L"Library name : " + platform::From_Latin1(component.Name));
    // Stops when the next box would start below row Height + 6. With Height 10, boxes start at 7,
    // 10, 13 and 16, and 19 is past the limit.
    if (y + 3 > Height + 6) break;
    y += 3;
  }
}

void Draw_Component_Lines(const Q::Project::PROJECT_RECORD& Project, const WINDOW_RECORD& Window,
                          int Top) {
  Window.Draw_Window();
  const int rows = Window.Win.Lines - 2;
  int row = 1;
  // Unnamed components are listed here too, so the number shown is the one Remove_Component
  // expects.
  for (int i = std::max(Top, 0) + 1; i <= Project.Component_Count() && row <= rows; ++i, ++row) {
    Put_Text(Window, row, 1,
             L" " + std::to_wstring(i) + L" - " +
                 platform::From_Latin1(Project.Components[static_cast<std::size_t>(i - 1)].Name));
  }
}

void Remove_Component(Q::Project::PROJECT_RECORD& Project, std::int32_t N) {
  if (N < 1 || N > Project.Component_Count()) return;
  Project.Components.erase(Project.Components.begin() + (N - 1));
}

bool Component_Prompt_Accept(Component_Prompt& Prompt, wchar_t Character,
                             Q::Project::PROJECT_RECORD* Project, const WINDOW_RECORD& Bottom,
                             const AGENCE_RECORD& Agence) {
  // Length marks how much of Text was typed; the blanks after it stay out of the display and out
  // of the parsed number.
  auto redraw = [&] {
    Bottom.Draw_Window();
    Put_Text(Bottom, 1, 1,
             L"Line num  : " + Prompt.Text.substr(0, static_cast<std::size_t>(Prompt.Length)));
  };
  if (Character == L'\n') {
    const std::wstring typed = Prompt.Text.substr(0, static_cast<std::size_t>(Prompt.Length));
    std::int32_t n = 0;
    try {
      std::size_t used = 0;
      const long value = std::stol(typed, &used);
      // The whole text must be a number, trailing blanks aside: "12 " gives 12, while "1a" stops
      // after one character and leaves n at 0. A value such as -5 gets through here and is turned
      // away by Remove_Component.
      if (typed.find_first_not_of(L' ', used) == std::wstring::npos) n = static_cast<std::int32_t>(value);
    } catch (const std::exception&) {
      n = 0;  // no number: nothing is removed
    }
    if (n != 0 && Project != nullptr) Remove_Component(*Project, n);
    Prompt = Component_Prompt{};
    return true;
  }
  if (Character == 127) {
    if (Prompt.Length == 0) {
      Agence.Put("\x07");
    } else {
      Prompt.Length -= 1;
      // Overwriting with a blank instead of erasing keeps Text at three characters, which the
      // indexed store below relies on.
      Prompt.Text[static_cast<std::size_t>(Prompt.Length)] = L' ';
    }
    redraw();
    return false;
  }
  // Line feed is below 32 as well, so it has to be handled before this test.
  if (Character < 32) {
    redraw();
    return false;
  }
  if (Prompt.Length >= 3) {
    Agence.Put("\x07");
    return false;
  }
  Prompt.Text[static_cast<std::size_t>(Prompt.Length)] = Character;
  Prompt.Length += 1;
  redraw();
  return false;
}

}  // namespace Q::Agence::Manager
