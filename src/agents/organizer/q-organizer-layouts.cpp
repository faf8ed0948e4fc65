/*
 * Computes where the windows of a view go and supplies, for each class kind, a blank form record
 * and its labels. Organizer_Window_Layout checks its sizes first and then initializes the caller's
 * windows from a table. Form_Layout and Form_Labels choose by the same kind but hold separate
 * data, so the columns given to Form_Of and the label list must have the same number of entries.
 * Form_Field_Count takes its answer from the labels.
 */
#include "agents/organizer/q-organizer-layouts.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/errors.hpp"

namespace Q::Organizer {

namespace {

void Check(bool ok) {
  if (!ok) PLATFORM_RAISE(platform::Constraint_Error);
}

FORM_RECORD Form_Of(std::initializer_list<int> columns) {
  FORM_RECORD form(columns.size() + 1);
  std::size_t k = 0;
  form.Fields[0].Id = 0;
  for (int column : columns) {
    ++k;
    form.Fields[k].Id = static_cast<std::uint8_t>(k);
    form.Fields[k].Line = static_cast<std::int32_t>(k);
    form.Fields[k].Column = column;
  }
  form.Current = 1;
  return form;
}

}  // namespace

void Organizer_Window_Layout(View_Windows& Windows, int Offset, int lines, int columns) {
  using Q::Windows::Color;
  const int X = Offset, L = lines, H = columns / 2, Q = (H - 2) / 2;
  Check(X >= 0 && X <= 318);
  Check(H >= 3 && H <= 320);
  // Not covered by the check on H: an H of 3 passes there but gives Q = 0, so H must in effect be
  // at least 4.
  Check(Q >= 1);
  Check(X + Q + 1 <= 319);
  Check(L - 29 >= 1 && L - 29 <= 82);
  struct Place {
    int Line, Column, Lines, Columns;
    Color Frame, Mark;
  };
  const std::array<Place, View_Window_Count> places = {{
      {1, X + 1, L, H, Color::BLUE, Color::WHITE},
      {2, X + 2, 3, H - 2, Color::WHITE, Color::CYAN},
      {5, X + 2, 22, Q, Color::WHITE, Color::CYAN},
      {27, X + 2, 3, Q, Color::BLUE, Color::WHITE},
      {5, X + Q + 2, 6, Q, Color::BLUE, Color::WHITE},
      {11, X + Q + 2, 7, Q, Color::WHITE, Color::CYAN},
      {18, X + Q + 2, 12, Q, Color::BLUE, Color::WHITE},
      {30, X + 2, L - 29, H - 2, Color::WHITE, Color::RED},
  }};
  for (std::size_t w = 0; w < View_Window_Count; ++w) {
    const Place& p = places[w];
    Windows[w].Initialize(p.Line, p.Column, p.Lines, p.Columns, p.Frame, p.Mark);
  }
}

FORM_RECORD Universe_Form_Layout() { return Form_Of({8}); }
// Each column is one past the length of its label: "Name : " has 7 characters and gives 8, "Phone
// : " has 8 and gives 9.
FORM_RECORD Profile_Form_Layout() { return Form_Of({8, 8, 8, 9, 9}); }
FORM_RECORD Content_Form_Layout() { return Form_Of({8, 9, 9}); }
FORM_RECORD Dated_Form_Layout_1() { return Form_Of({8, 8, 9, 12, 10}); }
FORM_RECORD Dated_Form_Layout_2() { return Form_Of({9, 9, 9, 12, 10}); }
FORM_RECORD Dated_Form_Layout_3() { return Form_Of({9, 9, 9, 12, 10}); }
FORM_RECORD Dated_Form_Layout_4() { return Form_Of({9, 9, 9, 12, 10}); }
FORM_RECORD Period_Form_Layout() { return Form_Of({8, 8, 8}); }
FORM_RECORD Media_Form_Layout() { return Form_Of({9, 10, 10}); }
FORM_RECORD Car_Form_Layout() { return Form_Of({8, 8, 9, 7}); }
FORM_RECORD House_Form_Layout() { return Form_Of({8, 8, 8}); }

FORM_RECORD Form_Layout(Q::Class_Enum Kind) {
  using K = Q::Class_Enum;
  switch (Kind) {
    case K::UNIVERSE: return Universe_Form_Layout();
    case K::PROFILE: return Profile_Form_Layout();
    case K::CONTENT: return Content_Form_Layout();
    case K::EVENT: return Dated_Form_Layout_1();
    case K::JOB: return Dated_Form_Layout_2();
    case K::MEETING: return Dated_Form_Layout_3();
    case K::RENDEZVOUS: return Dated_Form_Layout_4();
    case K::PLANNING: return Period_Form_Layout();
    case K::BOOK:
    case K::CDROM:
    case K::DVD: return Media_Form_Layout();
    case K::CAR: return Car_Form_Layout();
    case K::HOUSE: return House_Form_Layout();
    case K::NONE: break;
  }
  // Reached by NONE and by a value outside the enumeration; the switch has no default, so a new
  // kind without a case also ends up here.
  PLATFORM_RAISE(platform::Constraint_Error);
}

// The lists are static, so the returned reference stays valid after the call and repeated calls
// build nothing new.
const std::vector<std::wstring>& Form_Labels(Q::Class_Enum Kind) {
  using K = Q::Class_Enum;
  static const std::vector<std::wstring> none;
  static const std::vector<std::wstring> universe{L"Name : "};
  static const std::vector<std::wstring> profile{L"Name : ", L"Born : ", L"Addr : ", L"Phone : ",
                                                 L"Email : "};
  static const std::vector<std::wstring> content{L"Name : ", L"Define : ", L"Price : "};
  static const std::vector<std::wstring> dated{L"Name : ", L"Date : ", L"Period : ",
                                               L"Locality : ", L"Define : "};
  // "To" is padded to the 7 characters of "From : ", which keeps the two colons aligned.
  static const std::vector<std::wstring> planning{L"Name : ", L"From : ", L"To   : "};
  static const std::vector<std::wstring> media{L"Title : ", L"Author : ", L"Editor : "};
  static const std::vector<std::wstring> car{L"Name : ", L"Mark : ", L"Model : ", L"Mat : "};
  static const std::vector<std::wstring> house{L"Name : ", L"Addr : ", L"Surf : "};
  switch (Kind) {
    case K::UNIVERSE: return universe;
    case K::PROFILE: return profile;
    case K::CONTENT: return content;
    case K::EVENT:
    case K::JOB:
    case K::MEETING:
    case K::RENDEZVOUS: return dated;
    case K::PLANNING: return planning;
    case K::BOOK:
    case K::CDROM:
    case K::DVD: return media;
    case K::CAR: return car;
    case K::HOUSE: return house;
    case K::NONE: break;
  }
  return none;
}

int Form_Field_Count(Q::Class_Enum Kind) { return static_cast<int>(Form_Labels(Kind).size()); }

}  // namespace Q::Organizer
