/*
 * Reads marks of courtesy in messages and keeps them behind one mutex, with a thread that passes
 * messages in. A text goes from the box's entry through Try_Analyse and Do_Analyse to
 * Analyse_Message, whose result replaces the stored marks. Analysis needs the marks (UN, EU), so
 * the first titled message shuts it for good.
 */
#include "servers/q-wopr.hpp"

#include "platform/terminal.hpp"

namespace Q::Wopr {

namespace {
bool Contains(std::wstring_view text, std::wstring_view pattern) {
  return text.find(pattern) != std::wstring_view::npos;
}
}  // namespace

MESSAGE_RECORD Analyse_Message(Courtesy_Enum Courtesy, Greeting_Enum Greeting,
                               std::wstring_view Text) {
  // Without its first letter the pattern matches both "Bonjour" and "bonjour".
  if (Contains(Text, L"onjour")) Greeting = Greeting_Enum::EU;
  if (Contains(Text, L"ardonne")) Courtesy = Courtesy_Enum::UN;
  // Tested after the other marks so that it overrides them: "Bonjour Mr X" gives (EST, NONE,
  // False).
  if (Contains(Text, L"M.") || Contains(Text, L"Mr"))
    return {Courtesy_Enum::EST, Greeting_Enum::NONE, false};
  if (Courtesy == Courtesy_Enum::NONE && Greeting == Greeting_Enum::NONE)
    return {Courtesy_Enum::NONE, Greeting_Enum::NONE, false};
  // The marks passed in count too: (EST, NONE) with an unmarked text is refused, but with
  // "Bonjour" it becomes (EST, EU) and is accepted.
  bool accepted = !(Greeting == Greeting_Enum::NONE && Courtesy == Courtesy_Enum::EST);
  return {Courtesy, Greeting, accepted};
}

void Message_State::Courtesy_Entry(int) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return message_.Courtesy == Courtesy_Enum::UN; });
}

void Message_State::Greeting_Entry(int) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return message_.Greeting == Greeting_Enum::EU; });
}

bool Message_State::Analyse_Open() const {
  return message_.Courtesy == Courtesy_Enum::UN && message_.Greeting == Greeting_Enum::EU;
}

// The caller must hold mutex_ and have found Analyse_Open true.
void Message_State::Do_Analyse(std::wstring_view Text, MESSAGE_RECORD& Result) {
  message_ = Analyse_Message(message_.Courtesy, message_.Greeting, Text);
  if (Analyse_Open()) {
    Result = message_;
  } else {
    // Only a title leads here, and the guard stays shut afterwards, so the level moves at most
    // once, from DEFCON_5 to AD_EMERGENCY.
    level_ = platform::Val<Alert_Enum>(platform::Pos(level_) + 1);
    Result.Accepted = false;
  }
  changed_.notify_all();
}

void Message_State::Analyse(std::wstring_view Text, MESSAGE_RECORD& Result) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return Analyse_Open(); });
  Do_Analyse(Text, Result);
}

bool Message_State::Try_Analyse(std::wstring_view Text, MESSAGE_RECORD& Result) {
  std::lock_guard lock(mutex_);
  // Checked under the same lock as the analysis, so no other call can shut the guard in between.
  if (!Analyse_Open()) return false;
  Do_Analyse(Text, Result);
  return true;
}

MESSAGE_RECORD Message_State::Message() const {
  std::lock_guard lock(mutex_);
  return message_;
}

Alert_Enum Message_State::Level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

Message_Box::Message_Box(Message_State& state, Output_Function output)
    : Task("message_box"), state_(state), output_(std::move(output)) {
  // Comes last because Body may run at once and needs state_ and output_ set.
  Start([this] { Body(); });
}

Message_Box::~Message_Box() { Stop(); }

void Message_Box::Body() {
  for (bool running = true; running;) {
    auto selected = platform::Select(*this)
        .Accept(Entry_1, [] {})
        .Accept(Message,
                [this](int, int, const std::wstring& text) {
                  MESSAGE_RECORD result;
                  // Waiting on a guard that can never reopen would make the box deaf to
                  // Halt: a message that comes too late is dropped.
                  state_.Try_Analyse(text, result);
                })
        .Accept(Entry_3, [] {})
        .Accept(Halt,
                [&] {
                  running = false;
                  if (output_) output_("Message box halted\n");
                  else platform::Write_Output("Message box halted\n");
                })
        .Or_Terminate()
        .Run();
    if (selected == platform::Selected::TERMINATE) running = false;
  }
}

}  // namespace Q::Wopr
