/*
 * Runs the plan task against a captured terminal and checks the window it draws from a vector of
 * objects. Draw_Plan takes the shared lock, paints the frame and the objects that fit, and ends
 * with a bell; its caller gets control back when that is done. Plan_Fixture owns the capture, the
 * lock and the task. Interior and Plan_Part cut the window out of a replayed screen so that the
 * tests can compare single lines.
 */
#include "agency/q-agence-plan.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "agency/agency_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Agence::Plan::Plan_Task;
using namespace Work::Classes;

// A plan task drawing into a captured terminal of the given size.
struct Plan_Fixture {
  // The task is given the same lock and capture that the tests look at.
  explicit Plan_Fixture(int lines = 67, int columns = 240)
      : lines(lines),
        columns(columns),
        windows(Q::Ansi::Windows::Configuration{lines, columns, Q::Style_Enum::COLOR_AND_COLOR,
                                                [this](std::string_view b) { out.Add(b); }}),
        plan(windows, lock, [this](std::string_view b) { out.Add(b); }) {}

  agency_test::Screen Screen_Of(const std::string& bytes) const {
    agency_test::Screen screen(lines, columns);
    screen.Replay(bytes);
    return screen;
  }

  const int lines, columns;
  agency_test::Capture out;
  // Starts at 1, which means free; a test that takes it must give it back or the next drawing
  // waits forever.
  platform::Binary_Semaphore lock{1};
  Q::Ansi::Windows::Ansi_Windows windows;
  // Declared last so that it is built after the capture, lock and windows it uses, and destroyed
  // before them.
  Plan_Task plan;
};

std::wstring Repeat(wchar_t c, int n) { return std::wstring(static_cast<std::size_t>(n), c); }

// The part of a screen row from column 120 on.
std::wstring Plan_Part(const agency_test::Screen& screen, int row) {
  std::wstring text = screen.Row(row);
  // Rows come without trailing blanks, so an empty row is shorter than 119, where substr would
  // throw.
  return text.size() < 119 ? L"" : text.substr(119);
}

