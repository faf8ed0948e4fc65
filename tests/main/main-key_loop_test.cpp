#include "main/main-key_loop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace {

using Main::Key_Loop::Console_Port;
using Q::Mode_Enum;

// A console that keeps the current mode as the real one does for switches, and journals every
// call. Get_Mode and Set_Escape are journaled only when asked for, to keep tables short.
class Journal_Console : public Console_Port {
 public:
  explicit Journal_Console(Mode_Enum mode, bool everything = false)
      : mode_(mode), everything_(everything) {}

  void Forward_Character(wchar_t c) override {
    if (fail_next_character_) {
      fail_next_character_ = false;
      throw platform::End_Error();
    }
    Add("2:" + std::string(1, static_cast<char>(c)));
  }
  void Halt_All_Agents() override { Add("3"); }
  Mode_Enum Get_Mode() override {
    if (everything_) Add("4");
    return mode_;
  }
  void Next_Agent() override { Add("5"); }
  void Switch_Mode(Mode_Enum mode) override {
    Add("6:" + std::to_string(platform::Pos(mode)));
    mode_ = mode;
  }
  void Set_Escape(bool on) override {
    if (everything_) Add(on ? "7:T" : "7:F");
  }
  void Key(int entry) override { Add(std::to_string(entry)); }

  void Add(std::string call) { journal.push_back(std::move(call)); }
  std::vector<std::string> journal;
  bool fail_next_character_ = false;

 private:
  Mode_Enum mode_;
  bool everything_;
};

struct Run_Result {
  std::vector<std::string> journal;
  std::string output;
  std::size_t unread = 0;  // keys left when the loop returned
};

// In the keys of Run_Keys with `timed` set: the user paused here. The keys between two pauses
// came at once, as the bytes of one sequence do.
constexpr char Pause = '\x01';

// Runs the loop over `keys`; the input ends after them. With `timed`, the loop can tell the
// keys that follow at once from those that come later (Pause).
Run_Result Run_Keys(Journal_Console& console, const std::string& keys, Q::Term_Enum term,
                    bool journal_reads = false, bool timed = false) {
  Run_Result result;
  std::size_t next = 0;
  Main::Key_Loop::Loop_Parts parts{
      console,
      [&]() -> wchar_t {
        while (next < keys.size() && keys[next] == Pause) ++next;
        if (next >= keys.size()) throw platform::End_Error();
        wchar_t c = static_cast<unsigned char>(keys[next++]);
        if (journal_reads) console.Add("r:" + std::string(1, static_cast<char>(c)));
        return c;
      },
      [&](std::string_view bytes) { result.output += bytes; },
      [&] { return term; },
      std::chrono::milliseconds(0)};
  if (timed) {
    parts.Read_Following_Key = [&]() -> std::optional<wchar_t> {
      if (next >= keys.size() || keys[next] == Pause) return std::nullopt;
      return static_cast<unsigned char>(keys[next++]);
    };
  }
  Main::Key_Loop::Run(parts);
  result.journal = console.journal;
  result.unread = keys.size() - next;
  return result;
}

struct Decode_Case {
  const char* keys;
  std::vector<std::string> calls;  // the input's end adds a final "3"
  const char* output = "";
};

void Check_Decoder(Q::Term_Enum term, const std::vector<Decode_Case>& cases) {
  for (const auto& c : cases) {
    Journal_Console console(Mode_Enum::ORGANIZER);
    auto result = Run_Keys(console, c.keys, term);
    auto expected = c.calls;
    expected.push_back("3");
    std::string shown = c.keys;
    for (auto& ch : shown)
      if (ch == 27) ch = 'E';
    EXPECT_EQ(result.journal, expected) << "keys " << shown;
    EXPECT_EQ(result.output, c.output) << "keys " << shown;
  }
}

