#include "platform/signals.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files.hpp"
#include "platform/terminal.hpp"

namespace platform {
namespace {

constexpr int Crash_Signals[4] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// The live object's first signal, for those that only hold the shut-down descriptor.
std::atomic<int> first_signal{0};

sigset_t Shutdown_Set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Only async-signal-safe work: tcsetattr and tcflush, then the signal again. It is blocked
// while the handler runs and the handler is reset by SA_RESETHAND, so it is delivered with its
// default action as soon as the handler returns, whether it came from a fault or from kill.
// Keys typed and not read are dropped, as on every other way out, so none reaches the shell.
void On_Crash(int signal) {
  Restore_Terminal();
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::raise(signal);
}

void Signal(int fd) {
  std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void Raise(const char* what) {
  throw Io_Error(std::string("signals: ") + what + ": " + std::strerror(errno));
}

}  // namespace

Shutdown_Signals::Shutdown_Signals() {
  const sigset_t set = Shutdown_Set();
  if (::pthread_sigmask(SIG_BLOCK, &set, &previous_mask_) != 0) Raise("mask");
  signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ < 0 || stop_fd_ < 0 || wake_fd_ < 0) {
    for (int fd : {signal_fd_, stop_fd_, wake_fd_})
      if (fd >= 0) ::close(fd);
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    Raise("descriptors");
  }
  struct sigaction crash {};
  crash.sa_handler = On_Crash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 4; ++i) ::sigaction(Crash_Signals[i], &crash, &previous_crash_[i]);
  first_signal.store(0);
  thread_ = std::thread([this] { Body(); });
  // The screens that read their own keys end their wait on it too.
  Set_Shutdown_Descriptor(wake_fd_);
}

Shutdown_Signals::~Shutdown_Signals() {
  Set_Shutdown_Descriptor(-1);
  first_signal.store(0);
  Signal(stop_fd_);
  thread_.join();
  for (int i = 0; i < 4; ++i) ::sigaction(Crash_Signals[i], &previous_crash_[i], nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  ::close(signal_fd_);
  ::close(stop_fd_);
  ::close(wake_fd_);
}

void Shutdown_Signals::Body() {
  ::pthread_setname_np(::pthread_self(), "signals");
  for (;;) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    signalfd_siginfo info{};
    ssize_t n = ::read(signal_fd_, &info, sizeof info);
    if (n != static_cast<ssize_t>(sizeof info)) continue;
    int expected = 0;
    if (received_.compare_exchange_strong(expected, static_cast<int>(info.ssi_signo)))
      first_signal.store(static_cast<int>(info.ssi_signo));
    // Later signals change nothing: the shut-down they ask for has begun.
    Signal(wake_fd_);
  }
}

int Shutdown_Signal() noexcept { return first_signal.load(); }

}  // namespace platform
