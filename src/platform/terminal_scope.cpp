#include "platform/terminal_scope.hpp"

#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/terminal.hpp"

namespace platform {

Cooked_Terminal::Cooked_Terminal(int fd) : fd_(fd) {
  if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
  active_ = true;
  // The settings of before the key loop are kept by the terminal layer itself.
  Restore_Terminal();
}

Cooked_Terminal::~Cooked_Terminal() {
  if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

std::string Read_Line(int fd, std::size_t limit) {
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
    if (byte == '\n') break;
    if (line.size() < limit) line.push_back(byte);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace platform
