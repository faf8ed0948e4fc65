// Tasks with entries, served by rendezvous.
//
// A task is an object that owns one named thread (class Task). Its entries are members of the
// task class (Entry<R(Args...)>). A caller of an entry blocks until the task's thread accepts
// the call in a Select and has run the accept body; the body's result, or the error it raised,
// comes back to the caller, which is released as soon as the body ends, before the task goes
// on. Calls queue per entry in arrival order. A Select waits on several entries at once, each
// under an optional guard, with an optional delay alternative and an optional terminate
// alternative. Once the task's body has returned, every call fails at once with Tasking_Error.
//
//   class Counter : public platform::Task {
//    public:
//     platform::Entry<void(int)> Add{*this};
//     platform::Entry<int()> Total{*this};
//     platform::Entry<void()> Halt{*this};
//     Counter() : Task("app.counter") { Start([this] { Body(); }); }
//     ~Counter() override { Stop(); }  // before the entries go away
//
//    private:
//     void Body() {
//       for (bool running = true; running;) {
//         platform::Select(*this)
//             .Accept(Add, [&](int n) { sum_ += n; })
//             .When(sum_ > 0).Accept(Total, [&] { return sum_; })
//             .Accept(Halt, [&] { running = false; })
//             .Run();
//       }
//     }
//     int sum_ = 0;
//   };
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/time.hpp"

namespace platform {

// A call to a task that has ended (or ended while the call waited); a Select that could never
// be satisfied (no open alternative, no delay, no terminate).
PLATFORM_DECLARE_ERROR(Tasking_Error, "TASKING_ERROR");

// Thrown out of a Select without a terminate alternative once the task was stopped (Stop), so
// that the body unwinds. Deliberately not a platform::Error nor a std::exception: handlers of
// those let it pass. A body that catches everything (catch (...)) must rethrow it.
struct Task_Stopped {};

// What the task itself gets of an error raised in one of its accept bodies: the caller gets
// the error object itself; the task, which may handle it at the same moment, gets this
// separate one with the same full name and message.
class Accept_Error : public Error {
 public:
  Accept_Error(const std::string& message, std::string full_name)
      : Error(message), full_name_(std::move(full_name)) {}
  const char* Full_Name() const noexcept override { return full_name_.c_str(); }

 private:
  std::string full_name_;
};

class Select;
class Entry_Base;

namespace tasking_detail {
// One entry call; it lives on the caller's stack until the call is over.
struct Call {
  enum class State { QUEUED, ACCEPTED, DONE };
  State state = State::QUEUED;
  std::uint64_t order = 0;  // arrival order over all entries of the task
  std::exception_ptr error;
};
}  // namespace tasking_detail

// The thread of a task and the lock its entries share. Use it as a base (or member) of the
// task class; the entries name it when they are built.
class Task {
 public:
  // `name` is the thread's name; the system shows its first 15 characters.
  explicit Task(std::string name);
  // Stops the task (see Stop). A derived class whose body uses its own members must call Stop
  // in its own destructor, since those members are gone by the time this one runs.
  virtual ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Starts the thread running `body`. Once only (Tasking_Error otherwise). An error escaping
  // the body ends the task like a return does.
  void Start(std::function<void()> body);

  // Asks the task to end and waits until its body has returned: a Select with a terminate
  // alternative then returns TERMINATE, any other Select throws Task_Stopped; calls already
  // queued on open entries are served first. A task never started ends at once. Called by the
  // owner; from the task's own thread it only makes the request.
  void Stop();

  // True once the body has returned (or the task was stopped before it started).
  bool Terminated() const;

  const std::string& Name() const { return name_; }

 private:
  friend class Entry_Base;
  friend class Select;

  void End();

  std::string name_;
  mutable std::mutex mutex_;          // guards everything below, and every entry's queue
  std::condition_variable calls_;     // the task waits here for a call or for Stop
  std::condition_variable served_;    // callers wait here for the end of their call
  std::uint64_t next_order_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  bool ended_ = false;
  Select* waiting_ = nullptr;         // the Select the task is blocked in, if any
  std::jthread thread_;
};

// What an entry has in common whatever its signature: the queue of its calls.
class Entry_Base {
 public:
  Entry_Base(const Entry_Base&) = delete;
  Entry_Base& operator=(const Entry_Base&) = delete;

  // Number of calls queued now and not yet accepted.
  std::size_t Count() const;

 protected:
  explicit Entry_Base(Task& owner) : owner_(owner) {}
  ~Entry_Base() = default;

  // Queues `call` and waits for its end. With a deadline, a call still queued when it passes
  // is withdrawn and false returned. Raises Tasking_Error when the task has ended, or ends
  // while the call is queued.
  bool Submit(tasking_detail::Call& call,
              std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  friend class Select;
  Task& owner_;
  std::deque<tasking_detail::Call*> queue_;  // guarded by owner_.mutex_
};

template <class Signature>
class Entry;

// An entry taking Args and answering R. Arguments are copied into the call; the accept body
// gets them as lvalues. Any thread but the owning task's may call.
template <class R, class... Args>
class Entry<R(Args...)> : public Entry_Base {
 public:
  explicit Entry(Task& owner) : Entry_Base(owner) {}

