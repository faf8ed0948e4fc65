/*
 * Builds terminal escape sequences, writes them with UTF-8 text to standard output or to a given
 * file, and turns input codes into keystrokes. The output procedures share small builders that
 * check their arguments and return the finished bytes, so a rejected position or count writes
 * nothing. Key definitions take their codes from one table of key and modifier. Reading goes the
 * other way through separate decoding functions, chosen by the first code that arrives, so a
 * change to the table does not alter what is recognised on input.
 */
#include "lib/q/q-ansi-console.hpp"

#include <array>
#include <string>

#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Ansi::Console {
namespace {

using platform::Constraint_Error;

constexpr char ESC = '\x1b';
// Inclusive upper limit for both lines and columns; the counts of the relative cursor moves are
// not held to it.
constexpr int Max_Position = 1024;

// One row per key in declaration order: NO_MODIFIER_KEY, SHIFT_KEY, CTRL_KEY, ALT_KEY. A null
// cell has no code. The ALT_KEY cell of the Enter key reads "(0" in the printed table, an
// unclosed code: it is given Enter's scan code, closed.
constexpr int Key_Count = 92;
using Row = std::array<const wchar_t*, 4>;
// Indexed by the position of the key, then by that of the modifier. Adding or reordering a key or
// modifier in its enumeration therefore means moving the rows or columns here to match.
constexpr std::array<Row, Key_Count> Codes = {{
    {L"0;59", L"0;84", L"0;94", L"0;104"},  // F1
    {L"0;60", L"0;85", L"0;95", L"0;105"},
    {L"0;61", L"0;86", L"0;96", L"0;106"},
    {L"0;62", L"0;87", L"0;97", L"0;107"},
    {L"0;63", L"0;88", L"0;98", L"0;108"},
    {L"0;64", L"0;89", L"0;99", L"0;109"},
    {L"0;65", L"0;90", L"0;100", L"0;110"},
    {L"0;66", L"0;91", L"0;101", L"0;111"},
    {L"0;67", L"0;92", L"0;102", L"0;112"},
    {L"0;68", L"0;93", L"0;103", L"0;113"},  // F10
    {L"0;133", L"0;135", L"0;137", L"0;139"},  // F11
    {L"0;134", L"0;136", L"0;138", L"0;140"},  // F12
    {L"0;71", L"55", L"0;119", nullptr},       // keypad home
    {L"0;72", L"56", L"(0;141)", nullptr},
    {L"0;73", L"57", L"0;132", nullptr},
    {L"0;75", L"52", L"0;115", nullptr},
    {L"0;77", L"54", L"0;116", nullptr},
    {L"0;79", L"49", L"0;117", nullptr},
    {L"0;80", L"50", L"(0;145)", nullptr},
    {L"0;81", L"51", L"0;118", nullptr},
    {L"0;82", L"48", L"(0;146)", nullptr},
    {L"0;83", L"46", L"(0;147)", nullptr},  // keypad delete
    {L"(224;71)", L"(224;71)", L"(224;119)", L"(224;151)"},  // grey home
    {L"(224;72)", L"(224;72)", L"(224;141)", L"(224;152)"},
    {L"(224;73)", L"(224;73)", L"(224;132)", L"(224;153)"},
    {L"(224;75)", L"(224;75)", L"(224;115)", L"(224;155)"},
    {L"(224;77)", L"(224;77)", L"(224;116)", L"(224;157)"},
    {L"(224;79)", L"(224;79)", L"(224;117)", L"(224;159)"},
    {L"(224;80)", L"(224;80)", L"(224;145)", L"(224;160)"},
    {L"(224;81)", L"(224;81)", L"(224;118)", L"(224;161)"},
    {L"(224;82)", L"(224;82)", L"(224;146)", L"(224;162)"},
    {L"(224;83)", L"(224;83)", L"(224;147)", L"(224;163)"},  // grey delete
    {nullptr, nullptr, L"0;114", nullptr},                   // print screen
    {nullptr, nullptr, L"0;0", nullptr},                     // pause/break
    {nullptr, nullptr, nullptr, nullptr},                    // escape
    {L"8", L"8", L"127", L"(0)"},                            // backspace
    {L"13", nullptr, L"10", L"(0;28)"},                      // enter
    {L"9", L"0;15", L"(0;148)", L"(0;165)"},                 // tab
    {L"0;3", nullptr, nullptr, nullptr},                     // null
    {L"97", L"65", L"1", L"0;30"},  // A
    {L"98", L"66", L"2", L"0;48"},
    {L"99", L"67", L"3", L"0;46"},
    {L"100", L"68", L"4", L"0;32"},
    {L"101", L"69", L"5", L"0;18"},
    {L"102", L"70", L"6", L"0;33"},
    {L"103", L"71", L"7", L"0;34"},
    {L"104", L"72", L"8", L"0;35"},
    {L"105", L"73", L"9", L"0;23"},
    {L"106", L"74", L"10", L"0;36"},
    {L"107", L"75", L"11", L"0;37"},
    {L"108", L"76", L"12", L"0;38"},
    {L"109", L"77", L"13", L"0;50"},
    {L"110", L"78", L"14", L"0;49"},
    {L"111", L"79", L"15", L"0;24"},
    {L"112", L"80", L"16", L"0;25"},
    {L"113", L"81", L"17", L"0;16"},
    {L"114", L"82", L"18", L"0;19"},
    {L"115", L"83", L"19", L"0;31"},
    {L"116", L"84", L"20", L"0;20"},
    {L"117", L"85", L"21", L"0;22"},
    {L"118", L"86", L"22", L"0;47"},
    {L"119", L"87", L"23", L"0;17"},
    {L"120", L"88", L"24", L"0;45"},
    {L"121", L"89", L"25", L"0;21"},
    {L"122", L"90", L"26", L"0;44"},  // Z
    {L"48", L"41", nullptr, L"0;129"},  // 0
    {L"49", L"33", nullptr, L"0;120"},
    {L"50", L"64", L"0", L"0;121"},
    {L"51", L"35", nullptr, L"0;122"},
    {L"52", L"36", nullptr, L"0;123"},
    {L"53", L"37", nullptr, L"0;124"},
    {L"54", L"94", L"30", L"0;125"},
    {L"55", L"38", nullptr, L"0;126"},
    {L"56", L"42", nullptr, L"0;127"},
    {L"57", L"40", nullptr, L"0;128"},  // 9
    {L"45", L"95", L"31", L"0;130"},    // minus
    {L"61", L"43", nullptr, L"0;131"},  // equal
    {L"91", L"123", L"27", L"0;26"},    // [
    {L"93", L"125", L"29", L"0;27"},    // ]
    {L"92", L"124", L"28", L"0;43"},    // the backslash row of the printed table
    {L"59", L"58", nullptr, L"0;39"},   // ;
    {L"39", L"34", nullptr, L"0;40"},   // '
    {L"44", L"60", nullptr, L"0;51"},   // ,
    {L"46", L"62", nullptr, L"0;52"},   // .
    {L"47", L"63", nullptr, L"0;53"},   // /
    {L"96", L"126", nullptr, L"(0;41)"},  // `
    {L"13", nullptr, L"(10)", L"(0;166)"},  // keypad enter
    {L"47", L"47", L"(0;142)", L"(0;74)"},  // keypad slash
    {L"42", L"(0;144)", L"(0;78)", nullptr},  // keypad star
    {L"45", L"45", L"(0;149)", L"(0;164)"},  // keypad minus
    {L"43", L"43", L"(0;150)", L"(0;55)"},   // keypad plus
    {L"0;76", L"53", L"(0;143)", nullptr},   // keypad middle
}};

std::string Number(long long n) { return std::to_string(n); }

// Lines and columns count from 1: 1 and 1024 pass, 0 and 1025 raise Constraint_Error.
void Check_Position(int line, int column) {
  if (line < 1 || line > Max_Position || column < 1 || column > Max_Position)
    throw Constraint_Error();
}

// Zero is accepted, so a move by 0 is still sent, with "0" as its parameter.
void Check_Count(int count) {
  if (count < 0) throw Constraint_Error();
}

// Adds only the opening ESC "["; the caller supplies the parameters and the final letter that ends
// the sequence.
std::string Csi(std::string_view body) {
  std::string s(1, ESC);
  s += '[';
  s += body;
  return s;
}

// A count of 3 with final 'A' gives ESC "[3A". The check comes first, so a minus sign cannot get
// into the sequence.
std::string Count_Sequence(int count, char final) {
  Check_Count(count);
  return Csi(Number(count) + final);
}

// The standard-output versions of the procedures below all end up here, so this is the one place
// to change where their bytes go.
void Write_Standard(std::string_view bytes) { platform::Write_Output(bytes); }

// Treats the character as a text of length one, so single characters and whole texts go through
// the same conversion.
std::string Encode(wchar_t c) { return platform::To_UTF8(std::wstring_view(&c, 1)); }

// The array follows the declaration order of Text_Attribute. The codes have gaps, so the position
// cannot serve as the code: position 6 gives 7, and position 8 gives 22.
int Attribute_Code(Text_Attribute a) {
  static constexpr int codes[] = {0, 1, 2, 3, 4, 5, 7, 8, 22, 23, 24, 25, 27};
  return codes[platform::Pos(a)];
}

// The numbers jump from 6 to 13, so position 7 gives 13. Number 7 is absent here; Wrap_On and
// Wrap_Off send it themselves.
int Mode_Number(Screen_Mode m) {
  static constexpr int numbers[] = {0, 1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 19};
  return numbers[platform::Pos(m)];
}

// Leaves the sequence open after the semicolon, ready for the replacement text and the closing "p"
// that Define_Key adds. F1 without modifier gives ESC "[0;59;". A pair without a code throws from
// Key_Code.
std::string Define_Prefix(Key k, Modifier_Key m) {
  return Csi(platform::To_UTF8(Key_Code(k, m)) + ';');
}

// Decoding tables: code -> (modifier, key).
struct Decoded {
  Modifier_Key modifier;
  Key key;
};

// Names the key behind a single code that had no lead code before it. The modifier is none in each
// result: 'a' and 'A' both give KEY_A, and only the Char of the keystroke still tells them apart.
std::optional<Decoded> Decode_Plain(wchar_t c) {
  using enum Key;
  const auto none = Modifier_Key::NO_MODIFIER_KEY;
  switch (c) {
    case 8: return Decoded{none, KEY_BACKSPACE};
    case 9: return Decoded{none, KEY_TAB};
    case 13: return Decoded{none, KEY_ENTER};
    case 27: return Decoded{none, KEY_ESCAPE};
    case 32: return Decoded{none, KEY_SPACE};
    default: break;
  }
  // Adds the distance from '0' to the position of KEY_0, so '7' lands seven keys further on. This
  // needs the digit keys declared in one ascending run, and the letter keys likewise for the two
  // lines below.
  if (c >= L'0' && c <= L'9') return Decoded{none, platform::Val<Key>(platform::Pos(KEY_0) + (c - L'0'))};
  if (c >= L'A' && c <= L'Z') return Decoded{none, platform::Val<Key>(platform::Pos(KEY_A) + (c - L'A'))};
  if (c >= L'a' && c <= L'z') return Decoded{none, platform::Val<Key>(platform::Pos(KEY_A) + (c - L'a'))};
  // Punctuation and the remaining control codes have no key here; Get_Key still delivers them as
  // characters.
  return std::nullopt;
}

// The ten navigation codes in key order (home, up, page up, left, right, end, down, page down,
// insert, delete), for the keypad after 0 and the grey keys after 224.
constexpr int Navigation[10] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
// Parallel to Navigation: the same index means the same key in each of these tables. Index 0 is
// home, so 119 is home with CTRL.
constexpr int Keypad_Ctrl[10] = {119, 141, 132, 115, 116, 117, 145, 118, 146, 147};
// These are looked up after a lead code of 0, by Decode_After_0, although they belong to the grey
// keys.
constexpr int Grey_Alt[10] = {151, 152, 153, 155, 157, 159, 160, 161, 162, 163};
// After 224 the CTRL codes of the grey keys; page up has none there.
constexpr int Grey_Ctrl[10] = {119, 141, -1, 115, 116, 117, 145, 118, 146, 147};

// Steps i keys on in declaration order, so Offset(KEY_F1, 3) is KEY_F4. The function keys and both
// navigation groups must stay contiguous for this to hold.
Key Offset(Key first, int i) { return platform::Val<Key>(platform::Pos(first) + i); }

// Decodes the second code of a pair that began with 0. The ranges and the three tables have no
// value in common, so the order of the tests does not affect the result.
std::optional<Decoded> Decode_After_0(wchar_t c) {
  using enum Key;
  using enum Modifier_Key;
  // F1 to F10 take four blocks of ten codes, one block for each modifier. Code 86 falls in the
  // second block at distance 2, which makes it F3 with SHIFT.
  if (c >= 59 && c <= 68) return Decoded{NO_MODIFIER_KEY, Offset(KEY_F1, c - 59)};
  if (c >= 84 && c <= 93) return Decoded{SHIFT_KEY, Offset(KEY_F1, c - 84)};
  if (c >= 94 && c <= 103) return Decoded{CTRL_KEY, Offset(KEY_F1, c - 94)};
  if (c >= 104 && c <= 113) return Decoded{ALT_KEY, Offset(KEY_F1, c - 104)};
  if (c == 133) return Decoded{NO_MODIFIER_KEY, KEY_F11};
  if (c == 134) return Decoded{NO_MODIFIER_KEY, KEY_F12};
  if (c == 148) return Decoded{CTRL_KEY, KEY_TAB};
  // One index walks all three tables, but the ALT codes count from KEY_HOME and the other two from
  // KEYPAD_HOME. Code 152 is found at index 1 of Grey_Alt and gives the grey up key with ALT.
  for (int i = 0; i < 10; ++i) {
    if (c == Navigation[i]) return Decoded{NO_MODIFIER_KEY, Offset(KEYPAD_HOME, i)};
    if (c == Keypad_Ctrl[i]) return Decoded{CTRL_KEY, Offset(KEYPAD_HOME, i)};
    if (c == Grey_Alt[i]) return Decoded{ALT_KEY, Offset(KEY_HOME, i)};
  }
  return std::nullopt;
}

// Decodes the second code of a pair that began with 224: F11 and F12 with their modifiers, then
// the grey navigation keys.
std::optional<Decoded> Decode_After_224(wchar_t c) {
  using enum Key;
  using enum Modifier_Key;
  if (c >= 133 && c <= 140) {
    static constexpr Modifier_Key mods[] = {NO_MODIFIER_KEY, SHIFT_KEY, CTRL_KEY, ALT_KEY};
    // The eight codes form pairs of F11 and F12, one pair for each modifier. Code 136 has i = 3: 3
    // / 2 is 1, so SHIFT, and the odd remainder picks F12.
    const int i = c - 133;
    return Decoded{mods[i / 2], i % 2 == 0 ? KEY_F11 : KEY_F12};
  }
  // Code 141 lies just past the F11 and F12 range, so it gets here and matches index 1 of
  // Grey_Ctrl: the grey up key with CTRL.
  for (int i = 0; i < 10; ++i) {
    if (c == Navigation[i]) return Decoded{NO_MODIFIER_KEY, Offset(KEY_HOME, i)};
    if (c == Grey_Ctrl[i]) return Decoded{CTRL_KEY, Offset(KEY_HOME, i)};
  }
  return std::nullopt;
}

// Works on a copy of the keystroke that already holds Char, and adds the key if one was decoded.
// Otherwise Key and Modifier keep the values they came with, so callers must test Is_Key before
// using them.
Keystroke Found(Keystroke k, std::optional<Decoded> d) {
  k.Is_Key = d.has_value();
  if (d) {
    k.Key = d->key;
    k.Modifier = d->modifier;
  }
  return k;
}

// Standard input through the raw terminal's key reader.
class Fd_Input : public Input_File {
 public:
  explicit Fd_Input(int fd) : fd_(fd) {}
  wchar_t Get_Next() override { return platform::Read_Key(fd_); }
  std::optional<wchar_t> Get_Next_Immediate() override { return platform::Read_Key_Immediate(fd_); }

