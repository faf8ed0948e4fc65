// What the PLANNING, CONTACTS and LIBRARY agents collect from the organizer tree and draw: the
// dated objects and the agenda page, the contacts and their page, the media, their windows,
// pages and the library menu. Collections run under the tree's lock (the caller's With_Lock)
// and keep shared handles; the vectors refer to the tree's objects, which the tree owns.
#pragma once

#include <functional>
#include <string>

#include "agency/q-agence.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-classes.hpp"
#include "platform/time.hpp"

namespace Q::Organizer {

using Q::Classes::ABSTRACT_VECTORS;
using Q::Classes::Class_Access;

// The clock the pages compare with (tests give a fixed one).
using Clock_Function = std::function<platform::Time()>;

// EVENT, JOB, MEETING, RENDEZVOUS.
bool Is_Dated(const Class_Access& Object);
// BOOK, CDROM, DVD.
bool Is_Medium(const Class_Access& Object);

// Appends the dated objects of Object's subtree to List in pre-order (every child visited, also
// below a dated object). Nothing for a null Object.
void Collect_Dated_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List);
// Ascending by begin date, heap sort (equal dates in no defined order). Program_Error for a null
// element, Constraint_Error for an element that is not dated.
void Engineering_Sort(ABSTRACT_VECTORS& List);
// How many objects end (begin + period) strictly before the clock, read once per object.
int Ended_Count(const ABSTRACT_VECTORS& List, const Clock_Function& Now);

// Objects Page_Top + 1 .. Page_Top + (L - 5) / 6 as windows of 6 lines every 6 lines from line
// 2, at column Offset + 2, Width wide; bold frame while in progress (begin <= clock < end).
// Texts cut to the window's interior. Constraint_Error at an element that is not dated.
void Planning_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                   int Page_Top, int Width, int Offset, const Clock_Function& Now);

// PROFILE objects of the subtree, in pre-order.
void Collect_Profile_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List);
// Contacts First .. First + (L - 5) / 7 - 1 as plain windows of 7 lines every 7 lines from line
// 2. Constraint_Error at an element that is not a PROFILE.
void Contacts_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                   int First, int Width, int Offset);

// Media of the subtree in pre-order: on the shelf (lent to 0), and lent.
void Collect_Media_Objects(const Class_Access& Object, ABSTRACT_VECTORS& List);
void Collect_Media_Objects_2(const Class_Access& Object, ABSTRACT_VECTORS& List);

// The number a medium is lent to (0 on the shelf) and a contact's own number.
std::int32_t Lent_To(const Class_Access& Medium);
std::int32_t Sequence_Number(const Class_Access& Profile);

// Media per page: (L - 5) / 5.
int Media_Rows(const Q::Agence::AGENCE_RECORD& Agence);

// The menu window's frame, "Library menu" and the items RENT, BACK, LIST (position 1 .. 3) in
// 48-character fields at column C/4 - 8, lines 3, 7, 9, 11; the item at Selected bold.
void Library_Menu(const Q::Agence::AGENCE_RECORD& Agence, const Q::Windows::WINDOW_RECORD& Window,
                  int Selected);
// One media window (6 lines at Line, column Offset + 2, Width wide): bold frame, then plain.
void Library_Line(const Q::Agence::AGENCE_RECORD& Agence, const Class_Access& Medium, int Line,
                  int Width, int Offset);
void Library_Line_2(const Q::Agence::AGENCE_RECORD& Agence, const Class_Access& Medium, int Line,
                    int Width, int Offset);
// Media First .. First + Rows - 1 every 5 lines from line 2, the one at Selected bold.
void Library_Media_Page(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                        int Selected, int First, int Width, int Offset);
void Library_Media_Page_2(const Q::Agence::AGENCE_RECORD& Agence, const ABSTRACT_VECTORS& List,
                          int Selected, int First, int Width, int Offset);

// The text cut to the interior of Window.
std::wstring Cut_To(const Q::Windows::WINDOW_RECORD& Window, std::wstring Text);

}  // namespace Q::Organizer
