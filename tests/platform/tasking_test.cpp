/*
 * Exercises the rendezvous between tasks: callers queue on a task's entries, and the task's body
 * takes them one at a time through Select, with guards, delays, a terminate alternative and errors
 * crossing over. Nearly all tests follow one scheme: a latch holds the task back, callers are
 * queued one by one in a known order, then the latch opens and the results are read once the task
 * has passed the point that writes them. The last test leaves tasks aside and lets plain threads
 * compete for a Binary_Semaphore.
 */
#include "platform/tasking.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A task whose body each test writes.
class Probe : public Task {
 public:
  Entry<void(int)> Put{*this};
  Entry<int(int)> Twice{*this};
  Entry<void()> Halt{*this};

  explicit Probe(std::function<void(Probe&)> body, std::string name = "test.probe")
      : Task(std::move(name)) {
    // Started from this constructor, not from the base's: the entries are members of Probe and do
    // not exist until the base is built, while the new thread may use them at once.
    Start([this, body = std::move(body)] { body(*this); });
  }
  // Stops the thread while the entries still exist; by the time the base destructor runs they are
  // already destroyed.
  ~Probe() override { Stop(); }
};

// Waits (bounded) until `entry` holds `n` queued calls.
void Await_Count(const Entry_Base& entry, std::size_t n) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // A caller queues from its own thread at a moment the test cannot know, so the count is polled.
  // Tests call this after each new caller to fix the arrival order.
  while (entry.Count() != n) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "calls never queued";
    std::this_thread::yield();
  }
}