 private:
  // The descriptor is only borrowed: the class neither opens nor closes it.
  int fd_;
};

}  // namespace

// The reader is created on the first call and is the same object from then on, so the reference
// stays valid while the program runs. Descriptor 0 is standard input.
Input_File& Standard_Input() {
  static Fd_Input input(0);
  return input;
}

// ---- Sequences.

std::string Move_Cursor_Sequence(int line, int column) {
  Check_Position(line, column);
  return Csi(Number(line) + ';' + Number(column) + 'H');
}

// Foreground colours start at 30 and follow the declaration order of Color, so the colour at
// position 1 gives 31. Reordering the enumeration would change the colours shown.
std::string Foreground_Sequence(Color c) { return Csi(Number(30 + platform::Pos(c)) + 'm'); }

// Bold and colour travel in one sequence: the colour at position 1 gives ESC "[01;31m".
std::string Foreground_Bold_Sequence(Color c) {
  return Csi("01;" + Number(30 + platform::Pos(c)) + 'm');
}

std::string Text_Attribute_Sequence(Text_Attribute a) {
  return Csi(Number(Attribute_Code(a)) + 'm');
}

// ---- Output.

void Put(std::wstring_view text) { Write_Standard(platform::To_UTF8(text)); }
void Put(platform::Output_File& file, std::wstring_view text) { file.Write(platform::To_UTF8(text)); }

