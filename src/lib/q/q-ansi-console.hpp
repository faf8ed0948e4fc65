// ANSI/VT100 control sequences for the screen, reading characters and keys, and the key codes
// of the MS-DOS ANSI.SYS keyboard table used to redefine keys.
//
// Every output operation has two forms: one writes to standard output (through the process's
// one output lock, so a sequence never interleaves with another thread's), the other writes the
// same UTF-8 bytes to an open file given first. Each control sequence goes out in one write;
// the layer keeps no buffer and never flushes. Output errors of a file propagate unchanged.
// Cursor positions lie in 1 .. 1024 and counts are natural numbers: anything else raises
// platform::Constraint_Error before anything is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Q::Ansi::Console {

// Raised by Key_Code and Define_Key for a key and modifier that have no code. The message is
// "q-ansi-console:" and a number naming the cell: 1 + 4 * key position + modifier position.
PLATFORM_DECLARE_ERROR(ILLEGAL_KEYSTROKE, "Q.ANSI.CONSOLE.ILLEGAL_KEYSTROKE");

// Foreground code 30 + position, background code 40 + position.
PLATFORM_ENUM(Color, BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE)

PLATFORM_ENUM(Text_Attribute, DEFAULT_TEXT_ATTRIBUTES, BOLD_TEXT, THIN_TEXT, STANDOUT_TEXT,
              UNDERLINED_TEXT, BLINKING_TEXT, REVERSED_COLORS, HIDDEN_TEXT, NORMAL_TEXT,
              NOT_STANDOUT_TEXT, NOT_UNDERLINED_TEXT, NOT_BLINKING_TEXT, NOT_REVERSED_TEXT)

PLATFORM_ENUM(Screen_Mode, MONOCHROME_TEXT_MODE_40X25, COLOR_TEXT_MODE_40X25,
              MONOCHROME_TEXT_MODE_80X25, COLOR_TEXT_MODE_80X25, COLOR4_GRAPHIC_MODE_320X200,
              MONOCHROME_GRAPHIC_MODE_320X200, MONOCHROME_GRAPHIC_MODE_640X200,
              COLOR_GRAPHIC_MODE_320X200, COLOR16_GRAPHIC_MODE_640X200,
              MONOCHROME_GRAPHIC_MODE_640X350, COLOR16_GRAPHIC_MODE_640X350,
              MONOCHROME_GRAPHIC_MODE_640X480, COLOR16_GRAPHIC_MODE_640X480,
              COLOR256_GRAPHIC_MODE_320X200)

PLATFORM_ENUM(Modifier_Key, NO_MODIFIER_KEY, SHIFT_KEY, CTRL_KEY, ALT_KEY)

// KEYPAD_ navigation keys are the numeric keypad's, KEY_ navigation keys the grey keys.
PLATFORM_ENUM(Key, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
              KEY_F11, KEY_F12, KEYPAD_HOME, KEYPAD_UP_ARROW, KEYPAD_PAGE_UP, KEYPAD_LEFT_ARROW,
              KEYPAD_RIGHT_ARROW, KEYPAD_END, KEYPAD_DOWN_ARROW, KEYPAD_PAGE_DOWN, KEYPAD_INSERT,
              KEYPAD_DELETE, KEY_HOME, KEY_UP_ARROW, KEY_PAGE_UP, KEY_LEFT_ARROW, KEY_RIGHT_ARROW,
              KEY_END, KEY_DOWN_ARROW, KEY_PAGE_DOWN, KEY_INSERT, KEY_DELETE, KEY_PRINT_SCREEN,
              KEY_PAUSE_BREAK, KEY_ESCAPE, KEY_BACKSPACE, KEY_ENTER, KEY_TAB, KEY_NULL, KEY_A,
              KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
              KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y,
              KEY_Z, KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
              KEY_MINUS, KEY_EQUAL, KEY_LEFT_SQUARE, KEY_RIGHT_SQUARE, KEY_SPACE, KEY_SEMICOLON,
              KEY_SINGLE_QUOTE, KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_LEFT_SINGLE_QUOTE, KEYPAD_ENTER,
              KEYPAD_SLASH, KEYPAD_STAR, KEYPAD_MINUS, KEYPAD_PLUS, KEYPAD_MIDDLE)

// The result of reading a key. Key and Modifier mean something only when Is_Key is true.
struct Keystroke {
  Console::Key Key = Console::Key::KEY_NULL;
  Console::Modifier_Key Modifier = Console::Modifier_Key::NO_MODIFIER_KEY;
  wchar_t Char = 0;      // the first character read (0 or 224 for a prefixed code)
  bool Is_Key = false;   // found in a decoding table
  bool Is_Char = false;  // one plain character: the first was not 0, 224 or 240
};

