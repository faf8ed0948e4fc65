// A scope in which the keyboard behaves as it did before `main` put it in raw mode: echo and
// line editing, for a line that a program reads itself (the MENU agent's arguments, the
// project program it runs).
#pragma once

#include <termios.h>
#include <unistd.h>

#include <string>

namespace platform {

// Puts back the settings the terminal had before the first Raw_Terminal changed them, and
// restores the settings in force at the scope's start when it ends, on every exit path. On a
// descriptor that is no terminal, or while no Raw_Terminal is alive, nothing changes. Not
// copyable; only the thread that the key loop waits on may open one.
class Cooked_Terminal {
 public:
  explicit Cooked_Terminal(int fd = STDIN_FILENO);
  ~Cooked_Terminal();
  Cooked_Terminal(const Cooked_Terminal&) = delete;
  Cooked_Terminal& operator=(const Cooked_Terminal&) = delete;

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// Reads bytes up to a line feed (dropped) or the end of input, one byte at a time, so that
// nothing after the line is taken from the descriptor. A carriage return before the line feed
// is dropped too. End_Error when the input ends before any byte; Io_Error on a read failure.
// At most `limit` bytes are kept; the rest of a longer line is read and dropped.
std::string Read_Line(int fd = STDIN_FILENO, std::size_t limit = 4096);

}  // namespace platform
