// What the MANAGER agent shows: its sixteen windows, the project form, the boxes of projects,
// archived projects and components, the numbered component rows, and the component-number
// prompt with the removal of a component. Every text is cut to the box it is written in.
// Called from the MANAGER thread only.
#pragma once

#include <cstdint>
#include <string>

#include "agency/q-agence-project_form.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-project.hpp"
#include "model/q-projects_manager.hpp"

namespace Q::Agence {
class AGENCE_RECORD;
}

namespace Q::Agence::Manager {

// One set of the project windows: the form set (new-project page) or the project set.
struct Form_Windows {
  Q::Windows::WINDOW_RECORD Abstract_Window;
  Q::Windows::WINDOW_RECORD Name_Window;
  Q::Windows::WINDOW_RECORD Components_Window;
  Q::Windows::WINDOW_RECORD Version_Window;
  Q::Windows::WINDOW_RECORD Author_Window;
  Q::Windows::WINDOW_RECORD Bottom_Window;
};

struct Manager_Windows {
  Form_Windows Form_Set;
  Form_Windows Project_Set;
  Q::Windows::WINDOW_RECORD Header_Window;
  Q::Windows::WINDOW_RECORD List_Window;
  Q::Windows::WINDOW_RECORD Boxes_Window;
  Q::Windows::WINDOW_RECORD Output_Window;
};

// Lays out the sixteen windows from terminal column Offset + 1, C/2 wide, for the agency's
// lines L and columns C. Constraint_Error when a window does not fit the geometry.
void Manager_Windows_Layout(Manager_Windows& Windows, const AGENCE_RECORD& Agence, int Offset);

// A form of empty fields over the five windows Abstract, Name, Version, Author and Bottom of
// the set, labelled "Abstract  : " .. "Library   : ", Current 1.
PROJECT_FORM Project_Form_Layout(const Form_Windows& Windows);

// Draws the windows of fields 1 .. Current with their label and text.
void Draw_Form_Fields(const PROJECT_FORM& Form);

// The project boxes, from entry Top + 1 on, one every 5 lines from line 7 while they fit in
// Lines; the project numbered Current_Num in a bold frame.
void Draw_Project_List(const AGENCE_RECORD& Agence,
                       const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, int Top,
                       int Current_Num, int Lines, int Columns, int Offset);
// The same for archived projects, with their hours of work in place of the path.
void Draw_Archive_List(const AGENCE_RECORD& Agence,
                       const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, int Top,
                       int Current_Num, int Lines, int Columns, int Offset);

// The component boxes of the project console from component Top + 1, one every 3 lines from
// line 7 while they start within Height + 6; Selected (from 1; 0: none) in a bold frame.
void Draw_Component_Boxes(const AGENCE_RECORD& Agence, const Q::Project::PROJECT_RECORD& Project,
                          int Top, int Selected, int Height, int Columns, int Offset);

// Draws Window, then " i - name" for the components from Top + 1 on its interior rows.
void Draw_Component_Lines(const Q::Project::PROJECT_RECORD& Project,
                          const Q::Windows::WINDOW_RECORD& Window, int Top);

// Removes component N (from 1): those after it move up one. A number beyond the count removes
// nothing; N < 1 removes nothing. The list file is not written.
void Remove_Component(Q::Project::PROJECT_RECORD& Project, std::int32_t N);

// The component-number prompt: up to three typed characters.
struct Component_Prompt {
  std::wstring Text = L"   ";
  int Length = 0;
  bool Flag = false;  // set with the prompt page; the project page then shows its row
};

// One character on the prompt: a printable one is added (BEL past three), DEL removes the
// last (BEL when none), another control character only redraws; each redraws Bottom with
// "Line num  : " and the text. Line feed removes the component of the typed number from
// Project (nothing for 0, a text that is no number, or no project), empties the prompt, clears
// Flag and answers true: the page returns to the project page.
bool Component_Prompt_Accept(Component_Prompt& Prompt, wchar_t Character,
                             Q::Project::PROJECT_RECORD* Project,
                             const Q::Windows::WINDOW_RECORD& Bottom, const AGENCE_RECORD& Agence);

}  // namespace Q::Agence::Manager
