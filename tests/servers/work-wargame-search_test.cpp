/*
 * Checks when two work objects count as equal, how a path is extended, and how the task that runs
 * a search answers its caller. The task tests give Astar_Task a callback that feeds an Output,
 * then drive it through its entries: Start_Search takes a list of start and goal, Get_Path fills a
 * list and tells whether the task is idle, and Halt ends it. Since a search goes on beside the
 * test, its results are polled against a five-second deadline, and Output lets a test wait for
 * text before comparing it exactly.
 */
#include "servers/work-wargame-search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "model/work-sets.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Work::Classes;
using namespace Work::Wargame::Search;

// Makes a new shared string at each call, so two calls with the same characters give distinct
// handles; the PROFILE cases depend on that.
Text_Access Text_Of(const std::string& text) { return std::make_shared<const std::string>(text); }

TEST(Wargame_Search, NodeValueEqual) {
  // The two differ in both text and date and are still expected to be equal, so neither field may
  // count for EVENTs.
  auto e1 = EVENT_OBJ::Create(), e2 = EVENT_OBJ::Create();
  e2->Data.Text = Text_Of("other");
  e2->Data.Date = e2->Data.Date + std::chrono::hours(5);

  auto c1 = CONTENT_OBJ::Create(), c2 = CONTENT_OBJ::Create(), c3 = CONTENT_OBJ::Create();
  c1->Data.Price = c2->Data.Price = 2.5f;
  c1->Data.Text = Text_Of("Books");
  c2->Data.Text = Text_Of("Tapes");
  c3->Data.Price = 3.0f;

  auto p1 = PROFILE_OBJ::Create(), p2 = PROFILE_OBJ::Create(), p3 = PROFILE_OBJ::Create();
  p1->Data.Text = Text_Of("Ada");
  p2->Data.Text = Text_Of("Ada");
  // Copies the handle, not the characters. p1 and p2 hold equal names in separate strings and must
  // differ, while p1 and p3 share one string and must match: PROFILE texts compare by identity.
  p3->Data.Text = p1->Data.Text;

  auto u1 = UNIVERSE_OBJ::Create(), u2 = UNIVERSE_OBJ::Create(), u3 = UNIVERSE_OBJ::Create();
  u2->Data.Date = u2->Data.Date + std::chrono::hours(1);  // the date is not compared
  u3->Data.Z = 1.0f;
  auto nan1 = ACCOUNT_OBJ::Create(), nan2 = ACCOUNT_OBJ::Create();
  // NaN is unequal even to itself, so a plain comparison of the amounts has to report these
  // accounts as different.
  nan1->Data.Amount = nan2->Data.Amount = std::numeric_limits<float>::quiet_NaN();
  auto j1 = JOB_OBJ::Create(), j2 = JOB_OBJ::Create();
  j1->Data.Text = Text_Of("Sweep");
  auto pl1 = PLANNING_OBJ::Create(), pl2 = PLANNING_OBJ::Create();
  pl2->Data.Stop = pl2->Data.Stop + std::chrono::seconds(1);

  struct Case {
    const char* what;
    Object_Access a, b;
    bool equal;
  };
  const Case cases[] = {
      {"two EVENTs", e1, e2, true},
      {"CONTENTs by price", c1, c2, true},
      {"CONTENTs of different prices", c1, c3, false},
      {"PROFILEs, equal names in different texts", p1, p2, false},
      {"PROFILEs sharing the name", p1, p3, true},
      {"UNIVERSEs, dates apart", u1, u2, true},
      {"UNIVERSEs, Z apart", u1, u3, false},
      {"ACCOUNTs of NaN", nan1, nan2, false},
      {"JOB with and without text", j1, j2, false},
      {"PLANNINGs, stops apart", pl1, pl2, false},
      {"kinds differ", NOTE_OBJ::Create(), CONTACT_OBJ::Create(), false},
      {"two NOTEs", NOTE_OBJ::Create(), NOTE_OBJ::Create(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(Node_Value_Equal(*c.a, *c.b), c.equal) << c.what;
}

TEST(Wargame_Search, NodesToElementsAppendsInOrder) {
  Object_Access a = NOTE_OBJ::Create(), b = JOB_OBJ::Create(), c = CAR_OBJ::Create();
  ELEMENT_LISTS path{a};
  // The two numbers in a node must not influence the result: only the objects are carried over,
  // behind what the path already holds.
  NODE_LISTS nodes{{b, 0.0f, 0.0f}, {c, 1.0f, 1.0f}};
  Nodes_To_Elements(path, nodes);
  EXPECT_EQ(path, (ELEMENT_LISTS{a, b, c}));
}

TEST(Wargame_Search, FindOptimalPathAppendsTheMatchingSuccessor) {
  auto start = NOTE_OBJ::Create();
  auto earlier = JOB_OBJ::Create();
  ELEMENT_LISTS path{earlier};
  auto goal = UNIVERSE_OBJ::Create();
  Find_Optimal_Path(start, goal, path);
  // One element was there before and exactly one is added. It equals the goal in value but is
  // another object, as the checks below show.
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path.front(), earlier);
  EXPECT_EQ(path.back()->Kind, Object_Kind::UNIVERSE);
  EXPECT_NE(path.back(), goal);

  // A goal that only a successor of a successor could match: nothing appended.
  auto far_goal = UNIVERSE_OBJ::Create();
  // One changed coordinate is enough to keep the default UNIVERSE among the successors from
  // matching.
  dynamic_cast<UNIVERSE_OBJ&>(*far_goal).Data.X = 7.0f;
  ELEMENT_LISTS none;
  Find_Optimal_Path(start, far_goal, none);
  EXPECT_TRUE(none.empty());

  // The start's own kind: its copy in the set matches a copy of it.
  auto content = CONTENT_OBJ::Create();
  content->Data.Price = 4.0f;
  ELEMENT_LISTS own;
  Find_Optimal_Path(content, Work::Sets::Copy_Object(content), own);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(dynamic_cast<CONTENT_OBJ&>(*own.front()).Data.Price, 4.0f);

  EXPECT_THROW(Find_Optimal_Path(nullptr, goal, path), platform::Constraint_Error);
}

// Captured output of the task, waitable.
struct Output {
  // The text is added under the lock, so a waiter either sees it in its first check or is woken by
  // the notification.
  void Add(std::string_view text) {
    std::lock_guard lock(mutex);
    bytes += text;
    added.notify_all();
  }
  // Searches everything gathered since the last Take, so text that came earlier or in several
  // pieces is found too. Returns false if it has not turned up after five seconds.
  bool Wait_For(const std::string& text) {
    std::unique_lock lock(mutex);
    return added.wait_for(lock, std::chrono::seconds(5),
                          [&] { return bytes.find(text) != std::string::npos; });
  }
  // Leaves the buffer empty, so a later call returns only what came in between.
  std::string Take() {
    std::lock_guard lock(mutex);
    return std::exchange(bytes, {});
  }
  std::mutex mutex;
  std::condition_variable added;
  std::string bytes;
};

TEST(Wargame_Search, GetPathBeforeASearchAndAHaltWhileIdle) {
  // Declared before the task, hence destroyed after it: the callback holds a reference to it for
  // as long as the task lives.
  Output out;
  Astar_Task task([&](std::string_view t) { out.Add(t); });
  ELEMENT_LISTS path;
  EXPECT_TRUE(task.Get_Path.Call(&path));
  EXPECT_TRUE(path.empty());
  // An empty request fails to its caller; the task stays idle and answers.
  try {
    task.Start_Search.Call(ELEMENT_LISTS{});
    ADD_FAILURE() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_STREQ(e.what(), Empty_Request_Message);
  }
  EXPECT_TRUE(task.Get_Path.Call(&path));
  task.Halt.Call();
  ASSERT_TRUE(out.Wait_For("Astar task halted.\n"));
  EXPECT_EQ(out.Take(), "\nAstar task halted.\n");
  // Once halted, the task no longer accepts calls, and a caller gets an error instead of waiting
  // for ever.
  EXPECT_THROW(task.Get_Path.Call(&path), platform::Tasking_Error);
}

TEST(Wargame_Search, ASearchFindsItsGoalAndGoesIdle) {
  Output out;
  Astar_Task task([&](std::string_view t) { out.Add(t); }, std::chrono::milliseconds(1));
  auto goal = UNIVERSE_OBJ::Create();
  task.Start_Search.Call(ELEMENT_LISTS{NOTE_OBJ::Create(), goal});
  // Done comes once the search is over; the path ends with the successor that matched.
  ELEMENT_LISTS path;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Each poll starts from an empty list, so the size checked below comes from the last call
    // alone.
    path.clear();
    done = task.Get_Path.Call(&path);
  }
  ASSERT_TRUE(done);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back()->Kind, Object_Kind::UNIVERSE);
  // The start was expanded once per successor before the goal (UNIVERSE is first): none.
  EXPECT_EQ(path.size(), 1u);
  task.Halt.Call();
  ASSERT_TRUE(out.Wait_For("halted"));
  // The "exit process" line is absent because the search had already ended when Halt came; the
  // next test shows the other case.
  EXPECT_EQ(out.Take(), "\nAstar task halted.\n");
}