// The text is converted and the position checked before the first write, so if either fails the
// cursor has not moved and nothing has been printed.
void Put(int line, int column, std::wstring_view text) {
  const std::string text_bytes = platform::To_UTF8(text);
  Write_Standard(Move_Cursor_Sequence(line, column));
  Write_Standard(text_bytes);
}
// Keeps the same order as the standard-output version: everything that can be rejected is prepared
// before the file is touched.
void Put(platform::Output_File& file, int line, int column, std::wstring_view text) {
  const std::string text_bytes = platform::To_UTF8(text);
  file.Write(Move_Cursor_Sequence(line, column));
  file.Write(text_bytes);
}

void Put(wchar_t c) { Write_Standard(Encode(c)); }
void Put(platform::Output_File& file, wchar_t c) { file.Write(Encode(c)); }

// Goes through the text version and so gets its position check and its order of writes.
void Put(int line, int column, wchar_t c) { Put(line, column, std::wstring_view(&c, 1)); }
void Put(platform::Output_File& file, int line, int column, wchar_t c) {
  Put(file, line, column, std::wstring_view(&c, 1));
}

// Sends the BEL character alone; it is not an escape sequence and needs no ESC "[".
void Beep() { Write_Standard("\a"); }
void Beep(platform::Output_File& file) { file.Write("\a"); }

