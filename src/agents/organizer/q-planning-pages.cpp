/*
 * Picks objects out of the organizer tree by kind and draws slices of the resulting lists as
 * stacked windows. The collectors walk the tree recursively and append shared handles; the page
 * functions work out from the terminal's height how many windows fit, then frame and fill them one
 * by one. List positions count from 1. The kind of an element is checked just before it is drawn,
 * so a wrong one raises with the windows above it already on the screen. No lock is taken here:
 * the callers hold it.
 */
#include "agents/organizer/q-planning-pages.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

namespace {

using Q::Class_Enum;
using Q::Windows::Color;

// A text that is not set is drawn as an empty one, leaving the label alone on its line.
std::wstring Text_Of(const Q::Classes::Text& text) { return text.value_or(L""); }

std::wstring Date_Image(platform::Time time) {
  return platform::From_Latin1(platform::UTC_Image(time));
}

void Reset(const Q::Agence::AGENCE_RECORD& Agence) { Agence.Put("\x1b[0m"); }

void Require(bool condition) {
  if (!condition) PLATFORM_RAISE(platform::Constraint_Error);
}

void Draw_Lines(const Q::Windows::WINDOW_RECORD& window, std::initializer_list<std::wstring> lines) {
  int line = 1;
  for (const auto& text : lines) window.Draw_Text(line++, 1, Color::WHITE, Cut_To(window, text));
}

}  // namespace

std::wstring Cut_To(const Q::Windows::WINDOW_RECORD& Window, std::wstring Text) {
  // The two borders are taken off: 40 columns leave 38 characters. The floor of 0 matters because
  // a negative width turned into size_t would be huge and nothing would be cut.
  const std::size_t width = static_cast<std::size_t>(std::max(Window.Win.Columns - 2, 0));
  if (Text.size() > width) Text.resize(width);
  return Text;
}

bool Is_Dated(const Class_Access& Object) {
  if (!Object) return false;
  const Class_Enum k = Object->Kind;
  return k == Class_Enum::EVENT || k == Class_Enum::JOB || k == Class_Enum::MEETING ||
         k == Class_Enum::RENDEZVOUS;
}

bool Is_Medium(const Class_Access& Object) {
  if (!Object) return false;
  const Class_Enum k = Object->Kind;
  return k == Class_Enum::BOOK || k == Class_Enum::CDROM || k == Class_Enum::DVD;
}

void Collect_Dated_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List) {
  if (!Object) return;
  if (Is_Dated(Object)) List.Append(Object);
  for (const auto& child : Object->Data.Children) Collect_Dated_Objects(child, List);
}

void Engineering_Sort(ABSTRACT_VECTORS& List) {
  List.Sort([](const Class_Access& a, const Class_Access& b) {
    // The checks sit in the comparison, so they reach elements as these are compared, before their
    // dates are read.
    if (!a || !b) PLATFORM_RAISE(platform::Program_Error);
    Require(Is_Dated(a) && Is_Dated(b));
    return a->Data.Event_Date < b->Data.Event_Date;
  });
}

int Ended_Count(const ABSTRACT_VECTORS& List, const Clock_Function& Now) {
  int count = 0;
  // Elements must not be null here. An object from 10:00 with a period of one hour is not yet
  // counted at exactly 11:00, though the page no longer draws it as in progress.
  for (const auto& object : List)
    if (object->Data.Event_Date + object->Data.Period < Now()) ++count;
  return count;
}

void Planning_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                   int Page_Top, int Width, int Offset, const Clock_Function& Now) {
  const int count = List.Length();
  if (count == 0) return;
  const int rows = (Agence.Term_Lines - 5) / 6;
  const int last = std::min(count, Page_Top + rows);
  int row = 1;
  for (int i = Page_Top + 1; i <= last; ++i, row += 6) {
    const Class_Access& object = List.Element(i);
    // Must precede the reads of date and period below.
    Require(Is_Dated(object));
    Q::Windows::WINDOW_RECORD window =
        Agence.New_Window(row + 1, Offset + 2, 6, Width, Color::BLUE, Color::WHITE);
    const platform::Time begin = object->Data.Event_Date;
    if (Now() >= begin && begin + object->Data.Period > Now()) {
      window.Draw_Window_Bold();
      // Ends the bold before the texts are drawn.
      Reset(Agence);
    } else {
      window.Draw_Window();
    }
    Draw_Lines(window, {L"Name : " + Text_Of(object->Data.Name), L"Date : " + Date_Image(begin),
                        L"Locality : " + Text_Of(object->Data.Locality),
                        L"define : " + Text_Of(object->Data.Define)});
  }
}

void Collect_Profile_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List) {
  if (!Object) return;
  if (Object->Kind == Class_Enum::PROFILE) List.Append(Object);
  for (const auto& child : Object->Data.Children) Collect_Profile_Objects(child, List);
}

