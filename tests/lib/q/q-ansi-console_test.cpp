/*
 * Checks the console output byte by byte, the table of key codes and the decoding of keystrokes.
 * Output goes to a Captured_File, so a test can count the writes as well as compare their bytes;
 * input comes from a Script_Input that ends where its script ends. Key codes are tested in both
 * directions: Key_Code and Define_Key go from key and modifier to text, Get_Key from characters to
 * a key. The sweeps turn loop counters into enum literals, so they depend on the order of the
 * literals.
 */
#include "lib/q/q-ansi-console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Q::Ansi::Console;
using platform::Constraint_Error;

// An open file that keeps each write apart.
class Captured_File : public platform::Output_File {
 public:
  // Copies the bytes, since a view may point to a buffer that is gone after the call.
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  void Close() override {}
  // Joins the writes in order, for tests where the split between them does not matter.
  std::string All() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
};

// Input that holds a fixed script of characters.
class Script_Input : public Input_File {
 public:
  explicit Script_Input(std::wstring chars) : chars_(std::move(chars)) {}
  // Throws at the end of the script, which is what a blocking read meets at the end of a file.
  wchar_t Get_Next() override {
    if (next_ == chars_.size()) throw platform::End_Error();
    return chars_[next_++];
  }
  // Here the end of the script means that nothing is waiting, so it gives an empty result instead
  // of an error.
  std::optional<wchar_t> Get_Next_Immediate() override {
    if (next_ == chars_.size()) return std::nullopt;
    return chars_[next_++];
  }

 private:
  // Scripts may contain character 0 as a key prefix, so the end is found by size and not by a
  // terminator.
  std::wstring chars_;
  // Index of the next unread character. Both read methods advance it, so they can be mixed on one
  // input.
  std::size_t next_ = 0;
};

// A sequence must leave in a single write, so that other output cannot land inside it. The table
// also shows that a count of 0 is sent as it is, and that wide text becomes UTF-8: U+20AC turns
// into the three bytes E2 82 AC.
TEST(Ansi_Console, ControlSequencesAreWrittenInOneWrite) {
  struct Case {
    const char* name;
    std::function<void(platform::Output_File&)> write;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"move 1 1", [](auto& f) { Move_Cursor(f, 1, 1); }, "\x1b[1;1H"},
      {"move 12 240", [](auto& f) { Move_Cursor(f, 12, 240); }, "\x1b[12;240H"},
      {"move 1024 1024", [](auto& f) { Move_Cursor(f, 1024, 1024); }, "\x1b[1024;1024H"},
      {"up 0", [](auto& f) { Cursor_Up(f, 0); }, "\x1b[0A"},
      {"down 3", [](auto& f) { Cursor_Down(f, 3); }, "\x1b[3B"},
      {"forward 10", [](auto& f) { Cursor_Forward(f, 10); }, "\x1b[10C"},
      {"backward 9999", [](auto& f) { Cursor_Backward(f, 9999); }, "\x1b[9999D"},
      {"foreground", [](auto& f) { Set_Foreground(f, Color::WHITE); }, "\x1b[37m"},
      {"foreground black", [](auto& f) { Set_Foreground(f, Color::BLACK); }, "\x1b[30m"},
      {"background", [](auto& f) { Set_Background(f, Color::BLACK); }, "\x1b[40m"},
      {"background cyan", [](auto& f) { Set_Background(f, Color::CYAN); }, "\x1b[46m"},
      {"not reversed", [](auto& f) { Set_Text_Attribute(f, Text_Attribute::NOT_REVERSED_TEXT); },
       "\x1b[27m"},
      {"reversed", [](auto& f) { Set_Text_Attribute(f, Text_Attribute::REVERSED_COLORS); },
       "\x1b[7m"},
      {"hidden", [](auto& f) { Set_Text_Attribute(f, Text_Attribute::HIDDEN_TEXT); }, "\x1b[8m"},
      {"normal", [](auto& f) { Set_Text_Attribute(f, Text_Attribute::NORMAL_TEXT); }, "\x1b[22m"},
      {"mode 19", [](auto& f) { Set_Screen_Mode(f, Screen_Mode::COLOR256_GRAPHIC_MODE_320X200); },
       "\x1b[=19h"},
      {"mode 13", [](auto& f) { Set_Screen_Mode(f, Screen_Mode::COLOR_GRAPHIC_MODE_320X200); },
       "\x1b[=13h"},
      {"reset mode 0",
       [](auto& f) { Reset_Screen_Mode(f, Screen_Mode::MONOCHROME_TEXT_MODE_40X25); }, "\x1b[=0l"},
      {"reset mode 6",
       [](auto& f) { Reset_Screen_Mode(f, Screen_Mode::MONOCHROME_GRAPHIC_MODE_640X200); },
       "\x1b[=6l"},
      {"wrap on", [](auto& f) { Wrap_On(f); }, "\x1b[=7h"},
      {"wrap off", [](auto& f) { Wrap_Off(f); }, "\x1b[=7l"},
      {"clear", [](auto& f) { Clear_Screen(f); }, "\x1b[2J"},
      {"clear eol", [](auto& f) { Clear_End_Of_Line(f); }, "\x1b[K"},
      {"save", [](auto& f) { Save_Cursor(f); }, "\x1b[s"},
      {"restore", [](auto& f) { Restore_Cursor(f); }, "\x1b[u"},
      {"beep", [](auto& f) { Beep(f); }, "\a"},
      {"wide text", [](auto& f) { Put(f, L"d\u00e9j\u00e0 \u20ac"); }, "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac"},
      {"wide char", [](auto& f) { Put(f, L'\u00e9'); }, "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    Captured_File file;
    c.write(file);
    // An assertion, not an expectation, because the next line reads the first write and there may
    // be none.
    ASSERT_EQ(file.writes.size(), 1u) << c.name;
    EXPECT_EQ(file.writes[0], c.expected) << c.name;
  }
}

