#include "platform/tasking.hpp"

#include <pthread.h>

#include <algorithm>

namespace platform {

using tasking_detail::Call;

Task::Task(std::string name) : name_(std::move(name)) {}

Task::~Task() { Stop(); }

void Task::Start(std::function<void()> body) {
  {
    std::lock_guard lock(mutex_);
    if (started_ || ended_) PLATFORM_RAISE(Tasking_Error);
    started_ = true;
  }
  thread_ = std::jthread([this, body = std::move(body)] {
    // The system keeps 15 characters of a thread name and refuses longer ones.
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    try {
      body();
    } catch (const Task_Stopped&) {
    } catch (...) {
      // As a task that dies of an error: it ends, and its callers learn it from Tasking_Error.
    }
    End();
  });
}

void Task::End() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  served_.notify_all();
}

void Task::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (!started_) {
      ended_ = true;
      served_.notify_all();
    }
    calls_.notify_all();
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool Task::Terminated() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::size_t Entry_Base::Count() const {
  std::lock_guard lock(owner_.mutex_);
  return queue_.size();
}

bool Entry_Base::Submit(Call& call,
                        std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(owner_.mutex_);
  if (owner_.ended_) PLATFORM_RAISE(Tasking_Error);
  call.order = owner_.next_order_++;
  Select* waiting = owner_.waiting_;
  if (waiting != nullptr && waiting->claimed_ == nullptr && waiting->Is_Open(this)) {
    // The task is waiting on this entry right now: the call is accepted at once, so that a
    // short timed call is not lost to the time the task takes to wake up.
    waiting->claimed_ = &call;
    waiting->claimed_entry_ = this;
    call.state = Call::State::ACCEPTED;
  } else {
    queue_.push_back(&call);
  }
  owner_.calls_.notify_all();

  auto over = [&] {
    return call.state == Call::State::DONE ||
           (call.state == Call::State::QUEUED && owner_.ended_);
  };
  bool in_time = true;
  if (deadline) {
    in_time = owner_.served_.wait_until(lock, *deadline, over);
  }
  if (!in_time && call.state == Call::State::QUEUED) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &call));
    return false;
  }
  // Accepted calls are waited for to their end, whatever the deadline.
  owner_.served_.wait(lock, over);
  if (call.state == Call::State::QUEUED) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &call));
    PLATFORM_RAISE(Tasking_Error);
  }
  return true;
}

Select& Select::Or_Delay(Duration delay, std::function<void()> body) {
  delay_ = delay;
  on_delay_ = std::move(body);
  return *this;
}

Select& Select::Or_Terminate() {
  terminate_ = true;
  return *this;
}

void Select::Check_Owner(const Entry_Base& entry) const {
  if (&entry.owner_ != &task_) PLATFORM_RAISE(Constraint_Error);
}

bool Select::Is_Open(const Entry_Base* entry) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const Alternative& a) { return a.entry == entry; });
}

Selected Select::Run() {
  std::unique_lock lock(task_.mutex_);
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (delay_) deadline = std::chrono::steady_clock::now() + *delay_;
  if (open_.empty() && !deadline && !terminate_) PLATFORM_RAISE(Tasking_Error);

  for (;;) {
    if (claimed_ != nullptr) {
      Call& call = *std::exchange(claimed_, nullptr);
      return Serve(lock, call, claimed_entry_);
    }
    // Among the open entries, the call that arrived first, or the first listed entry with a
    // call waiting. (A call claimed while the task waited needs no such choice: the task only
    // waits when no open entry has a call.)
    Entry_Base* first = nullptr;
    for (const Alternative& a : open_) {
      if (a.entry->queue_.empty()) continue;
      if (first == nullptr || a.entry->queue_.front()->order < first->queue_.front()->order) {
        first = a.entry;
      }
      if (ordered_) break;
    }
    if (first != nullptr) {
      Call& call = *first->queue_.front();
      first->queue_.pop_front();
      call.state = Call::State::ACCEPTED;
      return Serve(lock, call, first);
    }
    if (task_.stopping_) {
      if (terminate_) return Selected::TERMINATE;
      throw Task_Stopped{};
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      lock.unlock();
      if (on_delay_) on_delay_();
      return Selected::DELAY;
    }
    task_.waiting_ = this;
    if (deadline) {
      task_.calls_.wait_until(lock, *deadline);
    } else {
      task_.calls_.wait(lock);
    }
    task_.waiting_ = nullptr;
  }
}

namespace {

// The task's own copy of an error its accept body raised: built in the task's thread before the
// caller is released, so that the two threads never share one exception object.
std::exception_ptr Echo_Of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return std::make_exception_ptr(Accept_Error(e.what(), e.Full_Name()));
  } catch (const std::exception& e) {
    return std::make_exception_ptr(Accept_Error(e.what(), "ERROR"));
  } catch (...) {
    return std::make_exception_ptr(Accept_Error("", "ERROR"));
  }
}

}  // namespace

Selected Select::Serve(std::unique_lock<std::mutex>& lock, Call& call, const Entry_Base* entry) {
  auto alternative = std::find_if(open_.begin(), open_.end(),
                                  [&](const Alternative& a) { return a.entry == entry; });
  lock.unlock();
  std::exception_ptr error, echo;
  try {
    alternative->serve(call);
  } catch (const Task_Stopped&) {
    // A Select nested in the body saw the stop: the task unwinds, the call did not complete.
    error = std::make_exception_ptr(Tasking_Error(PLATFORM_UNIT_LINE()));
    echo = std::make_exception_ptr(Task_Stopped{});
  } catch (...) {
    error = std::current_exception();
    echo = Echo_Of(error);
  }
  lock.lock();
  call.error = std::move(error);
  call.state = Call::State::DONE;  // from here on the caller may return and `call` vanish
  task_.served_.notify_all();
  lock.unlock();
  if (echo) std::rethrow_exception(echo);
  return Selected::ENTRY;
}

}  // namespace platform
