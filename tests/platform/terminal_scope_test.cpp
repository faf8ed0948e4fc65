#include "platform/terminal_scope.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/errors.hpp"
#include "platform/terminal.hpp"

namespace {

// A pseudo-terminal: the program's side (`slave`) and the user's (`master`).
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  tcflag_t Local_Flags() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
  int master = -1;
  int slave = -1;
};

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

}  // namespace