TEST(Key_Loop, Linux_Decoder_Gives_The_Calls_Of_Each_Sequence) {
  Check_Decoder(Q::Term_Enum::LINUX,
                {
                    {"\x1b[A", {"10"}},
                    {"\x1b[B", {"11"}},
                    {"\x1b[C", {"13"}},
                    {"\x1b[D", {"12"}},
                    {"\x1b[4x", {"15"}},  // any character ends End here
                    {"\x1b[5~", {"9"}},
                    {"\x1b[6~", {"8"}},
                    {"\x1b[[A", {"6:1"}},
                    {"\x1b[[E", {"6:5"}},
                    {"\x1b[17~", {"6:6"}},
                    {"\x1b[19~", {"6:8"}},
                    {"\x1b[15~", {"2:~"}},  // not a key here: "~" is typed
                    {"\x1b[20~", {"6:9"}},
                    {"\x1b[24~", {"6:12"}},
                    {"\x1b[25~", {"6:13"}, " -- Maj+F1\n"},
                    {"\x1b[29~", {"6:16"}, " -- Maj+F4\n"},
                    {"\x1b[31~", {"6:17"}},
                    {"\x1b[34~", {"6:20"}},
                    {"\x1bOP", {"2:P"}},
                    {"\x1b[a", {"5", "2:a"}},
                    {"\x1b[Z", {"5", "2:Z"}},
                    {"\x1bx", {}},
                    {"\x1b[1;2P", {"2:2", "2:P"}},
                });
}

TEST(Key_Loop, Fvwm_Decoder_Gives_The_Calls_Of_Each_Sequence) {
  Check_Decoder(Q::Term_Enum::FVWM,
                {
                    {"\x1bOP", {"6:1"}},
                    {"\x1bOS", {"6:4"}},
                    {"\x1bOx", {}},
                    {"\x1b[A", {"10"}},
                    {"\x1b[15~", {"6:5"}},
                    {"\x1b[15;2~", {"6:17"}},
                    {"\x1b[17~", {"6:6"}},
                    {"\x1b[19;2~", {"6:20"}},
                    {"\x1b[1;2P", {"6:13"}, " -- Maj+F1\n"},
                    {"\x1b[1;2S", {"6:16"}, " -- Maj+F4\n"},
                    {"\x1b[[A", {}},
                    {"\x1b[[Ex", {}},  // one more character after "E" is dropped
                    {"\x1b[4x", {"5", "2:4", "2:x"}},  // only "~" makes it End
                    {"\x1b[25~", {"2:~"}},
                    {"\x1b[31~", {"2:~"}},
                    {"\x1b[20~", {"6:9"}},
                    {"\x1b[5~", {"9"}},
                    {"\x1b[a", {"5", "2:a"}},
                });
}

// xterm's modified keys: "ESC [ 1 ; m P" for F1 .. F4, "ESC [ n ; m ~" for the others, m being
// 2 for Shift, 3 for Alt, 5 for Ctrl. Shift keeps its keys; with any other modifier F1 to F4
// and F9 to F12 are no key; F5 to F8 with any modifier stay the shifted keys. Nothing of a
// sequence is typed: the "x" typed after each one arrives alone.
TEST(Key_Loop, Fvwm_Modified_Keys_Type_Nothing) {
  const std::vector<Decode_Case> cases = {
      {"\x1b[1;5P", {}},          // Ctrl+F1
      {"\x1b[1;3Q", {}},          // Alt+F2
      {"\x1b[1;6S", {}},          // Ctrl+Shift+F4
      {"\x1b[1;10R", {}},         // a two-digit modifier
      {"\x1b[1;5A", {}},          // Ctrl+Up
      {"\x1b[1;2Q", {"6:14"}, " -- Maj+F2\n"},
      {"\x1b[15;5~", {"6:17"}},   // Ctrl+F5
      {"\x1b[19;3~", {"6:20"}},   // Alt+F8
      {"\x1b[17;10~", {"6:18"}},
      {"\x1b[20;5~", {}},         // Ctrl+F9
      {"\x1b[24;3~", {}},         // Alt+F12
      {"\x1b[21;2~", {}},         // Shift+F10: no such key
      {"\x1b[2;5~", {}},          // Ctrl+Insert
      {"\x1b[3;5~", {}},          // Ctrl+Delete
      {"\x1b[5;5~", {"9"}},       // Ctrl+Page up
      {"\x1b[6;3~", {"8"}},
  };
  std::vector<std::string> keys;  // the longer strings the cases below point to
  keys.reserve(cases.size());
  std::vector<Decode_Case> followed;
  for (auto c : cases) {
    keys.push_back(std::string(c.keys) + "x");
    c.keys = keys.back().c_str();
    c.calls.push_back("2:x");
    followed.push_back(c);
  }
  Check_Decoder(Q::Term_Enum::FVWM, followed);
}

