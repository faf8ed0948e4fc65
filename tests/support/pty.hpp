// A pseudo-terminal for tests of terminal handling: the program's side (`slave`) and the
// user's (`master`). Either is -1 when it could not be opened.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace test_support {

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
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  tcflag_t Local_Flags() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
  int master = -1;
  int slave = -1;
};

}  // namespace test_support
