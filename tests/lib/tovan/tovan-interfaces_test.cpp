#include "lib/tovan/tovan-interfaces.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

#include "platform/errors.hpp"
#include "platform/tasking.hpp"

namespace {

using namespace std::chrono_literals;
using Tovan::Parameter_Enum;
using namespace Tovan::Interfaces;

TEST(TovanInterfaces, MainInterfaceIsATextualOneThatEndsOnHalt) {
  std::shared_ptr<MAIN_INTERFACE_TYPE> main_interface = New_Main_Interface();
  auto* textual = dynamic_cast<TEXTUAL_INTERFACE_TYPE*>(main_interface.get());
  ASSERT_NE(textual, nullptr);
  EXPECT_EQ(textual->textual_thread.Name(), "main_interface.textual_thread");
  EXPECT_EQ(&textual->textual_thread.Owner(), textual);

  // Defaults of a new interface.
  for (const auto& slot : main_interface->Parameters.Kit.Slots) EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(main_interface->Spawn_Result.Success);
  ASSERT_NE(main_interface->Search_Result.Target, nullptr);
  EXPECT_EQ(main_interface->Extra_Text, nullptr);
  EXPECT_EQ(main_interface->Extra_Word, 0u);

  EXPECT_FALSE(textual->textual_thread.Terminated());
  textual->textual_thread.Halt.Call();
  // A second Halt fails at once: the thread has ended, or ends while the call waits.
  auto second = std::async(std::launch::async, [&] { textual->textual_thread.Halt.Call(); });
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_THROW(second.get(), platform::Tasking_Error);
  EXPECT_TRUE(textual->textual_thread.Terminated());
}

TEST(TovanInterfaces, UnhaltedInterfaceCanBeDestroyed) {
  auto interface = New_Main_Interface();
  interface.reset();  // must not hang waiting for a Halt that never comes
  SUCCEED();
}

class GraphicalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    interface_ = std::make_unique<GRAPHICAL_INTERFACE_TYPE>("screen");
  }
  void TearDown() override {
    interface_.reset();
    if (capturing_) testing::internal::GetCapturedStdout();
  }
  // Halts the thread and answers everything it wrote.
  std::string Halt_And_Output() {
    thread().Halt.Call();
    interface_.reset();
    capturing_ = false;
    return testing::internal::GetCapturedStdout();
  }
  Graphical_Thread& thread() { return interface_->graphical_thread; }

  std::unique_ptr<GRAPHICAL_INTERFACE_TYPE> interface_;
  bool capturing_ = true;
};

TEST_F(GraphicalTest, QueueKeepsTheTwelveNewestTexts) {
  EXPECT_EQ(thread().Name(), "screen.graphical_thread");
  for (int i = 1; i <= 13; ++i) thread().Receive.Call("t" + std::to_string(i));
  for (int i = 2; i <= 13; ++i) EXPECT_EQ(thread().Next_Text.Call(), "t" + std::to_string(i));
  // A thirteenth waits for the next text.
  EXPECT_FALSE(thread().Next_Text.Timed_Call(std::chrono::milliseconds(50)).has_value());
  auto waiting = std::async(std::launch::async, [&] { return thread().Next_Text.Call(); });
  thread().Receive.Call("t14");
  EXPECT_EQ(waiting.get(), "t14");
  Halt_And_Output();
}

TEST_F(GraphicalTest, LastTextGivesTheLastHandedOutOnce) {
  EXPECT_EQ(thread().Last_Text.Call(), std::nullopt);  // at once, not waiting
  thread().Receive.Call("a");
  thread().Receive.Call("b");
  auto first = thread().Next_Text.Call();
  auto second = thread().Next_Text.Call();
  EXPECT_EQ(first, "a");
  EXPECT_EQ(second, "b");
  second.reset();  // the caller's text is its own
  EXPECT_EQ(thread().Last_Text.Call(), "b");
  EXPECT_EQ(thread().Last_Text.Call(), std::nullopt);
  Halt_And_Output();
}

TEST_F(GraphicalTest, WritesItsMessagesOnStandardOutput) {
  thread().Receive.Call("one");
  thread().Receive.Call("caf\xE9");
  EXPECT_EQ(Halt_And_Output(),
            " OS Starting... \n\n OS Receive text from : one OS Receive text from : caf\xC3\xA9"
            " OS Stopping... ");
}

TEST_F(GraphicalTest, WaitingNextTextHoldsUpNoOtherEntry) {
  thread().Receive.Call("a");
  EXPECT_EQ(thread().Next_Text.Call(), "a");
  auto waiting = std::async(std::launch::async, [&] { return thread().Next_Text.Call(); });
  while (thread().Next_Text.Count() == 0) std::this_thread::yield();
  // Served while the Next_Text caller still waits for a text.
  EXPECT_EQ(thread().Last_Text.Call(), "a");
  EXPECT_EQ(thread().Last_Text.Call(), std::nullopt);
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  thread().Receive.Call("b");
  EXPECT_EQ(waiting.get(), "b");
  EXPECT_EQ(thread().Last_Text.Call(), "b");
  Halt_And_Output();
}