// An Esc pressed alone, then a key whose sequence starts with an escape: the key, not a double
// escape; an escape that nothing follows at once is a second Esc press, and a plain key that
// follows it at once is not lost.
TEST(Key_Loop, A_Key_Pressed_After_A_Lone_Esc_Is_That_Key) {
  struct Case {
    Mode_Enum start;
    Q::Term_Enum term;
    std::string keys;
    std::vector<std::string> calls;
    const char* output = "";
  };
  const auto F = Q::Term_Enum::FVWM;
  const auto L = Q::Term_Enum::LINUX;
  const std::string P(1, Pause);
  const std::vector<Case> cases = {
      // From MENU, Esc then F2: DIALOG, nothing typed, the shell not shown.
      {Mode_Enum::MENU, F, "\x1b" + P + "\x1bOQ", {"6:2", "3"}},
      {Mode_Enum::MENU, L, "\x1b" + P + "\x1b[[B", {"6:2", "3"}},
      {Mode_Enum::NONE, F, "\x1b" + P + "\x1b[21~", {"6:10", "3"}},
      {Mode_Enum::NONE, L, "\x1b" + P + "\x1b[A", {"10", "3"}},
      // A double escape, then F2 pressed later: back to the shell, then DIALOG.
      {Mode_Enum::MENU, F, "\x1b\x1b" + P + "\x1bOQ", {"6:0", "6:2", "3"}, "\x1b[2J"},
      // A double escape, then "O" and "Q" typed later: typed.
      {Mode_Enum::MENU, F, "\x1b\x1b" + P + "OQ", {"6:0", "2:O", "2:Q", "3"}, "\x1b[2J"},
      // Double escapes sent at once with a key after them: the quit, confirmed.
      {Mode_Enum::NONE, F, "\x1b\x1b\x1b\x1b\x1bOP", {"6:22", "3"}},
      {Mode_Enum::NONE, F, "\x1b\x1bx", {"6:22", "6:0", "2:x", "3"}},
      // Asked to quit, Esc then F1 confirms as F1 alone does.
      {Mode_Enum::NONE, F, "\x1b\x1b" + P + "\x1b" + P + "\x1bOP", {"6:22", "3"}},
  };
  for (const auto& c : cases) {
    Journal_Console console(c.start);
    auto result = Run_Keys(console, c.keys, c.term, false, true);
    std::string shown = c.keys;
    for (auto& ch : shown) ch = ch == 27 ? 'E' : ch == Pause ? '|' : ch;
    EXPECT_EQ(result.journal, c.calls) << "keys " << shown;
    EXPECT_EQ(result.output, c.output) << "keys " << shown;
  }
}

TEST(Key_Loop, Home_And_End_Are_The_Same_Keys_For_Both_Terminal_Kinds) {
  const std::vector<Decode_Case> home_and_end = {
      {"\x1b[1~", {"14"}}, {"\x1b[7~", {"14"}}, {"\x1bOH", {"14"}}, {"\x1b[H", {"14"}},
      {"\x1b[4~", {"15"}}, {"\x1b[8~", {"15"}}, {"\x1bOF", {"15"}}, {"\x1b[F", {"15"}},
      // Not Home or End after all: the digit is typed as before and the character read to
      // tell them apart comes as the next key, here a whole arrow.
      {"\x1b[7x", {"5", "2:7", "2:x"}},
      {"\x1b[8\x1b[A", {"5", "2:8", "10"}},
      // Home then End, with a key in between: nothing is typed, nothing switches.
      {"\x1b[1~a\x1b[4~", {"14", "2:a", "15"}},
  };
  Check_Decoder(Q::Term_Enum::LINUX, home_and_end);
  Check_Decoder(Q::Term_Enum::FVWM, home_and_end);
}

