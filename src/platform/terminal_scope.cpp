#include "platform/terminal_scope.hpp"

#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/terminal.hpp"

namespace platform {

Cooked_Terminal::Cooked_Terminal(int fd, bool interrupt_ends_line) : fd_(fd) {
  if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
  active_ = true;
  // The settings of before the key loop are kept by the terminal layer itself.
  Restore_Terminal();
  if (!interrupt_ends_line) return;
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) return;
  // The line discipline hands the typed line over at once when the key ends it.
  line.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  if (line.c_cc[VINTR] != _POSIX_VDISABLE) interrupt_ = line.c_cc[VINTR];
  line.c_cc[VEOL] = static_cast<cc_t>(interrupt_);
  ::tcsetattr(fd_, TCSANOW, &line);
}

Cooked_Terminal::~Cooked_Terminal() {
  if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

std::string Read_Line(int fd, std::size_t limit, int interrupt) {
  std::string line;
  bool any = false;
  for (;;) {
    char byte;
    ssize_t n = ::read(fd, &byte, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EIO || errno == EBADF) n = 0;  // the terminal went away
      else throw Io_Error(PLATFORM_UNIT_LINE() + ": " + std::strerror(errno));
    }
    if (n == 0) {
      if (!any) PLATFORM_RAISE(End_Error);
      break;
    }
    any = true;
    if (interrupt >= 0 && static_cast<unsigned char>(byte) == interrupt) throw Interrupted();
    if (byte == '\n') break;
    if (line.size() < limit) line.push_back(byte);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace platform