void Contacts_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                   int First, int Width, int Offset) {
  const int count = List.Length();
  if (count == 0) return;
  const int rows = (Agence.Term_Lines - 5) / 7;
  // First is itself on the page, hence the - 1: with 2 rows and First 3, contacts 3 and 4 are
  // drawn.
  const int last = std::min(count, First + rows - 1);
  int row = 2;
  for (int i = First; i <= last; ++i, row += 7) {
    // The cast gives null for a null element as well as for another kind, so the one check below
    // covers both.
    const auto profile = std::dynamic_pointer_cast<Q::Classes::PROFILE_CLASS>(List.Element(i));
    Require(profile != nullptr);
    Q::Windows::WINDOW_RECORD window =
        Agence.New_Window(row, Offset + 2, 7, Width, Color::BLUE, Color::WHITE);
    window.Draw_Window();
    Draw_Lines(window, {L"Name : " + Text_Of(profile->Data.Name), L"Born : " + Date_Image(profile->Born),
                        L"Addr : " + Text_Of(profile->Addr), L"Phone : " + Text_Of(profile->Phone),
                        L"Email : " + Text_Of(profile->Email)});
  }
}

// The same stored field has two meanings, chosen by the object's kind; neither reader checks the
// kind or a null handle.
std::int32_t Lent_To(const Class_Access& Medium) { return Medium->Data.Extra_Number; }
std::int32_t Sequence_Number(const Class_Access& Profile) { return Profile->Data.Extra_Number; }

void Collect_Media_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List) {
  if (!Object) return;
  // The kind is tested first, because in a PROFILE the same field holds the contact's own number.
  // Together with Collect_Media_Objects_2 this splits the media: one is either at 0 or lent.
  if (Is_Medium(Object) && Lent_To(Object) == 0) List.Append(Object);
  for (const auto& child : Object->Data.Children) Collect_Media_Objects(child, List);
}

void Collect_Media_Objects_2(const Class_Access& Object, ABSTRACT_VECTORS& List) {
  if (!Object) return;
  if (Is_Medium(Object) && Lent_To(Object) != 0) List.Append(Object);
  for (const auto& child : Object->Data.Children) Collect_Media_Objects_2(child, List);
}

int Media_Rows(const Q::Agence::AGENCE_RECORD& Agence) { return (Agence.Term_Lines - 5) / 5; }

void Library_Menu(const Q::Agence::AGENCE_RECORD& Agence, const Q::Windows::WINDOW_RECORD& Window,
                  int Selected) {
  auto field = [](std::wstring text) {
    // Pads with blanks or cuts to 48, so an item drawn again covers its earlier image in full.
    text.resize(48, L' ');
    return text;
  };
  const int column = Agence.Term_Columns / 4 - 8;
  Window.Draw_Window();
  Window.Draw_Text(3, column, Color::WHITE, field(L"Library menu"));
  const wchar_t* items[] = {L"RENT", L"BACK", L"LIST"};
  for (int position = 1; position <= 3; ++position) {
    const int line = 5 + 2 * position;
    // A Selected outside 1 to 3 leaves all items plain.
    if (position == Selected) {
      Window.Draw_Text_Bold(line, column, Color::WHITE, field(items[position - 1]));
      Reset(Agence);
    } else {
      Window.Draw_Text(line, column, Color::WHITE, field(items[position - 1]));
    }
  }
}

namespace {
void Media_Window(const Q::Agence::AGENCE_RECORD& Agence, const Class_Access& Medium, int Line,
                  int Width, int Offset, bool bold) {
  // Checked before anything is drawn, so a null or other object leaves no empty frame.
  Require(Is_Medium(Medium));
  Q::Windows::WINDOW_RECORD window =
      Agence.New_Window(Line, Offset + 2, 6, Width, Color::BLUE, Color::WHITE);
  if (bold) {
    window.Draw_Window_Bold();
    Reset(Agence);
  } else {
    window.Draw_Window();
  }
  Draw_Lines(window, {L"Title : " + Text_Of(Medium->Data.Name),
                      L"Author : " + Text_Of(Medium->Data.Author),
                      L"Editor : " + Text_Of(Medium->Data.Editor)});
}

void Media_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List, int Selected,
                int First, int Width, int Offset) {
  const int count = List.Length();
  if (count == 0) return;
  // First and Selected are both positions in the whole list, not on the page: with 3 rows and
  // First 4, Selected 5 makes the middle window bold.
  const int last = std::min(count, First + Media_Rows(Agence) - 1);
  int row = 2;
  for (int i = First; i <= last; ++i, row += 5)
    Media_Window(Agence, List.Element(i), row, Width, Offset, i == Selected);
}
}  // namespace

void Library_Line(const Q::Agence::AGENCE_RECORD& Agence, const Class_Access& Medium, int Line,
                  int Width, int Offset) {
  Media_Window(Agence, Medium, Line, Width, Offset, true);
}

void Library_Line_2(const Q::Agence::AGENCE_RECORD& Agence, const Class_Access& Medium, int Line,
                    int Width, int Offset) {
  Media_Window(Agence, Medium, Line, Width, Offset, false);
}

void Library_Media_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                        int Selected, int First, int Width, int Offset) {
  Media_Page(Agence, List, Selected, First, Width, Offset);
}

void Library_Media_Page_2(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                          int Selected, int First, int Width, int Offset) {
  Media_Page(Agence, List, Selected, First, Width, Offset);
}

}  // namespace Q::Organizer
