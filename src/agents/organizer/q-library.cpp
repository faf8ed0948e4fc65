/*
 * Lends media to contacts, takes them back and shows who has them, one key at a time. mode_ holds
 * the operation and step_ the list being browsed, 1 for contacts and 2 for media; On_Character and
 * On_Key pick their handler from the two. Indices into the lists count from 1. The tree is read
 * and changed under Organizer_Navigator's lock, and a loan or return is saved within the same hold
 * as the change, so that a failed save can be undone before anyone else sees it.
 */
#include "agents/organizer/q-library.hpp"

#include <algorithm>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

namespace {

using Q::Agence::Action_Enum;
using Q::Windows::Color;

constexpr wchar_t Line_Feed = 10, Escape = 27, Del = 127;

using platform::Is_Control;

// The key source for a caller that gives none: an empty Read function tests false in the
// constructor, which then takes this one.
Library_Keys Terminal_Keys() {
  return {[] { return platform::Read_Whole_Key(); }};
}

}  // namespace

LIBRARY_RECORD::LIBRARY_RECORD(Q::Agence::AGENCE_RECORD& agence, std::filesystem::path folder,
                               Library_Keys keys)
    : ALL_MODE(Q::Mode_Enum::LIBRARY, agence),
      folder_(std::move(folder)),
      keys_(keys.Read ? std::move(keys) : Terminal_Keys()),
      menu_window_(agence.New_Window()),
      library_window_(agence.New_Window()) {
  // The thread may use the windows and keys at once, so it starts after they are initialised.
  Start();
}

// Ends the thread while this class is still whole, since the thread calls its overrides and uses
// its members.
LIBRARY_RECORD::~LIBRARY_RECORD() { End_Thread(); }

void LIBRARY_RECORD::Bell() { Agence->Put("\a"); }

// A step whose list is empty cannot be completed: Enter rings and gives the menu back, so that
// the arrow keys move it again.
void LIBRARY_RECORD::Nothing_To_Choose() {
  Bell();
  mode_ = Library_Cmd_Enum::MENU;
  step_ = 0;
  Clear_And_Menu();
}

void LIBRARY_RECORD::Clear_And_Menu() {
  Agence->Put("\x1b[;H\x1b[2J");
  Library_Menu(*Agence, menu_window_, platform::Pos(menu_item_));
}

// Covers the agent's half of the terminal except the bottom three lines. With 164 columns and
// offset_ 82, the window starts at column 83 and is 82 wide. The reset sequence keeps its bold and
// colours out of later output.
void LIBRARY_RECORD::Draw_List_Window() {
  library_window_ = Agence->New_Window(1, offset_ + 1, Agence->Term_Lines - 3,
                                       Agence->Term_Columns / 2, Color::WHITE, Color::CYAN);
  library_window_.Draw_Window_Bold();
  Agence->Put("\x1b[0m");
}

// The page is chosen by mode_, so callers set mode_ before they draw. The lock is needed because
// media_ refers to objects of the shared tree.
void LIBRARY_RECORD::Draw_Media() {
  Agence->Organizer_Navigator.With_Lock([&](const auto&) {
    if (mode_ == Library_Cmd_Enum::RENT)
      Library_Media_Page(*Agence, media_, medium_index_, media_first_,
                         Agence->Term_Columns / 2 - 2, offset_);
    else
      Library_Media_Page_2(*Agence, media_, medium_index_, media_first_,
                           Agence->Term_Columns / 2 - 2, offset_);
  });
}

void LIBRARY_RECORD::Draw_Contacts(int first) {
  Agence->Organizer_Navigator.With_Lock([&](const auto&) {
    Contacts_Page(*Agence, contacts_, first, Agence->Term_Columns / 2 - 2, offset_);
  });
}

void LIBRARY_RECORD::Collect_Media(bool lent) {
  media_.Clear();
  Agence->Organizer_Navigator.With_Lock([&](const auto& tree) {
    if (lent)
      Collect_Media_Objects_2(tree.Root, media_);
    else
      Collect_Media_Objects(tree.Root, media_);
  });
}

void LIBRARY_RECORD::Collect_Contacts() {
  contacts_.Clear();
  Agence->Organizer_Navigator.With_Lock(
      [&](const auto& tree) { Collect_Profile_Objects(tree.Root, contacts_); });
}

// A wake goes back to the menu but keeps menu_item_, so the same entry is marked as before. The
// contacts are collected here because BACK and LIST use contacts_ without reading the tree again.
void LIBRARY_RECORD::On_Wake(int offset, bool) {
  menu_window_ = Agence->New_Window(1, offset + 1, Agence->Term_Lines, Agence->Term_Columns / 2,
                                    Color::BLUE, Color::WHITE);
  offset_ = offset;
  Collect_Contacts();
  mode_ = Library_Cmd_Enum::MENU;
  Library_Menu(*Agence, menu_window_, platform::Pos(menu_item_));
}

