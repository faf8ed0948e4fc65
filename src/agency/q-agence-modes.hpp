// The agent protocol: every agent is a record of mode and agency with one thread, `proc`, that
// serves numbered synchronous entries.
//
// How an agent is written:
//   1. Derive from ALL_MODE, passing its mode and the agency. The base builds every entry of the
//      mode's layout (14, 16 or 17 entries): the protocol's named entries (Receive_Character,
//      Wake, Suspend, the six navigation keys, Halt) sit at the numbers that Entry_Number gives
//      for the mode; every other number is one of the agent's own parameterless entries, Own(n).
//   2. Override the hooks it needs (On_Wake, On_Character, On_Key, ...). They run inside the
//      accept body, so the caller waits until they return; After_Rendezvous runs once the
//      caller has been released.
//   3. End the most-derived constructor with Start(), and begin the most-derived destructor
//      with End_Thread(), so that the thread never outlives the members it uses.
//   The default Body is Serve_Protocol: Running (every open entry) and Suspended (Halt, Suspend,
//   Wake and the own entries the agent opens there). An agent with special waits may override
//   Body and build its own platform::Select over the same entries instead.
//
// Rules every agent keeps: never call the console; never call a redraw (an entry, a window
// draw) while holding a lock another thread needs to finish its own redraw; an error raised
// while serving a key stays in the agent (Serve_Protocol rings the bell, see On_Error).
#pragma once

