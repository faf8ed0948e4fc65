/*
 * Runs a small simulation on three threads: one picks random objects and calendar words, one turns
 * each of them into a path search, and one keeps a set with at most one object of each kind.
 * Selector_Task reads its data set once, then hands an object to the station and, after a quiet
 * period, acts on a word. Station_Task splits what a search finds between its own trail, which it
 * redraws, and the work callback. Work_Task applies Work_Rule to what it receives and has the set
 * shown once an event falls inside the planning period. Work_Set and the drawing are guarded by
 * Draw_Lock, which is released before the show callback runs.
 */
#include "agents/organizer/q-agence-workstation-tasks.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "model/work-sets.hpp"
#include "platform/errors.hpp"

namespace Q::Agence::Workstation {

using namespace Work::Classes;

namespace {

// Runs `work`; an error stays here (the thread goes on, its caller is released normally).
template <class Work>
void Contained(Work&& work) {
  try {
    work();
  } catch (const platform::Error&) {
  } catch (const std::exception&) {
  }
}

std::mt19937 Seeded_Generator() {
  std::random_device device;
  // The clock and the thread id are mixed in because the standard lets std::random_device be
  // deterministic; the seed must not rest on it alone.
  std::seed_seq seed{device(), device(),
                     static_cast<unsigned>(platform::Time::Clock().Microseconds()),
                     static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
  return std::mt19937(seed);
}

// In calendar order, since Word_Step takes index + 1 as the month number. Words are compared
// exactly, so a capital or another abbreviation does not match.
const std::array<const char*, 12> Month_Words = {"janv", "fev",  "mars", "avril",
                                                 "mai",  "juin", "juillet", "aout",
                                                 "sept", "oct",  "nov",  "dec"};

// Digits only: a sign, a blank or an empty word is refused, so "-3" never becomes an event in the
// past.
bool Is_Integer_Image(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

// The lines of one record of each data file.
int Record_Lines(Object_Kind kind) {
  // These counts must agree with what each kind's Load reads and with how the files are written; a
  // wrong count would shift every later record of the file.
  switch (kind) {
    case Object_Kind::CONTENT: return 2;  // text, price
    case Object_Kind::EVENT: return 3;    // name, date, length
    default: return 1;                    // JOB: text
  }
}

// Record by record: a record's lines are taken whole before it is read, so that a malformed
// one is skipped alone, with one line to `errors`, and the records after it still read.
void Load_File(const std::filesystem::path& path, Object_Kind kind, OBJECT_VECTORS& objects,
               const std::function<void(std::string_view)>& errors) {
  std::ifstream file(path);
  if (!file) return;  // a fresh directory has no data sets
  const int lines = Record_Lines(kind);
  for (int record = 1;; ++record) {
    std::string text, line;
    int got = 0;
    // Lines are counted blindly, blank ones included. An event file of 7 lines gives two full
    // records and a third of one line, which still goes to Load; the loop ends only when a record
    // gets no line at all.
    while (got < lines && std::getline(file, line)) {
      text += line;
      text += '\n';
      ++got;
    }
    if (got == 0) return;
    Object_Access object = New_Object(kind);
    Init_Object(*object, kind);
    std::istringstream in(text);
    try {
      object->Load(in);
    } catch (const platform::Error& e) {
      if (errors)
        errors("Workstation: " + path.string() + ": record " + std::to_string(record) +
               " skipped (" + e.Full_Name() + " " + e.what() + ")\n");
      // The lines of the bad record are already consumed, so the next round starts at the
      // following record.
      continue;
    }
    objects.Append(std::move(object));
  }
}

platform::Time Date_Of(const OBJECT_CLASS& object) {
  // The cast to a reference throws std::bad_cast on an object of another class, so callers test
  // Kind first.
  return dynamic_cast<const EVENT_OBJ&>(object).Data.Date;
}

}  // namespace

void Set_Window(Q::Windows::WINDOW_RECORD& window, const Window_Geometry& g, int term_lines,
                int term_columns) {
  if (g.Line > term_lines || g.Lines > term_lines || g.Column > term_columns ||
      g.Columns > term_columns)
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  window.Win.Line = g.Line;
  window.Win.Column = g.Column;
  window.Win.Lines = g.Lines;
  window.Win.Columns = g.Columns;
  window.Win.Frame = Q::Ansi::Windows::Frame_Kind::PLAIN_FRAME;
  window.Win.Frame_Color = Q::Windows::Color::BLUE;
  window.Win.Mark_Color = Q::Windows::Color::RED;
}

void Blank_Station(const Q::Windows::WINDOW_RECORD& station_window) {
  // The inside of the 60 by 40 station window once its frame takes one cell on each side. No lock
  // is taken here: the caller holds Draw_Lock.
  static const std::wstring blanks(58, L' ');
  for (int line = 1; line <= 38; ++line)
    station_window.Draw_Text(line, 1, Q::Windows::Color::WHITE, blanks);
}

Shared_Screen::Shared_Screen(const Q::Ansi::Windows::Ansi_Windows& windows,
                             platform::Binary_Semaphore& draw_lock)
    : Draw_Lock(draw_lock),
      Term_Lines(windows.Term_Lines()),
      Term_Columns(windows.Term_Columns()),
      Fits(Screen_Fits(Term_Lines, Term_Columns)),
      Station_Window(windows),
      Plan_Window(windows),
      Work_Window(windows) {}

// ---------------------------------------------------------------------------------------------
// Selector

int Word_Index(const std::function<double()>& uniform) {
  // The result is 1 to 100: 0.004 rounds to 0 and is drawn again, 0.997 rounds to 100. With 41
  // words, roughly three draws in five fall beyond the table and lead to no action.
  long n = 0;
  while (n == 0) n = std::lround(100.0 * uniform());
  return static_cast<int>(n);
}

Word_Action Word_Step(int n, const Word_Table& words, platform::Time now) {
  Word_Action action;
  if (n < 1 || n > static_cast<int>(Word_Count)) return action;
  const std::string& word = words[static_cast<std::size_t>(n - 1)];
  if (Is_Integer_Image(word)) {
    const long long v = std::stoll(word);
    if (v == 0) return action;
    action.What = Word_Action::EVENT_AT;
    // With the word "3" the event lies 3 x 86,400 = 259,200 seconds after `now`, at the same time
    // of day rather than at midnight.
    action.Date = now + std::chrono::seconds(v * 86'400);
    action.Length = std::chrono::seconds(43'200);
    return action;
  }
  for (int m = 1; m <= 12; ++m) {
    if (word != Month_Words[static_cast<std::size_t>(m - 1)]) continue;
    const platform::Time_Split today = now.Local();
    // The current month still counts as this year, even after its 28th: in March, "mars" gives
    // this year and "fev" the next.
    const int year = today.Month <= m ? today.Year : today.Year + 1;
    action.What = Word_Action::PERIOD;
    action.Date = platform::Time::Of_Local(year, m, 1);
    // The 28th exists in every month, so no month length or leap year has to be worked out.
    action.Stop = platform::Time::Of_Local(year, m, 28);
    return action;
  }
  return action;
}

OBJECT_VECTORS Load_Data_Set(const std::filesystem::path& folder,
                             const std::function<void(std::string_view)>& errors) {
  OBJECT_VECTORS objects;
  const std::filesystem::path sets = folder / "data" / "sets";
  Load_File(sets / "content.txt", Object_Kind::CONTENT, objects, errors);
  Load_File(sets / "event.txt", Object_Kind::EVENT, objects, errors);
  Load_File(sets / "job.txt", Object_Kind::JOB, objects, errors);
  return objects;
}

Selector_Task::Selector_Task(std::filesystem::path folder, const Word_Table& words,
                             Station_Calls station, std::function<void(std::string_view)> errors,
                             platform::Duration period)
    : Task("selector"),
      folder_(std::move(folder)),
      words_(words),
      station_(std::move(station)),
      errors_(std::move(errors)),
      period_(period) {
  // The thread starts last, when every member Body reads is initialised. The call is qualified
  // because the entry named Start hides the base class's method.
  platform::Task::Start([this] { Body(); });
}

// Stopped here, while the entries and members that Body uses still exist; by the time the base
// destructor runs they are destroyed.
Selector_Task::~Selector_Task() { Stop(); }

void Selector_Task::Body() {
  const OBJECT_VECTORS data_set = Load_Data_Set(folder_, errors_);
  // Each generator is seeded once: reseeding from the clock before every draw repeats the draw
  // within one clock tick.
  std::mt19937 object_generator = Seeded_Generator();
  std::mt19937 word_generator = Seeded_Generator();
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  bool running = false;
  for (bool halted = false; !halted;) {
    if (!running) {
      // While waiting there is no delay branch, so the thread blocks until a call comes. Suspend
      // changes nothing here but is still accepted, or its caller would be held until the selector
      // runs again.
      platform::Select(*this)
          .Accept(Start, [&] { running = true; })
          .Accept(Halt, [&] { halted = true; })
          .Accept(Suspend, [] {})
          .Accept(Resume, [&] { running = true; })
          .Run();
      continue;
    }
    // An empty set must not reach the distribution: its range would be 1 to 0, which the standard
    // does not allow.
    if (!data_set.Is_Empty()) {
      std::uniform_int_distribution<std::int32_t> pick(1, data_set.Length());
      const Object_Access& object = data_set.Element(pick(object_generator));
      Contained([&] { station_.Object(object); });
    }
    bool next_now = false;
    auto selected = platform::Select(*this)
                        .Accept(Halt, [&] { halted = true; })
                        .Accept(Suspend, [&] { running = false; })
                        .Accept(Resume, [&] { next_now = true; })
                        .Or_Delay(period_)
                        .Run();
    // Only a full period without a call goes on to the word step. After Resume the loop goes
    // straight to the next object, after Suspend to the waiting branch, and after Halt it ends.
    if (selected != platform::Selected::DELAY || halted || !running || next_now) continue;

    const int n = Word_Index([&] { return unit(word_generator); });
    const Word_Action action = Word_Step(n, words_, platform::Time::Clock());
    if (action.What == Word_Action::EVENT_AT)
      Contained([&] { station_.Event_At(action.Date, action.Length); });
    else if (action.What == Word_Action::PERIOD)
      Contained([&] { station_.Period(action.Date, action.Stop); });
  }
}

// ---------------------------------------------------------------------------------------------
// Work

bool Work_Rule(OBJECT_VECTORS& set, const Object_Access& o) {
  // True tells the caller to show the set and then empty it; only an admitted event gives it. A
  // set of a PLANNING from the 1st to the 28th and a JOB, given an event on the 10th, becomes
  // PLANNING, JOB, EVENT.
  if (!o) return false;
  if (o->Kind == Object_Kind::EVENT) {
    const PLANNING_OBJ* planning = nullptr;
    for (const auto& item : set) {
      if (item && item->Kind == Object_Kind::PLANNING) {
        planning = dynamic_cast<const PLANNING_OBJ*>(item.get());
        break;
      }
    }
    if (!planning) return false;
    const platform::Time date = Date_Of(*o);
    // Both bounds are included. An event outside them is dropped, not kept for a later planning.
    if (date < planning->Data.Start || date > planning->Data.Stop) return false;
    for (std::int32_t i = 1; i <= set.Length(); ++i) {
      if (set.Element(i) && set.Element(i)->Kind == Object_Kind::EVENT) {
        set.Delete(i);
        break;
      }
    }
    set.Append(o);
    return true;
  }
  // The newer object replaces the one of its kind and moves to the end: JOB a, PLANNING p with JOB
  // b becomes p, b. One deletion is enough because the set holds at most one object per kind.
  for (std::int32_t i = 1; i <= set.Length(); ++i) {
    if (set.Element(i) && set.Element(i)->Kind == o->Kind) {
      set.Delete(i);
      break;
    }
  }
  set.Append(o);
  return false;
}

Work_Task::Work_Task(Shared_Screen& screen, std::function<void(const OBJECT_VECTORS&)> show)
    : Task("work_process"), screen_(screen), show_(std::move(show)) {
  platform::Task::Start([this] { Body(); });
}

Work_Task::~Work_Task() { Stop(); }

void Work_Task::Body() {
  bool halted = false;
  // Only Start and Halt are heard at first, so an Object call made earlier waits until the window
  // has been set and drawn. Start is not accepted again afterwards.
  platform::Select(*this)
      .Accept(Start,
              [&] {
                Contained([&] {
                  if (!screen_.Fits) return;
                  Set_Window(screen_.Work_Window, Work_Geometry, screen_.Term_Lines,
                             screen_.Term_Columns);
                  Hold hold(screen_.Draw_Lock);
                  screen_.Work_Window.Draw_Window();
                });
              })
      .Accept(Halt, [&] { halted = true; })
      .Run();
  while (!halted) {
    platform::Select(*this)
        .Accept(Object, [&](const Object_Access& o) { Contained([&] { Take(o); }); })
        .Accept(Halt, [&] { halted = true; })
        .Run();
  }
}

void Work_Task::Take(const Object_Access& o) {
  OBJECT_VECTORS shown;
  {
    // The rule and the copy share one hold of the lock, so the copy is the set just as the event
    // was admitted. The block ends the hold before `show_` is called.
    Hold hold(screen_.Draw_Lock);
    if (!Work_Rule(screen_.Work_Set, o)) return;
    shown = screen_.Work_Set;
  }
  // The plan thread takes the lock itself: call it without holding it.
  if (screen_.Fits && show_) Contained([&] { show_(shown); });
  // Reached even when `show_` failed, because that call is contained on its own, and also when the
  // screen does not fit. Otherwise the shown planning and event would stay in the set for the next
  // round.
  Hold hold(screen_.Draw_Lock);
  screen_.Work_Set.Clear();
}

// ---------------------------------------------------------------------------------------------
// Station

Station::Station(Shared_Screen& screen, Search_Function search,
                 std::function<void(Object_Access)> to_work, std::function<Object_Access()> random)
    : screen_(screen),
      search_(std::move(search)),
      to_work_(std::move(to_work)),
      random_(std::move(random)) {}

void Station::Start() {
  if (!screen_.Fits) return;
  Set_Window(screen_.Station_Window, Station_Geometry, screen_.Term_Lines, screen_.Term_Columns);
  Hold hold(screen_.Draw_Lock);
  screen_.Station_Window.Draw_Window();
}

std::size_t Station::Search(const Object_Access& from, const Object_Access& to) {
  // Cleared first, so that objects left by a search that threw cannot mix with the new path. The
  // result stays in `path_` for the caller to use up.
  path_.clear();
  search_(from, to, path_);
  return path_.size();
}

void Station::Period(platform::Time start, platform::Time stop) {
  auto first = PLANNING_OBJ::Create(), second = PLANNING_OBJ::Create();
  Init_Object(*first, Object_Kind::PLANNING);
  Init_Object(*second, Object_Kind::PLANNING);
  first->Data.Start = second->Data.Start = start;
  first->Data.Stop = second->Data.Stop = stop;
  // Handed over before the search, so the work set gets the new planning even when the search
  // fails or finds nothing. Unlike Use_Path, nothing from the path itself goes to the work thread.
  to_work_(second);
  const std::size_t n = Search(first, second);
  if (n == 1) {
    trail_.Append(path_.front());
  } else if (n >= 2) {
    for (auto it = std::next(path_.begin()); it != path_.end(); ++it) trail_.Append(*it);
  }
  path_.clear();
}

void Station::Event_At(platform::Time date, platform::Duration length) {
  auto first = EVENT_OBJ::Create(), second = EVENT_OBJ::Create();
  Init_Object(*first, Object_Kind::EVENT);
  Init_Object(*second, Object_Kind::EVENT);
  first->Data.Date = second->Data.Date = date;
  first->Data.Length = second->Data.Length = length;
  to_work_(second);
  Search(first, second);
  Use_Path();
}

void Station::Object(const Object_Access& o) {
  if (!o) return;
  // The goal is a copy so that start and goal are two separate objects, as in Period and Event_At.
  Search(o, Work::Sets::Copy_Object(o));
  Use_Path();
}

void Station::Use_Path() {
  // The path is taken out first and `path_` explicitly emptied, since a moved-from container has
  // no guaranteed content. A throw from `to_work_` then leaves nothing behind.
  ELEMENT_LISTS path = std::move(path_);
  path_.clear();
  if (path.size() == 1) {
    trail_.Append(path.front());
    to_work_(path.front());
  } else if (path.size() >= 2) {
    to_work_(path.front());
    for (auto it = std::next(path.begin()); it != path.end(); ++it) trail_.Append(*it);
  }
}

void Station::Timed_Step() {
  const Object_Access a = random_();
  const Object_Access b = random_();
  // Only the goal's kind is restricted; the start may be of any kind. When the pair is refused the
  // search is skipped, but the redraw and the trimming below still happen.
  if (a && b && b->Kind != Object_Kind::CONTENT && b->Kind != Object_Kind::PLANNING) {
    const std::size_t n = Search(a, b);
    ELEMENT_LISTS path = std::move(path_);
    path_.clear();
    if (n == 1 || n == 2) {
      trail_.Append(path.front());
      to_work_(path.front());
    } else if (n >= 3) {
      // Both ends are left out: a path of 5 gives its 2nd, 3rd and 4th objects to the trail and
      // nothing to the work thread.
      auto last = std::prev(path.end());
      for (auto it = std::next(path.begin()); it != last; ++it) trail_.Append(*it);
    }
  }
  // Drawn before the trim, so objects added since the last step are shown along with the older
  // ones: with 23 in the trail all 23 are drawn, then the 3 oldest go. Entries add to the trail
  // without trimming it, so it can pass 20 between two steps.
  Redraw();
  while (trail_.Length() > Trail_Kept) trail_.Delete(1);
}

void Station::Redraw() {
  if (!screen_.Fits) return;
  // One hold covers the blanking and all the objects, so no other holder of the lock draws in
  // between. Each Draw gets the line the previous one returned, which stacks the objects down the
  // window.
  Hold hold(screen_.Draw_Lock);
  Blank_Station(screen_.Station_Window);
  int line = 0;
  for (const auto& object : trail_)
    if (object) line = object->Draw(screen_.Station_Window, line);
}

Station_Task::Station_Task(Shared_Screen& screen, Search_Function search,
                           std::function<void(Object_Access)> to_work,
                           std::function<Object_Access()> random, platform::Duration period)
    : Task("station_process"),
      station_(screen, std::move(search), std::move(to_work), std::move(random)),
      period_(period) {
  platform::Task::Start([this] { Body(); });
}

Station_Task::~Station_Task() { Stop(); }

void Station_Task::Body() {
  bool running = false;
  for (bool halted = false; !halted;) {
    // Built anew each round because the delay branch is present only while running. Every accepted
    // call restarts the wait, so a steady stream of calls puts off Timed_Step.
    platform::Select select(*this);
    select.Accept(Start, [&] {
            // Start only prepares the window; it is Resume that sets the thread running. Start has
            // to come first, since the redraw of a Timed_Step uses the geometry set there.
            if (!running) Contained([&] { station_.Start(); });
          })
        .Accept(Period, [&](platform::Time start, platform::Time stop) {
          Contained([&] { station_.Period(start, stop); });
        })
        .Accept(Event_At, [&](platform::Time date, platform::Duration length) {
          Contained([&] { station_.Event_At(date, length); });
        })
        .Accept(Object, [&](const Object_Access& o) { Contained([&] { station_.Object(o); }); })
        .Accept(Resume, [&] { running = true; })
        .Accept(Suspend, [&] { running = false; })
        .Accept(Halt, [&] { halted = true; });
    if (running) select.Or_Delay(period_);
    if (select.Run() == platform::Selected::DELAY) Contained([&] { station_.Timed_Step(); });
  }
}

}  // namespace Q::Agence::Workstation
