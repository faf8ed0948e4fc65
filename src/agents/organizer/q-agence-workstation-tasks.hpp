// The sub-threads of the WORKSTATION agent and what they share with it.
//
// `selector` feeds the simulation: objects of its data set and random calendar words, handed
// to `station_process`, which runs a path search on each and passes objects on to
// `work_process`, which keeps the work set and has `plan_process` show it when an event falls
// inside the set's planning period. Calls always go selector -> station -> work -> plan, and the
// agent calls each of them; nobody calls an entry while holding Draw_Lock.
//
// An error inside a sub-thread's entry (a search, a window, a drawing) stays in that thread,
// which keeps serving; its caller is released normally.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-windows.hpp"
#include "model/work-classes.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"
#include "servers/work-wargame-search.hpp"

namespace Q::Agence::Workstation {

using Work::Classes::Object_Access;
using Work::Classes::OBJECT_VECTORS;
using Work::Wargame::Search::ELEMENT_LISTS;

struct Window_Geometry {
  int Line, Column, Lines, Columns;
};
inline constexpr Window_Geometry Station_Geometry{3, 180, 40, 60};
inline constexpr Window_Geometry Plan_Geometry{3, 120, 20, 60};
inline constexpr Window_Geometry Work_Geometry{23, 120, 20, 60};

// The three windows need at least 42 lines and 239 columns.
inline constexpr int Min_Lines = 42;
inline constexpr int Min_Columns = 239;
inline bool Screen_Fits(int lines, int columns) {
  return lines >= Min_Lines && columns >= Min_Columns;
}

// Sets the window's drawn geometry field by field: first frame kind, BLUE frame, RED mark,
// whatever the colour style. platform::Constraint_Error when the line or the lines exceed
// term_lines, or the column or the columns exceed term_columns.
void Set_Window(Q::Windows::WINDOW_RECORD& window, const Window_Geometry& geometry,
                int term_lines, int term_columns);

// Writes 58 blanks at column 1 of interior lines 1 to 38 of the station window.
void Blank_Station(const Q::Windows::WINDOW_RECORD& station_window);

// What the agent shares with its sub-threads. Work_Set is changed and read under Draw_Lock
// only; the windows are set by their owners' Start before anyone else draws them.
struct Shared_Screen {
  // `windows` and `draw_lock` must outlive the record. The screen fits when the terminal
  // shows the three windows; otherwise nobody draws.
  Shared_Screen(const Q::Ansi::Windows::Ansi_Windows& windows,
                platform::Binary_Semaphore& draw_lock);

  platform::Binary_Semaphore& Draw_Lock;
  const int Term_Lines;
  const int Term_Columns;
  const bool Fits;
  Q::Windows::WINDOW_RECORD Station_Window;
  Q::Windows::WINDOW_RECORD Plan_Window;
  Q::Windows::WINDOW_RECORD Work_Window;
  OBJECT_VECTORS Work_Set;  // at most one object per kind
};

using platform::Hold;

// ---------------------------------------------------------------------------------------------
// Selector

inline constexpr std::size_t Word_Count = 41;
using Word_Table = std::array<std::string, Word_Count>;

// What a word step asks of the station.
struct Word_Action {
  enum Kind { NOTHING, EVENT_AT, PERIOD } What = NOTHING;
  platform::Time Date;            // EVENT_AT: the event's date; PERIOD: the start
  platform::Time Stop;            // PERIOD: the stop
  platform::Duration Length{0};   // EVENT_AT
};

// n = 100 x u rounded to the nearest integer (halves away from zero), u drawn again while n is
// 0. `uniform` answers reals in [0, 1).
int Word_Index(const std::function<double()>& uniform);

// The action of word n (1 .. 41, words[n - 1]) at `now`: a word that is an integer v other than
// 0 gives an event at now + v days, 12 hours long; a month word gives the period of that month
// (the 1st to the 28th, 00:00 local), this year when the month has not passed, else next year;
// "0", any other word and n outside 1 .. 41 give nothing.
Word_Action Word_Step(int n, const Word_Table& words, platform::Time now);

// The data set of `folder`: every CONTENT of "data/sets/content.txt", then every EVENT of
// "event.txt", then every JOB of "job.txt" (records of 2, 3 and 1 lines). A missing file is
// skipped silently; a record that does not read is skipped, with one line to `errors` naming
// the file and the record, and the records after it are read.
OBJECT_VECTORS Load_Data_Set(const std::filesystem::path& folder,
                             const std::function<void(std::string_view)>& errors);

// What the selector calls of the station.
struct Station_Calls {
  std::function<void(platform::Time, platform::Time)> Period;
  std::function<void(platform::Time, platform::Duration)> Event_At;
  std::function<void(Object_Access)> Object;
};

// The thread "selector". It loads its data set before it serves any entry (so the agent's Start
// returns once the set is loaded), then waits. Running: hands a random object of the set to
// the station, then waits up to `period` for an entry; with none, runs a word step. With an
// empty set it runs the word steps only.
class Selector_Task : public platform::Task {
 public:
  platform::Entry<void()> Start{*this};    // 1: waiting -> running (not heard while running)
  platform::Entry<void()> Halt{*this};     // 2: ends the thread
  platform::Entry<void()> Suspend{*this};  // 3: -> waiting
  platform::Entry<void()> Resume{*this};   // 4: waiting -> running; running: next object now

