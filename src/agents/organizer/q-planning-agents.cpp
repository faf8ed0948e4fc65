/*
 * Drives two half-screen agents over the organizer tree. A wake stores the column offset, empties
 * the list kept from the last wake and, when the frame fits, opens it, then collects, sorts and
 * draws in one hold of the organizer's lock. The scroll keys move a position and redraw from that
 * kept list without collecting again, so objects added to the tree show up at the next wake. A
 * line feed on the agenda also hands the screen to the manager and replaces the project list under
 * its own lock.
 */
#include "agents/organizer/q-planning-agents.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "model/q-project.hpp"
#include "model/q-projects_manager.hpp"
#include "platform/errors.hpp"

namespace Q::Organizer {

namespace {

using Q::Agence::Action_Enum;
using Q::Windows::Color;
namespace Manager = Q::Projects_Manager;

// Whether the half-screen frame at `offset` fits the terminal.
bool Frame_Fits(const Q::Agence::AGENCE_RECORD& agence, int offset) {
  // On 80 columns half is 40, so offset 40 ends at column 80 and fits, while 41 does not. At least
  // 4 lines are needed because the frame takes Term_Lines - 3 of them and must keep one.
  const int l = agence.Term_Lines, half = agence.Term_Columns / 2;
  return l >= 4 && l <= 85 && half >= 3 && half <= 320 && offset + half <= agence.Term_Columns;
}

void Draw_Frame_Bold(Q::Agence::AGENCE_RECORD& agence, const Q::Windows::WINDOW_RECORD& window) {
  window.Draw_Window_Bold();
  // Clears the terminal attributes, as bold would otherwise run on into the next text written.
  agence.Put("\x1b[0m");
}

// A new half-screen frame at `offset`, drawn.
Q::Windows::WINDOW_RECORD Open_Frame(Q::Agence::AGENCE_RECORD& agence, int offset) {
  // Offsets count from 0 and window columns from 1: offset 40 opens the frame at column 41.
  Q::Windows::WINDOW_RECORD window = agence.New_Window(
      1, offset + 1, agence.Term_Lines - 3, agence.Term_Columns / 2, Color::WHITE, Color::CYAN);
  Draw_Frame_Bold(agence, window);
  return window;
}

}  // namespace

// ---------------------------------------------------------------- PLANNING

PLANNING_RECORD::PLANNING_RECORD(Q::Agence::AGENCE_RECORD& agence, std::filesystem::path folder,
                                 Clock_Function now)
    : ALL_MODE(Q::Mode_Enum::PLANNING, agence),
      folder_(std::move(folder)),
      now_(now ? std::move(now) : Clock_Function(&platform::Time::Clock)),
      window_(agence.New_Window()) {
  // Comes last, when all the members the thread uses are built.
  Start();
}

// The thread calls this class's overrides and reads its members, so it has to end here, before
// they are destroyed.
PLANNING_RECORD::~PLANNING_RECORD() { End_Thread(); }

bool PLANNING_RECORD::Fits() const {
  return Frame_Fits(*Agence, offset_);
}

void PLANNING_RECORD::Draw_Frame() { Draw_Frame_Bold(*Agence, window_); }

void PLANNING_RECORD::Redraw() {
  Draw_Frame();
  Agence->Organizer_Navigator.With_Lock([&](const auto&) {
    // The width leaves out the frame's two border columns: on 80 columns an object's window is 38
    // wide, from Offset + 2 to Offset + 39. The lock is held because the list shares its objects
    // with the tree.
    Planning_Page(*Agence, dated_, page_top_, Agence->Term_Columns / 2 - 2, offset_, now_);
  });
}

void PLANNING_RECORD::On_Wake(int offset, bool) {
  offset_ = offset;
  // Emptied before the size test, so a wake on too small a terminal leaves no old list behind.
  dated_.Clear();
  page_top_ = 0;
  if (!Fits()) {
    Agence->Put("\a");
    return;
  }
  window_ = Open_Frame(*Agence, offset_);
  Agence->Organizer_Navigator.With_Lock([&](const auto& tree) {
    Collect_Dated_Objects(tree.Root, dated_);
    if (dated_.Is_Empty()) return;
    Engineering_Sort(dated_);
    // page_top_ counts the objects above the page: with 3 ended, drawing starts at the fourth.
    // When all have ended it equals the length and the frame opens empty until LINE_UP.
    page_top_ = Ended_Count(dated_, now_);
    Planning_Page(*Agence, dated_, page_top_, Agence->Term_Columns / 2 - 2, offset_, now_);
  });
}

void PLANNING_RECORD::On_Key(Action_Enum action) {
  if (!Fits()) return;
  if (action == Action_Enum::LINE_UP && page_top_ > 0) {
    --page_top_;
    Redraw();
  } else if (action == Action_Enum::LINE_DOWN && !dated_.Is_Empty() &&
             page_top_ + 1 < dated_.Length()) {
    ++page_top_;
    Redraw();
  }
}

// The whole hand-over runs inside this rendezvous; the console then suspends this agent and
// calls MANAGER's suspend and wake before it takes the next key.
void PLANNING_RECORD::On_Character(wchar_t character) {
  if (character != 10) return;
  Agence->console.Hand_Over(*this, Q::Mode_Enum::MANAGER, true);
  std::error_code error;
  // Without the file the loaded list stays as it is; the error code form keeps a failed look-up
  // from raising.
  if (std::filesystem::is_regular_file(folder_ / "Projects.lst", error)) Reload_Projects();
}

void PLANNING_RECORD::Reload_Projects() {
  Q::Agence::AGENCE_RECORD& app = *Agence;
  // The open work session's span survives the reload on the project of the same directory.
  std::optional<std::pair<std::string, platform::Time>> session;
  // Kept by directory name, because the reload replaces the records and a pointer would no longer
  // lead into the list.
  if (app.Project_Session_Open && app.Current_Project)
    session.emplace(app.Current_Project->Directory_Name(), app.Current_Project->Session_Start);
  // Taken before loading, so the time the reload takes is not counted as work.
  const platform::Time now = now_();

  Manager::PROJECTS_MANAGER_RECORD& list = app.Projects;
  std::lock_guard lock(list.Lock);  // a validation may append meanwhile
  list.Projects.clear();
  app.Put_Line("Loading Projects.lst..");
  bool bell = false;
  try {
    Manager::Load_Projects(list, "Projects.lst", folder_,
                           [&app](std::string_view text) { app.Put(text); });
  } catch (const std::exception&) {
    bell = true;  // the projects before the failing line are kept
  }
  // The list ends with a blank project when there is room for one; both its size and its count
  // must be below the maximum.
  if (static_cast<std::int32_t>(list.Projects.size()) >= list.Max_Projects ||
      list.Project_Count >= list.Max_Projects) {
    bell = true;
  } else {
    ++list.Project_Count;
    list.Projects.push_back(Q::Project::New_Blank_Project());
  }

  app.Project_Session_Open = false;
  if (session) {
    for (const auto& project : list.Projects) {
      if (project && !project->Name.empty() && project->Directory_Name() == session->first) {
        try {
          // The start has to be set first, since Add_Work_Time is given just the end of the span.
          project->Set_Session_Start(session->second);
          project->Add_Work_Time(now);
        } catch (const std::exception&) {
          bell = true;
        }
        break;
      }
    }
  }

  app.Projects_Top = 0;
  app.Projects_Row = 0;
  app.Projects_Cursor = list.Projects.empty() ? nullptr : list.Projects.front();
  app.Current_Project_Num = app.Projects_Cursor ? app.Projects_Cursor->Project_Num : 0;
  try {
    app.Current_Project = Q::Agence::Helpers::Find_Project(list, app.Current_Project_Num);
  } catch (const std::exception&) {
    // A number that is not found leaves no current project instead of ending the reload.
    app.Current_Project = nullptr;
  }
  app.Put_Line("Done.");
  // One bell at the end stands for whatever failed on the way.
  if (bell) app.Put("\a");
}

// ---------------------------------------------------------------- CONTACTS

CONTACTS_RECORD::CONTACTS_RECORD(Q::Agence::AGENCE_RECORD& agence)
    : ALL_MODE(Q::Mode_Enum::CONTACTS, agence), window_(agence.New_Window()) {
  Start();
}

// Ends the thread while the list and window it uses still exist.
CONTACTS_RECORD::~CONTACTS_RECORD() { End_Thread(); }

bool CONTACTS_RECORD::Fits() const {
  return Frame_Fits(*Agence, offset_);
}

void CONTACTS_RECORD::Redraw() {
  Draw_Frame_Bold(*Agence, window_);
  Agence->Organizer_Navigator.With_Lock([&](const auto&) {
    Contacts_Page(*Agence, contacts_, first_, Agence->Term_Columns / 2 - 2, offset_);
  });
}

void CONTACTS_RECORD::On_Wake(int offset, bool) {
  offset_ = offset;
  contacts_.Clear();
  // Unlike page_top_, this is the number of the top contact itself, counted from 1.
  first_ = 1;
  if (!Fits()) {
    Agence->Put("\a");
    return;
  }
  window_ = Open_Frame(*Agence, offset_);
  Agence->Organizer_Navigator.With_Lock([&](const auto& tree) {
    Collect_Profile_Objects(tree.Root, contacts_);
    if (contacts_.Is_Empty()) return;
    Q::Agence::Helpers::Sort_By_Name(contacts_);
    Contacts_Page(*Agence, contacts_, first_, Agence->Term_Columns / 2 - 2, offset_);
  });
}

void CONTACTS_RECORD::On_Key(Action_Enum action) {
  if (!Fits()) return;
  if (action == Action_Enum::LINE_UP && first_ > 1) {
    --first_;
    Redraw();
  } else if (action == Action_Enum::LINE_DOWN && !contacts_.Is_Empty() &&
             first_ + 1 < contacts_.Length()) {
    ++first_;
    Redraw();
  }
}

}  // namespace Q::Organizer