void Clear_Screen() { Write_Standard(Csi("2J")); }
void Clear_Screen(platform::Output_File& file) { file.Write(Csi("2J")); }
// Without a parameter, K erases from the cursor to the end of the line and leaves what stands
// before the cursor.
void Clear_End_Of_Line() { Write_Standard(Csi("K")); }
void Clear_End_Of_Line(platform::Output_File& file) { file.Write(Csi("K")); }

void Set_Foreground_Bold(Color c) { Write_Standard(Foreground_Bold_Sequence(c)); }
void Set_Foreground(Color c) { Write_Standard(Foreground_Sequence(c)); }
void Set_Foreground(platform::Output_File& file, Color c) { file.Write(Foreground_Sequence(c)); }

// Background colours use the same positions as the foreground ones, counted from 40 instead of 30.
void Set_Background(Color c) { Write_Standard(Csi(Number(40 + platform::Pos(c)) + 'm')); }
void Set_Background(platform::Output_File& file, Color c) {
  file.Write(Csi(Number(40 + platform::Pos(c)) + 'm'));
}

void Set_Text_Attribute(Text_Attribute a) { Write_Standard(Text_Attribute_Sequence(a)); }
void Set_Text_Attribute(platform::Output_File& file, Text_Attribute a) {
  file.Write(Text_Attribute_Sequence(a));
}

