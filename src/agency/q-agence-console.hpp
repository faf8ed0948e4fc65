// The console: the dispatcher thread between the key loop and the 21 agents. It forwards each
// key to the current agent inside its own rendezvous, suspends every agent at start-up, and
// switches, halts and quits agents.
//
// Only the main key loop calls its entries, one at a time. The console calls agents' entries
// while it holds no lock, and agents never call it, so the chain key loop -> console -> agent
// cannot come back on itself.
#pragma once

#include "lib/q/q.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "agency/q-agence-modes.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence {

class AGENCE_RECORD;

class Console_Task : public platform::Task {
 public:
  // The 17 entries, in their numbered order.
  platform::Entry<void()> Init_All_Agents{*this};                  // 1
  platform::Entry<void(wchar_t)> Forward_Character{*this};         // 2
  platform::Entry<void()> Halt_All_Agents{*this};                  // 3
  platform::Entry<Q::Mode_Enum()> Get_Mode{*this};                 // 4
  platform::Entry<void()> Next_Agent{*this};                       // 5
  platform::Entry<void(Q::Mode_Enum)> Switch_Mode{*this};          // 6
  platform::Entry<void(bool)> Set_Escape{*this};                   // 7
  platform::Entry<void()> Page_Down{*this};                        // 8
  platform::Entry<void()> Page_Up{*this};                          // 9
  platform::Entry<void()> Line_Up{*this};                          // 10
  platform::Entry<void()> Line_Down{*this};                        // 11
  platform::Entry<void()> Left_Arrow{*this};                       // 12
  platform::Entry<void()> Right_Arrow{*this};                      // 13
  platform::Entry<void()> Home{*this};                             // 14
  platform::Entry<void()> End_Key{*this};                          // 15
  platform::Entry<void()> Entry_16{*this};                         // 16
  platform::Entry<void()> Entry_17{*this};                         // 17

  // Starts the thread, named `name` (the agency's name and ".console"). `app` must outlive it.
  Console_Task(AGENCE_RECORD& app, std::string name);
  ~Console_Task() override;

  // The agents by mode. Set once, by the thread that then calls Init_All_Agents, before that
  // call; the table and its agents must outlive the console's last entry.
  void Set_Agents(const Agent_Table& agents);

  // The pause of a switch between the drawing of the previous agent and the wake of the new
  // one (0.25 s). Set it before the first entry call; tests shorten it.
  void Set_Switch_Delay(platform::Duration delay);

  // The hand-over of an agent that makes another agent current itself (MENU, PLANNING,
  // DIALOG). Call it only from `caller`'s own thread, inside the body of a key the console
  // forwards to it (caller is the current agent). At once: Previous_Agent := caller,
  // Current_Agent := the agent of `next`, Mode := next. Once the caller has finished with the
  // key, and before the console takes the next one, the console suspends the caller and wakes
  // the new agent with column 0, so that no two agents draw at once. No log session is opened
  // and the screen is not cleared: the new agent draws its own. Constraint_Error, nothing
  // changed, when caller is not current or `next` is no agent mode or has no agent of that
  // mode in the table. With `suspend_next` the new agent is called to suspend just before it
  // is woken (PLANNING's hand-over to MANAGER).
  void Hand_Over(ALL_MODE& caller, Q::Mode_Enum next, bool suspend_next = false);

  // The terminal's size (the agency's Term_Lines and Term_Columns) against each agent's
  // Minimum_Size: an agent that does not fit is never woken (it is told to suspend instead)
  // and gets no key; the keys meant for it ring the bell. Woken on the left it leaves the
  // cleared screen with one line, wrapped at its blanks on a narrower terminal
  // (Helpers::Show_Too_Small):
  //   "<agent> needs a terminal of <lines> lines and <columns> columns".
  // Switching, halting and quitting go on as always.
  //
  // The trace "Switch wake up global 1" of a switch to an agent mode is written at the start
  // of the top row (cut to the terminal's width, its line end left out on a terminal of one
  // line), just before the new agent is woken and draws over it.

 private:
  void Body();
  void Forward(Action_Enum action);
  void Forward_Char(wchar_t character);
  void Do_Init_All_Agents();
  void Do_Halt_All_Agents();
  void Do_Next_Agent();
  void Do_Switch_Mode(Q::Mode_Enum requested);
  void Post_Switch();
  void Finish_Hand_Over();
  Q::Mode_Enum Do_Get_Mode() const;

  void Close_Accounting();
  void Open_Session(Q::Mode_Enum mode);
  void Clear_Screen();
  void Pause();
  void Suspend_Agent(ALL_MODE* agent);
  void Wake_Agent(ALL_MODE* agent, int offset);
  void Show_Too_Small(const ALL_MODE& agent);
  void Put_Trace(std::string_view line);
  void Halt_Agents();
  ALL_MODE* Agent(Q::Mode_Enum mode) const;

  AGENCE_RECORD& app_;
  Agent_Table agents_{};
  platform::Duration switch_delay_;
  bool quit_asked_ = false;
  bool post_switch_ = false;
  bool ended_ = false;

  // A hand-over asked during the key being served: the caller, then the agent woken.
  struct Pending_Hand_Over {
    ALL_MODE* Caller;
    ALL_MODE* Next;
    bool Suspend_Next;
  };
  std::mutex hand_over_mutex_;
  std::optional<Pending_Hand_Over> hand_over_;
};

}  // namespace Q::Agence