TEST(Tasking, CallerWaitsForAcceptBodyAndIsReleasedBeforeFollowingWork) {
  std::latch entered(1), release(1);
  std::promise<void> caller_back;
  std::future<void> caller_is_back = caller_back.get_future();
  std::atomic<bool> work_saw_caller_back{false};
  Probe task([&](Probe& t) {
    Select(t).Accept(t.Twice, [&](int n) {
      // The first latch tells the test that the body is running, the second keeps it from ending.
      // While it is held, the caller must not return.
      entered.count_down();
      release.wait();
      return 2 * n;
    }).Run();
    // Work after the rendezvous: the caller must already be free.
    work_saw_caller_back = caller_is_back.wait_for(5s) == std::future_status::ready;
  });
  auto caller = std::async(std::launch::async, [&] {
    int answer = task.Twice.Call(21);
    // Reached only after Call has returned. If callers were released at the end of the whole task
    // instead of the accept body, the task's 5 s wait for this promise would run out.
    caller_back.set_value();
    return answer;
  });
  entered.wait();
  EXPECT_EQ(caller.wait_for(50ms), std::future_status::timeout) << "released before body ended";
  release.count_down();
  ASSERT_EQ(caller.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(caller.get(), 42);
  // The flag is written after the rendezvous, so the caller's return does not prove it is set; the
  // task has to end first.
  task.Stop();
  EXPECT_TRUE(work_saw_caller_back);
}

TEST(Tasking, CallsOfOneEntryAreServedInArrivalOrder) {
  std::latch go(1);
  std::vector<int> served;
  Probe task([&](Probe& t) {
    go.wait();
    for (int i = 0; i < 5; ++i) Select(t).Accept(t.Put, [&](int v) { served.push_back(v); }).Run();
  });
  std::vector<std::future<void>> callers;
  for (int i = 0; i < 5; ++i) {
    callers.push_back(std::async(std::launch::async, [&, i] { task.Put.Call(i); }));
    // The next caller starts only once this one is queued. Started all together, the five threads
    // would arrive in random order.
    Await_Count(task.Put, static_cast<std::size_t>(i) + 1);
  }
  go.count_down();
  for (auto& c : callers) c.get();
  task.Stop();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Tasking, OrderedSelectServesTheFirstListedEntryWhateverTheArrivalOrder) {
  // Calls arrive Put, Twice, Halt while the task is busy; the plain select takes them as they
  // came, the ordered one in its listed order Halt, Twice, Put. A closed entry stays out of it.
  for (bool ordered : {false, true}) {
    std::latch go(1);
    std::vector<std::string> served;
    Probe task([&](Probe& t) {
      go.wait();
      for (int i = 0; i < 3; ++i) {
        Select s(t);
        if (ordered) s.Ordered();
        // A guard covers just the Accept that follows it, so Twice is closed in the first pass
        // only. Ordered: Halt, then Twice, which is open by now and listed before Put, then Put.
        // By arrival: Put, then Twice, then Halt.
        s.Accept(t.Halt, [&] { served.push_back("halt"); })
            .When(i > 0).Accept(t.Twice, [&](int n) { served.push_back("twice"); return 2 * n; })
            .Accept(t.Put, [&](int) { served.push_back("put"); })
            .Run();
      }
    });
    auto put = std::async(std::launch::async, [&] { task.Put.Call(1); });
    Await_Count(task.Put, 1);
    auto twice = std::async(std::launch::async, [&] { return task.Twice.Call(2); });
    Await_Count(task.Twice, 1);
    auto halt = std::async(std::launch::async, [&] { task.Halt.Call(); });
    Await_Count(task.Halt, 1);
    go.count_down();
    put.get();
    EXPECT_EQ(twice.get(), 4);
    halt.get();
    task.Stop();
    // The first select has Twice closed: Put (first come) or Halt (first listed) goes first.
    EXPECT_EQ(served, ordered ? (std::vector<std::string>{"halt", "twice", "put"})
                              : (std::vector<std::string>{"put", "twice", "halt"}))
        << (ordered ? "ordered" : "arrival order");
  }
}

TEST(Tasking, ClosedGuardKeepsItsCallersWaitingWhileOpenEntriesAreServed) {
  std::latch go(1), reopen(1);
  std::vector<std::string> served;
  Probe task([&](Probe& t) {
    go.wait();
    // Put arrived first but is closed: Twice then Halt are served, in arrival order.
    for (int i = 0; i < 2; ++i) {
      Select(t)
          .When(false).Accept(t.Put, [&](int) { served.push_back("put"); })
          .Accept(t.Twice, [&](int n) { served.push_back("twice"); return 2 * n; })
          .Accept(t.Halt, [&] { served.push_back("halt"); })
          .Run();
    }
    reopen.wait();
    Select(t).When(true).Accept(t.Put, [&](int v) { served.push_back("put " + std::to_string(v)); })
        .Run();
  });
  auto put = std::async(std::launch::async, [&] { task.Put.Call(7); });
  Await_Count(task.Put, 1);
  auto twice = std::async(std::launch::async, [&] { return task.Twice.Call(4); });
  Await_Count(task.Twice, 1);
  auto halt = std::async(std::launch::async, [&] { task.Halt.Call(); });
  Await_Count(task.Halt, 1);
  go.count_down();
  EXPECT_EQ(twice.get(), 8);
  halt.get();
  // Both selects are over by now, and the Put caller must still be in the queue, neither served
  // nor turned away.
  EXPECT_EQ(task.Put.Count(), 1u) << "a closed guard's caller was served or dropped";
  EXPECT_EQ(put.wait_for(0s), std::future_status::timeout);
  reopen.count_down();
  put.get();
  task.Stop();
  EXPECT_EQ(served, (std::vector<std::string>{"twice", "halt", "put 7"}));
}

TEST(Tasking, DelayAlternativeRunsOnlyWhenNobodyCalls) {
  std::latch delayed(1), go(1);
  std::vector<Selected> outcomes;
  int delay_bodies = 0;
  Probe task([&](Probe& t) {
    // Nobody calls: the delay fires.
    outcomes.push_back(
        Select(t).Accept(t.Put, [](int) {}).Or_Delay(10ms, [&] { ++delay_bodies; }).Run());
    delayed.count_down();
    go.wait();
    // A call is queued: it wins over even a zero delay.
    outcomes.push_back(
        Select(t).Accept(t.Put, [](int) {}).Or_Delay(0s, [&] { ++delay_bodies; }).Run());
  });
  delayed.wait();
  auto caller = std::async(std::launch::async, [&] { task.Put.Call(1); });
  // Without this wait the zero delay could fire before the call is queued, and the second outcome
  // would be DELAY.
  Await_Count(task.Put, 1);
  go.count_down();
  caller.get();
  task.Stop();
  EXPECT_EQ(outcomes, (std::vector<Selected>{Selected::DELAY, Selected::ENTRY}));
  EXPECT_EQ(delay_bodies, 1);
}

TEST(Tasking, ExpiredTimedCallIsWithdrawnAndNeverServed) {
  std::latch go(1);
  std::vector<int> served;
  Selected later = Selected::ENTRY;
  Probe task([&](Probe& t) {
    go.wait();  // busy: accepts nothing until the timed call gave up
    // Gives a call left in the queue by mistake 50 ms to be served: the value 5 would show up in
    // `served` and the outcome would be ENTRY.
    later = Select(t).Accept(t.Put, [&](int v) { served.push_back(v); }).Or_Delay(50ms).Run();
    Select(t).Accept(t.Halt, [] {}).Run();
  });
  EXPECT_FALSE(task.Put.Timed_Call(20ms, 5));
  EXPECT_EQ(task.Put.Count(), 0u);
  go.count_down();
  // Accepted only by the task's second select, so once it returns `later` and `served` have been
  // written and can be read without stopping the task.
  task.Halt.Call();
  EXPECT_EQ(later, Selected::DELAY);
  EXPECT_TRUE(served.empty());
}

TEST(Tasking, TimedCallAcceptedInTimeRunsToItsEndAndAnswers) {
  constexpr auto timeout = 100ms;
  Probe task([&](Probe& t) {
    Select(t).Accept(t.Put, [](int) {}).Run();
    // The body outlasts the caller's timeout; once accepted, the call still completes.
    Select(t).Accept(t.Twice, [&](int n) {
      // 300 ms against a timeout of 100 ms: the timeout limits the wait to be accepted, not the
      // body that follows.
      std::this_thread::sleep_for(timeout * 3);
      return 2 * n;
    }).Run();
  });
  task.Put.Call(0);  // the task is running and about to wait on Twice
  std::optional<int> answer = task.Twice.Timed_Call(timeout, 10);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, 20);
}

