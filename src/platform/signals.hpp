// The signals of the process: those that ask it to end (the terminal closed, an interrupt or a
// termination sent from outside) are taken by one thread and turned into a descriptor that the
// keyboard reader watches; those of a crash put the terminal back before the process dies.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace platform {

// SIGHUP, SIGINT and SIGTERM, taken by the thread "signals" with a signalfd, never by work in a
// handler. One object per process, made on the main thread before any other thread starts (the
// threads made later inherit the blocked mask, so no other thread is ever interrupted by these
// signals). For its life, SIGSEGV, SIGABRT, SIGBUS and SIGFPE have a handler that puts the
// terminal back (Restore_Terminal), after which the signal takes its default action (the
// process ends, with a core where the system makes one).
class Shutdown_Signals {
 public:
  // Blocks the three signals in the calling thread and starts the thread. Raises Io_Error when
  // the descriptors cannot be made.
  Shutdown_Signals();
  // Ends the thread, then puts back the signal mask and the crash actions found at creation.
  ~Shutdown_Signals();
  Shutdown_Signals(const Shutdown_Signals&) = delete;
  Shutdown_Signals& operator=(const Shutdown_Signals&) = delete;

  // A descriptor that becomes readable once one of the signals has come, and stays so. For
  // the object's life it is also the Shutdown_Descriptor (terminal.hpp), so that a screen
  // waiting for its own key ends its wait as well.
  int Wake_Descriptor() const { return wake_fd_; }

  // The first of the signals that came; 0 while none has.
  int Received() const { return received_.load(); }

 private:
  void Body();

  sigset_t previous_mask_{};
  struct sigaction previous_crash_[4]{};
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<int> received_{0};
  std::thread thread_;
};

// The first of the three signals that came while a Shutdown_Signals object lives; 0 when none
// has, or no object lives. Safe from any thread.
int Shutdown_Signal() noexcept;

}  // namespace platform
