// The eight windows of an organizer view and the empty records of the object forms. Only
// values are computed; nothing is drawn.
#pragma once

#include <array>
#include <cstddef>

#include "agency/q-agence-layouts.hpp"
#include "lib/q/q-windows.hpp"
#include "lib/q/q.hpp"

namespace Q::Organizer {

// Windows 1 .. 8 are elements 0 .. 7: the view's frame, the clock band, the current object,
// the command line, the printed object (two windows; the second is also every form's window),
// the attributes and the result lines.
inline constexpr std::size_t View_Window_Count = 8;
using View_Windows = std::array<Q::Windows::WINDOW_RECORD, View_Window_Count>;
enum View_Window : std::size_t {
  Border_Window, Title_Window, Object_Window, Command_Window, Print_Window, Form_Window,
  Attribute_Window, List_Window
};

// Lays the view out from column Offset + 1 on a terminal of `lines` x `columns` (H = C / 2,
// Q = (H - 2) / 2): 1 at (1, X+1) L x H; 2 at (2, X+2) 3 x H-2; 3 at (5, X+2) 22 x Q; 4 at
// (27, X+2) 3 x Q; 5 at (5, X+Q+2) 6 x Q; 6 at (11, X+Q+2) 7 x Q; 7 at (18, X+Q+2) 12 x Q;
// 8 at (30, X+2) L-29 x H-2. platform::Constraint_Error, nothing set, when X > 318, H outside
// 3 .. 320, Q < 1, X + Q + 1 > 319 or L - 29 outside 1 .. 82; then the windows' own checks
// (WINDOW_RECORD::Initialize), those set before a failing one keeping their new values.
void Organizer_Window_Layout(View_Windows& Windows, int Offset, int lines, int columns);

// A form's record: fields 0 .. N (0 a placeholder at line 1, column 1), field k on line k at
// its column, texts 45 blanks, lengths 0, Current 1.
using FORM_RECORD = Q::Agence::Layouts::Input_Form;

FORM_RECORD Universe_Form_Layout();
FORM_RECORD Profile_Form_Layout();
FORM_RECORD Content_Form_Layout();
FORM_RECORD Dated_Form_Layout_1();  // EVENT
FORM_RECORD Dated_Form_Layout_2();  // JOB
FORM_RECORD Dated_Form_Layout_3();  // MEETING
FORM_RECORD Dated_Form_Layout_4();  // RENDEZVOUS
FORM_RECORD Period_Form_Layout();   // PLANNING
FORM_RECORD Media_Form_Layout();    // BOOK, CDROM, DVD
FORM_RECORD Car_Form_Layout();
FORM_RECORD House_Form_Layout();

// The layout of a class's form; NONE has none (Constraint_Error).
FORM_RECORD Form_Layout(Q::Class_Enum Kind);

// The number of typed fields of a class's form (0 for NONE).
int Form_Field_Count(Q::Class_Enum Kind);

// The labels of a class's form, line 1 first ("Name : ", ...); empty for NONE.
const std::vector<std::wstring>& Form_Labels(Q::Class_Enum Kind);

}  // namespace Q::Organizer