// Every literal against the code the terminal expects: the attribute and mode numbers have
// gaps (6, 9 .. 21, 26; 7 .. 12) that a shifted table would get wrong.
TEST(Ansi_Console, EveryColourAttributeAndModeHasItsCode) {
  // Indexed by the position of the literal in its enum: position 6 has code 7 and position 8 has
  // code 22.
  const int attribute_codes[] = {0, 1, 2, 3, 4, 5, 7, 8, 22, 23, 24, 25, 27};
  const int mode_numbers[] = {0, 1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 19};
  // These checks come first because the loops below use the fixed limits 13 and 14 for both the
  // arrays and the enums.
  ASSERT_EQ(std::size(attribute_codes), platform::Count<Text_Attribute>());
  ASSERT_EQ(std::size(mode_numbers), platform::Count<Screen_Mode>());
  for (int i = 0; i < 13; ++i) {
    Captured_File file;
    Set_Text_Attribute(file, platform::Val<Text_Attribute>(i));
    EXPECT_EQ(file.All(), "\x1b[" + std::to_string(attribute_codes[i]) + "m") << i;
  }
  for (int i = 0; i < 14; ++i) {
    Captured_File file;
    // Setting and resetting go to one file, so a single comparison covers the h and l forms:
    // position 7 must give mode 13 in both.
    Set_Screen_Mode(file, platform::Val<Screen_Mode>(i));
    Reset_Screen_Mode(file, platform::Val<Screen_Mode>(i));
    const std::string n = std::to_string(mode_numbers[i]);
    EXPECT_EQ(file.All(), "\x1b[=" + n + "h\x1b[=" + n + "l") << i;
  }
  // Colours have no gaps, so the code is 30 or 40 plus the position; the last colour gives 37 and
  // 47.
  for (int i = 0; i < 8; ++i) {
    Captured_File file;
    Set_Foreground(file, platform::Val<Color>(i));
    Set_Background(file, platform::Val<Color>(i));
    EXPECT_EQ(file.All(), "\x1b[" + std::to_string(30 + i) + "m\x1b[" + std::to_string(40 + i) +
                              "m")
        << i;
  }
}

