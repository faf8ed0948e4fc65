#include "platform/terminal_scope.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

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

namespace {

constexpr unsigned char ESC = 27;

// The keys of a prompt as the terminal's settings name them, and those settings put back at
// the end: the keys are read one by one, without echo or signals, for as long as it lives.
class Key_By_Key {
 public:
  explicit Key_By_Key(int fd) : fd_(fd) {
    if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
    termios keys = saved_;
    if (keys.c_cc[VINTR] != _POSIX_VDISABLE) interrupt = keys.c_cc[VINTR];
    if (keys.c_cc[VERASE] != _POSIX_VDISABLE) erase = keys.c_cc[VERASE];
    if (keys.c_cc[VKILL] != _POSIX_VDISABLE) kill = keys.c_cc[VKILL];
    if (keys.c_cc[VEOF] != _POSIX_VDISABLE) end = keys.c_cc[VEOF];
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &keys) == 0;
  }
  ~Key_By_Key() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  Key_By_Key(const Key_By_Key&) = delete;
  Key_By_Key& operator=(const Key_By_Key&) = delete;

  int interrupt = 3;
  int erase = 127;
  int kill = 21;
  int end = 4;

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// One byte; false at the end of input (a hung-up terminal included). End_Error once the
// shut-down descriptor is readable: a signal asked for the shut-down.
bool Next_Byte(int fd, unsigned char& byte) {
  switch (Read_One_Byte(fd, byte, Shutdown_Descriptor())) {
    case Byte_Read::BYTE:
      return true;
    case Byte_Read::END:
      return false;
    case Byte_Read::WAKE:
      break;
  }
  PLATFORM_RAISE(End_Error);
}

// Bytes of the last character of UTF-8 `line`.
std::size_t Last_Character(const std::string& line) {
  std::size_t n = 1;
  while (n < line.size() && (static_cast<unsigned char>(line[line.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::string Read_Prompt_Line(int fd, int echo_fd, std::size_t limit) {
  const Key_By_Key keys(fd);
  std::string line;
  std::size_t characters = 0;  // as shown: one column each
  bool whole = false;          // the character being typed is kept
  bool full = false;
  const auto echo = [echo_fd](std::string_view bytes) { Write_Output(echo_fd, bytes); };
  const auto erase_one = [&] {
    line.resize(line.size() - Last_Character(line));
    --characters;
    full = false;
    echo("\b \b");
  };
  unsigned char byte;
  for (;;) {
    if (!Next_Byte(fd, byte)) {
      if (line.empty()) PLATFORM_RAISE(End_Error);
      break;
    }
    if (byte == '\n' || byte == '\r') break;
    if (byte == keys.interrupt) throw Interrupted();
    if (byte == ESC) {  // an arrow's or a function key's sequence types nothing
      whole = false;
      Skip_Key_Sequence(fd);
      continue;
    }
    if (byte == keys.erase || byte == 127 || byte == 8) {
      whole = false;
      if (characters > 0) erase_one();
      continue;
    }
    if (byte == keys.kill) {
      whole = false;
      while (characters > 0) erase_one();
      continue;
    }
    if (byte == keys.end && line.empty()) PLATFORM_RAISE(End_Error);
    if (byte < 0x20 && byte != '\t') {
      whole = false;
      continue;
    }
    if ((byte & 0xC0) == 0x80) {  // the rest of a character: kept with its first byte only
      if (!whole) continue;
    } else {
      const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      full = full || line.size() + length > limit;  // the rest of a longer line is dropped
      whole = !full;
      if (!whole) continue;
      ++characters;
    }
    line.push_back(static_cast<char>(byte));
    const char shown = byte == '\t' ? ' ' : static_cast<char>(byte);
    echo(std::string_view(&shown, 1));
  }
  echo("\n");
  return line;
}

void Discard_Input(int fd) noexcept {
  if (::isatty(fd)) ::tcflush(fd, TCIFLUSH);
}

}  // namespace platform
