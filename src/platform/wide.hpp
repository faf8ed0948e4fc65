// Wide text: std::wstring holding 16-bit code values, UTF-8 at every file and terminal
// boundary, and the 8-bit (Latin-1) forms.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 of a wide text. A value outside 0 .. 16#FFFF#, or a surrogate value 16#D800# ..
// 16#DFFF# (a wide character is one code value, never half of a pair, and UTF-8 of a surrogate
// is refused on reading), raises Encoding_Error.
std::string To_UTF8(std::wstring_view text);

// Wide text of UTF-8 bytes. Invalid UTF-8 (truncated or overlong sequences, encoded surrogates),
// or a character above U+FFFF, raises Encoding_Error, whose message says what and at which
// byte (counted from 1): "not UTF-8 (byte 3)".
std::wstring From_UTF8(std::string_view bytes);

// 8-bit text of a wide text: a blank stands for every character above 255.
std::string To_Latin1(std::wstring_view text);

// Wide text of 8-bit text, one character per byte.
std::wstring From_Latin1(std::string_view text);

// Whether `c` is a control character of the 8-bit set: below 32, DEL, or 128 .. 159.
inline bool Is_Control(wchar_t c) { return c < 32 || (c >= 127 && c <= 159); }

// UTF-8 of Latin-1 bytes, and back (a character above 255 becomes a blank).
std::string Latin1_To_UTF8(std::string_view text);
std::string UTF8_To_Latin1(std::string_view bytes);

// Latin-1 bytes quoted from a file, as UTF-8 text that can go to a terminal as it is: each
// control character (Is_Control) shows as "\x" and the two upper-case hexadecimal digits of its
// code ("\x1B" for ESC), so that no byte of the file moves the cursor, changes the terminal's
// modes or title, or rings. Every refusal that quotes a file's bytes quotes them through it.
std::string Visible_Latin1(std::string_view text);

// The same for UTF-8 text (a message that may quote such bytes): its characters are kept, but
// a control character (C0, DEL or C1) shows as above, as does each byte that is not part of a
// character this codec reads (a character above U+FFFF included).
std::string Visible_UTF8(std::string_view bytes);

}  // namespace platform