TEST(Tasking, ErrorInAcceptBodyReachesCallerAndTaskGoesOn) {
  int task_saw = 0;
  std::string task_name, task_message;
  Probe task([&](Probe& t) {
    for (bool running = true; running;) {
      try {
        // An error in an accept body goes both ways: the caller gets it with its own type, and Run
        // raises it in the task as an Accept_Error carrying its name and message. `running` is
        // still true then, so the loop goes back to accepting.
        Select(t)
            .Accept(t.Twice, [](int n) {
              if (n < 0) throw Constraint_Error("negative");
              return 2 * n;
            })
            .Accept(t.Halt, [&] { running = false; })
            .Run();
      } catch (const Accept_Error& e) {
        ++task_saw;
        task_name = e.Full_Name();
        task_message = e.what();
      }
    }
  });
  try {
    task.Twice.Call(-1);
    ADD_FAILURE() << "no error reached the caller";
  } catch (const Constraint_Error& e) {
    EXPECT_STREQ(e.what(), "negative");
  }
  // Answered only if the task survived the error of the call before.
  EXPECT_EQ(task.Twice.Call(4), 8);
  task.Halt.Call();
  task.Stop();
  EXPECT_EQ(task_saw, 1);
  EXPECT_EQ(task_name, "CONSTRAINT_ERROR");
  EXPECT_EQ(task_message, "negative");
}

TEST(Tasking, CallsToAnEndedTaskFailAtOnce) {
  std::latch go(1);
  Probe task([&](Probe& t) {
    Select(t).Accept(t.Halt, [] {}).Run();
    go.wait();  // then ends without serving the Put queued meanwhile
  });
  task.Halt.Call();
  auto queued = std::async(std::launch::async, [&] { task.Put.Call(1); });
  // The call must be in the queue before the task ends, or this would test a call to an ended
  // task, as the later ones do.
  Await_Count(task.Put, 1);
  go.count_down();
  EXPECT_THROW(queued.get(), Tasking_Error);
  EXPECT_EQ(task.Put.Count(), 0u);
  task.Stop();
  EXPECT_TRUE(task.Terminated());

  try {
    task.Twice.Call(1);
    ADD_FAILURE() << "call to an ended task returned";
  } catch (const Tasking_Error& e) {
    EXPECT_STREQ(e.Full_Name(), "TASKING_ERROR");
  }
  // An ended task raises even for a timed call; a plain false would read as a timeout.
  EXPECT_THROW(task.Put.Timed_Call(5s, 1), Tasking_Error);
}