TEST(Key_Loop, Escape_Flag_And_Mode_Calls_Come_In_Each_Decoders_Order) {
  // The linux decoder clears the flag after reading the character behind "[", the fvwm one
  // before reading it.
  Journal_Console linux_console(Mode_Enum::NONE, true);
  auto linux_run = Run_Keys(linux_console, "\x1b[A", Q::Term_Enum::LINUX, true);
  EXPECT_EQ(linux_run.journal, (std::vector<std::string>{"4", "r:\x1b", "7:T", "r:[", "4", "7:F",
                                                         "r:A", "7:F", "10", "4", "3"}));
  Journal_Console fvwm_console(Mode_Enum::NONE, true);
  auto fvwm_run = Run_Keys(fvwm_console, "\x1b[A", Q::Term_Enum::FVWM, true);
  EXPECT_EQ(fvwm_run.journal, (std::vector<std::string>{"4", "r:\x1b", "7:T", "r:[", "4", "7:F",
                                                        "7:F", "r:A", "10", "4", "3"}));
}

TEST(Key_Loop, Two_Double_Escapes_From_The_Shell_Quit_And_Stop_Reading) {
  struct Case {
    Mode_Enum start;
    const char* keys;
    std::vector<std::string> calls;
    std::size_t unread;
    const char* output = "";
  };
  const std::vector<Case> cases = {
      // Quit asked, then confirmed: nothing after the confirmation is read.
      {Mode_Enum::NONE, "\x1b\x1b\x1b\x1bzz", {"6:22", "3"}, 2},
      // Any escape sequence confirms as well.
      {Mode_Enum::NONE, "\x1b\x1b\x1b[A", {"6:22", "3"}, 1},
      // A plain key cancels: back to the shell, the key reaches it, and the next double
      // escape asks again.
      {Mode_Enum::NONE, "\x1b\x1bx\x1b\x1b", {"6:22", "6:0", "2:x", "6:22", "3"}, 0},
      // From MENU the first double escape clears the screen and returns to the shell.
      {Mode_Enum::MENU, "\x1b\x1b\x1b\x1b\x1b\x1b", {"6:0", "6:22", "3"}, 0, "\x1b[2J"},
      // ORGANIZER to LOG: the next agent.
      {Mode_Enum::ORGANIZER, "\x1b\x1b", {"5", "3"}, 0},
      // CONTACTS and beyond, quit not armed: nothing.
      {Mode_Enum::CONTACTS, "\x1b\x1b", {"3"}, 0},
  };
  for (const auto& c : cases) {
    Journal_Console console(c.start);
    auto result = Run_Keys(console, c.keys, Q::Term_Enum::LINUX);
    EXPECT_EQ(result.journal, c.calls) << "mode " << platform::Image(c.start);
    EXPECT_EQ(result.unread, c.unread) << "mode " << platform::Image(c.start);
    EXPECT_EQ(result.output, c.output) << "mode " << platform::Image(c.start);
  }
}

TEST(Key_Loop, An_End_Error_Of_The_Console_Moves_On_But_The_End_Of_Input_Halts) {
  Journal_Console console(Mode_Enum::NONE);
  console.fail_next_character_ = true;
  auto result = Run_Keys(console, "ab", Q::Term_Enum::LINUX);
  // "a" fails inside the console: next agent, and the loop goes on with "b"; the end of the
  // keyboard input then takes the ordered halt once.
  EXPECT_EQ(result.journal, (std::vector<std::string>{"5", "2:b", "3"}));
}

TEST(Key_Loop, Other_Errors_Leave_The_Loop) {
  class Broken : public Journal_Console {
   public:
    Broken() : Journal_Console(Mode_Enum::NONE) {}
    void Forward_Character(wchar_t) override { throw platform::Constraint_Error("broken"); }
  } console;
  EXPECT_THROW(Run_Keys(console, "a", Q::Term_Enum::LINUX), platform::Constraint_Error);
  EXPECT_TRUE(console.journal.empty());
}

}  // namespace
