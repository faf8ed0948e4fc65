#include "agency/q-agence-console.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "lib/q/q-logs.hpp"
#include "platform/errors.hpp"

namespace Q::Agence {

namespace {

using Q::Mode_Enum;

// The line "init step N" that Init_All_Agents writes for each mode, by mode position.
constexpr std::array<int, Agent_Count> Init_Steps = {1,  11, 12, 6,  8,  2,  3,  4,  5,  2, 10,
                                                     9,  7,  13, 14, 15, 16, 17, 18, 19, 20};

// Agents left as Previous_Agent that are drawn again in the right half of the screen.
bool Half_Screen(Mode_Enum mode) {
  switch (mode) {
    case Mode_Enum::ORGANIZER:
    case Mode_Enum::PLANNING:
    case Mode_Enum::MANAGER:
    case Mode_Enum::MONEYBOX:
    case Mode_Enum::ACTIVITY:
    case Mode_Enum::STOCKS:
    case Mode_Enum::BANK:
    case Mode_Enum::LOG:
    case Mode_Enum::CONTACTS:
    case Mode_Enum::LIBRARY:
      return true;
    default:
      return false;
  }
}

// The log session opened when the agent of a mode is woken as the current agent.
std::optional<Q::Logs::log_enum> Session_Of(Mode_Enum mode) {
  using Q::Logs::log_enum;
  switch (mode) {
    case Mode_Enum::NONE: return log_enum::NONE;
    case Mode_Enum::ORGANIZER: return log_enum::ORGANIZER;
    case Mode_Enum::PLANNING: return log_enum::PLANNING;
    case Mode_Enum::MONEYBOX: return log_enum::MONEYBOX;
    case Mode_Enum::ACTIVITY: return log_enum::ACTIVITY;
    case Mode_Enum::STOCKS: return log_enum::STOCKS;
    case Mode_Enum::BANK: return log_enum::BANK;
    default: return std::nullopt;
  }
}

bool Is_Agent_Mode(Mode_Enum mode) {
  return platform::Pos(mode) >= 0 && platform::Pos(mode) < static_cast<int>(Agent_Count);
}

}  // namespace

Console_Task::Console_Task(AGENCE_RECORD& app, std::string name)
    : Task(std::move(name)), app_(app), switch_delay_(std::chrono::milliseconds(250)) {
  Start([this] { Body(); });
}

Console_Task::~Console_Task() { Stop(); }

void Console_Task::Set_Agents(const Agent_Table& agents) { agents_ = agents; }

void Console_Task::Set_Switch_Delay(platform::Duration delay) { switch_delay_ = delay; }

void Console_Task::Body() {
  while (!ended_) {
    try {
      platform::Select(*this)
          .Accept(Init_All_Agents, [this] { Do_Init_All_Agents(); })
          .Accept(Forward_Character, [this](wchar_t c) { Forward_Char(c); })
          .Accept(Halt_All_Agents, [this] { Do_Halt_All_Agents(); })
          .Accept(Get_Mode, [this] { return Do_Get_Mode(); })
          .Accept(Next_Agent, [this] { Do_Next_Agent(); })
          .Accept(Switch_Mode,
                  [this](Mode_Enum requested) {
                    Do_Switch_Mode(requested);
                    post_switch_ = true;
                  })
          .Accept(Set_Escape, [this](bool value) { app_.Escape = value; })
          .Accept(Page_Down, [this] { Forward(Action_Enum::PAGE_DOWN); })
          .Accept(Page_Up, [this] { Forward(Action_Enum::PAGE_UP); })
          .Accept(Line_Up, [this] { Forward(Action_Enum::LINE_UP); })
          .Accept(Line_Down, [this] { Forward(Action_Enum::LINE_DOWN); })
          .Accept(Left_Arrow, [] {})
          .Accept(Right_Arrow, [] {})
          .Accept(Home, [this] { Forward(Action_Enum::HOME); })
          .Accept(End_Key, [this] { Forward(Action_Enum::END_KEY); })
          .Accept(Entry_16, [] {})
          .Accept(Entry_17, [] {})
          .Run();
    } catch (const std::exception&) {
      // The error went back to the caller of the entry; the console goes on serving.
    }
    if (post_switch_) {
      post_switch_ = false;
      try {
        Post_Switch();
      } catch (const std::exception&) {
        // Nobody waits for this step any more: the failure shows as a bell only.
        app_.Put("\a");
      }
    }
  }
}

ALL_MODE* Console_Task::Agent(Mode_Enum mode) const {
  if (!Is_Agent_Mode(mode)) return nullptr;
  return agents_[static_cast<std::size_t>(platform::Pos(mode))];
}

// A key reaches the current agent at the number its layout gives. An error the agent lets
// escape stays here as a bell: a key never ends the console nor the key loop.
void Console_Task::Forward(Action_Enum action) {
  ALL_MODE* agent = app_.Current_Agent;
  if (agent == nullptr || !Is_Agent_Mode(agent->Mode)) return;
  if (!agent->Terminal_Fits()) {
    app_.Put("\a");
    return;
  }
  try {
    agent->Call_Entry(Entry_Number(agent->Mode, action));
  } catch (const std::exception&) {
    app_.Put("\a");
  }
  Finish_Hand_Over();
}

void Console_Task::Forward_Char(wchar_t character) {
  ALL_MODE* agent = app_.Current_Agent;
  if (agent == nullptr || !Is_Agent_Mode(agent->Mode)) return;
  if (!agent->Terminal_Fits()) {
    app_.Put("\a");
    return;
  }
  try {
    agent->Receive_Character.Call(character);
  } catch (const std::exception&) {
    app_.Put("\a");
  }
  Finish_Hand_Over();
}

void Console_Task::Hand_Over(ALL_MODE& caller, Mode_Enum next, bool suspend_next) {
  ALL_MODE* agent = Agent(next);
  if (app_.Current_Agent != &caller || agent == nullptr || agent->Mode != next)
    PLATFORM_RAISE(platform::Constraint_Error);
  {
    std::lock_guard lock(hand_over_mutex_);
    hand_over_ = Pending_Hand_Over{&caller, agent, suspend_next};
  }
  app_.Previous_Agent = &caller;
  app_.Current_Agent = agent;
  app_.Mode = next;
}

// Still inside the rendezvous of the key: the key loop cannot send the next key before the new
// agent has drawn.
void Console_Task::Finish_Hand_Over() {
  std::optional<Pending_Hand_Over> pending;
  {
    std::lock_guard lock(hand_over_mutex_);
    pending = std::exchange(hand_over_, std::nullopt);
  }
  if (!pending) return;
  if (pending->Caller != pending->Next) Suspend_Agent(pending->Caller);
  if (pending->Suspend_Next && pending->Caller != pending->Next) Suspend_Agent(pending->Next);
  Wake_Agent(pending->Next, 0);
}

Mode_Enum Console_Task::Do_Get_Mode() const {
  if (app_.Mode == Mode_Enum::QUIT) return Mode_Enum::QUIT;
  if (app_.Current_Agent == nullptr) PLATFORM_RAISE(platform::Constraint_Error);
  return app_.Current_Agent->Mode;
}

void Console_Task::Do_Init_All_Agents() {
  app_.Current_Agent = Agent(Mode_Enum::NONE);
  app_.Previous_Agent = Agent(Mode_Enum::LIBRARY);
  for (ALL_MODE* agent : agents_) {
    if (agent == nullptr) continue;
    int step = Init_Steps[static_cast<std::size_t>(platform::Pos(agent->Mode))];
    app_.Put_Line("init step " + std::to_string(step));
    agent->Suspend.Call();
  }
}

void Console_Task::Close_Accounting() {
  for (auto& session : app_.Sessions.Items) Q::Logs::Close(session);
  Q::Logs::Statistic(app_.Sessions, app_.Log_Table);
}

void Console_Task::Open_Session(Mode_Enum mode) {
  if (auto kind = Session_Of(mode)) Q::Logs::Open(app_.Sessions[*kind]);
}

void Console_Task::Clear_Screen() {
  app_.Put(std::string(Ansi_Control::Home) + std::string(Ansi_Control::Clear_Screen));
}

// The trace goes to the start of the top row, which the woken agent draws over: written where
// the last drawing left the cursor it would land in a page, run past the last column, or scroll
// the screen from the last row.
void Console_Task::Put_Trace(std::string_view line) {
  std::string text(line.substr(0, static_cast<std::size_t>(std::max(app_.Term_Columns, 0))));
  if (app_.Term_Lines > 1) text += '\n';
  app_.Put(Ansi_Control::Cursor_At(1, 1) + text);
}

void Console_Task::Pause() {
  if (switch_delay_ > platform::Duration::zero()) std::this_thread::sleep_for(switch_delay_);
}

// A switch comes from a key too: an agent that fails to stop or to draw (or has ended) rings
// the bell, and the switch goes on with the others.
void Console_Task::Suspend_Agent(ALL_MODE* agent) {
  if (agent == nullptr) return;
  try {
    agent->Suspend.Call();
  } catch (const std::exception&) {
    app_.Put("\a");
  }
}

// An agent that does not fit stays suspended, so that nothing of it (a clock, a game turn)
// draws outside the terminal. Shown on the left, it leaves one line that says why; beside
// another agent it leaves nothing, as the top line is that agent's.
void Console_Task::Wake_Agent(ALL_MODE* agent, int offset) {
  if (agent == nullptr) return;
  if (!agent->Terminal_Fits()) {
    Suspend_Agent(agent);
    if (offset == 0) Show_Too_Small(*agent);
    return;
  }
  try {
    agent->Wake.Call(offset);
  } catch (const std::exception&) {
    app_.Put("\a");
  }
}

void Console_Task::Show_Too_Small(const ALL_MODE& agent) {
  Helpers::Show_Too_Small(app_, Agent_Name(agent.Mode), agent.Minimum_Size());
}

// Every agent is told to end, in mode order. One that has ended already, or fails in its
// clean-up, does not keep the others running.
void Console_Task::Halt_Agents() {
  for (ALL_MODE* agent : agents_) {
    if (agent == nullptr) continue;
    try {
      agent->Halt.Call();
    } catch (const std::exception&) {
    }
  }
}

void Console_Task::Do_Halt_All_Agents() {
  Close_Accounting();
  Halt_Agents();
  ended_ = true;
}

void Console_Task::Do_Next_Agent() {
  Close_Accounting();
  ALL_MODE* current = app_.Current_Agent;
  ALL_MODE* previous = app_.Previous_Agent;
  // The agents shown stop before the screen is cleared, so that nothing they still draw (a
  // ticking prompt, a clock) lands on the cleared screen; the one drawn in the right half
  // stops too, before the new pair takes the screen.
  Suspend_Agent(current);
  if (previous != nullptr && previous != current && Half_Screen(previous->Mode))
    Suspend_Agent(previous);
  Clear_Screen();
  if (current == nullptr) return;

  Mode_Enum c = current->Mode;
  Mode_Enum p = previous != nullptr ? previous->Mode : Mode_Enum::AUTH;
  auto choose = [&](Mode_Enum new_current, Mode_Enum new_previous) {
    app_.Current_Agent = Agent(new_current);
    app_.Previous_Agent = Agent(new_previous);
  };
  switch (c) {
    case Mode_Enum::ORGANIZER: choose(Mode_Enum::DIALOG, Mode_Enum::ORGANIZER); break;
    case Mode_Enum::DIALOG: choose(Mode_Enum::PLANNING, Mode_Enum::MANAGER); break;
    case Mode_Enum::PLANNING: choose(Mode_Enum::MANAGER, Mode_Enum::MONEYBOX); break;
    case Mode_Enum::MANAGER:
      if (p == Mode_Enum::ORGANIZER) {
        choose(Mode_Enum::ORGANIZER, Mode_Enum::MANAGER);
      } else {
        choose(Mode_Enum::MONEYBOX, Mode_Enum::MANAGER);
      }
      break;
    case Mode_Enum::MONEYBOX:
      if (p == Mode_Enum::ACTIVITY) {
        choose(Mode_Enum::MANAGER, Mode_Enum::ORGANIZER);
      } else {
        choose(Mode_Enum::ACTIVITY, Mode_Enum::MONEYBOX);
      }
      break;
    case Mode_Enum::ACTIVITY: choose(Mode_Enum::MONEYBOX, Mode_Enum::ACTIVITY); break;
    case Mode_Enum::STOCKS: choose(Mode_Enum::ACTIVITY, Mode_Enum::STOCKS); break;
    case Mode_Enum::LOG: choose(Mode_Enum::MENU, Mode_Enum::LIBRARY); break;
    case Mode_Enum::MENU: choose(Mode_Enum::NONE, Mode_Enum::MENU); break;
    default: break;  // the pair stays: a redraw
  }

  ALL_MODE* next = app_.Current_Agent;
  auto keeps_running = [](const ALL_MODE* agent) {
    return agent->Mode == Mode_Enum::ENTREPRISE || agent->Mode == Mode_Enum::PROCESS;
  };
  if (next != nullptr && !keeps_running(next)) Suspend_Agent(next);
  ALL_MODE* left = app_.Previous_Agent;
  if (left != nullptr) {
    if (!keeps_running(left)) Suspend_Agent(left);
    if (left != next && Half_Screen(left->Mode)) Wake_Agent(left, app_.Term_Columns / 2);
  }
  Pause();
  if (next != nullptr) {
    // Mode follows the agent shown, so that a later key for the mode left switches back.
    app_.Mode = next->Mode;
    Open_Session(next->Mode);
    Wake_Agent(next, 0);
  }
}

void Console_Task::Do_Switch_Mode(Mode_Enum requested) {
  if (requested != Mode_Enum::QUIT && !Is_Agent_Mode(requested))
    PLATFORM_RAISE(platform::Constraint_Error);
  Close_Accounting();
  if (app_.Mode == requested) return;
  ALL_MODE* earlier = app_.Previous_Agent;
  ALL_MODE* left = app_.Current_Agent;
  app_.Previous_Agent = left;
  // As in Next_Agent: the agents shown stop first, then the screen is cleared.
  Suspend_Agent(left);
  if (earlier != nullptr && earlier != left && Half_Screen(earlier->Mode)) Suspend_Agent(earlier);
  Clear_Screen();
  if (requested == Mode_Enum::QUIT) {
    app_.Mode = Mode_Enum::QUIT;
    return;
  }
  if (left != nullptr && (left->Mode == Mode_Enum::DIALOG || left->Mode == Mode_Enum::ENTREPRISE))
    app_.Previous_Agent = Agent(Mode_Enum::LOG);
  app_.Current_Agent = Agent(requested);
  ALL_MODE* previous = app_.Previous_Agent;
  if (previous != nullptr && previous != app_.Current_Agent && Half_Screen(previous->Mode))
    Wake_Agent(previous, app_.Term_Columns / 2);
  Pause();
  app_.Mode = requested;
}

void Console_Task::Post_Switch() {
  Mode_Enum mode = app_.Mode;
  if (mode == Mode_Enum::NONE) {
    Open_Session(Mode_Enum::NONE);
    quit_asked_ = false;
    Wake_Agent(app_.Current_Agent, 0);
  } else if (mode == Mode_Enum::QUIT) {
    if (!quit_asked_) {
      app_.Put("Realy quit ?");
      quit_asked_ = true;
      return;
    }
    // A second quit request: only the halt is served now, and it ends the console.
    platform::Select(*this).Accept(Halt_All_Agents, [this] { Halt_Agents(); }).Run();
    ended_ = true;
  } else if (Is_Agent_Mode(mode)) {
    Put_Trace("Switch wake up global 1");
    if (ALL_MODE* current = app_.Current_Agent) {
      Open_Session(current->Mode);
      Wake_Agent(current, 0);
    }
  }
}

}  // namespace Q::Agence