void Move_Cursor(int line, int column) { Write_Standard(Move_Cursor_Sequence(line, column)); }
void Move_Cursor(platform::Output_File& file, int line, int column) {
  file.Write(Move_Cursor_Sequence(line, column));
}

// The final letter selects the direction: A up, B down, C forward, D backward. A negative count
// throws before anything is written; it does not reverse the move.
void Cursor_Up(int count) { Write_Standard(Count_Sequence(count, 'A')); }
void Cursor_Up(platform::Output_File& file, int count) { file.Write(Count_Sequence(count, 'A')); }
void Cursor_Down(int count) { Write_Standard(Count_Sequence(count, 'B')); }
void Cursor_Down(platform::Output_File& file, int count) { file.Write(Count_Sequence(count, 'B')); }
void Cursor_Forward(int count) { Write_Standard(Count_Sequence(count, 'C')); }
void Cursor_Forward(platform::Output_File& file, int count) {
  file.Write(Count_Sequence(count, 'C'));
}
void Cursor_Backward(int count) { Write_Standard(Count_Sequence(count, 'D')); }
void Cursor_Backward(platform::Output_File& file, int count) {
  file.Write(Count_Sequence(count, 'D'));
}

// The saved position is held by the terminal, not by this program, so a save and its restore must
// go to the same terminal.
void Save_Cursor() { Write_Standard(Csi("s")); }
void Save_Cursor(platform::Output_File& file) { file.Write(Csi("s")); }
void Restore_Cursor() { Write_Standard(Csi("u")); }
void Restore_Cursor(platform::Output_File& file) { file.Write(Csi("u")); }

