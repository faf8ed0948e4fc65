#include "platform/terminal_scope.hpp"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/errors.hpp"
#include "platform/terminal.hpp"
#include "support/pty.hpp"

namespace {

using test_support::Pty;

TEST(Cooked_Terminal, GivesBackTheModeOfBeforeTheKeyLoopThenRawAgain) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const tcflag_t before = pty.Local_Flags();
  ASSERT_TRUE(before & ICANON);
  ASSERT_TRUE(before & ECHO);
  {
    platform::Raw_Terminal raw(pty.slave);
    ASSERT_FALSE(pty.Local_Flags() & (ICANON | ECHO));
    for (int round = 0; round < 2; ++round) {
      try {
        platform::Cooked_Terminal cooked(pty.slave);
        EXPECT_EQ(pty.Local_Flags() & (ICANON | ECHO), before & (ICANON | ECHO));
        if (round == 1) throw platform::End_Error("left early");
      } catch (const platform::End_Error&) {
      }
      EXPECT_FALSE(pty.Local_Flags() & (ICANON | ECHO)) << "round " << round;
    }
  }
  EXPECT_EQ(pty.Local_Flags() & (ICANON | ECHO), before & (ICANON | ECHO));
}

TEST(Cooked_Terminal, NothingChangesOnAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  { platform::Cooked_Terminal cooked(fds[0]); }
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(Read_Line, OneLineAtATimeWithoutReadingAhead) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "x  y\r\n\nlast";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  EXPECT_EQ(platform::Read_Line(fds[0]), "x  y");
  EXPECT_EQ(platform::Read_Line(fds[0]), "");
  EXPECT_EQ(platform::Read_Line(fds[0], 2), "la");  // the rest of a longer line is dropped
  EXPECT_THROW(platform::Read_Line(fds[0]), platform::End_Error);
  ::close(fds[0]);
}

// What a prompt line reads from `typed`, and what it echoes.
struct Prompt_Result {
  std::string line;
  std::string echo;
  std::string error;  // "End_Error", "Interrupted" or ""
};

