#include "platform/terminal.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace platform {
namespace {

// A pseudo-terminal: the test types on the master side; the code under test owns the slave.
class Terminal_Pty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  static bool Readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0;
  }
  static bool Raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

  int master_ = -1;
  int slave_ = -1;
};

class Terminal_Pipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close_Writer() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(Terminal_Pty, RawModeReadsKeysAtOnceWithoutEchoAndRestoresOnEveryExit) {
  ASSERT_FALSE(Raw(Settings()));
  {
    Raw_Terminal raw(slave_);
    ASSERT_TRUE(raw.Active());
    EXPECT_TRUE(Raw(Settings()));
    Type("x");  // no line end: only a raw terminal hands it over
    ASSERT_TRUE(Readable(slave_, 2000));
    EXPECT_EQ(Read_Key(slave_), L'x');
    EXPECT_FALSE(Readable(master_, 50)) << "the key was echoed";
  }
  EXPECT_FALSE(Raw(Settings()));

  // Leaving by an error restores too.
  try {
    Raw_Terminal raw(slave_);
    throw std::runtime_error("failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Raw(Settings()));

  // The failure path restores while the guard is still alive.
  Raw_Terminal raw(slave_);
  ASSERT_TRUE(Raw(Settings()));
  Restore_Terminal();
  EXPECT_FALSE(Raw(Settings()));
}

TEST_F(Terminal_Pty, HungUpTerminalEndsInput) {
  Raw_Terminal raw(slave_);
  close(master_);
  master_ = -1;
  EXPECT_THROW(Read_Key(slave_), End_Error);
}

TEST_F(Terminal_Pipe, NotATerminalIsLeftAlone) {
  Raw_Terminal raw(fds_[0]);
  EXPECT_FALSE(raw.Active());
  Restore_Terminal();  // nothing registered: does nothing
  Feed("k");
  EXPECT_EQ(Read_Key(fds_[0]), L'k');
}

TEST_F(Terminal_Pipe, KeysAreDecodedFromUtf8OneAtATime) {
  struct Case {
    const char* name;
    std::string bytes;
    wchar_t key;
  };
  const Case cases[] = {
      {"ASCII", "a", L'a'},
      {"escape", "\x1b", 0x1B},
      {"two bytes", "\xC3\xA9", 0xE9},
      {"three bytes", "\xE2\x82\xAC", 0x20AC},
      {"highest 16-bit", "\xEF\xBF\xBF", 0xFFFF},
      {"above 16 bits", "\xF0\x9F\x98\x80", 0xFFFD},
      {"stray continuation", "\x80", 0xFFFD},
      {"invalid lead", "\xFF", 0xFFFD},
      {"overlong", "\xE0\x80\xAF", 0xFFFD},
      {"surrogate", "\xED\xA0\x80", 0xFFFD},
      {"broken sequence", "\xC3\x41", 0xFFFD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each key is followed by the next one: nothing beyond the key may be taken.
    Feed(c.bytes + "z");
    EXPECT_EQ(Read_Key(fds_[0]), c.key);
    EXPECT_EQ(Read_Key(fds_[0]), L'z');
  }
}

TEST_F(Terminal_Pipe, EndOfInputRaisesEndError) {
  Feed("\xE2\x82");  // a key cut short
  Close_Writer();
  EXPECT_THROW(Read_Key(fds_[0]), End_Error);
  EXPECT_THROW(Read_Key(fds_[0]), End_Error);
}

TEST_F(Terminal_Pipe, ImmediateReadAnswersNothingWhenNoKeyWaits) {
  EXPECT_EQ(Read_Key_Immediate(fds_[0]), std::nullopt);
  Feed("\xC3\xA9");
  EXPECT_EQ(Read_Key_Immediate(fds_[0]), std::optional<wchar_t>(0xE9));
  EXPECT_EQ(Read_Key_Immediate(fds_[0]), std::nullopt);
}

// A key that follows within the time is read; a later one is left for later; the wake ends
// the wait even with a key waiting.
TEST_F(Terminal_Pipe, KeyWithinATimeComesOnlyWhenItFollowsAtOnce) {
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  EXPECT_EQ(Read_Key_Within(fds_[0], wake[0], 20), std::nullopt);
  EXPECT_EQ(Read_Key_Within(fds_[0], -1, 0), std::nullopt);
  Feed("O\xC3\xA9");
  EXPECT_EQ(Read_Key_Within(fds_[0], wake[0], 20), std::optional<wchar_t>(L'O'));
  ASSERT_EQ(write(wake[1], "x", 1), 1);
  EXPECT_THROW(Read_Key_Within(fds_[0], wake[0], 20), End_Error);
  EXPECT_EQ(Read_Key_Within(fds_[0], -1, 20), std::optional<wchar_t>(0xE9));
  Close_Writer();
  EXPECT_THROW(Read_Key_Within(fds_[0], -1, 20), End_Error);
  close(wake[0]);
  close(wake[1]);
}

// The screens that read their own key end their wait once the shut-down descriptor is
// readable, and not before: a key typed meanwhile is read as usual.
TEST_F(Terminal_Pipe, WholeKeyEndsOnTheShutDownDescriptor) {
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  Set_Shutdown_Descriptor(wake[0]);
  Feed("\x1b[Aq");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), 0x1B);
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'q');
  std::thread wake_up([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the read is waiting
    EXPECT_EQ(write(wake[1], "x", 1), 1);
  });
  EXPECT_THROW(Read_Whole_Key(fds_[0]), End_Error);
  wake_up.join();
  Set_Shutdown_Descriptor(-1);
  Feed("r");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'r');
  close(wake[0]);
  close(wake[1]);
}

