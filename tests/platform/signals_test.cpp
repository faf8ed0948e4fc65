#include "platform/signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/errors.hpp"
#include "platform/terminal.hpp"
#include "support/pty.hpp"

namespace {

using namespace std::chrono_literals;

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1;
}

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
};

// Each of the three signals, sent to the process as `kill` would, ends a key read that is
// waiting, and a thread started after the object never sees the signal itself (it would die
// of it: these signals end a process by default).
TEST(Shutdown_Signals, ASignalEndsTheWaitingKeyReadInsteadOfTheProcess) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    platform::Shutdown_Signals signals;
    EXPECT_EQ(signals.Received(), 0);
    EXPECT_FALSE(Readable(signals.Wake_Descriptor(), 0));
    Pipe keys;
    ASSERT_EQ(::write(keys.fds[1], "a", 1), 1);
    auto reader = std::async(std::launch::async, [&] {
      wchar_t first = platform::Read_Key(keys.fds[0], signals.Wake_Descriptor());
      bool ended = false;
      try {
        platform::Read_Key(keys.fds[0], signals.Wake_Descriptor());  // no byte: waits
      } catch (const platform::End_Error&) {
        ended = true;
      }
      return std::make_pair(first, ended);
    });
    std::this_thread::sleep_for(50ms);  // let the reader block (either way the read must end)
    ASSERT_EQ(::kill(::getpid(), signal), 0);
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    auto [first, ended] = reader.get();
    EXPECT_EQ(first, L'a');
    EXPECT_TRUE(ended);
    EXPECT_EQ(signals.Received(), signal);
    EXPECT_TRUE(Readable(signals.Wake_Descriptor(), 0));  // and stays so
    // A second signal changes nothing.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(signals.Received(), signal);
  }
}

// A screen that reads its own key (a whole key, a prompt line) waits on the same wake: a
// signal ends its wait as it ends the key loop's. The object's end takes the wake back.
TEST(Shutdown_Signals, ASignalEndsTheWaitOfTheScreensThatReadTheirOwnKeys) {
  {
    platform::Shutdown_Signals signals;
    EXPECT_EQ(platform::Shutdown_Descriptor(), signals.Wake_Descriptor());
    Pipe keys;
    auto reader = std::async(std::launch::async, [&] {
      try {
        platform::Read_Whole_Key(keys.fds[0]);
      } catch (const platform::End_Error&) {
        return true;
      }
      return false;
    });
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(reader.get());
  }
  EXPECT_EQ(platform::Shutdown_Descriptor(), -1);
}

// Without a wake descriptor readable, keys come through unchanged.
TEST(Shutdown_Signals, KeysReadAsUsualWhileNoSignalCame) {
  platform::Shutdown_Signals signals;
  Pipe keys;
  ASSERT_EQ(::write(keys.fds[1], "\x03\xC3\xA9", 3), 3);
  EXPECT_EQ(platform::Read_Key(keys.fds[0], signals.Wake_Descriptor()), 3);
  EXPECT_EQ(platform::Read_Key(keys.fds[0], signals.Wake_Descriptor()), 0xE9);
}

// A crash signal puts the terminal back first: here, with no terminal in raw mode, the
// process must still die of the signal itself.
TEST(Shutdown_SignalsDeathTest, ACrashSignalTakesItsDefaultAction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::Shutdown_Signals signals;
        ::raise(SIGSEGV);
        ::_exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
}

// A crash drops what was typed and not read, as every other way out: the shell that gets the
// terminal back must not find the rest of a key.
TEST(Shutdown_Signals, ACrashDropsTheKeysNotRead) {
  test_support::Pty pty;
  ASSERT_GE(pty.slave, 0);
  platform::Raw_Terminal raw(pty.slave);
  ASSERT_EQ(::write(pty.master, "\x1b[A", 3), 3);
  ASSERT_TRUE(Readable(pty.slave, 1000));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pty.slave, STDIN_FILENO);
    platform::Shutdown_Signals signals;
    ::raise(SIGABRT);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_FALSE(Readable(pty.slave, 0)) << "bytes left to read";
}

}  // namespace