  // Blocks until the task has accepted the call and run the accept body; answers its result
  // or raises its error. Tasking_Error when the task has ended.
  R Call(Args... args) {
    Pending call(std::forward<Args>(args)...);
    Submit(call, std::nullopt);
    if (call.error) std::rethrow_exception(call.error);
    if constexpr (!std::is_void_v<R>) return std::move(*call.result);
  }

  // As Call, but gives up when the task has not accepted the call within `timeout`: the call
  // is then withdrawn and never runs. A call accepted in time is waited for to its end. Answers
  // whether the call ran (void entries) or its result if it ran.
  auto Timed_Call(Duration timeout, Args... args) {
    Pending call(std::forward<Args>(args)...);
    bool ran = Submit(call, std::chrono::steady_clock::now() + timeout);
    if (ran && call.error) std::rethrow_exception(call.error);
    if constexpr (std::is_void_v<R>) {
      return ran;
    } else {
      return ran ? std::optional<R>(std::move(*call.result)) : std::optional<R>();
    }
  }

 private:
  friend class Select;
  struct Pending : tasking_detail::Call {
    template <class... A>
    explicit Pending(A&&... a) : args(std::forward<A>(a)...) {}
    std::tuple<std::decay_t<Args>...> args;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
  };
};

// Outcome of Select::Run.
enum class Selected { ENTRY, DELAY, TERMINATE };

// One selective wait of a task over its own entries; build it, then Run it once, from the
// task's own thread only. Guards are plain values taken when the Select is built.
class Select {
 public:
  explicit Select(Task& task) : task_(task) {}
  Select(const Select&) = delete;
  Select& operator=(const Select&) = delete;

  // The next Accept is open only if `guard` holds.
  Select& When(bool guard) {
    next_guard_ = guard;
    return *this;
  }

  // Serves `entry` with `body`, called with the call's arguments; its result is the answer.
  // Constraint_Error when the entry belongs to another task.
  template <class R, class... Args, class Body>
  Select& Accept(Entry<R(Args...)>& entry, Body body) {
    Check_Owner(entry);
    bool open = std::exchange(next_guard_, true);
    if (!open) return *this;
    using Pending = typename Entry<R(Args...)>::Pending;
    open_.push_back({&entry, [body = std::move(body)](tasking_detail::Call& base) mutable {
                       auto& call = static_cast<Pending&>(base);
                       if constexpr (std::is_void_v<R>) {
                         std::apply(body, call.args);
                       } else {
                         call.result.emplace(std::apply(body, call.args));
                       }
                     }});
    return *this;
  }

  // When no call has come within `delay`, runs `body` instead (nothing if empty).
  Select& Or_Delay(Duration delay, std::function<void()> body = {});

  // Lets the Select end with TERMINATE when the task is stopped and no call waits.
  Select& Or_Terminate();

  // When calls wait on several open entries, serves the entry listed first rather than the
  // call that arrived first: for tasks whose design fixes an order among their entries.
  Select& Ordered() {
    ordered_ = true;
    return *this;
  }

  // Waits for the first of: a call on an open entry (the earliest arrived is served first, or
  // the first listed in an Ordered select), the delay, the stop. An error of the accept body reaches the caller, and is raised here
  // as an Accept_Error.
  // Tasking_Error when nothing could ever end the wait; Task_Stopped as told by Task::Stop.
  Selected Run();

 private:
  friend class Entry_Base;
  struct Alternative {
    Entry_Base* entry;
    std::function<void(tasking_detail::Call&)> serve;
  };

  void Check_Owner(const Entry_Base& entry) const;
  bool Is_Open(const Entry_Base* entry) const;
  Selected Serve(std::unique_lock<std::mutex>& lock, tasking_detail::Call& call,
                 const Entry_Base* entry);

  Task& task_;
  std::vector<Alternative> open_;
  bool next_guard_ = true;
  std::optional<Duration> delay_;
  std::function<void()> on_delay_;
  bool terminate_ = false;
  bool ordered_ = false;
  // A call handed straight to this Select while it waited (guarded by the task's lock).
  tasking_detail::Call* claimed_ = nullptr;
  Entry_Base* claimed_entry_ = nullptr;
};

// A binary semaphore (std::binary_semaphore's operations) on a mutex and a condition variable.
// The standard one of this toolchain's library (GCC 12) can lose a release: a waiter that saw
// it free and lost the race to another thread then sleeps until the count changes from 1,
// which it never does once the other thread has released it again; the semaphore stays free
// with its waiter asleep for ever.
class Binary_Semaphore {
 public:
  explicit Binary_Semaphore(std::ptrdiff_t Count) : free_(Count > 0) {}
  Binary_Semaphore(const Binary_Semaphore&) = delete;
  Binary_Semaphore& operator=(const Binary_Semaphore&) = delete;

  void acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return free_; });
    free_ = false;
  }
  bool try_acquire() {
    std::lock_guard lock(mutex_);
    return std::exchange(free_, false);
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      free_ = true;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool free_;
};

// Holds a binary semaphore for a scope: what std::lock_guard does for a mutex.
class Hold {
 public:
  explicit Hold(Binary_Semaphore& lock) : lock_(lock) { lock_.acquire(); }
  ~Hold() { lock_.release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  Binary_Semaphore& lock_;
};

}  // namespace platform