#include "lib/q/q.hpp"

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/enums.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence {

class AGENCE_RECORD;

// What a caller asks of an agent; each mode gives each action its own entry number.
PLATFORM_ENUM(Action_Enum, RECEIVE_CHARACTER, WAKE, SUSPEND, PAGE_DOWN, PAGE_UP, LINE_UP,
              LINE_DOWN, HOME, END_KEY, HALT)

// The five numberings of the protocol.
PLATFORM_ENUM(Layout_Enum, SHORT_LAYOUT, LONG_LAYOUT, MONEY_LAYOUT, MANAGER_LAYOUT,
              SHELL_LAYOUT)

// Number of agents: modes NONE .. PROCESS.
inline constexpr std::size_t Agent_Count = 21;

// Largest column offset a Wake accepts (the offset is 0 .. 319).
inline constexpr int Wake_Offset_Max = 319;

// The layout of an agent mode (NONE .. PROCESS); Constraint_Error for AUTH and QUIT.
Layout_Enum Layout_Of(Q::Mode_Enum mode);

// The number of entries of the mode's agent: 14, 16 or 17; Constraint_Error as Layout_Of.
int Entry_Count(Q::Mode_Enum mode);

// The entry number the mode gives to the action; Constraint_Error as Layout_Of.
int Entry_Number(Q::Mode_Enum mode, Action_Enum action);

// The action at entry `number` of the mode, or nothing when the number is one of the agent's own
// entries; Constraint_Error outside 1 .. Entry_Count(mode).
std::optional<Action_Enum> Action_At(Q::Mode_Enum mode, int number);

// A terminal size, in lines and columns.
struct Screen_Size {
  int Lines = 1;
  int Columns = 1;
};

// The name an agent is known by on the screen (ORGANIZER, WOPR, ...), for a mode NONE ..
// PROCESS; Constraint_Error for AUTH and QUIT.
std::string Agent_Name(Q::Mode_Enum mode);

// Abstract root of the agent records.
class ABSTRACT_MODE {
 public:
  ABSTRACT_MODE() = default;
  ABSTRACT_MODE(const ABSTRACT_MODE&) = delete;
  ABSTRACT_MODE& operator=(const ABSTRACT_MODE&) = delete;
  virtual ~ABSTRACT_MODE() = default;
};

// The parent of every agent record: its mode, the agency, and the thread `proc` with its
// entries. Entries may be called from any thread but `proc`'s own; a call blocks until the
// agent has served it, and raises platform::Tasking_Error once the thread has ended.
class ALL_MODE : public ABSTRACT_MODE {
 public:
  // `mode` is NONE .. PROCESS (Constraint_Error otherwise); `agence` must outlive the record.
  // The thread is named `thread_name`, or "agent." and the mode's image in lower case.
  ALL_MODE(Q::Mode_Enum mode, AGENCE_RECORD& agence, std::string thread_name = {});
  ~ALL_MODE() override;

  const Q::Mode_Enum Mode;
  AGENCE_RECORD* const Agence;

  platform::Task proc;

  // The protocol's entries, by name (their numbers depend on Mode).
  platform::Entry<void(wchar_t)> Receive_Character{proc};
  platform::Entry<void(int)> Wake{proc};
  platform::Entry<void()> Suspend{proc};
  platform::Entry<void()> Page_Down{proc};
  platform::Entry<void()> Page_Up{proc};
  platform::Entry<void()> Line_Up{proc};
  platform::Entry<void()> Line_Down{proc};
  platform::Entry<void()> Home{proc};
  platform::Entry<void()> End_Key{proc};
  platform::Entry<void()> Halt{proc};

  // The agent's own entry `number` (a number its layout gives no action); Constraint_Error
  // for any other number.
  platform::Entry<void()>& Own(int number);

  // The entry of an action, for the parameterless actions (Constraint_Error for
  // RECEIVE_CHARACTER and WAKE, which take an argument).
  platform::Entry<void()>& Entry_Of(Action_Enum action);

  // Calls entry `number` of this agent's layout: a parameterless action or an own entry.
  // Constraint_Error for the numbers of Receive_Character and Wake, or outside the layout.
  void Call_Entry(int number);
  // Calls the Wake entry when `number` is its number, Constraint_Error otherwise.
  void Call_Entry(int number, int offset);
  // Calls Receive_Character when `number` is its number, Constraint_Error otherwise.
  void Call_Entry(int number, wchar_t character);

  // Whether the thread is Suspended now (a snapshot, for tests and traces).
  bool Is_Suspended() const;

  // The smallest terminal in which every screen of the agent lies whole, at every column it
  // is woken at. Below it the console never wakes the agent nor passes it a key (see
  // Console_Task). A constant of the agent's layout: any thread may ask, at any time.
  virtual Screen_Size Minimum_Size() const;
  // Whether the agency's terminal (Term_Lines x Term_Columns) is at least Minimum_Size.
  bool Terminal_Fits() const;

 protected:
  // Starts `proc` running Body. Call it once, at the end of the most-derived constructor.
  void Start();
  // Ends the thread and waits for it (see platform::Task::Stop). Call it first in the
  // most-derived destructor; calling it again does nothing.
  void End_Thread();

  // The thread's body; by default Serve_Protocol.
  virtual void Body();

  // The protocol's two states until Halt is accepted. Wake checks its offset (0 .. 319,
  // Constraint_Error to the caller) before On_Wake runs.
  void Serve_Protocol();

  // Hooks of Serve_Protocol, all inside the accept body unless told otherwise.
  virtual void On_Wake(int offset, bool was_suspended);
  virtual void On_Suspend(bool was_suspended);
  virtual void On_Character(wchar_t character);
  // PAGE_DOWN, PAGE_UP, LINE_UP, LINE_DOWN, HOME or END_KEY.
  virtual void On_Key(Action_Enum action);
  virtual void On_Own_Entry(int number);
  // Clean-up before the thread ends.
  virtual void On_Halt();
  // Whether own entry `number` is open in the given state; default: open while Running only.
  virtual bool Own_Entry_Open(int number, bool suspended) const;
  // A delay alternative of the Running wait, and the work done when it expires.
  virtual std::optional<platform::Duration> Running_Delay() const;
  virtual void On_Delay();
  // After each served entry, once its caller has been released.
  virtual void After_Rendezvous();
  // An error raised by a hook. The default writes the bell (character 7) to the agency's
  // output. The error goes no further: the agent stays in its state and keeps serving.
  virtual void On_Error(const std::exception& error);

 private:
  void Guarded(const std::function<void()>& hook);
  void Run(platform::Select& select);
  bool Serve_Running();
  bool Serve_Suspended();
  void Set_Suspended(bool suspended);

  std::vector<std::unique_ptr<platform::Entry<void()>>> own_;  // index = entry number
  mutable std::mutex state_mutex_;
  bool suspended_ = false;
};

// The agents by mode (index = mode position); null where an agent is missing.
using Agent_Table = std::array<ALL_MODE*, Agent_Count>;

}  // namespace Q::Agence