TEST(Tasking, TaskBlockedInSelectEnds) {
  // By its halt entry, by Stop with a terminate alternative, and by Stop without one.
  struct Case {
    const char* name;
    bool halt_entry;
    bool terminate;
  };
  const Case cases[] = {{"halt entry", true, false},
                        {"stop, terminate alternative", false, true},
                        {"stop, no terminate alternative", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::latch waiting(1);
    std::atomic<bool> cleaned_up{false};
    std::atomic<int> selects{0};
    auto task = std::make_unique<Probe>([&](Probe& t) {
      waiting.count_down();
      for (;;) {
        Select s(t);
        bool halted = false;
        s.Accept(t.Put, [](int) {}).Accept(t.Halt, [&] { halted = true; });
        if (c.terminate) s.Or_Terminate();
        // Counted before Run, so a select that returned and went round again would show as 2.
        ++selects;
        if (s.Run() == Selected::TERMINATE || halted) break;
      }
      cleaned_up = true;
    });
    waiting.wait();
    if (c.halt_entry) task->Halt.Call();
    task->Stop();
    EXPECT_TRUE(task->Terminated());
    // With neither a halt call nor a terminate alternative, Stop takes the task out of Run without
    // coming back to the loop, so the line that sets the flag is not reached.
    EXPECT_EQ(cleaned_up.load(), c.halt_entry || c.terminate);
    EXPECT_EQ(selects.load(), 1);
    EXPECT_THROW(task->Put.Call(1), Tasking_Error);
  }
}

TEST(Tasking, MisusedSelectRaisesInsteadOfWaitingForever) {
  std::atomic<int> raised{0};
  // Declared before `task`, whose body uses its Put entry, and so destroyed after it.
  Probe other([](Probe& t) { Select(t).Accept(t.Halt, [] {}).Run(); });
  Probe task([&](Probe& t) {
    try {  // every guard closed, no delay, no terminate
      Select(t).When(false).Accept(t.Put, [](int) {}).Run();
    } catch (const Tasking_Error&) {
      ++raised;
    }
    try {  // an entry of another task
      Select(t).Accept(other.Put, [](int) {}).Run();
    } catch (const Constraint_Error&) {
      ++raised;
    }
  });
  task.Stop();
  other.Halt.Call();
  EXPECT_EQ(raised.load(), 2);
}

TEST(Tasking, ThreadCarriesTheTaskNameCutTo15Characters) {
  std::string seen;
  Probe task(
      [&](Probe&) {
        // Linux holds a thread name in 16 bytes with its NUL, which leaves 15 characters: the cut
        // falls right after the dot. Name() still gives the full name.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen = name;
      },
      "main_interface.textual_thread");
  task.Stop();
  EXPECT_EQ(seen, "main_interface.");
  EXPECT_EQ(task.Name(), "main_interface.textual_thread");
}

}  // namespace
}  // namespace platform

namespace {

// Threads that take a held semaphore in turns, each holding it only for an instant: the pattern
// in which a waiter that saw it free and lost the race must still wake at the next release.
TEST(Binary_Semaphore, ExcludesAndWakesEveryWaiterThroughManyQuickTurns) {
  platform::Binary_Semaphore lock(1);
  // Plain variables on purpose, guarded by the semaphore alone. Two threads inside at once could
  // show as a `most_inside` of 2 or as fewer than 4 * 20000 turns; a lost wake-up would leave a
  // join waiting.
  long inside = 0, most_inside = 0, turns = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        platform::Hold hold(lock);
        most_inside = std::max(most_inside, ++inside);
        ++turns;
        --inside;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(turns, 80000);
  EXPECT_EQ(most_inside, 1);
  // All turns have been given back, so exactly one acquire succeeds: the first takes the
  // semaphore, the second finds it held.
  ASSERT_TRUE(lock.try_acquire());
  EXPECT_FALSE(lock.try_acquire());
  lock.release();
  platform::Binary_Semaphore taken(0);
  EXPECT_FALSE(taken.try_acquire());
}

}  // namespace