TEST(Wargame_Search, AHaltDuringASearchSaysSoFirst) {
  Output out;
  Astar_Task task([&](std::string_view t) { out.Add(t); }, std::chrono::milliseconds(20));
  // A goal no default object matches: the search goes on until halted.
  auto goal = ACCOUNT_OBJ::Create();
  goal->Data.Amount = 9.0f;
  task.Start_Search.Call(ELEMENT_LISTS{NOTE_OBJ::Create(), goal});
  ELEMENT_LISTS path;
  // Wait until a step has run (the closed list is filled by the first expansion).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (path.empty() && std::chrono::steady_clock::now() < deadline) {
    // False means that the search is still running, which must hold on every poll because this
    // goal cannot be reached.
    EXPECT_FALSE(task.Get_Path.Call(&path));
  }
  ASSERT_FALSE(path.empty());
  task.Halt.Call();
  ASSERT_TRUE(out.Wait_For("halted"));
  EXPECT_EQ(out.Take(), "Astar task  : exit process\n\nAstar task halted.\n");
}

TEST(Wargame_Search, TheEndOfTheProgramStopsAnUnhaltedTask) {
  Output out;
  {
    Astar_Task task([&](std::string_view t) { out.Add(t); });
    task.Start_Search.Call(ELEMENT_LISTS{NOTE_OBJ::Create(), NOTE_OBJ::Create()});
  }
  // The closing brace has already destroyed the task, so even a message written while it was
  // stopping would show up here.
  EXPECT_EQ(out.Take(), "");
}

}  // namespace