// The closing letter decides the effect: "h" sets the mode and "l" resets it. The mode at position
// 7 gives ESC "[=13h" here and ESC "[=13l" in Reset_Screen_Mode.
void Set_Screen_Mode(Screen_Mode m) { Write_Standard(Csi('=' + Number(Mode_Number(m)) + 'h')); }
void Set_Screen_Mode(platform::Output_File& file, Screen_Mode m) {
  file.Write(Csi('=' + Number(Mode_Number(m)) + 'h'));
}
void Reset_Screen_Mode(Screen_Mode m) { Write_Standard(Csi('=' + Number(Mode_Number(m)) + 'l')); }
void Reset_Screen_Mode(platform::Output_File& file, Screen_Mode m) {
  file.Write(Csi('=' + Number(Mode_Number(m)) + 'l'));
}

void Wrap_On() { Write_Standard(Csi("=7h")); }
void Wrap_On(platform::Output_File& file) { file.Write(Csi("=7h")); }
void Wrap_Off() { Write_Standard(Csi("=7l")); }
void Wrap_Off(platform::Output_File& file) { file.Write(Csi("=7l")); }

// ---- Keys.

std::wstring Key_Code(Key k, Modifier_Key m) {
  const wchar_t* code = Codes[platform::Pos(k)][platform::Pos(m)];
  // The number in the message counts the cells of Codes from 1, row by row with four to a row.
  // Print screen without modifier is in row index 32, so it reports 1 + 4 * 32 + 0 = 129.
  if (code == nullptr)
    throw ILLEGAL_KEYSTROKE("q-ansi-console:" +
                            std::to_string(1 + 4 * platform::Pos(k) + platform::Pos(m)));
  return code;
}

