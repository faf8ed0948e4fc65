// The raw terminal of the key loop: keys read one at a time without echo, and terminal output
// written as whole sequences that never interleave between threads.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string_view>

namespace platform {

// Puts a terminal in raw mode for its lifetime: no echo, no line buffering (a key can be read
// as soon as it is typed), and no signal keys: Ctrl-C, Ctrl-\ and Ctrl-Z are read as the
// characters 3, 28 and 26. Output processing stays as it was. The saved settings
// come back when the guard is destroyed, on every exit path. On a descriptor that is not a
// terminal (a pipe, a file) the guard does nothing. Raises Io_Error when the settings cannot be
// read or changed. Not copyable; one guard per terminal at a time.
class Raw_Terminal {
 public:
  explicit Raw_Terminal(int fd = STDIN_FILENO);
  ~Raw_Terminal();
  Raw_Terminal(const Raw_Terminal&) = delete;
  Raw_Terminal& operator=(const Raw_Terminal&) = delete;

  // Whether the descriptor is a terminal and was put in raw mode.
  bool Active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  bool registered_ = false;  // holds the settings that Restore_Terminal puts back
  termios saved_{};
};

// Puts back the settings saved by the first live Raw_Terminal, if any. Never raises, takes no
// lock and may be called from any thread, a failure path or a signal handler.
void Restore_Terminal() noexcept;

// Reads one key: one UTF-8 encoded character as a 16-bit wide character. Bytes are read one
// at a time, so nothing beyond the key is taken from the descriptor. A malformed sequence, or
// a character above U+FFFF, gives U+FFFD (the bytes read are consumed). Blocks until a key
// comes. Raises End_Error at end of input (end of file, a hung-up terminal, a closed
// descriptor); Io_Error on any other read failure.
wchar_t Read_Key(int fd = STDIN_FILENO);

// As Read_Key, but End_Error as soon as `wake_fd` is readable (before any byte of `fd`, and
// between the bytes of one key): the way a shut-down asked by a signal ends the input.
wchar_t Read_Key(int fd, int wake_fd);

// As Read_Key, but answers nothing at once when no byte is waiting.
std::optional<wchar_t> Read_Key_Immediate(int fd = STDIN_FILENO);

// What one read of a single byte found: the byte, the end of input (a hung-up terminal or a
// closed descriptor included), or `wake_fd` readable first.
enum class Byte_Read { BYTE, END, WAKE };
// Reads one byte from `fd`, waiting while nothing comes unless `wake_fd` (when not -1) becomes
// readable. Io_Error on a read error.
Byte_Read Read_One_Byte(int fd, unsigned char& byte, int wake_fd);

// The time within which a terminal sends all the bytes of one key's sequence: a byte that
// comes later belongs to another key press.
inline constexpr int Key_Sequence_Gap_Ms = 100;

// As Read_Key(fd, wake_fd), but only for a key whose first byte comes within `milliseconds`;
// nothing otherwise.
std::optional<wchar_t> Read_Key_Within(int fd, int wake_fd, int milliseconds);

// The descriptor that, once readable, ends the keyboard reads of the screens that read their
// own keys (Read_Whole_Key, Read_Prompt_Line) with End_Error, as the end of input would: the
// way a shut-down asked by a signal reaches a screen that waits for a key. -1 (the default):
// none. Set by the signals' owner; safe from any thread.
void Set_Shutdown_Descriptor(int fd) noexcept;
int Shutdown_Descriptor() noexcept;

// Reads one whole key, for the screens that read a key themselves ("Press any key to
// continue", prompts): as Read_Key, except that an escape (27) also takes the rest of the
// sequence a function, arrow or paging key sends (ESC "[" parameters and a final character, the
// linux console's ESC "[[" and one letter, ESC "O" and one character, ESC and one character),
// so that nothing of it is left to be read as typed text. An escape alone is the Esc key when
// nothing follows within a short moment; a sequence stops where its bytes stop coming, and
// after at most 32 bytes. Returns 27 for any escape sequence. End_Error and Io_Error as
// Read_Key (an end of input inside a sequence ends the sequence, not the key); End_Error too
// while waiting for the key once the Shutdown_Descriptor is readable.
wchar_t Read_Whole_Key(int fd = STDIN_FILENO);

// What Read_Whole_Key does after an escape: takes the rest of the sequence it starts from `fd`,
// stopping where its bytes stop coming or at the end of input. Io_Error on a failed read.
void Skip_Key_Sequence(int fd);

// Writes every byte of `bytes` to standard output (or to `fd`) under the one output lock, so
// that sequences written by several threads never interleave. A terminal that has hung up
// (EIO) takes the bytes without showing them: nobody is left to read them, and the shut-down
// that follows must still save. Raises Io_Error on any other failure.
void Write_Output(std::string_view bytes);
void Write_Output(int fd, std::string_view bytes);

}  // namespace platform