  // `words` must outlive the task. `errors` gets one line per record that does not read.
  Selector_Task(std::filesystem::path folder, const Word_Table& words, Station_Calls station,
                std::function<void(std::string_view)> errors,
                platform::Duration period = std::chrono::milliseconds(250));
  ~Selector_Task() override;

 private:
  void Body();
  void Word_Step_Now();

  const std::filesystem::path folder_;
  const Word_Table& words_;
  const Station_Calls station_;
  const std::function<void(std::string_view)> errors_;
  const platform::Duration period_;
};

// ---------------------------------------------------------------------------------------------
// Work

// The work-set rule for object o. An EVENT: with a PLANNING p in the set (the first) and
// p.Start <= date <= p.Stop, the first EVENT of the set is removed, o appended, and true
// answered (the set is to be shown, then emptied); otherwise nothing. Any other kind: the first
// object of that kind is removed and o appended at the end. A null o changes nothing.
bool Work_Rule(OBJECT_VECTORS& set, const Object_Access& o);

// The thread "work_process".
class Work_Task : public platform::Task {
 public:
  // 1: sets and draws the work window (when the screen fits); heard once, first of all.
  platform::Entry<void()> Start{*this};
  // 2: applies Work_Rule under Draw_Lock; when an event is admitted, calls `show` with a copy
  // of the set without holding the lock (not when the screen does not fit), then empties it.
  platform::Entry<void(Object_Access)> Object{*this};
  platform::Entry<void()> Halt{*this};  // 3

  Work_Task(Shared_Screen& screen, std::function<void(const OBJECT_VECTORS&)> show);
  ~Work_Task() override;

 private:
  void Body();
  void Take(const Object_Access& o);

  Shared_Screen& screen_;
  const std::function<void(const OBJECT_VECTORS&)> show_;
};

// ---------------------------------------------------------------------------------------------
// Station

using Search_Function =
    std::function<void(const Object_Access& from, const Object_Access& to, ELEMENT_LISTS& path)>;

// The station's work without its thread: each operation makes a start and a goal, searches a
// path between them, and passes path objects to the trail and to the work thread. Used by the
// station thread only (and by tests).
class Station {
 public:
  Station(Shared_Screen& screen, Search_Function search, std::function<void(Object_Access)> to_work,
          std::function<Object_Access()> random);

  // Sets the station window and draws it under Draw_Lock (when the screen fits).
  void Start();
  // Two new PLANNINGs (Start, Stop); the second goes to the work thread; search first -> second;
  // a path of 1 goes to the trail, of n >= 2 its second to last objects.
  void Period(platform::Time start, platform::Time stop);
  // Two new EVENTs (Date, Length); the second goes to the work thread; search; path used below.
  void Event_At(platform::Time date, platform::Duration length);
  // Search o -> a copy of o; path used below. A null o does nothing.
  void Object(const Object_Access& o);
  // Two random objects a, b; unless b is a CONTENT or a PLANNING, search a -> b: a path of 1 or
  // 2 gives its first object to the trail and the work thread, of n >= 3 its second to
  // (n - 1)-th objects to the trail. Then redraws (when the screen fits) and cuts the trail to
  // its last 20 objects.
  void Timed_Step();

  const OBJECT_VECTORS& Trail() const { return trail_; }

 private:
  std::size_t Search(const Object_Access& from, const Object_Access& to);
  // Event_At and Object: 1 -> trail then work; n >= 2 -> first to work, the rest to the trail.
  void Use_Path();
  void Redraw();

  Shared_Screen& screen_;
  const Search_Function search_;
  const std::function<void(Object_Access)> to_work_;
  const std::function<Object_Access()> random_;
  OBJECT_VECTORS trail_;
  ELEMENT_LISTS path_;
};

inline constexpr std::int32_t Trail_Kept = 20;

// The thread "station_process": a Station served by entries. Waiting: entries only. Running:
// a Timed_Step when `period` passes without a call.
class Station_Task : public platform::Task {
 public:
  platform::Entry<void()> Start{*this};  // 1: waiting: Station::Start; running: nothing
  platform::Entry<void(platform::Time, platform::Time)> Period{*this};       // 2
  platform::Entry<void(platform::Time, platform::Duration)> Event_At{*this};  // 3
  platform::Entry<void(Object_Access)> Object{*this};                         // 4
  platform::Entry<void()> Resume{*this};   // 5
  platform::Entry<void()> Suspend{*this};  // 6
  platform::Entry<void()> Halt{*this};     // 7

  Station_Task(Shared_Screen& screen, Search_Function search,
               std::function<void(Object_Access)> to_work,
               std::function<Object_Access()> random = Work::Classes::Random_Object,
               platform::Duration period = std::chrono::milliseconds(250));
  ~Station_Task() override;

 private:
  void Body();

  Station station_;
  const platform::Duration period_;
};

}  // namespace Q::Agence::Workstation
