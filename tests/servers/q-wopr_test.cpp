/*
 * Checks how a message's title, greeting and apology decide whether it is accepted, and what that
 * does to the alert level. The tests climb in layers: the bare analysis function on a table of
 * inputs, then the state object that keeps the last result and its level, then the message box
 * that feeds such a state through calls, from one thread and from several. A titled message closes
 * the state for good, so each test sends its untitled ones first.
 */
#include "servers/q-wopr.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Q::Wopr;

TEST(Analyse_Message, Reads_Greeting_Apology_And_Title_Case_Sensitively) {
  struct Case {
    Courtesy_Enum courtesy;
    Greeting_Enum greeting;
    const wchar_t* text;
    MESSAGE_RECORD expected;
  };
  const auto NONE_C = Courtesy_Enum::NONE, UN = Courtesy_Enum::UN, EST = Courtesy_Enum::EST;
  const auto NONE_G = Greeting_Enum::NONE, EU = Greeting_Enum::EU;
  // A row is accepted when it ends with greeting EU or courtesy UN. A title found in the text sets
  // EST and drops the greeting, even one already held: UN and EU with "Bonjour M. Durand" give
  // EST, NONE, refused. Text with no match keeps what was passed in, so "rien" with EST and EU
  // stays accepted.
  const std::vector<Case> cases = {
      {NONE_C, NONE_G, L"salut", {NONE_C, NONE_G, false}},
      {NONE_C, NONE_G, L"Bonjour", {NONE_C, EU, true}},
      {NONE_C, NONE_G, L"bonjour", {NONE_C, EU, true}},
      {NONE_C, NONE_G, L"BONJOUR", {NONE_C, NONE_G, false}},
      {NONE_C, NONE_G, L"je pardonne", {UN, NONE_G, true}},
      {NONE_C, NONE_G, L"Bonjour Mr Smith", {EST, NONE_G, false}},
      {NONE_C, NONE_G, L"Mrs Smith", {EST, NONE_G, false}},
      {UN, EU, L"Bonjour M. Durand", {EST, NONE_G, false}},
      {NONE_C, NONE_G, L"m. durand", {NONE_C, NONE_G, false}},
      {NONE_C, NONE_G, L"MR DURAND", {NONE_C, NONE_G, false}},
      {EST, NONE_G, L"rien", {EST, NONE_G, false}},  // title held, no greeting: refused
      {EST, EU, L"rien", {EST, EU, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Analyse_Message(c.courtesy, c.greeting, c.text), c.expected)
        << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST(Message_State, An_Untitled_Message_Is_Accepted_And_A_Titled_One_Raises_The_Level) {
  Message_State state;
  MESSAGE_RECORD result;
  state.Analyse(L"hello", result);
  EXPECT_EQ(result, (MESSAGE_RECORD{Courtesy_Enum::UN, Greeting_Enum::EU, true}));
  EXPECT_EQ(state.Level(), Alert_Enum::DEFCON_5);

  // Filled with values unlike the state's, to show that a refusal changes only the flag in the
  // caller's record, while the state itself holds EST and NONE.
  MESSAGE_RECORD passed{Courtesy_Enum::NONE, Greeting_Enum::EU, true};
  state.Analyse(L"Bonjour Mr X", passed);
  EXPECT_EQ(passed, (MESSAGE_RECORD{Courtesy_Enum::NONE, Greeting_Enum::EU, false}));
  EXPECT_EQ(state.Message(), (MESSAGE_RECORD{Courtesy_Enum::EST, Greeting_Enum::NONE, false}));
  EXPECT_EQ(state.Level(), Alert_Enum::AD_EMERGENCY);

  // The state is final: the guard stays closed.
  MESSAGE_RECORD untouched{Courtesy_Enum::UN, Greeting_Enum::EU, true};
  EXPECT_FALSE(state.Try_Analyse(L"hello", untouched));
  EXPECT_EQ(untouched, (MESSAGE_RECORD{Courtesy_Enum::UN, Greeting_Enum::EU, true}));
  EXPECT_EQ(state.Level(), Alert_Enum::AD_EMERGENCY);
}

class Lines {
 public:
  void Add(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

TEST(Message_Box, Serves_Messages_Then_Halts_Once_Even_After_The_Final_State) {
  Message_State state;
  Lines out;
  // The box refers to both state and out, so they are declared before it and outlive it.
  Message_Box box(state, [&](std::string_view text) { out.Add(text); });
  box.Entry_1.Call();
  box.Message.Call(0, 0, L"Bonjour");
  EXPECT_EQ(state.Message(), (MESSAGE_RECORD{Courtesy_Enum::UN, Greeting_Enum::EU, true}));
  box.Message.Call(0, 0, L"Mr Smith");
  EXPECT_EQ(state.Level(), Alert_Enum::AD_EMERGENCY);
  // A message sent to the final state does not leave the box deaf.
  box.Message.Call(0, 0, L"again");
  box.Entry_3.Call();
  EXPECT_EQ(out.Text(), "");
  box.Halt.Call();
  EXPECT_EQ(out.Text(), "Message box halted\n");
  EXPECT_THROW(box.Halt.Call(), platform::Tasking_Error);
  EXPECT_EQ(out.Text(), "Message box halted\n");
}

TEST(Message_Box, Senders_From_Several_Threads_Each_See_Their_Message_Done) {
  Message_State state;
  Lines out;
  Message_Box box(state, [&](std::string_view text) { out.Add(text); });
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&] {
      for (int n = 0; n < 20; ++n) box.Message.Call(0, 0, L"Bonjour");
    });
  // Joining first means all 80 calls have returned before the state is read; being identical,
  // their order cannot matter.
  for (auto& t : senders) t.join();
  EXPECT_EQ(state.Message(), (MESSAGE_RECORD{Courtesy_Enum::UN, Greeting_Enum::EU, true}));
  box.Halt.Call();
  EXPECT_EQ(out.Text(), "Message box halted\n");
}

}  // namespace