// The position and the text are two separate writes, in that order. The tab in the text passes
// through unchanged.
TEST(Ansi_Console, PositionedPutWritesTheMoveThenTheText) {
  Captured_File file;
  Put(file, 3, 14, L"ab\tc");
  EXPECT_EQ(file.writes, (std::vector<std::string>{"\x1b[3;14H", "ab\tc"}));

  Captured_File one;
  Put(one, 80, 2, L'X');
  EXPECT_EQ(one.writes, (std::vector<std::string>{"\x1b[80;2H", "X"}));
}

// Lines and columns run from 1 to 1024, and counts may not be negative. The check has to come
// before the first write: a Put with a bad position must not send its text to wherever the cursor
// happens to be.
TEST(Ansi_Console, OutOfRangePositionsAndCountsWriteNothing) {
  const std::vector<std::pair<const char*, std::function<void(platform::Output_File&)>>> cases = {
      {"line 0", [](auto& f) { Move_Cursor(f, 0, 1); }},
      {"column 0", [](auto& f) { Move_Cursor(f, 1, 0); }},
      {"line 1025", [](auto& f) { Move_Cursor(f, 1025, 1); }},
      {"column 1025", [](auto& f) { Move_Cursor(f, 1, 1025); }},
      {"put at line 0", [](auto& f) { Put(f, 0, 5, L"text"); }},
      {"put char at column 2000", [](auto& f) { Put(f, 5, 2000, L'x'); }},
      {"up -1", [](auto& f) { Cursor_Up(f, -1); }},
      {"backward -5", [](auto& f) { Cursor_Backward(f, -5); }},
  };
  for (const auto& [name, write] : cases) {
    Captured_File file;
    EXPECT_THROW(write(file), Constraint_Error) << name;
    EXPECT_TRUE(file.writes.empty()) << name;
  }
}

