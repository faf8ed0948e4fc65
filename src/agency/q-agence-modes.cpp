/*
 * Translates an agent's mode into numbered entries and runs the thread that serves them. Constant
 * tables give each mode its numbering and entry count; the constructor uses them to create an own
 * entry wherever no action sits. A call by number is resolved to an entry, then waits for a
 * rendezvous with the agent's thread, whose loop builds a fresh select for each one, in a running
 * or a suspended form. Hooks run inside that rendezvous with their errors contained. The suspended
 * flag is shared with other threads under state_mutex_. Nothing is served until the derived
 * constructor calls Start.
 */
#include "agency/q-agence-modes.hpp"

#include <algorithm>
#include <cctype>

#include "agency/q-agence.hpp"
#include "platform/errors.hpp"

namespace Q::Agence {

namespace {

// Entry numbers of each layout, in the order of Action_Enum.
constexpr std::array<std::array<int, 10>, 5> Numbers = {{
    {1, 2, 3, 4, 5, 6, 7, 10, 11, 14},   // short
    {1, 2, 3, 5, 6, 7, 8, 11, 12, 16},   // long
    {1, 2, 3, 5, 6, 7, 8, 11, 12, 17},   // money
    {1, 2, 3, 5, 6, 7, 8, 13, 14, 17},   // manager
    {1, 4, 3, 7, 6, 8, 9, 14, 15, 2},    // shell
}};

struct Mode_Layout {
  Layout_Enum Layout;
  // Kept apart from the layout because modes sharing a numbering can differ in length: ORGANIZER
  // stops at 14, while DIALOG has 17, so its 15, 16 and 17 are own entries. It must not be below
  // the highest number in the layout's row, or that action could not be called by number.
  int Entries;
  const char* Name;  // the agent's own name, which is not always its mode's
};

// Index = mode position, NONE .. PROCESS.
constexpr std::array<Mode_Layout, Agent_Count> Layouts = {{
    {Layout_Enum::SHELL_LAYOUT, 17, "SHELL"},    // NONE
    {Layout_Enum::SHORT_LAYOUT, 14, "ORGANIZER"},    // ORGANIZER
    {Layout_Enum::SHORT_LAYOUT, 17, "DIALOG"},    // DIALOG
    {Layout_Enum::SHORT_LAYOUT, 14, "PLANNING"},    // PLANNING
    {Layout_Enum::MANAGER_LAYOUT, 17, "MANAGER"},  // MANAGER
    {Layout_Enum::MONEY_LAYOUT, 17, "MONEYBOX"},    // MONEYBOX
    {Layout_Enum::LONG_LAYOUT, 16, "ACTIVITY"},     // ACTIVITY
    {Layout_Enum::MONEY_LAYOUT, 17, "STOCKS"},    // STOCKS
    {Layout_Enum::SHORT_LAYOUT, 14, "BANK"},    // BANK
    {Layout_Enum::SHORT_LAYOUT, 14, "LOGS"},    // LOG
    {Layout_Enum::SHORT_LAYOUT, 14, "MENU"},    // MENU
    {Layout_Enum::SHORT_LAYOUT, 14, "CONTACTS"},    // CONTACTS
    {Layout_Enum::LONG_LAYOUT, 16, "LIBRARY"},     // LIBRARY
    {Layout_Enum::LONG_LAYOUT, 16, "MASTER"},     // NAVIGATION
    {Layout_Enum::LONG_LAYOUT, 16, "ENGINE"},     // ENGINEER
    {Layout_Enum::LONG_LAYOUT, 16, "COMPUTER"},     // AGENT
    {Layout_Enum::LONG_LAYOUT, 16, "WOPR"},     // ADMIN
    {Layout_Enum::SHORT_LAYOUT, 17, "WORKSTATION"},    // TERMINATOR
    {Layout_Enum::SHORT_LAYOUT, 17, "KESTRUNE"},    // JOSHUA
    {Layout_Enum::LONG_LAYOUT, 16, "PERSON"},     // ENTREPRISE
    {Layout_Enum::LONG_LAYOUT, 16, "WORLD"},     // PROCESS
}};

const Mode_Layout& Layout_Entry(Q::Mode_Enum mode) {
  // The unsigned cast lets one comparison reject positions on both sides of the table.
  auto position = static_cast<std::size_t>(platform::Pos(mode));
  if (position >= Agent_Count) PLATFORM_RAISE(platform::Constraint_Error);
  return Layouts[position];
}

std::string Thread_Name(Q::Mode_Enum mode) {
  std::string name = "agent." + platform::Image(mode);
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace

Layout_Enum Layout_Of(Q::Mode_Enum mode) { return Layout_Entry(mode).Layout; }

int Entry_Count(Q::Mode_Enum mode) { return Layout_Entry(mode).Entries; }

std::string Agent_Name(Q::Mode_Enum mode) { return Layout_Entry(mode).Name; }

int Entry_Number(Q::Mode_Enum mode, Action_Enum action) {
  // Both enums serve as indexes, so their order must match the rows and columns of Numbers.
  // LINE_DOWN is index 6: entry 7 in the short layout, 8 in the long one.
  return Numbers[static_cast<std::size_t>(Layout_Of(mode))][static_cast<std::size_t>(action)];
}

// Inverse of Entry_Number, by searching the mode's row. Number 15 yields nothing for DIALOG, where
// it is an own entry, but raises for ORGANIZER, which ends at 14.
std::optional<Action_Enum> Action_At(Q::Mode_Enum mode, int number) {
  if (number < 1 || number > Entry_Count(mode)) PLATFORM_RAISE(platform::Constraint_Error);
  const auto& numbers = Numbers[static_cast<std::size_t>(Layout_Of(mode))];
  for (std::size_t a = 0; a < numbers.size(); ++a)
    if (numbers[a] == number) return static_cast<Action_Enum>(a);
  return std::nullopt;
}

ALL_MODE::ALL_MODE(Q::Mode_Enum mode, AGENCE_RECORD& agence, std::string thread_name)
    : Mode(mode),
      Agence(&agence),
      proc(thread_name.empty() ? Thread_Name(mode) : std::move(thread_name)) {
  int count = Entry_Count(mode);  // rejects AUTH and QUIT
  // One slot more than the count, so that an entry number is its own index. Slot 0 and the slots
  // of actions stay null, which Own rejects and the serving loops skip.
  own_.resize(static_cast<std::size_t>(count) + 1);
  for (int n = 1; n <= count; ++n)
    if (!Action_At(mode, n)) own_[static_cast<std::size_t>(n)] =
        std::make_unique<platform::Entry<void()>>(proc);
}

// The derived part is already destroyed here, so this call comes too late to protect its hooks and
// members; derived destructors must stop the thread themselves first.
ALL_MODE::~ALL_MODE() { End_Thread(); }

platform::Entry<void()>& ALL_MODE::Own(int number) {
  if (number < 1 || static_cast<std::size_t>(number) >= own_.size() ||
      !own_[static_cast<std::size_t>(number)])
    PLATFORM_RAISE(platform::Constraint_Error);
  return *own_[static_cast<std::size_t>(number)];
}

platform::Entry<void()>& ALL_MODE::Entry_Of(Action_Enum action) {
  switch (action) {
    case Action_Enum::SUSPEND: return Suspend;
    case Action_Enum::PAGE_DOWN: return Page_Down;
    case Action_Enum::PAGE_UP: return Page_Up;
    case Action_Enum::LINE_UP: return Line_Up;
    case Action_Enum::LINE_DOWN: return Line_Down;
    case Action_Enum::HOME: return Home;
    case Action_Enum::END_KEY: return End_Key;
    case Action_Enum::HALT: return Halt;
    case Action_Enum::RECEIVE_CHARACTER:
    case Action_Enum::WAKE: break;
  }
  PLATFORM_RAISE(platform::Constraint_Error);
}

void ALL_MODE::Call_Entry(int number) {
  auto action = Action_At(Mode, number);
  // The numbers of Wake and Receive_Character do resolve to an action, and are then refused by
  // Entry_Of.
  if (!action) return Own(number).Call();
  Entry_Of(*action).Call();
}

void ALL_MODE::Call_Entry(int number, int offset) {
  // An empty optional also differs from WAKE, so own entries are refused too. The offset itself is
  // checked later, by the agent's thread.
  if (Action_At(Mode, number) != Action_Enum::WAKE) PLATFORM_RAISE(platform::Constraint_Error);
  Wake.Call(offset);
}

// Pass a real wchar_t: a plain char promotes to int and would select the Wake overload.
void ALL_MODE::Call_Entry(int number, wchar_t character) {
  if (Action_At(Mode, number) != Action_Enum::RECEIVE_CHARACTER)
    PLATFORM_RAISE(platform::Constraint_Error);
  Receive_Character.Call(character);
}

bool ALL_MODE::Is_Suspended() const {
  std::lock_guard lock(state_mutex_);
  return suspended_;
}

void ALL_MODE::Start() {
  // Body is virtual, so starting from a base constructor would miss a derived override.
  proc.Start([this] { Body(); });
}

void ALL_MODE::End_Thread() { proc.Stop(); }

void ALL_MODE::Body() { Serve_Protocol(); }

// The default of 1 x 1 sets no practical limit.
Screen_Size ALL_MODE::Minimum_Size() const { return {}; }

bool ALL_MODE::Terminal_Fits() const {
  const Screen_Size need = Minimum_Size();
  return Agence->Term_Lines >= need.Lines && Agence->Term_Columns >= need.Columns;
}

void ALL_MODE::On_Wake(int, bool) {}
void ALL_MODE::On_Suspend(bool) {}
void ALL_MODE::On_Character(wchar_t) {}
void ALL_MODE::On_Key(Action_Enum) {}
void ALL_MODE::On_Own_Entry(int) {}
void ALL_MODE::On_Halt() {}
bool ALL_MODE::Own_Entry_Open(int, bool suspended) const { return !suspended; }
std::optional<platform::Duration> ALL_MODE::Running_Delay() const { return std::nullopt; }
void ALL_MODE::On_Delay() {}
void ALL_MODE::After_Rendezvous() {}

void ALL_MODE::On_Error(const std::exception&) { Agence->Put("\a"); }

// A hook's error stays in the agent: the caller is released normally and the agent goes on.
void ALL_MODE::Guarded(const std::function<void()>& hook) {
  try {
    hook();
  } catch (const std::exception& error) {
    try {
      On_Error(error);
    } catch (const std::exception&) {
      // Reporting failed too (the output is gone): nothing more can be shown.
    }
  }
}

namespace {
// Called outside Guarded, so that the error leaves the accept body and reaches the caller of Wake.
// On_Wake is then skipped, and a suspended agent stays suspended.
void Check_Offset(int offset) {
  if (offset < 0 || offset > Wake_Offset_Max) PLATFORM_RAISE(platform::Constraint_Error);
}
}  // namespace

// An error of an accept body has gone back to its caller; the agent itself goes on.
void ALL_MODE::Run(platform::Select& select) {
  try {
    select.Run();
  } catch (const std::exception&) {
  }
}

// Serves one rendezvous or one expired delay; false means that Halt was accepted.
bool ALL_MODE::Serve_Running() {
  bool running = true;
  platform::Select select(proc);
  select.Accept(Receive_Character, [this](wchar_t c) { Guarded([&] { On_Character(c); }); })
      .Accept(Wake,
              [this](int offset) {
                Check_Offset(offset);
                Guarded([&] { On_Wake(offset, false); });
              })
      .Accept(Suspend,
              [&] {
                Guarded([&] { On_Suspend(false); });
                Set_Suspended(true);  // before the caller is released: it may ask at once
              })
      .Accept(Halt, [&] {
        Guarded([&] { On_Halt(); });
        running = false;
      });
  // The action is captured by value, since the lambdas run after this loop has ended.
  for (Action_Enum action : {Action_Enum::PAGE_DOWN, Action_Enum::PAGE_UP, Action_Enum::LINE_UP,
                             Action_Enum::LINE_DOWN, Action_Enum::HOME, Action_Enum::END_KEY})
    select.Accept(Entry_Of(action), [this, action] { Guarded([&] { On_Key(action); }); });
  for (std::size_t n = 1; n < own_.size(); ++n) {
    if (!own_[n]) continue;
    int number = static_cast<int>(n);
    // The guard is evaluated while the select is built, so a change in its answer counts only from
    // the next pass.
    select.When(Own_Entry_Open(number, false))
        .Accept(*own_[n], [this, number] { Guarded([&] { On_Own_Entry(number); }); });
  }
  // Asked anew on each pass: a fixed duration starts over after every served entry.
  if (auto delay = Running_Delay()) select.Or_Delay(*delay, [this] { Guarded([&] { On_Delay(); }); });
  Run(select);
  // Also reached after a delay or a failed accept body, but not after Halt.
  if (running) Guarded([&] { After_Rendezvous(); });
  return running;
}

// Characters, navigation keys and the delay are left out, so callers of those entries wait until a
// Wake has been served. A repeated Suspend is still accepted, and so does not block its caller.
bool ALL_MODE::Serve_Suspended() {
  bool running = true;
  platform::Select select(proc);
  select.Accept(Halt,
                [&] {
                  Guarded([&] { On_Halt(); });
                  running = false;
                })
      .Accept(Suspend, [&] { Guarded([&] { On_Suspend(true); }); })
      .Accept(Wake, [&](int offset) {
        Check_Offset(offset);
        // A failing On_Wake is contained by Guarded, so the agent becomes running all the same.
        Guarded([&] { On_Wake(offset, true); });
        Set_Suspended(false);  // before the caller is released: it may ask at once
      });
  for (std::size_t n = 1; n < own_.size(); ++n) {
    if (!own_[n]) continue;
    int number = static_cast<int>(n);
    select.When(Own_Entry_Open(number, true))
        .Accept(*own_[n], [this, number] { Guarded([&] { On_Own_Entry(number); }); });
  }
  Run(select);
  if (running) Guarded([&] { After_Rendezvous(); });
  return running;
}

void ALL_MODE::Set_Suspended(bool suspended) {
  std::lock_guard lock(state_mutex_);
  suspended_ = suspended;
}

void ALL_MODE::Serve_Protocol() {
  for (;;) {
    bool suspended;
    {
      // The lock covers the copy alone: the accept bodies call Set_Suspended on this same thread,
      // which would deadlock if the mutex were still held.
      std::lock_guard lock(state_mutex_);
      suspended = suspended_;
    }
    if (!(suspended ? Serve_Suspended() : Serve_Running())) return;
  }
}

}  // namespace Q::Agence
