// The LIBRARY agent (F12): lends the organizer tree's media (BOOK, CDROM, DVD) to its contacts
// (PROFILE) and takes them back, through a "Library menu" of RENT, BACK and LIST. A loan writes
// the contact's number into the medium, a return writes 0; the whole tree is saved to
// "q-organizer.txt" after each, inside the tree's lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "agents/organizer/q-planning-pages.hpp"
#include "lib/q/q.hpp"
#include "platform/enums.hpp"
#include "lib/q/q-windows.hpp"

namespace Q::Organizer {

PLATFORM_ENUM(Library_Cmd_Enum, MENU, RENT, BACK, LIST)

// Where the "Media not avaible" box reads its keys: Read blocks for one whole key, an escape
// sequence as one escape (End_Error at the end of input). Default: the terminal
// (platform::Read_Whole_Key).
struct Library_Keys {
  std::function<wchar_t()> Read;
};

class LIBRARY_RECORD final : public Q::Agence::ALL_MODE {
 public:
  // The smallest terminal for its screens. Its media box and list.
  Q::Agence::Screen_Size Minimum_Size() const override { return {13, 164}; }
  // Starts the thread; `agence` must outlive the record. The tree is saved in `folder`.
  LIBRARY_RECORD(Q::Agence::AGENCE_RECORD& agence, std::filesystem::path folder,
                 Library_Keys keys = {});
  ~LIBRARY_RECORD() override;

  // Snapshots for tests, read while the agent waits.
  Library_Cmd_Enum Menu_Item() const { return menu_item_; }
  Library_Cmd_Enum Library_Mode() const { return mode_; }
  int Library_Step() const { return step_; }
  int Medium_Index() const { return medium_index_; }
  int Media_First() const { return media_first_; }
  int Contact_Index() const { return contact_index_; }
  int Media_Count() const { return media_.Length(); }
  // The box's echo after its last key.
  const std::wstring& Echo() const { return echo_; }

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Q::Agence::Action_Enum action) override;

 private:
  void Bell();
  void Clear_And_Menu();
  void Nothing_To_Choose();
  void Draw_List_Window();
  void Draw_Media();
  void Draw_Contacts(int first);
  void Collect_Media(bool lent);
  void Collect_Contacts();
  void Menu_Key_Of(wchar_t character);
  // The lending step: Enter on a medium of the shelf page.
  void Library_Lending_Step(wchar_t character);
  void Rent_Person_Key(wchar_t character);
  void Back_Person_Key(wchar_t character);
  void Back_Medium_Key(wchar_t character);
  void List_Key(wchar_t character);
  void Media_Box();

  std::filesystem::path folder_;
  Library_Keys keys_;
  Q::Windows::WINDOW_RECORD menu_window_;
  Q::Windows::WINDOW_RECORD library_window_;
  Library_Cmd_Enum menu_item_ = Library_Cmd_Enum::RENT;
  Library_Cmd_Enum mode_ = Library_Cmd_Enum::MENU;
  int step_ = 0;
  int offset_ = 1;
  ABSTRACT_VECTORS contacts_;
  int contact_index_ = 1;
  ABSTRACT_VECTORS media_;
  int medium_index_ = 1;
  int media_first_ = 1;
  std::wstring echo_;
};

}  // namespace Q::Organizer