TEST(Ansi_Console, StandardOutputFormWritesTheSameBytes) {
  // The capture has to start before the first call, since these overloads take no file and write
  // to standard output.
  testing::internal::CaptureStdout();
  // The bold form is one sequence with 01 before the colour, and 36 is 30 plus the position of
  // CYAN.
  Set_Foreground_Bold(Color::CYAN);
  Set_Foreground(Color::RED);
  Move_Cursor(12, 240);
  Put(2, 3, L"\u00e9t\u00e9");
  Define_Key(Key::KEY_F1, Modifier_Key::NO_MODIFIER_KEY, L"dir");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\x1b[01;36m\x1b[31m\x1b[12;240H\x1b[2;3H\xc3\xa9t\xc3\xa9\x1b[0;59;dirp");
}

// The rows the keyboard table is known by, cell by cell.
TEST(Ansi_Console, KeyCodesOfTellingRows) {
  struct Row {
    Key key;
    const wchar_t* codes[4];  // null: no code
  };
  // The columns follow the positions of Modifier_Key: none, shift, control, alt. Parentheses are
  // part of the code text and are compared too.
  const Row rows[] = {
      {Key::KEY_F1, {L"0;59", L"0;84", L"0;94", L"0;104"}},
      {Key::KEY_F11, {L"0;133", L"0;135", L"0;137", L"0;139"}},
      {Key::KEY_F12, {L"0;134", L"0;136", L"0;138", L"0;140"}},
      {Key::KEYPAD_HOME, {L"0;71", L"55", L"0;119", nullptr}},
      {Key::KEY_HOME, {L"(224;71)", L"(224;71)", L"(224;119)", L"(224;151)"}},
      {Key::KEY_BACKSPACE, {L"8", L"8", L"127", L"(0)"}},
      {Key::KEY_A, {L"97", L"65", L"1", L"0;30"}},
      {Key::KEY_C, {L"99", L"67", L"3", L"0;46"}},
      {Key::KEY_Z, {L"122", L"90", L"26", L"0;44"}},
      {Key::KEY_2, {L"50", L"64", L"0", L"0;121"}},
      {Key::KEY_SPACE, {L"92", L"124", L"28", L"0;43"}},
      {Key::KEYPAD_STAR, {L"42", L"(0;144)", L"(0;78)", nullptr}},
      {Key::KEY_PRINT_SCREEN, {nullptr, nullptr, L"0;114", nullptr}},
      {Key::KEY_PAUSE_BREAK, {nullptr, nullptr, L"0;0", nullptr}},
      {Key::KEY_NULL, {L"0;3", nullptr, nullptr, nullptr}},
      {Key::KEY_ESCAPE, {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const auto& row : rows) {
    for (int m = 0; m < 4; ++m) {
      const auto modifier = platform::Val<Modifier_Key>(m);
      const std::string where = platform::Image(row.key) + " " + platform::Image(modifier);
      // A null cell must throw; an empty string in its place would not do.
      if (row.codes[m] == nullptr)
        EXPECT_THROW(Key_Code(row.key, modifier), ILLEGAL_KEYSTROKE) << where;
      else
        EXPECT_EQ(Key_Code(row.key, modifier), row.codes[m]) << where;
    }
  }
}

TEST(Ansi_Console, KeyCodesFollowTheTableRules) {
  using enum Modifier_Key;
  // F1 .. F10: 59, 84, 94 and 104 onwards after 0.
  for (int i = 0; i < 10; ++i) {
    // Relies on F1 to F10 being neighbours in Key. F11 and F12 do not continue these series, as
    // their codes start at 133, so they are checked as rows above.
    const Key k = platform::Val<Key>(platform::Pos(Key::KEY_F1) + i);
    EXPECT_EQ(Key_Code(k, NO_MODIFIER_KEY), L"0;" + std::to_wstring(59 + i));
    EXPECT_EQ(Key_Code(k, SHIFT_KEY), L"0;" + std::to_wstring(84 + i));
    EXPECT_EQ(Key_Code(k, CTRL_KEY), L"0;" + std::to_wstring(94 + i));
    EXPECT_EQ(Key_Code(k, ALT_KEY), L"0;" + std::to_wstring(104 + i));
  }
  // Letters: lower case, upper case, the control code.
  for (int i = 0; i < 26; ++i) {
    const Key k = platform::Val<Key>(platform::Pos(Key::KEY_A) + i);
    // Adding i makes the character an int, so the result is its decimal code as text: KEY_A gives
    // 97, not the letter.
    EXPECT_EQ(Key_Code(k, NO_MODIFIER_KEY), std::to_wstring('a' + i));
    EXPECT_EQ(Key_Code(k, SHIFT_KEY), std::to_wstring('A' + i));
    EXPECT_EQ(Key_Code(k, CTRL_KEY), std::to_wstring(1 + i));
    // Alt codes do not follow the alphabet (A has 30, C has 46, Z has 44), so only the common
    // prefix is checked here.
    EXPECT_EQ(Key_Code(k, ALT_KEY).substr(0, 2), L"0;");
  }
  // Digits and punctuation: the character's code and its shifted character's code.
  const std::pair<Key, std::string> plain[] = {
      {Key::KEY_0, "0)"}, {Key::KEY_1, "1!"}, {Key::KEY_5, "5%"}, {Key::KEY_6, "6^"},
      {Key::KEY_8, "8*"}, {Key::KEY_9, "9("}, {Key::KEY_MINUS, "-_"}, {Key::KEY_EQUAL, "=+"},
      {Key::KEY_LEFT_SQUARE, "[{"}, {Key::KEY_RIGHT_SQUARE, "]}"}, {Key::KEY_SEMICOLON, ";:"},
      {Key::KEY_SINGLE_QUOTE, "'\""}, {Key::KEY_COMMA, ",<"}, {Key::KEY_DOT, ".>"},
      {Key::KEY_SLASH, "/?"}, {Key::KEY_LEFT_SINGLE_QUOTE, "`~"}};
  // The string holds the plain and the shifted character, and their decimal codes are expected:
  // KEY_0 gives 48 for 0 and 41 for the closing parenthesis.
  for (const auto& [k, chars] : plain) {
    EXPECT_EQ(Key_Code(k, NO_MODIFIER_KEY), std::to_wstring(chars[0])) << platform::Image(k);
    EXPECT_EQ(Key_Code(k, SHIFT_KEY), std::to_wstring(chars[1])) << platform::Image(k);
  }
  // Parenthesised cells, and the longest code of 9 characters.
  std::size_t longest = 0;
  for (int k = 0; k < 92; ++k)
    for (int m = 0; m < 4; ++m) {
      const Key key = platform::Val<Key>(k);
      const auto modifier = platform::Val<Modifier_Key>(m);
      std::wstring code;
      try {
        code = Key_Code(key, modifier);
      } catch (const ILLEGAL_KEYSTROKE&) {
        // A pair without a code has no text to check; which pairs those are is settled in
        // PairsWithoutCodeAndInvalidPairs.
        continue;
      }
      longest = std::max(longest, code.size());
      // The block from KEY_HOME to KEY_DELETE has the 224 prefix under each modifier, unlike the
      // keypad keys of similar name.
      const bool grey = k >= platform::Pos(Key::KEY_HOME) && k <= platform::Pos(Key::KEY_DELETE);
      if (grey) {
        EXPECT_EQ(code.substr(0, 5), L"(224;") << platform::Image(key);
      }
      // Tab and the keys from KEYPAD_ENTER on have parentheses only with control or alt, hence the
      // test for m of 2 or more.
      const bool keypad_operator =
          key == Key::KEY_TAB || k >= platform::Pos(Key::KEYPAD_ENTER);
      if (keypad_operator && m >= 2) {
        EXPECT_EQ(code.front(), L'(') << platform::Image(key) << " " << m;
      }
      if (code.front() == L'(') {
        EXPECT_EQ(code.back(), L')') << platform::Image(key) << " " << m;
      }
    }
  // Nine characters is the length of (224;151), so the limit is reached and not just respected.
  EXPECT_EQ(longest, 9u);
  EXPECT_EQ(Key_Code(Key::KEY_HOME, ALT_KEY), L"(224;151)");
  EXPECT_EQ(Key_Code(Key::KEY_LEFT_SINGLE_QUOTE, ALT_KEY), L"(0;41)");
  EXPECT_EQ(Key_Code(Key::KEYPAD_UP_ARROW, CTRL_KEY), L"(0;141)");
}

// The exact set of pairs without a code, and the exact set of pairs that are not valid.
TEST(Ansi_Console, PairsWithoutCodeAndInvalidPairs) {
  using enum Key;
  using enum Modifier_Key;
  // no_code holds the pairs for which Key_Code throws, invalid those for which Is_Valid_Key is
  // false. The sets overlap, but neither contains the other: KEY_ESCAPE is valid and has no code,
  // while KEY_2 with control has a code and is not valid. Do not derive one from the other.
  std::set<std::pair<Key, Modifier_Key>> no_code, invalid;
  for (auto m : {NO_MODIFIER_KEY, SHIFT_KEY, CTRL_KEY, ALT_KEY}) no_code.insert({KEY_ESCAPE, m});
  // Control is left out because both keys do have a code with it, 0;114 and 0;0.
  for (auto m : {NO_MODIFIER_KEY, SHIFT_KEY, ALT_KEY}) {
    no_code.insert({KEY_PRINT_SCREEN, m});
    no_code.insert({KEY_PAUSE_BREAK, m});
  }
  for (auto m : {SHIFT_KEY, CTRL_KEY, ALT_KEY}) no_code.insert({KEY_NULL, m});
  no_code.insert({KEY_ENTER, SHIFT_KEY});
  no_code.insert({KEYPAD_ENTER, SHIFT_KEY});
  // KEY_2, KEY_6 and KEY_MINUS are absent because they have a code with control.
  for (auto k : {KEY_0, KEY_1, KEY_3, KEY_4, KEY_5, KEY_7, KEY_8, KEY_9, KEY_EQUAL, KEY_SEMICOLON,
                 KEY_SINGLE_QUOTE, KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_LEFT_SINGLE_QUOTE})
    no_code.insert({k, CTRL_KEY});
  // Relies on the keypad keys from KEYPAD_HOME to KEYPAD_DELETE being neighbours in Key.
  for (int k = platform::Pos(KEYPAD_HOME); k <= platform::Pos(KEYPAD_DELETE); ++k)
    no_code.insert({platform::Val<Key>(k), ALT_KEY});
  no_code.insert({KEYPAD_STAR, ALT_KEY});
  no_code.insert({KEYPAD_MIDDLE, ALT_KEY});

  for (auto k : {KEY_PRINT_SCREEN, KEY_PAUSE_BREAK}) invalid.insert({k, NO_MODIFIER_KEY});
  for (auto k : {KEY_PRINT_SCREEN, KEY_PAUSE_BREAK, KEY_ENTER, KEY_NULL, KEYPAD_ENTER})
    invalid.insert({k, SHIFT_KEY});
  for (auto k : {KEY_NULL, KEY_EQUAL, KEY_SEMICOLON, KEY_SINGLE_QUOTE, KEY_SLASH,
                 KEY_LEFT_SINGLE_QUOTE})
    invalid.insert({k, CTRL_KEY});
  // All ten digits are invalid with control, including KEY_2 and KEY_6, which have codes.
  for (int k = platform::Pos(KEY_0); k <= platform::Pos(KEY_9); ++k)
    invalid.insert({platform::Val<Key>(k), CTRL_KEY});
  for (int k = platform::Pos(KEYPAD_HOME); k <= platform::Pos(KEYPAD_DELETE); ++k)
    invalid.insert({platform::Val<Key>(k), ALT_KEY});
  for (auto k : {KEY_PRINT_SCREEN, KEY_PAUSE_BREAK, KEY_NULL, KEYPAD_STAR, KEYPAD_MIDDLE})
    invalid.insert({k, ALT_KEY});

  // Collects the error texts, to show that each pair without a code has a message of its own.
  std::set<std::string> messages;
  for (int k = 0; k < 92; ++k)
    for (int m = 0; m < 4; ++m) {
      const std::pair pair{platform::Val<Key>(k), platform::Val<Modifier_Key>(m)};
      const std::string where = platform::Image(pair.first) + " " + platform::Image(pair.second);
      EXPECT_EQ(Is_Valid_Key(pair.first, pair.second), !invalid.contains(pair)) << where;
      Captured_File file;
      if (no_code.contains(pair)) {
        // A try block instead of EXPECT_THROW, because the text and the name of the exception are
        // examined as well.
        try {
          Define_Key(file, pair.first, pair.second, L"text");
          ADD_FAILURE() << where << " has a code";
        } catch (const ILLEGAL_KEYSTROKE& e) {
          // Searching backwards from position 0 can match only at the start, so this tests for a
          // prefix.
          EXPECT_EQ(std::string(e.what()).rfind("q-ansi-console:", 0), 0u) << e.what();
          EXPECT_TRUE(messages.insert(e.what()).second) << "same message twice: " << e.what();
          EXPECT_STREQ(e.Full_Name(), "Q.ANSI.CONSOLE.ILLEGAL_KEYSTROKE");
        }
        // The code must be looked up before the first write; otherwise a failing call would leave
        // half a sequence on the terminal.
        EXPECT_TRUE(file.writes.empty()) << where;
        EXPECT_THROW(Key_Code(pair.first, pair.second), ILLEGAL_KEYSTROKE) << where;
      } else {
        EXPECT_NO_THROW(Key_Code(pair.first, pair.second)) << where;
      }
    }
  // Equal sizes mean that each pair did throw and that no two messages were the same.
  EXPECT_EQ(messages.size(), no_code.size());
}

// Define_Key makes three writes: escape and key code, the text, and the closing p. The text is
// sent as given, so the caller's quotes and semicolons stay part of the sequence.
TEST(Ansi_Console, DefineKeyWritesPrefixTextAndFinalLetter) {
  Captured_File file;
  Define_Key(file, Key::KEY_F1, Modifier_Key::NO_MODIFIER_KEY, L"\"dir\";13");
  EXPECT_EQ(file.writes, (std::vector<std::string>{"\x1b[0;59;", "\"dir\";13", "p"}));

  Captured_File grey;
  Define_Key(grey, Key::KEY_HOME, Modifier_Key::ALT_KEY, L"x");
  EXPECT_EQ(grey.All(), "\x1b[(224;151);xp");
}

TEST(Ansi_Console, GetKeyDecodesPlainAndPrefixedCodes) {
  using enum Key;
  using enum Modifier_Key;
  struct Case {
    // Braces list character codes, so {0} is a string of one character with code 0, while L"" is
    // empty.
    std::wstring input;
    bool is_key;
    // True when the first character stands for itself, false when it is a prefix or nothing was
    // waiting.
    bool is_char;
    // Key and modifier are compared only when is_key is true; in the other rows KEY_NULL just
    // fills the field.
    Key key;
    Modifier_Key modifier;
  };
  // The prefix decides what the second code means: 59 is F1 after 0 but nothing after 224, and 132
  // is the keypad's page up with control only after 0. A capital letter gives the same key as the
  // small one, without SHIFT_KEY.
  const Case cases[] = {
      {{0, 84}, true, false, KEY_F1, SHIFT_KEY},
      {{0, 59}, true, false, KEY_F1, NO_MODIFIER_KEY},
      {{0, 103}, true, false, KEY_F10, CTRL_KEY},
      {{0, 113}, true, false, KEY_F10, ALT_KEY},
      {{0, 133}, true, false, KEY_F11, NO_MODIFIER_KEY},
      {{0, 134}, true, false, KEY_F12, NO_MODIFIER_KEY},
      {{0, 73}, true, false, KEYPAD_PAGE_UP, NO_MODIFIER_KEY},
      {{0, 83}, true, false, KEYPAD_DELETE, NO_MODIFIER_KEY},
      {{0, 132}, true, false, KEYPAD_PAGE_UP, CTRL_KEY},
      {{0, 145}, true, false, KEYPAD_DOWN_ARROW, CTRL_KEY},
      {{0, 148}, true, false, KEY_TAB, CTRL_KEY},
      {{0, 151}, true, false, KEY_HOME, ALT_KEY},
      {{0, 160}, true, false, KEY_DOWN_ARROW, ALT_KEY},
      {{0, 163}, true, false, KEY_DELETE, ALT_KEY},
      {{0, 30}, false, false, KEY_NULL, NO_MODIFIER_KEY},  // Alt-A is not decoded
      {{224, 71}, true, false, KEY_HOME, NO_MODIFIER_KEY},
      {{224, 81}, true, false, KEY_PAGE_DOWN, NO_MODIFIER_KEY},
      {{224, 136}, true, false, KEY_F12, SHIFT_KEY},
      {{224, 137}, true, false, KEY_F11, CTRL_KEY},
      {{224, 140}, true, false, KEY_F12, ALT_KEY},
      {{224, 119}, true, false, KEY_HOME, CTRL_KEY},
      {{224, 147}, true, false, KEY_DELETE, CTRL_KEY},
      {{224, 132}, false, false, KEY_NULL, NO_MODIFIER_KEY},
      {{224, 59}, false, false, KEY_NULL, NO_MODIFIER_KEY},
      {L"q", true, true, KEY_Q, NO_MODIFIER_KEY},
      {L"Q", true, true, KEY_Q, NO_MODIFIER_KEY},
      {L"a", true, true, KEY_A, NO_MODIFIER_KEY},
      {L"Z", true, true, KEY_Z, NO_MODIFIER_KEY},
      {L"0", true, true, KEY_0, NO_MODIFIER_KEY},
      {L"9", true, true, KEY_9, NO_MODIFIER_KEY},
      {L" ", true, true, KEY_SPACE, NO_MODIFIER_KEY},
      {{8}, true, true, KEY_BACKSPACE, NO_MODIFIER_KEY},
      {{9}, true, true, KEY_TAB, NO_MODIFIER_KEY},
      {{13}, true, true, KEY_ENTER, NO_MODIFIER_KEY},
      {{27}, true, true, KEY_ESCAPE, NO_MODIFIER_KEY},
      {L"!", false, true, KEY_NULL, NO_MODIFIER_KEY},
      {L"\\", false, true, KEY_NULL, NO_MODIFIER_KEY},
      {{10}, false, true, KEY_NULL, NO_MODIFIER_KEY},
      {{0xe9}, false, true, KEY_NULL, NO_MODIFIER_KEY},
      // Nothing waiting, or a prefix with nothing after it.
      {L"", false, false, KEY_NULL, NO_MODIFIER_KEY},
      {{224}, false, false, KEY_NULL, NO_MODIFIER_KEY},
      {{0}, false, false, KEY_NULL, NO_MODIFIER_KEY},
      {{240, 65}, false, false, KEY_NULL, NO_MODIFIER_KEY},
  };
  for (const auto& c : cases) {
    Script_Input input(c.input);
    const Keystroke k = Get_Key(input);
    std::string where;
    // Lists the codes as numbers, since many of these characters cannot be printed.
    for (wchar_t ch : c.input) where += std::to_string(ch) + " ";
    EXPECT_EQ(k.Is_Key, c.is_key) << where;
    EXPECT_EQ(k.Is_Char, c.is_char) << where;
    // Char keeps the first character read, even when that is a prefix, and is 0 when nothing was
    // read.
    EXPECT_EQ(k.Char, c.input.empty() ? 0 : c.input[0]) << where;
    if (c.is_key) {
      EXPECT_EQ(k.Key, c.key) << where;
      EXPECT_EQ(k.Modifier, c.modifier) << where;
    }
  }
}

// A prefixed key takes two characters and a plain one takes one. If a call took too many or too
// few, the next call would start in the middle of a code and return the wrong key.
TEST(Ansi_Console, GetKeyTakesOnlyItsOwnCharacters) {
  Script_Input input(std::wstring{0, 59, L'x', 224, 72});
  EXPECT_EQ(Get_Key(input).Key, Key::KEY_F1);
  EXPECT_EQ(Get_Key(input).Key, Key::KEY_X);
  EXPECT_EQ(Get_Key(input).Key, Key::KEY_UP_ARROW);
  EXPECT_FALSE(Get_Key(input).Is_Key);
}

// Get skips both leading line ends and returns a, whereas Get_Immediate hands out the line end
// after b. At the end Get_Immediate returns an empty result and Get throws.
TEST(Ansi_Console, GetSkipsLineEndsAndGetImmediateDoesNotWait) {
  Script_Input input(L"\n\nab\nc");
  EXPECT_EQ(Get(input), L'a');
  EXPECT_EQ(Get_Immediate(input), L'b');
  EXPECT_EQ(Get_Immediate(input), L'\n');
  EXPECT_EQ(Get(input), L'c');
  EXPECT_EQ(Get_Immediate(input), std::nullopt);
  EXPECT_THROW(Get(input), platform::End_Error);

  // Skipping line ends must stop at the end of the input and report it, not loop or return a line
  // end.
  Script_Input only_line_ends(L"\n\n");
  EXPECT_THROW(Get(only_line_ends), platform::End_Error);
}

TEST(Ansi_Console, LiteralImagesAndLookup) {
  // The sweeps above use 92 as their limit, so a new key means changing them along with this
  // count.
  EXPECT_EQ(platform::Count<Key>(), 92u);
  EXPECT_EQ(platform::Count<Screen_Mode>(), 14u);
  EXPECT_EQ(platform::Count<Text_Attribute>(), 13u);
  EXPECT_EQ(platform::Image(platform::Val<Key>(91)), "KEYPAD_MIDDLE");
  EXPECT_EQ(platform::Image(platform::Val<Key>(39)), "KEY_A");
  // 65 is 39 plus 26, so the digits come straight after the letters.
  EXPECT_EQ(platform::Image(platform::Val<Key>(65)), "KEY_0");
  // The lookup ignores case and surrounding blanks.
  EXPECT_EQ(platform::Value<Color>(" magenta "), Color::MAGENTA);
  EXPECT_EQ(platform::Value<Modifier_Key>("Alt_Key"), Modifier_Key::ALT_KEY);
  EXPECT_THROW(platform::Value<Color>("purple"), Constraint_Error);
}

}  // namespace