// A key's whole sequence goes with it; the key typed after it stays to be read.
TEST_F(Terminal_Pipe, WholeKeyTakesTheRestOfItsEscapeSequence) {
  struct Case {
    const char* name;
    std::string bytes;
    wchar_t key;
  };
  const Case cases[] = {
      {"linux F5", "\x1b[[E", 0x1B},
      {"F6", "\x1b[17~", 0x1B},
      {"arrow", "\x1b[A", 0x1B},
      {"shifted F1 with parameters", "\x1b[1;2P", 0x1B},
      {"SS3 F1", "\x1bOP", 0x1B},
      {"Alt and a letter", "\x1b" "a", 0x1B},
      {"Alt and a two-byte letter", "\x1b\xC3\xA9", 0x1B},
      {"meta-prefixed arrow", "\x1b\x1b[B", 0x1B},
      {"plain letter", "q", L'q'},
      {"two-byte letter", "\xC3\xA9", 0xE9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(c.bytes + "z");
    EXPECT_EQ(Read_Whole_Key(fds_[0]), c.key);
    EXPECT_EQ(Read_Key_Immediate(fds_[0]), std::optional<wchar_t>(L'z'));
  }
}

TEST_F(Terminal_Pipe, WholeKeyStopsWhereTheBytesStop) {
  // The Esc key alone: nothing follows, so the key typed later is a key of its own.
  Feed("\x1b");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), 0x1B);
  Feed("z");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'z');

  // A sequence cut short takes what came, not the later keys.
  Feed("\x1b[1");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), 0x1B);
  Feed("[A");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'[');
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'A');

  // A run of parameter bytes is bounded.
  Feed("\x1b[" + std::string(40, '1') + "~");
  EXPECT_EQ(Read_Whole_Key(fds_[0]), 0x1B);
  std::wstring left;
  while (auto key = Read_Key_Immediate(fds_[0])) left += *key;
  EXPECT_EQ(left, std::wstring(9, L'1') + L"~");

  // The end of input inside a sequence ends it; the next read tells the end.
  Feed("z\x1b[");
  Close_Writer();
  EXPECT_EQ(Read_Whole_Key(fds_[0]), L'z');
  EXPECT_EQ(Read_Whole_Key(fds_[0]), 0x1B);
  EXPECT_THROW(Read_Whole_Key(fds_[0]), End_Error);
}

TEST_F(Terminal_Pipe, SequencesFromSeveralThreadsNeverInterleave) {
  // Sequences larger than the pipe's atomic write size, written while a reader drains:
  // without the lock the kernel would split and mix them.
  constexpr std::size_t kSize = 20000;
  constexpr int kThreads = 4, kWrites = 20;
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      std::string sequence(kSize, static_cast<char>('A' + t));
      for (int i = 0; i < kWrites; ++i) Write_Output(fds_[1], sequence);
    });
  }
  for (auto& w : writers) w.join();
  Close_Writer();
  reader.join();
  ASSERT_EQ(received.size(), kSize * kThreads * kWrites);
  for (std::size_t at = 0; at < received.size(); at += kSize) {
    ASSERT_EQ(std::string(received, at, kSize), std::string(kSize, received[at]))
        << "sequence at " << at << " was split";
  }
}

TEST(Terminal, WriteFailureIsReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_THROW(Write_Output(fds[1], "lost"), Io_Error);
}

}  // namespace
}  // namespace platform
