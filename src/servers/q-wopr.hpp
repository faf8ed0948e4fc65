// The message box: a standing thread, "message_box", and the message state it consults. The
// state reads three marks of courtesy in a message (a greeting, an apology, a formal title) and
// raises its alert level one step when a message carries a formal title.
//
// The program makes one box before anything else and halts it on every way out; nothing in the
// system sends it messages today.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/enums.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Wopr {

PLATFORM_ENUM(Alert_Enum, DEFCON_1, DEFCON_2, DEFCON_3, DEFCON_4, DEFCON_5, AD_EMERGENCY,
              D_EMERGENCY, NO_EMERGENCY)

// UN: an apology seen; EST: a formal title seen.
PLATFORM_ENUM(Courtesy_Enum, NONE, UN, EST)

// EU: a greeting seen.
PLATFORM_ENUM(Greeting_Enum, NONE, EU)

struct MESSAGE_RECORD {
  Courtesy_Enum Courtesy = Courtesy_Enum::NONE;
  Greeting_Enum Greeting = Greeting_Enum::NONE;
  bool Accepted = false;
  friend bool operator==(const MESSAGE_RECORD&, const MESSAGE_RECORD&) = default;
};

// The courtesy reading of Text given the marks already held. Case-sensitive substring
// searches: "onjour" gives a greeting, "ardonne" an apology, "M." or "Mr" a title, which wins
// over everything and answers (EST, NONE, False).
MESSAGE_RECORD Analyse_Message(Courtesy_Enum Courtesy, Greeting_Enum Greeting,
                               std::wstring_view Text);

// The monitor of the marks and the alert level. Starts at (UN, EU, False) and DEFCON_5, with
// every guard open. Any thread may call; calls run one at a time under one lock.
class Message_State {
 public:
  Message_State() = default;
  Message_State(const Message_State&) = delete;
  Message_State& operator=(const Message_State&) = delete;

  // Entries 1 and 2: wait until Courtesy is UN (Greeting is EU); the argument is not read.
  void Courtesy_Entry(int Unused);
  void Greeting_Entry(int Unused);

  // Entry 3: waits until the marks are (UN, EU), then reads Text. While the new marks stay
  // (UN, EU) Result becomes them with Accepted; otherwise the level moves to the next one and
  // Result's Accepted becomes False, its marks as passed in. After a titled message the guard
  // never opens again: a caller waits for ever.
  void Analyse(std::wstring_view Text, MESSAGE_RECORD& Result);

  // Entry 3 as a conditional call: runs it when its guard is open now, else returns false
  // without waiting and without touching Result.
  bool Try_Analyse(std::wstring_view Text, MESSAGE_RECORD& Result);

  MESSAGE_RECORD Message() const;
  Alert_Enum Level() const;

 private:
  bool Analyse_Open() const;
  void Do_Analyse(std::wstring_view Text, MESSAGE_RECORD& Result);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  MESSAGE_RECORD message_{Courtesy_Enum::UN, Greeting_Enum::EU, false};
  Alert_Enum level_ = Alert_Enum::DEFCON_5;
};

// The thread "message_box". Its four entries, each served one at a time:
//   1, 3: accepted, nothing done;
//   2: analyses Text in the state (the two leading arguments are not read); the caller waits
//      until the analysis is over. Once the state is final the message is dropped rather than
//      left waiting, so that Halt can always be accepted;
//   4 Halt: writes "Message box halted" as one line and ends the thread.
// Any later call raises platform::Tasking_Error.
class Message_Box : public platform::Task {
 public:
  using Output_Function = std::function<void(std::string_view)>;

  platform::Entry<void()> Entry_1{*this};
  platform::Entry<void(int, int, std::wstring)> Message{*this};
  platform::Entry<void()> Entry_3{*this};
  platform::Entry<void()> Halt{*this};

  // Starts the thread. `state` must outlive it. `output` receives the closing line (with its
  // line end); empty: standard output under the output lock.
  explicit Message_Box(Message_State& state, Output_Function output = {});
  ~Message_Box() override;

 private:
  void Body();

  Message_State& state_;
  Output_Function output_;
};

}  // namespace Q::Wopr
