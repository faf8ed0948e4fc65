#include "platform/terminal.hpp"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace platform {
namespace {

// The settings that Restore_Terminal puts back. The descriptor is published after the settings
// are written, so a reader that sees it also sees them.
termios restore_settings{};
std::atomic<int> restore_fd{-1};

std::mutex output_lock;

std::atomic<int> shutdown_fd{-1};

constexpr wchar_t REPLACEMENT = 0xFFFD;

[[noreturn]] void Raise_Io(const std::string& where, int error) {
  throw Io_Error(where + ": " + std::strerror(error));
}

// One byte; false at end of input, or once `wake_fd` (when not -1) is readable.
bool Read_Byte(int fd, unsigned char& byte, int wake_fd = -1) {
  return Read_One_Byte(fd, byte, wake_fd) == Byte_Read::BYTE;
}

unsigned char Next_Byte(int fd, int wake_fd) {
  unsigned char byte;
  if (!Read_Byte(fd, byte, wake_fd)) PLATFORM_RAISE(End_Error);
  return byte;
}

}  // namespace

Raw_Terminal::Raw_Terminal(int fd) : fd_(fd) {
  if (!::isatty(fd_)) return;
  if (::tcgetattr(fd_, &saved_) != 0) Raise_Io(PLATFORM_UNIT_LINE(), errno);
  termios raw = saved_;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) Raise_Io(PLATFORM_UNIT_LINE(), errno);
  active_ = true;
  if (restore_fd.load(std::memory_order_acquire) < 0) {
    restore_settings = saved_;
    restore_fd.store(fd_, std::memory_order_release);
    registered_ = true;
  }
}

Raw_Terminal::~Raw_Terminal() {
  if (!active_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  if (registered_) restore_fd.store(-1, std::memory_order_release);
}

void Restore_Terminal() noexcept {
  int fd = restore_fd.load(std::memory_order_acquire);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &restore_settings);
}

wchar_t Read_Key(int fd) { return Read_Key(fd, -1); }

wchar_t Read_Key(int fd, int wake_fd) {
  unsigned char lead = Next_Byte(fd, wake_fd);
  if (lead < 0x80) return lead;

  int more;
  unsigned value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    value = lead & 0x07;
  } else {
    return REPLACEMENT;  // a stray continuation byte or a lead byte UTF-8 never uses
  }
  for (int i = 0; i < more; ++i) {
    unsigned char next = Next_Byte(fd, wake_fd);
    if ((next & 0xC0) != 0x80) return REPLACEMENT;
    value = (value << 6) | (next & 0x3F);
  }
  bool overlong = (more == 2 && value < 0x800) || (more == 3 && value < 0x10000);
  bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || surrogate || value > 0xFFFF) return REPLACEMENT;
  return static_cast<wchar_t>(value);
}

std::optional<wchar_t> Read_Key_Immediate(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Raise_Io(PLATFORM_UNIT_LINE(), errno);
  if (n == 0) return std::nullopt;
  // Readable, hung up or invalid: Read_Key tells which.
  return Read_Key(fd);
}

Byte_Read Read_One_Byte(int fd, unsigned char& byte, int wake_fd) {
  for (;;) {
    if (wake_fd >= 0) {
      pollfd p[2] = {{wake_fd, POLLIN, 0}, {fd, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        Raise_Io(PLATFORM_UNIT_LINE(), errno);
      }
      if (p[0].revents != 0) return Byte_Read::WAKE;
    }
    ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return Byte_Read::BYTE;
    if (n == 0) return Byte_Read::END;
    if (errno == EINTR) continue;
    // A terminal whose other side went away reads EIO; a descriptor closed to wake us, EBADF.
    if (errno == EIO || errno == EBADF) return Byte_Read::END;
    Raise_Io(PLATFORM_UNIT_LINE(), errno);
  }
}

void Set_Shutdown_Descriptor(int fd) noexcept { shutdown_fd.store(fd); }

int Shutdown_Descriptor() noexcept { return shutdown_fd.load(); }

std::optional<wchar_t> Read_Key_Within(int fd, int wake_fd, int milliseconds) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  int n;
  do {
    n = ::poll(p, count, milliseconds);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Raise_Io(PLATFORM_UNIT_LINE(), errno);
  if (n == 0) return std::nullopt;
  // A byte, the end of input or the wake: Read_Key tells which.
  return Read_Key(fd, wake_fd);
}

namespace {

// Terminals write a key's sequence in one go; a byte that is this late belongs to the next key.
constexpr int Sequence_Gap_Ms = Key_Sequence_Gap_Ms;
constexpr int Sequence_Limit = 32;

// The next byte of a sequence, when one comes within the gap; nothing at the end of input.
std::optional<unsigned char> Sequence_Byte(int fd, int& budget) {
  if (budget <= 0) return std::nullopt;
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, Sequence_Gap_Ms);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Raise_Io(PLATFORM_UNIT_LINE(), errno);
  if (n == 0) return std::nullopt;
  unsigned char byte;
  if (!Read_Byte(fd, byte)) return std::nullopt;
  --budget;
  return byte;
}

}  // namespace

void Skip_Key_Sequence(int fd) {
  int budget = Sequence_Limit;
  auto next = Sequence_Byte(fd, budget);
  if (next == 0x1B) next = Sequence_Byte(fd, budget);  // ESC as a meta prefix of the key
  if (!next) return;
  if (*next == '[' || *next == 'O') {
    const bool csi = *next == '[';
    next = Sequence_Byte(fd, budget);
    if (csi && next == '[') {  // the linux console's F1 .. F5
      Sequence_Byte(fd, budget);
      return;
    }
    // Parameter and intermediate bytes, up to the final one (0x40 .. 0x7E).
    while (next && *next >= 0x20 && *next <= 0x3F) next = Sequence_Byte(fd, budget);
    return;
  }
  // ESC and one character (Alt and a key): the rest of that character's UTF-8 bytes.
  int more = *next >= 0xF0 ? 3 : *next >= 0xE0 ? 2 : *next >= 0xC0 ? 1 : 0;
  while (more-- > 0 && Sequence_Byte(fd, budget)) {
  }
}

wchar_t Read_Whole_Key(int fd) {
  const wchar_t key = Read_Key(fd, Shutdown_Descriptor());
  if (key == 0x1B) Skip_Key_Sequence(fd);
  return key;
}

void Write_Output(std::string_view bytes) { Write_Output(STDOUT_FILENO, bytes); }

void Write_Output(int fd, std::string_view bytes) {
  std::lock_guard lock(output_lock);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (n < 0 && errno == EIO) return;  // hung up: nobody reads any more
    Raise_Io(PLATFORM_UNIT_LINE(), n < 0 ? errno : EIO);
  }
}

}  // namespace platform