// Decides from the lists below without consulting Codes, so the two are maintained separately.
bool Is_Valid_Key(Key k, Modifier_Key m) {
  using enum Key;
  switch (m) {
    case Modifier_Key::NO_MODIFIER_KEY:
      return k != KEY_PRINT_SCREEN && k != KEY_PAUSE_BREAK;
    case Modifier_Key::SHIFT_KEY:
      return k != KEY_PRINT_SCREEN && k != KEY_PAUSE_BREAK && k != KEY_ENTER && k != KEY_NULL &&
             k != KEYPAD_ENTER;
    case Modifier_Key::CTRL_KEY:
      if (platform::Pos(k) >= platform::Pos(KEY_0) && platform::Pos(k) <= platform::Pos(KEY_9))
        return false;
      return k != KEY_NULL && k != KEY_EQUAL && k != KEY_SEMICOLON && k != KEY_SINGLE_QUOTE &&
             k != KEY_SLASH && k != KEY_LEFT_SINGLE_QUOTE;
    case Modifier_Key::ALT_KEY:
      // Compares positions, so it relies on the keypad navigation keys being declared in one run
      // from KEYPAD_HOME to KEYPAD_DELETE. Their ALT cells in Codes are null too.
      if (platform::Pos(k) >= platform::Pos(KEYPAD_HOME) &&
          platform::Pos(k) <= platform::Pos(KEYPAD_DELETE))
        return false;
      return k != KEY_PRINT_SCREEN && k != KEY_PAUSE_BREAK && k != KEY_NULL && k != KEYPAD_STAR &&
             k != KEYPAD_MIDDLE;
  }
  // Each case above returns, so this is reached only if m holds none of the four modifiers.
  return false;
}

// Prefix and body are both built before the first write. If a pair without a code threw halfway,
// the terminal would be left inside an open sequence and would take later output as part of it.
// The text is sent as passed, with nothing put around it: F1 with the text x gives ESC "[0;59;xp".
void Define_Key(Key k, Modifier_Key m, std::wstring_view text) {
  const std::string prefix = Define_Prefix(k, m);
  const std::string body = platform::To_UTF8(text);
  Write_Standard(prefix);
  Write_Standard(body);
  Write_Standard("p");
}

// The two conversions must stay ahead of the writes here as well, so that the file never receives
// an unfinished definition.
void Define_Key(platform::Output_File& file, Key k, Modifier_Key m, std::wstring_view text) {
  const std::string prefix = Define_Prefix(k, m);
  const std::string body = platform::To_UTF8(text);
  file.Write(prefix);
  file.Write(body);
  file.Write("p");
}

// ---- Input.

wchar_t Get() { return Get(Standard_Input()); }

// Line feeds are dropped and reading continues, so a call may consume several characters before it
// returns one. A carriage return is handed back like any other character.
wchar_t Get(Input_File& file) {
  for (;;) {
    const wchar_t c = file.Get_Next();
    if (c != L'\n') return c;
  }
}

std::optional<wchar_t> Get_Immediate() { return Get_Immediate(Standard_Input()); }
// Passes on whatever the source delivers, line feeds included, unlike Get; an empty result means
// there was no character.
std::optional<wchar_t> Get_Immediate(Input_File& file) { return file.Get_Next_Immediate(); }

Keystroke Get_Key() { return Get_Key(Standard_Input()); }

// Reads one code, or two when the first is a lead code of 0 or 224. The lead code stays in Char,
// so callers should look at Is_Char before treating Char as typed text.
Keystroke Get_Key(Input_File& file) {
  Keystroke k;
  const auto first = file.Get_Next_Immediate();
  // No input: the keystroke goes back with its default values.
  if (!first) return k;
  k.Char = *first;
  if (*first == 224) {
    const auto code = file.Get_Next_Immediate();
    // If the second code is not available, the result carries only the lead code in Char. The lead
    // code has been consumed, so the next call starts with whatever follows it.
    return code ? Found(k, Decode_After_224(*code)) : k;
  }
  // Returned at once with only Char filled in; no second code is read and no key is looked up.
  if (*first == 240) return k;
  if (*first == 0) {
    const auto code = file.Get_Next_Immediate();
    // The codes 0 and 59 together give F1 without modifier.
    return code ? Found(k, Decode_After_0(*code)) : k;
  }
  // An ordinary character may be a key as well: 'a' ends with both Is_Char and Is_Key set, while
  // '!' ends with Is_Char alone.
  k.Is_Char = true;
  return Found(k, Decode_Plain(*first));
}

}  // namespace Q::Ansi::Console