void LIBRARY_RECORD::On_Character(wchar_t character) {
  switch (mode_) {
    case Library_Cmd_Enum::MENU:
      Menu_Key_Of(character);
      break;
    // A loan picks the medium first, at step 2, and then the person, at step 1.
    case Library_Cmd_Enum::RENT:
      if (step_ == 2)
        Library_Lending_Step(character);
      else
        Rent_Person_Key(character);
      break;
    // A return goes the other way: the person at step 1, then the medium at step 2.
    case Library_Cmd_Enum::BACK:
      if (step_ == 1)
        Back_Person_Key(character);
      else
        Back_Medium_Key(character);
      break;
    case Library_Cmd_Enum::LIST:
      List_Key(character);
      break;
  }
}

void LIBRARY_RECORD::Menu_Key_Of(wchar_t character) {
  if (character != Line_Feed) return;
  switch (menu_item_) {
    case Library_Cmd_Enum::MENU:
      return;
    case Library_Cmd_Enum::RENT:
    case Library_Cmd_Enum::LIST: {
      const bool lent = menu_item_ == Library_Cmd_Enum::LIST;
      Draw_List_Window();
      Collect_Media(lent);
      medium_index_ = 1;
      media_first_ = 1;
      // Must come before Draw_Media, which picks its page by mode_.
      mode_ = menu_item_;
      step_ = 2;
      if (!media_.Is_Empty()) Draw_Media();
      return;
    }
    case Library_Cmd_Enum::BACK:
      Draw_List_Window();
      contact_index_ = 1;
      if (!contacts_.Is_Empty()) {
        // Sorts the vector itself, so that contact_index_ means the same person on the screen and
        // in contacts_.
        Q::Agence::Helpers::Sort_By_Name(contacts_);
        Draw_Contacts(1);
      }
      mode_ = Library_Cmd_Enum::BACK;
      step_ = 1;
      return;
  }
}

// Enter on a free medium, whose number is 0, goes on to the contacts. A lent one opens the box
// instead, and the step stays 2.
void LIBRARY_RECORD::Library_Lending_Step(wchar_t character) {
  if (character != Line_Feed) return;
  if (media_.Is_Empty()) return Nothing_To_Choose();
  Agence->Selected_Medium = media_.Element(medium_index_);
  const std::int32_t lent_to = Agence->Organizer_Navigator.With_Lock(
      [&](const auto&) { return Lent_To(Agence->Selected_Medium); });
  if (lent_to == 0) {
    Draw_List_Window();
    Collect_Contacts();
    contact_index_ = 1;
    if (!contacts_.Is_Empty()) {
      Q::Agence::Helpers::Sort_By_Name(contacts_);
      Draw_Contacts(1);
    }
    step_ = 1;
    return;
  }
  Media_Box();
}

// The box reads the keyboard itself while the console waits for this entry.
void LIBRARY_RECORD::Media_Box() {
  echo_.clear();
  Q::Windows::WINDOW_RECORD box = Agence->New_Window(3, 3, 5, 34, Color::CYAN, Color::YELLOW);
  for (bool open = true; open;) {
    // Redrawn for every key, which also wipes a character that Del has taken out of the echo.
    box.Draw_Window();
    box.Draw_Text(1, 9, Color::YELLOW, L"Media not avaible");
    box.Draw_Text(2, 2, Color::CYAN, L"Press \"enter\" to continue");
    if (!echo_.empty()) box.Draw_Text(2, 27, Color::WHITE, echo_);
    wchar_t key = 0;
    try {
      key = keys_.Read();
    } catch (const platform::End_Error&) {
      break;  // no more input: the box closes
    }
    if (key == Line_Feed) {
      open = false;
    } else if (key == Escape) {  // an arrow or function key: its sequence came with it
      open = false;
    } else if (key == Del) {
      if (echo_.empty())
        Bell();
      else
        echo_.pop_back();
    } else if (!Is_Control(key)) {
      // Holds two characters at most: sizes 0 and 1 accept one more, a third character rings.
      if (echo_.size() <= 1)
        echo_.push_back(key);
      else
        Bell();
    }
  }
  Draw_List_Window();
  Collect_Media(false);
  const int count = media_.Length();
  // The new list may be shorter than the old one. Index 5 with 3 media becomes 3, and with none it
  // becomes 1.
  medium_index_ = std::clamp(medium_index_, 1, std::max(count, 1));
  // Puts the chosen medium on the last row where possible: index 12 with 10 rows starts the page
  // at 3, index 4 starts it at 1.
  media_first_ = std::max(1, medium_index_ - Media_Rows(*Agence) + 1);
  if (count > 0) Draw_Media();
}

