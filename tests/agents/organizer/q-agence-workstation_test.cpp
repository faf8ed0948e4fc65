/*
 * Tests the workstation from its parts up to the running agent: the functions that turn a random
 * draw into a dated action, the reader of the data files, the work task, the station and at last
 * the agent with its threads. The station passes objects to work and keeps others in a trail; work
 * gathers what it gets in a set shared through the screen and shows it once an event falls inside
 * the planning. The parts are tested with callbacks that record their calls, so their results are
 * exact. The agent draws from its own threads, so its tests wait for text in the captured output
 * before they check it.
 */
#include "agents/organizer/q-agence-workstation.hpp"
#include "agency/q-agence-helpers.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "agency/q-agence.hpp"
#include "model/work-sets.hpp"
#include "platform/errors.hpp"
#include "platform/tasking.hpp"
#include "support/zone.hpp"

namespace {

using namespace Q::Agence::Workstation;
using namespace Work::Classes;
using platform::Time;

using agency_test::Capture;

// Members are built in the order declared, so out and lock exist before windows, whose sink writes
// into out, and before screen, which works on both. The semaphore starts at 1, which means free.
struct Screen_Fixture {
  explicit Screen_Fixture(int lines = 67, int columns = 240)
      : windows(Q::Ansi::Windows::Configuration{lines, columns, Q::Style_Enum::COLOR_AND_COLOR,
                                                [this](std::string_view b) { out.Add(b); }}),
        screen(windows, lock) {}
  Capture out;
  platform::Binary_Semaphore lock{1};
  Q::Ansi::Windows::Ansi_Windows windows;
  Shared_Screen screen;
};

Object_Access Planning(Time start, Time stop) {
  auto p = PLANNING_OBJ::Create();
  p->Data.Start = start;
  p->Data.Stop = stop;
  return p;
}
Object_Access Event(Time date) {
  auto e = EVENT_OBJ::Create();
  e->Data.Date = date;
  return e;
}
// Copies the handles, not the objects, so comparing two lists asks whether they hold the same
// objects in the same order, not equal contents.
std::vector<Object_Access> Items(const OBJECT_VECTORS& v) { return {v.begin(), v.end()}; }

// ---------------------------------------------------------------------------------------------
// Selector word step

TEST(Workstation_Selector, WordStep) {
  // The zone is set before any local time is built, since the expected dates are local midnights
  // and noons.
  test_support::Zone zone("Europe/Paris");
  Q::Agence::AGENCE_RECORD app("test");
  const Q::Agence::Composition::COMPOSITION composition(app);
  const Word_Table& words = composition.Selector_Words;
  const Time february = Time::Of_Local(2026, 2, 10, std::chrono::hours(12));
  const Time january = Time::Of_Local(2026, 1, 31, std::chrono::hours(23));
  const Time december = Time::Of_Local(2026, 12, 2);
  struct Case {
    const char* what;
    int n;
    Time now;
    Word_Action::Kind kind;
    Time date, stop;
  };
  // n counts words from 1. The words from 2 to 29 are days ahead, n - 1 of them, so 29 gives 28
  // days. Those from 30 to 41 are months, n - 29, so 41 is December. A month already past this
  // year moves to the next one: January seen from February 2026 is 2027, while the current month
  // stays in 2026. A period runs from the 1st to the 28th.
  const Case cases[] = {
      {"28", 29, february, Word_Action::EVENT_AT, february + std::chrono::hours(28 * 24), {}},
      {"1", 2, february, Word_Action::EVENT_AT, february + std::chrono::hours(24), {}},
      {"janv in February", 30, february, Word_Action::PERIOD, Time::Of_Local(2027, 1, 1),
       Time::Of_Local(2027, 1, 28)},
      {"janv in January", 30, january, Word_Action::PERIOD, Time::Of_Local(2026, 1, 1),
       Time::Of_Local(2026, 1, 28)},
      {"fev in February", 31, february, Word_Action::PERIOD, Time::Of_Local(2026, 2, 1),
       Time::Of_Local(2026, 2, 28)},
      {"dec in December", 41, december, Word_Action::PERIOD, Time::Of_Local(2026, 12, 1),
       Time::Of_Local(2026, 12, 28)},
      {"0", 1, february, Word_Action::NOTHING, {}, {}},
      {"n = 42", 42, february, Word_Action::NOTHING, {}, {}},
      {"n = 100", 100, february, Word_Action::NOTHING, {}, {}},
  };
  for (const auto& c : cases) {
    const Word_Action action = Word_Step(c.n, words, c.now);
    EXPECT_EQ(action.What, c.kind) << c.what;
    if (c.kind == Word_Action::NOTHING) continue;
    EXPECT_EQ(action.Date, c.date) << c.what;
    if (c.kind == Word_Action::EVENT_AT) {
      // An event made from a day word lasts twelve hours.
      EXPECT_EQ(action.Length, std::chrono::seconds(43'200));
    } else {
      EXPECT_EQ(action.Stop, c.stop) << c.what;
    }
  }
}

TEST(Workstation_Selector, WordIndexRoundsHalvesUpAndDrawsAgainOnZero) {
  struct Case {
    std::vector<double> draws;
    int n;
    std::size_t used;
  };
  // The index is the draw times 100, rounded: 0.004 and 0.0049 give 0 and are drawn again, 0.005
  // gives 0.5 and so 1. 0.125 gives 12.5 and so 13, where rounding to even would give 12. 0.999
  // reaches 100, the top of the range.
  const Case cases[] = {{{0.004, 0.0049, 0.005}, 1, 3},
                        {{0.125}, 13, 1},
                        {{0.414}, 41, 1},
                        {{0.999}, 100, 1}};
  for (const auto& c : cases) {
    std::size_t used = 0;
    // at() throws once the listed draws run out, so a draw too many fails the test instead of
    // reading past the end.
    EXPECT_EQ(Word_Index([&] { return c.draws.at(used++); }), c.n);
    EXPECT_EQ(used, c.used);
  }
}

// A malformed record is skipped alone, with one line naming its file and its number; the
// records after it, in the same file and the next, are read.
TEST(Workstation_Selector, DataSetFilesInOrderWithFaultySkipped) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ws_test_" + std::to_string(::getpid()));
  // What each object read shows of itself: its kind and text.
  const auto shown = [](const OBJECT_VECTORS& set) {
    std::vector<std::string> items;
    for (const auto& o : set) {
      std::string item;
      if (const auto* c = dynamic_cast<const CONTENT_OBJ*>(o.get())) item = "CONTENT:" + *c->Data.Text;
      if (const auto* e = dynamic_cast<const EVENT_OBJ*>(o.get())) item = "EVENT:" + *e->Data.Text;
      if (const auto* j = dynamic_cast<const JOB_OBJ*>(o.get())) item = "JOB:" + *j->Data.Text;
      items.push_back(item);
    }
    return items;
  };
  struct Case {
    // A content record is two lines, text and price; an event is three, text, date and length in
    // seconds; a job is one. A bad value still uses up its record's lines, so "Tapes, four" is
    // record 2 and reading goes on at "Cards".
    const char* content;
    const char* event;
    const char* job;
    std::vector<std::string> items;
    std::vector<std::string> skipped;  // "file:record"
  } cases[] = {
      // A price that is no number in the middle of the file.
      {"Books\n2.5\nTapes\nfour\nCards\n1\n", "", "Sweep\n",
       {"CONTENT:Books", "CONTENT:Cards", "JOB:Sweep"}, {"content.txt:2"}},
      // A date not in its form, then a good event; the next file still read.
      {"Pens\n1\n",
       "Fair\n2026-03-01 10:00:00\n3600\nParty\n2026-03-0x 10:00:00\n60\nMeet\n2026-04-02 09:30:00\n1800\n",
       "Sweep\nMop\n",
       {"CONTENT:Pens", "EVENT:Fair", "EVENT:Meet", "JOB:Sweep", "JOB:Mop"}, {"event.txt:2"}},
      // Two bad records in a row, and one cut short at the end of its file.
      {"A\nx\nB\ny\nC\n3\nD\n", "", "",
       {"CONTENT:C"}, {"content.txt:1", "content.txt:2", "content.txt:4"}},
      // Nothing wrong.
      {"", "Fair\n2026-03-01 10:00:00\n3600\n", "Sweep\n", {"EVENT:Fair", "JOB:Sweep"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content + std::string("|") + c.event + "|" + c.job);
    // Starts each case from an empty folder, so no file of the case before is read again.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data/sets");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the set is loaded.
    std::ofstream(folder / "data/sets/content.txt") << c.content;
    std::ofstream(folder / "data/sets/event.txt") << c.event;
    std::ofstream(folder / "data/sets/job.txt") << c.job;
    std::vector<std::string> errors;
    const OBJECT_VECTORS set =
        Load_Data_Set(folder, [&](std::string_view e) { errors.emplace_back(e); });
    EXPECT_EQ(shown(set), c.items);
    // Stops here when the counts differ, because the loop below uses the index of one list in the
    // other.
    ASSERT_EQ(errors.size(), c.skipped.size());
    for (std::size_t n = 0; n < errors.size(); ++n) {
      const std::string& file_record = c.skipped[n];
      const std::string file = file_record.substr(0, file_record.find(':'));
      const std::string record = file_record.substr(file_record.find(':') + 1);
      EXPECT_NE(errors[n].find(file + ": record " + record + " skipped"), std::string::npos) << errors[n];
      EXPECT_EQ(std::count(errors[n].begin(), errors[n].end(), '\n'), 1);
    }
  }
  // A folder that does not exist gives an empty set, even when no error callback is passed.
  EXPECT_TRUE(Load_Data_Set(folder / "none", {}).Is_Empty());
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------
// Work

TEST(Workstation_Work, EventsInsideThePlanningAreShownThenTheSetEmpties) {
  const Time start = platform::UTC_Time_Value("2026-01-01 00:00:00");
  const Time stop = platform::UTC_Time_Value("2026-01-28 00:00:00");
  // Both ends of the planning belong to it: an event exactly at start or exactly at stop sets off
  // the show.
  for (Time date : {start, stop}) {
    Screen_Fixture f;
    std::vector<std::vector<Object_Access>> shown;
    Work_Task work(f.screen, [&](const OBJECT_VECTORS& set) {
      // Called without the lock held.
      EXPECT_TRUE(f.lock.try_acquire());
      f.lock.release();
      shown.push_back(Items(set));
    });
    work.Start.Call();
    const Object_Access planning = Planning(start, stop), job = JOB_OBJ::Create();
    work.Object.Call(planning);
    work.Object.Call(job);
    // One second before start, or one second after stop, is outside: the event is neither shown
    // nor kept, and the set still holds just the planning and the job.
    work.Object.Call(Event(date + std::chrono::seconds(date == start ? -1 : 1)));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Items(f.screen.Work_Set), (std::vector<Object_Access>{planning, job}));
    const Object_Access event = Event(date);
    work.Object.Call(event);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<Object_Access>{planning, job, event}));
    EXPECT_TRUE(f.screen.Work_Set.Is_Empty());
    work.Halt.Call();
  }
}

TEST(Workstation_Work, OneObjectPerKindAndEventsNeedAPlanning) {
  Screen_Fixture f;
  int shows = 0;
  Work_Task work(f.screen, [&](const OBJECT_VECTORS&) { ++shows; });
  work.Start.Call();
  const Time now = Time::Clock();
  const Object_Access first = Planning(now, now + std::chrono::hours(1));
  const Object_Access job = JOB_OBJ::Create();
  const Object_Access second = Planning(now, now + std::chrono::hours(2));
  work.Object.Call(Event(now));  // no PLANNING yet: nothing
  EXPECT_TRUE(f.screen.Work_Set.Is_Empty());
  work.Object.Call(first);
  work.Object.Call(job);
  work.Object.Call(second);
  // A second planning takes the place of the first but goes to the end of the set, behind the job.
  EXPECT_EQ(Items(f.screen.Work_Set), (std::vector<Object_Access>{job, second}));
  EXPECT_EQ(shows, 0);
  // The work window was drawn at Start: its frame at rows 23-42, columns 120-179.
  work.Halt.Call();
  const std::string drawn = f.out.Take();
  // A cursor move gives row, then column, so these two are the bottom left and top left corners of
  // the frame.
  EXPECT_NE(drawn.find("\x1b[42;120H+"), std::string::npos);
  EXPECT_NE(drawn.find("\x1b[23;120H+"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Station with a fake search

struct Station_Fixture {
  // The station gets three fakes. The search records its two ends and answers with next_path, work
  // records what it receives, and the random source hands out the queued objects in order. A test
  // must queue two objects before Timed_Step, as front() on an empty deque is undefined.
  Station_Fixture()
      : station(
            f.screen,
            [this](const Object_Access& from, const Object_Access& to, ELEMENT_LISTS& path) {
              log.push_back("search");
              searched_from = from;
              searched_to = to;
              for (const auto& o : next_path) path.push_back(o);
            },
            [this](Object_Access o) {
              log.push_back("work");
              to_work.push_back(o);
            },
            [this] {
              Object_Access o = randoms.front();
              randoms.pop_front();
              return o;
            }) {}

  // Sets what the following searches find and returns the same handles for comparison. The path
  // stays in force until it is set again.
  std::vector<Object_Access> Path_Of(int n) {
    next_path.clear();
    for (int i = 0; i < n; ++i) next_path.push_back(NOTE_OBJ::Create());
    return next_path;
  }

  // Declared first and so destroyed last: the station draws on this screen.
  Screen_Fixture f;
  std::vector<std::string> log;
  std::vector<Object_Access> next_path, to_work;
  std::deque<Object_Access> randoms;
  Object_Access searched_from, searched_to;
  Station station;
};

TEST(Workstation_Station, EventAtAndObjectPathsOfTwo) {
  Station_Fixture s;
  auto path = s.Path_Of(2);
  const Time date = platform::UTC_Time_Value("2026-03-01 10:00:00");
  s.station.Event_At(date, std::chrono::seconds(60));
  ASSERT_EQ(s.to_work.size(), 2u);
  const auto* goal = dynamic_cast<const EVENT_OBJ*>(s.to_work[0].get());
  ASSERT_NE(goal, nullptr);  // the new EVENT first, before the search
  EXPECT_EQ(goal->Data.Date, date);
  EXPECT_EQ(goal->Data.Length, std::chrono::seconds(60));
  EXPECT_EQ(s.searched_to, s.to_work[0]);
  EXPECT_EQ(s.to_work[1], path[0]);
  EXPECT_EQ(Items(s.station.Trail()), (std::vector<Object_Access>{path[1]}));
  // The goal goes to work before the search starts, and the start of the path follows after it;
  // the end of the path goes to the trail.
  EXPECT_EQ(s.log, (std::vector<std::string>{"work", "search", "work"}));

  Station_Fixture o;
  path = o.Path_Of(2);
  auto content = CONTENT_OBJ::Create();
  content->Data.Price = 3.0f;
  o.station.Object(content);
  EXPECT_EQ(o.searched_from, content);
  ASSERT_NE(o.searched_to, nullptr);
  // The search runs from the object given to another object with the same price, so the goal is a
  // copy and not the object itself.
  EXPECT_NE(o.searched_to, content);
  EXPECT_EQ(dynamic_cast<CONTENT_OBJ&>(*o.searched_to).Data.Price, 3.0f);
  EXPECT_EQ(o.to_work, (std::vector<Object_Access>{path[0]}));
  EXPECT_EQ(Items(o.station.Trail()), (std::vector<Object_Access>{path[1]}));
}

TEST(Workstation_Station, PathsOfOneAndNone) {
  Station_Fixture s;
  auto path = s.Path_Of(1);
  s.station.Object(NOTE_OBJ::Create());
  // With a single object in the path, its start is also its end, so it goes both to work and to
  // the trail. An empty path changes neither.
  EXPECT_EQ(s.to_work, path);
  EXPECT_EQ(Items(s.station.Trail()), path);
  s.Path_Of(0);
  s.station.Object(NOTE_OBJ::Create());
  EXPECT_EQ(s.to_work.size(), 1u);
  EXPECT_EQ(s.station.Trail().Length(), 1);
}

TEST(Workstation_Station, PeriodPathOfTwo) {
  Station_Fixture s;
  auto path = s.Path_Of(2);
  const Time start = platform::UTC_Time_Value("2026-01-01 00:00:00");
  const Time stop = platform::UTC_Time_Value("2026-01-28 00:00:00");
  s.station.Period(start, stop);
  ASSERT_EQ(s.to_work.size(), 1u);
  const auto* planning = dynamic_cast<const PLANNING_OBJ*>(s.to_work[0].get());
  ASSERT_NE(planning, nullptr);
  EXPECT_EQ(planning->Data.Start, start);
  EXPECT_EQ(planning->Data.Stop, stop);
  // Unlike Event_At, a period sends nothing to work after the search: the planning is all that
  // work gets, and path[0] is dropped.
  EXPECT_EQ(s.log, (std::vector<std::string>{"work", "search"}));
  EXPECT_EQ(Items(s.station.Trail()), (std::vector<Object_Access>{path[1]}));
}

TEST(Workstation_Station, TimedSteps) {
  Station_Fixture s;
  auto path = s.Path_Of(5);
  s.randoms = {NOTE_OBJ::Create(), JOB_OBJ::Create()};
  s.station.Start();
  s.station.Timed_Step();
  EXPECT_TRUE(s.to_work.empty());
  // A long path adds its inner objects to the trail, without its two ends, and sends nothing to
  // work. A path of two has no inner objects; its first one then goes to both places.
  EXPECT_EQ(Items(s.station.Trail()), (std::vector<Object_Access>{path[1], path[2], path[3]}));

  Station_Fixture two;
  path = two.Path_Of(2);
  two.randoms = {NOTE_OBJ::Create(), NOTE_OBJ::Create()};
  two.station.Start();
  two.station.Timed_Step();
  EXPECT_EQ(two.to_work, (std::vector<Object_Access>{path[0]}));
  EXPECT_EQ(Items(two.station.Trail()), (std::vector<Object_Access>{path[0]}));

  // A CONTENT or PLANNING goal: no search, but a redraw.
  for (Object_Access b : {Object_Access(CONTENT_OBJ::Create()), Object_Access(PLANNING_OBJ::Create())}) {
    Station_Fixture none;
    none.Path_Of(1);
    none.randoms = {NOTE_OBJ::Create(), b};
    none.station.Start();
    // Drops what Start drew, so the text found below comes from the redraw of this step.
    none.f.out.Take();
    none.station.Timed_Step();
    EXPECT_TRUE(none.log.empty());
    EXPECT_NE(none.f.out.Take().find("\x1b[41;181H"), std::string::npos);  // line 38 blanked
  }
}

// The trail may grow past twenty between redraws, as Object alone does not cut it. The goal is a
// CONTENT here because that makes the timed step redraw without a search, which leaves the 25
// accounts as they are.
TEST(Workstation_Station, ARedrawShowsWhatFitsThenKeepsTheLastTwenty) {
  Station_Fixture s;
  s.station.Start();
  std::vector<Object_Access> all;
  for (int i = 0; i < 25; ++i) {
    auto account = ACCOUNT_OBJ::Create();
    account->Data.Amount = static_cast<float>(i);
    s.next_path = {account};
    all.push_back(account);
    s.station.Object(NOTE_OBJ::Create());
  }
  EXPECT_EQ(s.station.Trail().Length(), 25);
  s.f.out.Take();
  s.randoms = {NOTE_OBJ::Create(), CONTENT_OBJ::Create()};
  s.station.Timed_Step();
  // The five oldest are gone from the trail, yet account 0 is found in the output below, so the
  // drawing comes before the cut.
  EXPECT_EQ(Items(s.station.Trail()), std::vector<Object_Access>(all.begin() + 5, all.end()));
  const std::string drawn = s.f.out.Take();
  // All 25 one-line objects fit the 37 usable lines: the first and the last are drawn.
  EXPECT_NE(drawn.find("Account :  0.00000E+00"), std::string::npos);
  EXPECT_NE(drawn.find("Account :  2.40000E+01"), std::string::npos);
}

TEST(Workstation_Station, ALongRunOfTimedStepsKeepsTheLiveObjectsFlat) {
  Screen_Fixture f;
  // Weak pointers let the test follow the objects without keeping them alive, which would spoil
  // the count.
  std::vector<std::weak_ptr<OBJECT_CLASS>> made;
  Station station(
      f.screen, Work::Wargame::Search::Find_Optimal_Path,
      [&](Object_Access o) { made.push_back(o); },
      [&] {
        Object_Access o = Random_Object();
        made.push_back(o);
        return o;
      });
  station.Start();
  std::size_t peak = 0;
  for (int i = 0; i < 3000; ++i) {
    station.Timed_Step();
    // Objects in the trail are noted as well, so that those made by the search itself would count
    // too.
    for (const auto& o : station.Trail()) made.push_back(o);
    if (i % 500 == 499) {
      // One object can be noted in many steps, so the live ones are counted by address. Samples
      // are taken every 500 steps, six in all, and expired entries are removed to keep the list
      // short.
      std::set<const OBJECT_CLASS*> alive;
      for (auto& w : made)
        if (auto o = w.lock()) alive.insert(o.get());
      made.erase(std::remove_if(made.begin(), made.end(), [](auto& w) { return w.expired(); }),
                 made.end());
      peak = std::max(peak, alive.size());
    }
  }
  // Only the trail holds objects between steps.
  EXPECT_LE(peak, static_cast<std::size_t>(Trail_Kept));
  EXPECT_LE(station.Trail().Length(), Trail_Kept);
}

// ---------------------------------------------------------------------------------------------
// The agent

struct Agent_Fixture {
  explicit Agent_Fixture(int lines = 67, int columns = 240, bool with_astar = true)
      : windows(Q::Ansi::Windows::Configuration{lines, columns, Q::Style_Enum::COLOR_AND_COLOR,
                                                [this](std::string_view b) { out.Add(b); }}),
        astar([this](std::string_view b) { out.Add(b); }) {
    // The agent is built from app, so its size, output and windows are set first. The short
    // periods let the threads run many times within a test, and the missing folder leaves the data
    // set empty.
    app.Term_Lines = lines;
    app.Term_Columns = columns;
    app.Output = [this](std::string_view b) { out.Add(b); };
    app.Windows = &windows;
    Settings settings;
    settings.Refresh_Period = std::chrono::milliseconds(20);
    settings.Selector_Period = std::chrono::milliseconds(5);
    settings.Station_Period = std::chrono::milliseconds(5);
    agent = std::make_unique<WORKSTATION_RECORD>(
        app, nullptr, with_astar ? &astar : nullptr,
        std::filesystem::temp_directory_path() / "no-such-workstation-folder", settings);
  }
  // Ends the agent while the windows, the search task and the capture it writes to still exist.
  ~Agent_Fixture() { agent.reset(); }

  Capture out;
  Q::Ansi::Windows::Ansi_Windows windows;
  Work::Wargame::Search::Astar_Task astar;
  Q::Agence::AGENCE_RECORD app{"test"};
  std::unique_ptr<WORKSTATION_RECORD> agent;
};

// The given lines, in this order, each whole, within `text`.
void Expect_Lines_In_Order(const std::string& text, const std::vector<std::string>& lines) {
  // Each search starts behind the last match, so the order counts, while other output may stand in
  // between. A missing line ends this helper but not the test that called it.
  std::size_t at = 0;
  for (const auto& line : lines) {
    const auto found = text.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    at = found + line.size();
  }
}

TEST(Workstation_Agent, WakeAfterSuspendGreetsAndTheRefreshDrawsTheWorkWindow) {
  ::setenv("USER", "ada", 1);
  Agent_Fixture a;
  a.agent->Suspend.Call();
  a.out.Take();
  a.agent->Wake.Call(0);
  // The border is drawn by the refresh, on a thread of its own, some time after Wake returns,
  // hence the wait.
  ASSERT_TRUE(a.out.Wait_For("\x1b[42;120H+"));  // the work window's bottom border
  const std::string text = a.out.Take();
  // rfind from position 0 can match at the very start alone, so the greeting must be the first
  // thing written after the wake.
  EXPECT_EQ(text.rfind("\x1b[;H\x1b[2JWorkstation\nGreetings ada!\n", 0), 0u) << text;
  // A wake while running shows the title again, without the greeting.
  a.agent->Wake.Call(0);
  ASSERT_TRUE(a.out.Wait_For("Workstation\n"));
  EXPECT_EQ(a.out.Take().find("Greetings"), std::string::npos);
  // Keys change nothing and the own entries are never heard.
  a.agent->Page_Down.Call();
  // The call gives up after 50 ms and returns false, as nothing accepts this entry.
  EXPECT_FALSE(a.agent->Own(15).Timed_Call(std::chrono::milliseconds(50)));
  a.agent->Halt.Call();
  // A running agent ends with "Ah", a suspended one with "Arf". Take does not wait, so this relies
  // on Halt returning after the last line is written.
  Expect_Lines_In_Order(a.out.Take(), {"Halting Workstation... Ah", "Selector halting",
                                       "Station halting", "Work halting", "Astart halting",
                                       "Planning halting", "Workstation process halted"});
}

TEST(Workstation_Agent, AHaltWhileSuspendedSaysArfAndEndsTheSearchOnce) {
  ::unsetenv("USER");
  Agent_Fixture a;
  a.agent->Suspend.Call();
  a.agent->Wake.Call(0);
  ASSERT_TRUE(a.out.Wait_For("Greetings !\n"));
  a.agent->Suspend.Call();
  a.agent->Halt.Call();
  // The search task writes its own last line from its own thread, which may come after Halt has
  // returned.
  ASSERT_TRUE(a.out.Wait_For("Astar task halted.\n"));
  const std::string text = a.out.Take();
  Expect_Lines_In_Order(text, {"Halting Workstation... Arf", "Selector halting", "Station halting",
                               "Work halting", "Astart halting", "Planning halting",
                               "Workstation process halted"});
  // Checked apart from the agent's lines, since the search task's line may fall anywhere among
  // those that come after "Work halting".
  Expect_Lines_In_Order(text, {"Work halting", "Astar task halted."});
  // The first and the last place found are the same, so the line was written once.
  EXPECT_EQ(text.find("Astar task halted."), text.rfind("Astar task halted."));
  EXPECT_TRUE(a.astar.Terminated());
}

TEST(Workstation_Agent, ATerminalTooSmallShowsOneLineAndNoWindow) {
  // 40 lines and 200 columns are both below the 42 and 239 in the expected text. The agent also
  // gets a null search task here, and it must still halt in the usual way.
  Agent_Fixture a(40, 200, false);
  a.agent->Suspend.Call();
  a.out.Take();
  a.agent->Wake.Call(0);
  ASSERT_TRUE(a.out.Wait_For(Q::Agence::Helpers::Too_Small_Text("WORKSTATION", {42, 239})));
  // Let the refresh and the sub-threads run a while: nothing is drawn.
  EXPECT_FALSE(a.out.Wait_For("+-", std::chrono::milliseconds(200)));
  a.agent->Halt.Call();
  Expect_Lines_In_Order(a.out.Take(), {"Halting Workstation... Ah", "Astart halting",
                                       "Workstation process halted"});
}

}  // namespace