std::string Drain(int fd) {
  std::string bytes;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

Prompt_Result Prompt(const std::string& typed, std::size_t limit = 4096) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {"", "", "pipe"};
  if (::write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return {};
  ::close(in[1]);
  Prompt_Result result;
  try {
    result.line = platform::Read_Prompt_Line(in[0], out[1], limit);
  } catch (const platform::End_Error&) {
    result.error = "End_Error";
  } catch (const platform::Interrupted&) {
    result.error = "Interrupted";
  }
  ::close(out[1]);
  result.echo = Drain(out[0]);
  ::close(out[0]);
  ::close(in[0]);
  return result;
}

TEST(Read_Prompt_Line, EscapeSequencesTypeNothingAndEditingKeysEdit) {
  struct Case {
    const char* typed;
    const char* line;
    const char* echo;
    const char* error = "";
  };
  const Case cases[] = {
      {"x y\n", "x y", "x y\n"},
      {"x\r", "x", "x\n"},
      // Arrows, Home and End of either terminal kind, F1 of xterm and of the linux console,
      // Shift+F1, Page up, Alt+b: nothing reaches the line or the screen.
      {"a\x1b[Ab\x1b[1~\x1b[4~\x1bOH\x1b[F\n", "ab", "ab\n"},
      {"\x1bOP\x1b[[A\x1b[1;2P\x1b[5~\x1b" "bc\n", "c", "c\n"},
      {"\x1b[11;5~-v\n", "-v", "-v\n"},
      // Erase takes back one character (a whole UTF-8 one), kill the line; other control
      // characters are ignored; TAB is a blank.
      {"ab\x7f\x7f\x7f" "c\n", "c", "ab\b \b\b \bc\n"},
      {"\xc3\xa9t\xc3\xa9\x08\x08z\n", "\xc3\xa9z", "\xc3\xa9t\xc3\xa9\b \b\b \bz\n"},
      {"abc\x15x\x01\x02\n", "x", "abc\b \b\b \b\b \bx\n"},
      {"a\tb\n", "a\tb", "a b\n"},
      // Ctrl-C cancels whatever was typed; Ctrl-D ends the input only on an empty line.
      {"abc\x03" "def\n", "", "abc", "Interrupted"},
      {"\x04", "", "", "End_Error"},
      {"a\x04\n", "a", "a\n"},
      // The input ends: what was typed is the line; nothing typed is the end.
      {"ab", "ab", "ab\n"},
      {"", "", "", "End_Error"},
      {"ab\x1b[", "ab", "ab\n"},
  };
  for (const auto& c : cases) {
    const auto result = Prompt(c.typed);
    EXPECT_EQ(result.line, c.line) << "typed " << testing::PrintToString(std::string(c.typed));
    EXPECT_EQ(result.echo, c.echo) << "typed " << testing::PrintToString(std::string(c.typed));
    EXPECT_EQ(result.error, c.error) << "typed " << testing::PrintToString(std::string(c.typed));
  }
}

// A shut-down asked while a line is being typed ends the read, whatever was typed: no half
// line is taken as the answer.
TEST(Read_Prompt_Line, EndsOnTheShutDownDescriptor) {
  int in[2];
  int out[2];
  int wake[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(wake), 0);
  platform::Set_Shutdown_Descriptor(wake[0]);
  ASSERT_EQ(::write(in[1], "ab", 2), 2);
  std::thread wake_up([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // "ab" read, the read waits
    EXPECT_EQ(::write(wake[1], "x", 1), 1);
  });
  EXPECT_THROW(platform::Read_Prompt_Line(in[0], out[1]), platform::End_Error);
  wake_up.join();
  platform::Set_Shutdown_Descriptor(-1);
  ::close(out[1]);
  EXPECT_EQ(Drain(out[0]), "ab");
  for (int fd : {in[0], in[1], out[0], wake[0], wake[1]}) ::close(fd);
}

TEST(Read_Prompt_Line, KeepsAtMostTheLimitAndNeverHalfACharacter) {
  EXPECT_EQ(Prompt("abcd\n", 3).line, "abc");
  EXPECT_EQ(Prompt("ab\xc3\xa9z\n", 3).line, "ab");  // "é" needs two bytes: neither is kept
  EXPECT_EQ(Prompt("abcd\x7f" "e\n", 3).line, "abe");  // erasing makes room again
  EXPECT_EQ(Prompt("ab\xc3\xa9z\n", 4).line, "ab\xc3\xa9");
}

TEST(Read_Prompt_Line, OnATerminalReadsKeyByKeyWithoutItsEchoThenPutsTheModeBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const tcflag_t before = pty.Local_Flags();
  ASSERT_TRUE(before & (ICANON | ECHO | ISIG));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::string error;
  std::thread reader([&] {
    try {
      platform::Read_Prompt_Line(pty.slave, out[1]);
    } catch (const platform::Interrupted&) {
      error = "Interrupted";
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  // The keys are typed once the prompt has taken the terminal over: no line end after the
  // arrow, so a line discipline still in line mode would hold them back.
  for (int i = 0; i < 5000 && (pty.Local_Flags() & ICANON); ++i) ::usleep(1000);
  const std::string typed = "x\x1b[Dy\x03";
  ASSERT_EQ(::write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  reader.join();
  EXPECT_EQ(error, "Interrupted");
  ::close(out[1]);
  EXPECT_EQ(Drain(out[0]), "xy");
  ::close(out[0]);
  EXPECT_EQ(pty.Local_Flags(), before);
  // Nothing was echoed by the terminal itself.
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);
}

TEST(Discard_Input, DropsWhatWasTypedAndNotRead) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  platform::Raw_Terminal raw(pty.slave);
  ASSERT_EQ(::write(pty.master, "\x1bOP", 3), 3);
  pollfd p{pty.slave, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  ASSERT_EQ(platform::Read_Key(pty.slave), 27);
  platform::Discard_Input(pty.slave);
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "bytes left to read";
  ASSERT_EQ(::write(pty.master, "z", 1), 1);
  EXPECT_EQ(platform::Read_Key(pty.slave), L'z');  // later keys come as before
}

}  // namespace