void LIBRARY_RECORD::Rent_Person_Key(wchar_t character) {
  if (character == Line_Feed) {
    if (contacts_.Is_Empty() || !Agence->Selected_Medium) {
      return Nothing_To_Choose();
    } else {
      Agence->Selected_Profile = contacts_.Element(contact_index_);
      const auto& medium = Agence->Selected_Medium;
      Agence->Organizer_Navigator.With_Lock([&](const auto& tree) {
        // The old number is kept for the case that the save throws. Change, save and undo share
        // one hold of the lock, so no other holder sees a loan that the file lacks.
        const std::int32_t before = medium->Data.Extra_Number;
        medium->Data.Extra_Number = Sequence_Number(Agence->Selected_Profile);
        try {
          Q::Classes::Save_Class_Tree(tree.Root, folder_ / "q-organizer.txt");
        } catch (...) {
          medium->Data.Extra_Number = before;  // the tree stays as the file says
          Bell();
        }
      });
      mode_ = Library_Cmd_Enum::MENU;
      step_ = 0;
    }
  }
  Clear_And_Menu();
}

void LIBRARY_RECORD::Back_Person_Key(wchar_t character) {
  if (character == Line_Feed) {
    if (contacts_.Is_Empty()) return Nothing_To_Choose();
    Agence->Selected_Profile = contacts_.Element(contact_index_);
    step_ = 2;
  }
  Draw_List_Window();
  // The collector gets no contact, so the list is not narrowed to the chosen person.
  // Back_Medium_Key makes that check instead.
  Collect_Media(true);
  medium_index_ = 1;
  media_first_ = 1;
  if (!media_.Is_Empty()) Draw_Media();
}

void LIBRARY_RECORD::Back_Medium_Key(wchar_t character) {
  if (character == Line_Feed) {
    if (media_.Is_Empty()) {
      return Nothing_To_Choose();
    } else {
      Agence->Selected_Medium = media_.Element(medium_index_);
      const auto& medium = Agence->Selected_Medium;
      Agence->Organizer_Navigator.With_Lock([&](const auto& tree) {
        // A return counts only when the medium carries the chosen contact's number. With a medium
        // lent to contact 3 and contact 5 chosen, the lambda leaves here: nothing is changed or
        // saved, and the menu comes back without a bell.
        if (!Agence->Selected_Profile ||
            medium->Data.Extra_Number != Sequence_Number(Agence->Selected_Profile))
          return;
        const std::int32_t before = medium->Data.Extra_Number;
        medium->Data.Extra_Number = 0;
        try {
          Q::Classes::Save_Class_Tree(tree.Root, folder_ / "q-organizer.txt");
        } catch (...) {
          medium->Data.Extra_Number = before;
          Bell();
        }
      });
    }
    mode_ = Library_Cmd_Enum::MENU;
    step_ = 0;
  }
  Clear_And_Menu();
}

// Finds the contact whose number the medium carries and draws the contact list from that person
// on. If no contact has the number, nothing new is drawn.
void LIBRARY_RECORD::List_Key(wchar_t character) {
  if (character != Line_Feed) return;
  if (media_.Is_Empty()) return Nothing_To_Choose();
  Agence->Selected_Medium = media_.Element(medium_index_);
  const std::int32_t lent_to = Agence->Organizer_Navigator.With_Lock(
      [&](const auto&) { return Lent_To(Agence->Selected_Medium); });
  for (int i = 1; i <= contacts_.Length(); ++i) {
    if (Sequence_Number(contacts_.Element(i)) == lent_to) {
      Draw_List_Window();
      Draw_Contacts(i);
      break;
    }
  }
  // The menu takes the keys again but is not drawn here, so the borrower stays on the screen until
  // the next key that redraws.
  mode_ = Library_Cmd_Enum::MENU;
  step_ = 0;
}

void LIBRARY_RECORD::On_Key(Action_Enum action) {
  const bool up = action == Action_Enum::LINE_UP;
  if (!up && action != Action_Enum::LINE_DOWN) return;
  if (step_ == 1) {  // contacts keys: the chosen person is the first one shown
    // Moves within 1 to Length(). At either end the key does nothing, not even ring.
    if (up ? contact_index_ > 1 : contact_index_ + 1 <= contacts_.Length()) {
      contact_index_ += up ? -1 : 1;
      Draw_List_Window();
      Draw_Contacts(contact_index_);
    }
  } else if (mode_ == Library_Cmd_Enum::MENU) {
    // Positions run from 0 to 3 and do not wrap: up stops at MENU, down at LIST.
    const int position = platform::Pos(menu_item_);
    if (up && position > 0) menu_item_ = platform::Val<Library_Cmd_Enum>(position - 1);
    if (!up && position < 3) menu_item_ = platform::Val<Library_Cmd_Enum>(position + 1);
    Clear_And_Menu();
  } else if (step_ == 2) {  // media keys and list arrows
    const int count = media_.Length();
    if (up ? medium_index_ <= 1 : medium_index_ >= count) return;
    medium_index_ += up ? -1 : 1;
    const int rows = std::max(Media_Rows(*Agence), 1);
    if (medium_index_ < media_first_) media_first_ = medium_index_;
    // Scrolls just far enough to show the chosen row. With 10 rows and the page starting at 1,
    // index 11 moves the start to 2.
    if (medium_index_ > media_first_ + rows - 1) media_first_ = medium_index_ - rows + 1;
    Draw_List_Window();
    Draw_Media();
  }
}

}  // namespace Q::Organizer
