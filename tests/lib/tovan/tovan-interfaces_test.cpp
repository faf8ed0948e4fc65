#include "lib/tovan/tovan-interfaces.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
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