// An open wide-text file being read, one character at a time.
class Input_File {
 public:
  virtual ~Input_File() = default;
  // Waits for the next character; platform::End_Error at end of input.
  virtual wchar_t Get_Next() = 0;
  // The next character if one is waiting, without waiting; End_Error at end of input.
  virtual std::optional<wchar_t> Get_Next_Immediate() = 0;
};

// Standard input (descriptor 0), UTF-8 decoded. Put the terminal in raw mode first when keys
// are wanted as they are typed.
Input_File& Standard_Input();

// ---- Output. Each line: the standard-output form, then the file form.

void Put(std::wstring_view text);
void Put(platform::Output_File& file, std::wstring_view text);
// ESC "[" line ";" column "H", then the text.
void Put(int line, int column, std::wstring_view text);
void Put(platform::Output_File& file, int line, int column, std::wstring_view text);
void Put(wchar_t c);
void Put(platform::Output_File& file, wchar_t c);
void Put(int line, int column, wchar_t c);
void Put(platform::Output_File& file, int line, int column, wchar_t c);

// The character 7.
void Beep();
void Beep(platform::Output_File& file);

void Clear_Screen();  // ESC "[2J"
void Clear_Screen(platform::Output_File& file);
void Clear_End_Of_Line();  // ESC "[K"
void Clear_End_Of_Line(platform::Output_File& file);

// ESC "[01;" (30 + position) "m". Standard output only.
void Set_Foreground_Bold(Color c);
void Set_Foreground(Color c);  // ESC "[" (30 + position) "m"
void Set_Foreground(platform::Output_File& file, Color c);
void Set_Background(Color c);  // ESC "[" (40 + position) "m"
void Set_Background(platform::Output_File& file, Color c);
void Set_Text_Attribute(Text_Attribute a);  // ESC "[" code "m"
void Set_Text_Attribute(platform::Output_File& file, Text_Attribute a);

void Move_Cursor(int line, int column);  // ESC "[" line ";" column "H"
void Move_Cursor(platform::Output_File& file, int line, int column);
void Cursor_Up(int count);  // ESC "[" n "A"
void Cursor_Up(platform::Output_File& file, int count);
void Cursor_Down(int count);  // ESC "[" n "B"
void Cursor_Down(platform::Output_File& file, int count);
void Cursor_Forward(int count);  // ESC "[" n "C"
void Cursor_Forward(platform::Output_File& file, int count);
void Cursor_Backward(int count);  // ESC "[" n "D"
void Cursor_Backward(platform::Output_File& file, int count);
void Save_Cursor();  // ESC "[s"
void Save_Cursor(platform::Output_File& file);
void Restore_Cursor();  // ESC "[u"
void Restore_Cursor(platform::Output_File& file);

void Set_Screen_Mode(Screen_Mode m);  // ESC "[=" number "h"
void Set_Screen_Mode(platform::Output_File& file, Screen_Mode m);
void Reset_Screen_Mode(Screen_Mode m);  // ESC "[=" number "l"
void Reset_Screen_Mode(platform::Output_File& file, Screen_Mode m);
void Wrap_On();  // ESC "[=7h"
void Wrap_On(platform::Output_File& file);
void Wrap_Off();  // ESC "[=7l"
void Wrap_Off(platform::Output_File& file);

// ---- Keys.

// The key's code text in the ANSI.SYS table ("0;59", "(224;151)"); ILLEGAL_KEYSTROKE where
// the table has none.
std::wstring Key_Code(Key k, Modifier_Key m);

// False exactly for the pairs the keyboard cannot produce. Not the same set as the pairs
// without a code: KEY_ESCAPE is valid yet has no code.
bool Is_Valid_Key(Key k, Modifier_Key m);

// ESC "[" code ";", then the text unchanged, then "p", in three writes. ILLEGAL_KEYSTROKE
// before anything is written for a pair without a code.
void Define_Key(Key k, Modifier_Key m, std::wstring_view text);
void Define_Key(platform::Output_File& file, Key k, Modifier_Key m, std::wstring_view text);

// ---- Input.

// Waits for and returns the next character; line ends are skipped. End_Error at end of input.
wchar_t Get();
wchar_t Get(Input_File& file);

// One character if one is waiting, without waiting.
std::optional<wchar_t> Get_Immediate();
std::optional<wchar_t> Get_Immediate(Input_File& file);

// Reads and decodes one key (0 or 224 prefix an extended code) without waiting; with nothing
// waiting, both flags are false.
Keystroke Get_Key();
Keystroke Get_Key(Input_File& file);

// ---- The sequences themselves, as UTF-8 bytes, for callers that build a whole output before
// writing it (the console windows). Same checks as the operations above.

std::string Move_Cursor_Sequence(int line, int column);
std::string Foreground_Sequence(Color c);
std::string Foreground_Bold_Sequence(Color c);
std::string Text_Attribute_Sequence(Text_Attribute a);

}  // namespace Q::Ansi::Console
