// The PLANNING agent (F3): the organizer tree's dated objects as an agenda opening after those
// already ended; Enter reloads "Projects.lst" and hands the screen over to MANAGER. The CONTACTS
// agent (F11): the tree's PROFILE objects by name, scrolled one contact a key.
#pragma once

#include <filesystem>

#include "agency/q-agence-modes.hpp"
#include "agents/organizer/q-planning-pages.hpp"
#include "lib/q/q-windows.hpp"

namespace Q::Organizer {

class PLANNING_RECORD final : public Q::Agence::ALL_MODE {
 public:
  // The smallest terminal for its screens: one object's window of 6 lines inside the frame
  // (the page has (lines - 5) / 6 of them), and a half wide enough for a whole date.
  Q::Agence::Screen_Size Minimum_Size() const override { return {11, 60}; }
  // Starts the thread; `agence` must outlive the record. "Projects.lst" is read in `folder`.
  PLANNING_RECORD(Q::Agence::AGENCE_RECORD& agence, std::filesystem::path folder,
                  Clock_Function now = {});
  ~PLANNING_RECORD() override;

  // Snapshots for tests, read while the agent waits.
  int Page_Top() const { return page_top_; }
  int Dated_Count() const { return dated_.Length(); }

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Q::Agence::Action_Enum action) override;

 private:
  bool Fits() const;
  void Draw_Frame();
  void Redraw();
  void Reload_Projects();

  std::filesystem::path folder_;
  Clock_Function now_;
  Q::Windows::WINDOW_RECORD window_;
  ABSTRACT_VECTORS dated_;
  int page_top_ = 0;
  int offset_ = 0;
};

class CONTACTS_RECORD final : public Q::Agence::ALL_MODE {
 public:
  // The smallest terminal for its screens: one contact's window of 7 lines inside the frame
  // (the page has (lines - 5) / 7 of them), and a half wide enough for a whole date.
  Q::Agence::Screen_Size Minimum_Size() const override { return {12, 60}; }
  explicit CONTACTS_RECORD(Q::Agence::AGENCE_RECORD& agence);
  ~CONTACTS_RECORD() override;

  int First_Contact() const { return first_; }
  int Contact_Count() const { return contacts_.Length(); }

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Key(Q::Agence::Action_Enum action) override;

 private:
  bool Fits() const;
  void Redraw();

  Q::Windows::WINDOW_RECORD window_;
  ABSTRACT_VECTORS contacts_;
  int first_ = 1;
  int offset_ = 0;
};

}  // namespace Q::Organizer