TEST_F(GraphicalTest, HaltFailsAWaitingNextTextAndLaterCalls) {
  auto waiting = std::async(std::launch::async, [&] { return thread().Next_Text.Call(); });
  // Halt only once the Next_Text call is queued, so that it is the one left waiting.
  while (thread().Next_Text.Count() == 0) std::this_thread::yield();
  thread().Halt.Call();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_THROW(waiting.get(), platform::Tasking_Error);
  EXPECT_THROW(thread().Receive.Call("late"), platform::Tasking_Error);
  EXPECT_THROW(thread().Halt.Call(), platform::Tasking_Error);
}

// Standard output that keeps what is written and, while closed, holds the writer: a way to
// keep the thread busy in an accept body while other calls queue.
class Gate_Buffer : public std::streambuf {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (bounded) until a writer is held at the gate.
  bool Await_Held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return held_; });
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::unique_lock lock(mutex_);
    held_ = !open_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    held_ = false;
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      char ch = traits_type::to_char_type(c);
      xsputn(&ch, 1);
    }
    return traits_type::not_eof(c);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool held_ = false;
  std::string text_;
};

TEST(TovanInterfaces, GraphicalThreadServesWaitingCallsHaltReceiveLastTextNextTextInThatOrder) {
  Gate_Buffer gate;
  std::streambuf* previous = std::cout.rdbuf(&gate);
  struct Restore {
    std::streambuf* previous;
    ~Restore() { std::cout.rdbuf(previous); }
  } restore{previous};
  auto interface = std::make_unique<GRAPHICAL_INTERFACE_TYPE>("order");
  Graphical_Thread& thread = interface->graphical_thread;
  thread.Receive.Call("a");
  ASSERT_EQ(thread.Next_Text.Call(), "a");
  thread.Receive.Call("b");

  // The thread is held writing "c" while Next_Text, then Last_Text, queue: Last_Text must
  // still go first and see the text handed out before ("a"), not "b".
  gate.Close();
  auto receive = std::async(std::launch::async, [&] { thread.Receive.Call("c"); });
  ASSERT_TRUE(gate.Await_Held());
  auto next = std::async(std::launch::async, [&] { return thread.Next_Text.Call(); });
  while (thread.Next_Text.Count() == 0) std::this_thread::yield();
  auto last = std::async(std::launch::async, [&] { return thread.Last_Text.Call(); });
  while (thread.Last_Text.Count() == 0) std::this_thread::yield();
  gate.Open();
  receive.get();
  EXPECT_EQ(last.get(), "a");
  EXPECT_EQ(next.get(), "b");

  // Held again, a Receive queued before a Halt is never served: Halt goes first.
  gate.Close();
  auto busy = std::async(std::launch::async, [&] { thread.Receive.Call("d"); });
  ASSERT_TRUE(gate.Await_Held());
  auto late = std::async(std::launch::async, [&] { thread.Receive.Call("late"); });
  while (thread.Receive.Count() == 0) std::this_thread::yield();
  auto halt = std::async(std::launch::async, [&] { thread.Halt.Call(); });
  while (thread.Halt.Count() == 0) std::this_thread::yield();
  gate.Open();
  busy.get();
  halt.get();
  EXPECT_THROW(late.get(), platform::Tasking_Error);
  interface.reset();
  EXPECT_EQ(gate.Text().find("late"), std::string::npos) << gate.Text();
}

// A textual interface whose kit is the start-up one, so every slot is filled.
std::unique_ptr<TEXTUAL_INTERFACE_TYPE> With_Full_Kit() {
  auto interface = std::make_unique<TEXTUAL_INTERFACE_TYPE>("printer");
  interface->Parameters.Kit = Tovan::Build_Startup_Kit();
  return interface;
}

TEST(TovanInterfaces, PrintParametersWritesTheGivenOnes) {
  auto interface = With_Full_Kit();
  auto& kit = interface->Parameters.Kit;
  kit[Parameter_Enum::HELP]->Given = true;
  kit[Parameter_Enum::USERNAME]->Given = true;
  kit[Parameter_Enum::USERNAME]->Value() = std::make_shared<std::wstring>(L"b\u00F6b");
  kit[Parameter_Enum::HOSTNAME]->Value() = std::make_shared<std::wstring>(L"not given");

  testing::internal::CaptureStdout();
  Print_Parameters(*interface);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "HELP setted without parameter.\n"
            "USERNAME setted with parameter : b\xC3\xB6" "b ; \n");
}

TEST(TovanInterfaces, PrintParametersStopsAtAnEmptySlotOrMissingValue) {
  // A new interface: the very first slot is empty, nothing is written.
  auto fresh = std::make_unique<TEXTUAL_INTERFACE_TYPE>("fresh");
  testing::internal::CaptureStdout();
  EXPECT_THROW(Print_Parameters(*fresh), platform::Constraint_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Lines before the failure stay written.
  auto interface = With_Full_Kit();
  auto& kit = interface->Parameters.Kit;
  kit[Parameter_Enum::QUIET]->Given = true;
  kit[Parameter_Enum::LEXIC_FILENAME]->Given = true;  // a value part but no value
  testing::internal::CaptureStdout();
  EXPECT_THROW(Print_Parameters(*interface), platform::Constraint_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QUIET setted without parameter.\n");

  kit[Parameter_Enum::LEXIC_FILENAME]->Given = false;
  kit[Parameter_Enum::INPUT_TEXT].reset();
  testing::internal::CaptureStdout();
  EXPECT_THROW(Print_Parameters(*interface), platform::Constraint_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QUIET setted without parameter.\n");
}

}  // namespace
