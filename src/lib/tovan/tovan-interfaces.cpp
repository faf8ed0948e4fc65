/*
 * Runs the threads of the two interface kinds and prints the parameters given in a kit. Each
 * thread starts in its constructor and lives in its Body: the textual one ends after one Halt, the
 * graphical one serves its entries in a loop until Halt clears the flag. Callers reach the queued
 * texts only through those entries, so the queue needs no lock.
 */
#include "lib/tovan/tovan-interfaces.hpp"

#include <iostream>
#include <string_view>
#include <utility>

#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Tovan::Interfaces {

namespace {

// 8-bit texts reach the terminal as UTF-8.
void Write_Latin1(std::string_view text) {
  // The flush shows texts that have no line end at once.
  std::cout << platform::Latin1_To_UTF8(text) << std::flush;
}

void Write_Wide_Line(std::wstring_view line) {
  std::cout << platform::To_UTF8(line) << '\n' << std::flush;
}

}  // namespace

Textual_Thread::Textual_Thread(std::string name, TEXTUAL_INTERFACE_TYPE& owner)
    : Task(std::move(name)), owner_(owner) {
  // Started in the constructor's body, when the entries and the owner reference that the new
  // thread may use are already built.
  Start([this] { Body(); });
}

Textual_Thread::~Textual_Thread() { Stop(); }

void Textual_Thread::Body() {
  platform::Select(*this).Accept(Halt, [] {}).Run();
}

Graphical_Thread::Graphical_Thread(std::string name, GRAPHICAL_INTERFACE_TYPE& owner)
    : Task(std::move(name)), owner_(owner) {
  Start([this] { Body(); });
}

// Stops the thread here because the entries and the queue, which Body uses, are destroyed before
// the base class destructor runs.
Graphical_Thread::~Graphical_Thread() { Stop(); }

void Graphical_Thread::Body() {
  Write_Latin1(" OS Starting... \n\n");
  for (bool running = true; running;) {
    // One selective accept in a fixed order: of the callers that came while the thread was
    // busy, Halt goes first, then Receive, Last_Text, and Next_Text (only while a text is
    // queued).
    platform::Select(*this)
        .Ordered()
        .Accept(Halt, [&] { running = false; })
        .Accept(Receive,
                [&](std::string& text) {
                  Write_Latin1(" OS Receive text from : " + text);
                  // Making room before adding keeps the size at 12 or less, so testing for
                  // equality is enough.
                  if (queue_.size() == Queue_Max) queue_.pop_front();
                  queue_.push_back(std::move(text));
                })
        .Accept(Last_Text, [&] { return std::exchange(last_, std::nullopt); })
        .When(!queue_.empty())
        .Accept(Next_Text,
                [&]() -> std::optional<std::string> {
                  std::string text = std::move(queue_.front());
                  queue_.pop_front();
                  // Replaces an earlier text that nobody fetched through Last_Text.
                  last_ = text;
                  return text;
                })
        .Run();
  }
  Write_Latin1(" OS Stopping... ");
}

TEXTUAL_INTERFACE_TYPE::TEXTUAL_INTERFACE_TYPE(const std::string& name)
    : textual_thread(name + ".textual_thread", *this) {}

GRAPHICAL_INTERFACE_TYPE::GRAPHICAL_INTERFACE_TYPE(const std::string& name)
    : graphical_thread(name + ".graphical_thread", *this) {}

std::shared_ptr<MAIN_INTERFACE_TYPE> New_Main_Interface() {
  return std::make_shared<TEXTUAL_INTERFACE_TYPE>("main_interface");
}

void Print_Parameters(const TOVAN_INTERFACE_TYPE& Interface) {
  const Parameters_Array& kit = Interface.Parameters.Kit;
  // Position 0 is skipped, so an empty slot there raises nothing.
  for (std::size_t p = 1; p < Parameter_Count; ++p) {
    const auto flag = static_cast<Parameter_Enum>(p);
    const Parameter_Access& parameter = kit[flag];
    if (!parameter) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    if (!parameter->Given) continue;
    const std::wstring image = platform::From_Latin1(platform::Image(flag));
    if (parameter->Has_Value()) {
      // A parameter can have a value part that is still empty, so this is checked before the value
      // is read.
      if (!parameter->Value()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
      Write_Wide_Line(image + L" setted with parameter : " + *parameter->Value() + L" ; ");
    } else {
      Write_Wide_Line(image + L" setted without parameter.");
    }
  }
}

}  // namespace Tovan::Interfaces