// Interior line k of the plan window is terminal row 3 + k, from column 121.
std::wstring Interior(const agency_test::Screen& screen, int k) {
  std::wstring text = Plan_Part(screen, 3 + k);
  if (text.size() < 2) return L"";
  text = text.substr(1, text.size() - 2);  // inside the borders
  // On a line of blanks the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

TEST(Plan_Task, AnEmptyVectorDrawsTheFrameThenRings) {
  Plan_Fixture f;
  f.plan.Draw_Plan.Call({});
  const std::string bytes = f.out.Take();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\a');
  const auto screen = f.Screen_Of(bytes);
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_EQ(screen.Row(2), L"");
  // The frame is 60 columns wide, 120 to 179: 1 + 55 + 3 + 1 at the top, 1 + 58 + 1 at the bottom.
  EXPECT_EQ(screen.Row(3), Repeat(L' ', 119) + L"+" + Repeat(L'-', 55) + L"[X]+");
  // Rows 4 to 21 are the 18 interior lines.
  for (int row = 4; row <= 21; ++row)
    EXPECT_EQ(screen.Row(row), Repeat(L' ', 119) + L"|" + Repeat(L' ', 58) + L"|") << row;
  EXPECT_EQ(screen.Row(22), Repeat(L' ', 119) + L"+" + Repeat(L'-', 58) + L"+");
  EXPECT_EQ(screen.Row(23), L"");
  // The frame, from its bottom border, in blue.
  const auto bottom = bytes.find("\x1b[22;120H");
  ASSERT_NE(bottom, std::string::npos);
  // Keeps the unsigned subtraction below from wrapping.
  ASSERT_GE(bottom, 3u);
  EXPECT_EQ(bytes.substr(bottom - 3, 3), "34m");
}

TEST(Plan_Task, ObjectsThatNoLongerFitAreSkippedInOrder) {
  Plan_Fixture f;
  OBJECT_VECTORS objects;
  // A universe takes four lines, so the fifth would need 17 to 20 of 18. Skipping it does not end
  // the drawing: the one-line account still fits.
  for (int i = 0; i < 5; ++i) {
    auto universe = UNIVERSE_OBJ::Create();
    universe->Data.X = static_cast<float>(i);
    objects.Append(universe);
  }
  auto account = ACCOUNT_OBJ::Create();
  account->Data.Amount = 7.0f;
  objects.Append(account);
  auto job = JOB_OBJ::Create();
  job->Data.Text = std::make_shared<const std::string>("Sweep");
  objects.Append(job);

  f.plan.Draw_Plan.Call(objects);
  const auto screen = f.Screen_Of(f.out.Take());
  // Four universes on lines 1-16, the fifth skipped, the account on 17, the job nowhere.
  EXPECT_EQ(Interior(screen, 1), L"x =  0.00000E+00");
  EXPECT_EQ(Interior(screen, 5), L"x =  1.00000E+00");
  EXPECT_EQ(Interior(screen, 9), L"x =  2.00000E+00");
  EXPECT_EQ(Interior(screen, 13), L"x =  3.00000E+00");
  EXPECT_EQ(Interior(screen, 16).substr(0, 4), L"T = ");
  EXPECT_EQ(Interior(screen, 17), L"Account :  7.00000E+00");
  EXPECT_EQ(Interior(screen, 18), L"");
  EXPECT_FALSE(screen.Shows(L"x =  4.00000E+00"));
  EXPECT_FALSE(screen.Shows(L"Job"));
}

TEST(Plan_Task, TwoCallsGiveTheSameBytes) {
  Plan_Fixture f;
  OBJECT_VECTORS objects;
  objects.Append(CONTENT_OBJ::Create());
  objects.Append(EVENT_OBJ::Create());
  f.plan.Draw_Plan.Call(objects);
  const std::string first = f.out.Take();
  f.plan.Draw_Plan.Call(objects);
  // A drawing does not depend on what the last one left: the second call writes everything again.
  EXPECT_EQ(f.out.Take(), first);
}

TEST(Plan_Task, ANullElementFailsToTheCallerWithTheLockFree) {
  Plan_Fixture f;
  OBJECT_VECTORS broken;
  broken.Append(CONTENT_OBJ::Create());
  // Placed after a valid element, so the failure comes with the work already begun.
  broken.Append(nullptr);
  EXPECT_THROW(f.plan.Draw_Plan.Call(broken), platform::Constraint_Error);
  EXPECT_EQ(f.out.Take().find('\a'), std::string::npos);
  ASSERT_TRUE(f.lock.try_acquire());
  // Given back at once, since the second drawing needs it. That drawing also shows that the task
  // survived the error.
  f.lock.release();

  OBJECT_VECTORS good;
  good.Append(CONTENT_OBJ::Create());
  f.plan.Draw_Plan.Call(good);
  const auto screen = f.Screen_Of(f.out.Take());
  EXPECT_EQ(Interior(screen, 1), L"Content : empty");
  EXPECT_EQ(screen.Bells(), 1);
}

TEST(Plan_Task, DrawingWaitsForTheLock) {
  Plan_Fixture f;
  f.lock.acquire();
  // The call blocks until the plan is drawn, so it needs a thread of its own while the test holds
  // the lock.
  std::thread caller([&] { f.plan.Draw_Plan.Call({}); });
  EXPECT_FALSE(f.out.Wait_For([](const std::string& s) { return !s.empty(); },
                              std::chrono::milliseconds(100)));
  // Must come before the join, which could not return while the lock is held.
  f.lock.release();
  caller.join();
  EXPECT_EQ(f.out.Take().back(), '\a');
  ASSERT_TRUE(f.lock.try_acquire());
  f.lock.release();
}

TEST(Plan_Task, ATerminalTooSmallOnlyRings) {
  // The frame reaches row 22 and column 179; the first two sizes miss that by one line and by one
  // column.
  const std::pair<int, int> sizes[] = {{21, 240}, {67, 178}, {19, 100}};
  for (auto [lines, columns] : sizes) {
    Plan_Fixture f(lines, columns);
    OBJECT_VECTORS objects;
    objects.Append(UNIVERSE_OBJ::Create());
    f.plan.Draw_Plan.Call(objects);
    EXPECT_EQ(f.out.Take(), "\a") << lines << "x" << columns;
  }
  // The smallest terminal that holds the whole frame.
  Plan_Fixture exact(22, 179);
  exact.plan.Draw_Plan.Call({});
  EXPECT_EQ(exact.Screen_Of(exact.out.Take()).Row(22),
            Repeat(L' ', 119) + L"+" + Repeat(L'-', 58) + L"+");
}

TEST(Plan_Task, HaltEndsItAtOnce) {
  Plan_Fixture f;
  f.plan.Halt.Call();
  // A call after the halt is refused rather than left waiting.
  EXPECT_THROW(f.plan.Draw_Plan.Call({}), platform::Tasking_Error);
  EXPECT_TRUE(f.plan.Terminated());
}

}  // namespace
