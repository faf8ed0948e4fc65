/*
 * Runs a simulation agent on its own thread, which makes four sub-threads and ties them together
 * with callbacks. Data flows one way: the selector calls the station, the station hands objects to
 * the work thread, and the work thread passes object sets to the plan thread for drawing. The
 * windows live in one shared screen record, and the periodic refresh holds its draw lock. Wake,
 * suspend and halt test the thread pointers first, because a start-up that failed part way leaves
 * some of them null.
 */
#include "agents/organizer/q-agence-workstation.hpp"

#include <cstdlib>
#include <string>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"

namespace Q::Agence::Workstation {

using namespace Work::Classes;

namespace {

constexpr std::string_view Clear_Screen = "\x1b[;H\x1b[2J";

// Returns the given composition, or builds one into `own` and returns that. The constructor passes
// own_composition_ here while it initialises composition_, so own_composition_ must stay declared
// before composition_ in the class, or it would be assigned before it is constructed.
const Composition::COMPOSITION& Composition_Of(
    const Composition::COMPOSITION* given, std::unique_ptr<Composition::COMPOSITION>& own,
    const AGENCE_RECORD& app) {
  if (given) return *given;
  own = std::make_unique<Composition::COMPOSITION>(app);
  return *own;
}

}  // namespace

WORKSTATION_RECORD::WORKSTATION_RECORD(AGENCE_RECORD& app,
                                       const Composition::COMPOSITION* composition,
                                       Work::Wargame::Search::Astar_Task* astar,
                                       std::filesystem::path folder, Settings settings)
    : ALL_MODE(Q::Mode_Enum::TERMINATOR, app),
      folder_(std::move(folder)),
      settings_(settings),
      astar_(astar),
      composition_(Composition_Of(composition, own_composition_, app)),
      screen_(app.Drawing(), composition_.Draw_Lock) {
  // Last, because the new thread uses the members initialised above.
  Start();
}

// The agent thread must be over before the members it uses are destroyed.
WORKSTATION_RECORD::~WORKSTATION_RECORD() { End_Thread(); }

void WORKSTATION_RECORD::Body() {
  // Without its sub-threads the agent still answers wake, suspend and halt.
  try {
    Start_Up();
  } catch (const platform::Error&) {
    // The bell is the sole sign of a failed start. Pointers set before the error stay set, the
    // later ones stay null.
    Agence->Put("\a");
  }
  Serve_Protocol();
}

void WORKSTATION_RECORD::Start_Up() {
  AGENCE_RECORD& app = *Agence;
  plan_ = std::make_unique<Plan::Plan_Task>(app.Drawing(), composition_.Draw_Lock,
                                            [&app](std::string_view bytes) { app.Put(bytes); });
  Plan::Plan_Task* plan = plan_.get();
  // The object callback reads work_ when it runs, not now, while work_ is still null. It is set
  // below, before the station is started.
  station_ = std::make_unique<Station_Task>(
      screen_, Work::Wargame::Search::Find_Optimal_Path,
      [this](Object_Access o) { work_->Object.Call(std::move(o)); }, Random_Object,
      settings_.Station_Period);
  work_ = std::make_unique<Work_Task>(
      screen_, [plan](const OBJECT_VECTORS& set) { plan->Draw_Plan.Call(set); });
  Station_Task* station = station_.get();
  Station_Calls calls;
  calls.Period = [station](platform::Time start, platform::Time stop) {
    station->Period.Call(start, stop);
  };
  calls.Event_At = [station](platform::Time date, platform::Duration length) {
    station->Event_At.Call(date, length);
  };
  calls.Object = [station](Object_Access o) { station->Object.Call(std::move(o)); };
  selector_ = std::make_unique<Selector_Task>(
      folder_, composition_.Selector_Words, std::move(calls),
      [](std::string_view line) { platform::Write_Output(STDERR_FILENO, line); },
      settings_.Selector_Period);

  // The threads have been made by now, so the callbacks find their targets. The station starts
  // after the work thread it feeds.
  selector_->Start.Call();
  work_->Start.Call();
  station_->Start.Call();
  if (screen_.Fits)
    Set_Window(screen_.Plan_Window, Plan_Geometry, screen_.Term_Lines, screen_.Term_Columns);
}

void WORKSTATION_RECORD::Show_Title(bool with_greeting) {
  if (!screen_.Fits)
    return Helpers::Show_Too_Small(*Agence, "WORKSTATION", {Min_Lines, Min_Columns});
  std::string text(Clear_Screen);
  text += "Workstation\n";
  if (with_greeting) {
    // An unset USER gives an empty name, since building a string from a null pointer is undefined.
    const char* user = std::getenv("USER");
    text += "Greetings " + std::string(user ? user : "") + "!\n";
  }
  Agence->Put(text);
}

void WORKSTATION_RECORD::On_Wake(int, bool was_suspended) {
  if (was_suspended) {
    suspended_ = false;
    Show_Title(true);
    if (selector_) selector_->Resume.Call();
    if (station_) station_->Resume.Call();
  } else {
    if (selector_) selector_->Resume.Call();
    Show_Title(!screen_.Fits);
  }
}

// A repeated suspend changes nothing. The flag set here also picks the first line that On_Halt
// writes.
void WORKSTATION_RECORD::On_Suspend(bool was_suspended) {
  if (was_suspended) return;
  suspended_ = true;
  if (selector_) selector_->Suspend.Call();
  if (station_) station_->Suspend.Call();
}

template <class Call>
void WORKSTATION_RECORD::Halt_Step(Call&& call, const char* line) {
  // A thread that has already ended is no reason to leave the others running.
  try {
    call();
  } catch (const platform::Error&) {
  }
  Agence->Put_Line(line);
}

// Feeders stop before the threads they feed: selector, station, work, then plan. Each step writes
// its line even when its pointer is null or its call failed.
void WORKSTATION_RECORD::On_Halt() {
  Agence->Put_Line(suspended_ ? "Halting Workstation... Arf" : "Halting Workstation... Ah");
  Halt_Step([&] { if (selector_) selector_->Halt.Call(); }, "Selector halting");
  Halt_Step([&] { if (station_) station_->Halt.Call(); }, "Station halting");
  Halt_Step([&] { if (work_) work_->Halt.Call(); }, "Work halting");
  Halt_Step([&] { if (astar_) astar_->Halt.Call(); }, "Astart halting");
  Halt_Step([&] { if (plan_) plan_->Halt.Call(); }, "Planning halting");
  Agence->Put_Line("Workstation process halted");
}

bool WORKSTATION_RECORD::Own_Entry_Open(int, bool) const { return false; }

std::optional<platform::Duration> WORKSTATION_RECORD::Running_Delay() const {
  return settings_.Refresh_Period;
}

void WORKSTATION_RECORD::On_Delay() { Refresh(); }

void WORKSTATION_RECORD::Refresh() {
  if (!screen_.Fits) return;
  Hold hold(screen_.Draw_Lock);
  screen_.Work_Window.Draw_Window();
  Blank_Station(screen_.Station_Window);
  const platform::Time now = platform::Time::Clock();
  int line = 0;
  for (const auto& object : screen_.Work_Set) {
    if (!object) continue;
    line = object->Draw(screen_.Work_Window, line);
    // One past event empties the whole set. With a note, a past event and a third object, the
    // first two are drawn, then the set is cleared and the window redrawn. The loop must stop
    // there, because the set it walks has just been emptied.
    if (object->Kind == Object_Kind::EVENT &&
        dynamic_cast<const EVENT_OBJ&>(*object).Data.Date < now) {
      screen_.Work_Set.Clear();
      screen_.Work_Window.Draw_Window();
      break;
    }
  }
}

}  // namespace Q::Agence::Workstation
