// A scope in which the keyboard behaves as it did before `main` put it in raw mode: echo and
// line editing, for a line that a program reads itself (the MENU agent's arguments, the
// project program it runs).
#pragma once

#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/errors.hpp"

namespace platform {

// The interrupt key (Ctrl-C) typed while a line was read in a scope that takes it as a key.
class Interrupted : public Error {
 public:
  Interrupted() : Error("interrupted") {}
  const char* Full_Name() const noexcept override { return "INTERRUPTED"; }
};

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

// Reads one line typed at a prompt, key by key, echoing it to `echo_fd` itself: printable
// characters (UTF-8 kept whole) and TAB are typed; the erase key (DEL or Backspace) takes
// back the last character and the kill key the whole line; other control characters, and
// every escape sequence (arrows, function keys, Alt with a key), type nothing. A line feed or
// carriage return ends the line; the interrupt key ends the read with Interrupted; the end of
// input, or the end-of-file key on an empty line, with End_Error, and so does a readable
// Shutdown_Descriptor (terminal.hpp), whatever was typed. On a terminal the keys are
// read without the line discipline's echo for the call's duration, then the settings are put
// back as they were. At most `limit` bytes are kept.
std::string Read_Prompt_Line(int fd = STDIN_FILENO, int echo_fd = STDOUT_FILENO,
                             std::size_t limit = 4096);

// Drops what was typed and not yet read on a terminal, so that it does not reach whoever reads
// the terminal next (the shell after `main`, a program, the key loop after a program).
// Nothing happens on a descriptor that is no terminal.
void Discard_Input(int fd = STDIN_FILENO) noexcept;

}  // namespace platform
