/*
 * Drives a dialog agent in a scratch folder and checks what it leaves behind: terminal bytes, the
 * page, the weights and glossary files, and its state. The fixture writes a small glossary,
 * samples and zero weights, Start builds the agent, and the tests then call its entries one at a
 * time. Output of the windows and of the application lands in one Capture, so the order of text
 * and the number of bells can be checked together. A changed silence must be set before Start, and
 * an agent is halted before it is destroyed.
 */
#include "agents/dialog/q-agence-dialog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "support/plain_agent.hpp"
#include "agents/dialog/grelm-neural_wrapper.hpp"
#include "agents/dialog/ix-hander.hpp"
#include "dialog_fixture.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/enums.hpp"
#include "platform/wide.hpp"

namespace {

using Grelm::Neural_Wrapper::CONNECTION_RECORD;
using Grelm::Neural_Wrapper::Record_Size;
using Grelm::Neural_Wrapper::Write_Record;
using Q::Agence::Dialog::VBRAIN_RECORD;

// Must hold every record: the output biases begin at record 128,080 and there are 800 of them, so
// 128,880 records share 10,310,400 bytes, 80 bytes each. A larger Record_Size would make Weights
// write past the end of the image.
constexpr std::size_t Weights_Bytes = 10'310'400;
// Counted in records, not bytes: 64,000 + 64,080 = 128,080. Users multiply by Record_Size to get
// the offset.
constexpr std::size_t First_Output_Bias = 800 * 80 + 80 * 801;

// Records at their initial values, the output biases set to +10 where `code`'s bits are set in
// every position and -10 elsewhere (none given: all weights 0.0).
std::string Weights(int code = -1) {
  // The image is built whole in memory, so a test can write it as the weights file and later
  // compare that file with it byte for byte.
  std::string image(Weights_Bytes, '\0');
  for (std::size_t at = 0; at < image.size(); at += Record_Size)
    Write_Record(CONNECTION_RECORD{}, image.data() + at);
  if (code < 0) return image;
  // The 800 outputs are 80 positions of ten bits each: o / 10 is the position and o % 10 the bit
  // within it.
  for (std::size_t o = 0; o < 800; ++o) {
    CONNECTION_RECORD c;
    // The high bit comes first: o % 10 = 0 takes bit 9 and o % 10 = 9 takes bit 0. For code 3 only
    // the last two outputs of every ten get +10, so each position decodes to 3 whatever the input
    // was.
    c.Weight = ((code >> (9 - o % 10)) & 1) != 0 ? 10.0L : -10.0L;
    Write_Record(c, image.data() + (First_Output_Bias + o) * Record_Size);
  }
  return image;
}

using agency_test::Capture;

class Dialog : public ::testing::Test {
 protected:
  // Both callbacks keep a pointer to this fixture and write to `out`, which is declared before
  // `windows` and so already exists when the first callback is handed over.
  Dialog()
      : windows(Q::Ansi::Windows::Configuration{
            67, 240, Q::Style_Enum::COLOR_AND_COLOR,
            [this](std::string_view bytes) { out.Add(bytes); }}) {
    app.Output = [this](std::string_view bytes) { out.Add(bytes); };
    app.Windows = &windows;
    dialog_test::Write(dir / "data/glossary.txt", "one\ntwo\na&b\n");
    dialog_test::Write(dir / "data/samples_set.txt", "one two.\ntwo one.\nthree.\n");
    // The agent reads its network from this file, so a test that wants other answers or a failure
    // replaces or removes it.
    dialog_test::Write(dir / "ixaran.wgt2", Weights());
  }
  // Tests that end the agent themselves also reset the pointer, so Halt is not called a second
  // time here.
  ~Dialog() override {
    if (agent) agent->Halt.Call();
  }

  // Read once, when Start builds the agent: a test that assigns `silence` after Start changes
  // nothing.
  Q::Agence::Dialog::Dialog_Setting Setting() {
    Q::Agence::Dialog::Dialog_Setting s;
    s.Folder = dir.Path();
    s.Page = dir / "dialog.html";
    // A fixed moment instead of the real clock, so that whatever is seeded from it is the same on
    // each run.
    s.Seeding_Clock = [] { return platform::Time::Of_Local(2026, 12, 17, std::chrono::hours(9)); };
    s.Silence = silence;
    return s;
  }
  // Starts the agent and waits for the end of its start-up; then wakes it.
  void Start(bool wake = true) {
    // Suspend is accepted only once start-up is over, which is why the output and files can be
    // checked right after Start. With `wake` false the agent stays suspended and `out` holds
    // start-up text alone.
    agent = std::make_unique<VBRAIN_RECORD>(app, Setting());
    agent->Suspend.Call();
    if (wake) agent->Wake.Call(0);
  }
  void Type(std::wstring_view text) {
    for (wchar_t c : text) agent->Receive_Character.Call(c);
  }
  // Splits the page at line feeds and drops a last piece without one, so a line still being
  // written is not counted while a test polls.
  std::vector<std::string> Page() {
    std::vector<std::string> lines;
    std::string text = dialog_test::Read(dir / "dialog.html");
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  const Q::Agence::Dialog::DIALOG_AGENT_STATE& State() { return agent->State(); }
  std::vector<std::wstring> Dialog_Lines() {
    std::vector<std::wstring> lines;
    // Dialog lines are numbered from 1 up to and including Count, while the vector returned here
    // starts at 0.
    for (std::size_t n = 1; n <= State().Dialog_Lines.Count; ++n)
      lines.push_back(State().Dialog_Lines.Line(n));
    return lines;
  }

  // Declaration order matters: `agent` comes last and is destroyed first, while the folder, the
  // capture, the windows and the application it uses are still there.
  dialog_test::Scratch dir;
  Capture out;
  Q::Ansi::Windows::Ansi_Windows windows;
  Q::Agence::AGENCE_RECORD app{"dialog_test"};
  platform::Duration silence = std::chrono::seconds(90);
  std::unique_ptr<VBRAIN_RECORD> agent;
};

TEST_F(Dialog, StartsUpFromTheGlossaryAndTheSamples) {
  Start(false);
  const std::string text = out.Take();
  // The agent's own lines, in order (other output may come between them in main).
  const std::vector<std::string> expected = {
      "Loading ./data/glossary.txt, please wait...\n", " 1\r 2\r 3\r", "Loading 1\n",
      "Please wait...Done.\n", "initializing sample_set\n", "Samples set initialization...\n",
      "Samples set : reading a file : data/samples_set.txt\n", "\r 1\n", "\r 1\n", "\r 2\n",
      "\nDone.\n", "Going to train\n"};
  std::size_t at = 0;
  for (const std::string& line : expected) {
    // Each search begins behind the previous match, so the lines must appear in this order, yet
    // other output may stand between them.
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in " << text;
    at = found + line.size();
  }
  // Pair 1 is stored; the third line, without a partner, is coded and dropped; new words got
  // codes.
  EXPECT_EQ(dialog_test::Read(dir / "data/glossary.txt"),
            "one\ntwo\na&b\ntwo.\none.\nthree\nthree.\n");
  const auto& row = app.Sample_Table[0];
  // Positions count from 1 and take ten values each: position 4 is read from values 30 to 39.
  auto code = [](const std::vector<long double>& v, std::size_t p) {
    return Ix::Hander::Decode(std::span<const long double>(v).subspan((p - 1) * 10, 10));
  };
  EXPECT_EQ(code(row.Input, 1), 1);
  EXPECT_EQ(code(row.Input, 4), 4);
  EXPECT_EQ(code(row.Output, 4), 5);
  // The table entry after the stored pair is still all zero, which shows that the sample without a
  // partner left no half-filled row.
  for (long double v : app.Sample_Table[1].Input) ASSERT_EQ(v, 0.0L);
  EXPECT_EQ(app.Lexicon->Count, 8);
  EXPECT_TRUE(Dialog_Lines().empty());
  // The layout of a 67 x 240 terminal.
  const auto& w = app.Dialog;
  EXPECT_EQ(w.Dialog_Window.Saved.Line, 22);
  EXPECT_EQ(w.Dialog_Window.Saved.Lines, 40);
  EXPECT_EQ(w.Counters_Window.Saved.Line, 62);
  EXPECT_EQ(w.Lexicon_Window.Saved.Column, 120);
  EXPECT_EQ(w.Lexicon_Window.Saved.Columns, 120);
  EXPECT_EQ(State().Max_Chars, 236);
}

TEST_F(Dialog, StoresAtMost144PairsAndSurvivesMissingFiles) {
  std::string samples;
  // 300 lines make 150 pairs, six more than the table takes. The pair number is printed once for
  // each line of a pair, so 144 must appear twice and 145 not at all.
  for (int n = 0; n < 300; ++n) samples += "one.\n";
  dialog_test::Write(dir / "data/samples_set.txt", samples);
  Start(false);
  const std::string text = out.Take();
  EXPECT_NE(text.find("\r 144\n\r 144\n\nDone.\n"), std::string::npos);
  EXPECT_EQ(text.find("\r 145\n"), std::string::npos);
  // The first agent has to end before Start builds a second one on the same application and
  // windows.
  agent->Halt.Call();
  agent.reset();

  std::filesystem::remove(dir / "data/glossary.txt");
  std::filesystem::remove(dir / "data/samples_set.txt");
  Start();
  ASSERT_EQ(Dialog_Lines().size(), 2u);
  // rfind with position 0 matches only at the start of the line, so the wording of the system's
  // error behind the prefix stays free.
  EXPECT_EQ(Dialog_Lines()[0].rfind(L"Glossary error : ", 0), 0u);
  EXPECT_EQ(Dialog_Lines()[1].rfind(L"Samples error : ", 0), 0u);
  Type(L"ok.\r");  // still usable: the new words enter a glossary file
  EXPECT_EQ(Page().front(), "Le Tout puissant : ok.<br>");
}

TEST_F(Dialog, EditsTheSentenceAndRefusesWhatItCannotCode) {
  Start();
  out.Take();
  // Digits of other scripts are refused like '7': the three escapes are the Arabic-Indic,
  // Devanagari and full-width digit three. Escape is the special case, neither stored nor answered
  // with a bell.
  struct Case {
    wchar_t c;
    bool accepted;
  } cases[] = {{L'7', false},      {L'\u0663', false}, {L'\u0969', false}, {L'\uFF13', false},
               {L',', false},      {L'<', false},      {L'\u00e9', true},  {L'K', true},
               {L' ', true},       {L'!', true},       {L'\'', true},      {L'"', false},
               {L'\x1b', false}};
  for (const Case& c : cases) {
    const std::size_t before = State().Input_Text.size();
    const int bells = out.Bells();
    agent->Receive_Character.Call(c.c);
    EXPECT_EQ(State().Input_Text.size(), before + (c.accepted ? 1 : 0)) << int(c.c);
    EXPECT_EQ(out.Bells(), bells + (c.accepted || c.c == L'\x1b' ? 0 : 1)) << int(c.c);
  }
  EXPECT_EQ(State().Input_Text, L"\u00e9K !'");
  EXPECT_EQ(State().Cursor_Column, 6);

  // DEL in overwrite mode leaves a blank; at column 1 it rings.
  agent->Own(13).Call();
  agent->Receive_Character.Call(L'\x7f');
  EXPECT_EQ(State().Input_Text, L"\u00e9K ! ");
  agent->Own(13).Call();
  agent->Home.Call();
  int bells = out.Bells();
  agent->Receive_Character.Call(L'\x7f');
  EXPECT_EQ(out.Bells(), bells + 1);
  agent->End_Key.Call();
  agent->Own(12).Call();  // delete under the cursor behind the end: a bell
  EXPECT_EQ(out.Bells(), bells + 2);
  agent->Receive_Character.Call(L'\x7f');
  EXPECT_EQ(State().Input_Text, L"\u00e9K !");
  EXPECT_EQ(State().Text_Length, 4u);

  // No word of 80 letters, no 81st token.
  agent->Receive_Character.Call(L' ');
  // The blank makes 5 characters and 79 letters make 84. One more letter would give a word of 80
  // and is refused, so the size stays 84.
  Type(std::wstring(79, L'x'));
  bells = out.Bells();
  agent->Receive_Character.Call(L'x');
  EXPECT_EQ(out.Bells(), bells + 1);
  EXPECT_EQ(State().Input_Text.size(), 84u);
  // The full stop ends the long word. Blanks are then typed until the sentence has exactly 80
  // tokens, and the next one must ring.
  agent->Receive_Character.Call(L'.');
  while (Ix::Hander::Tokens(State().Input_Text).size() < 80) agent->Receive_Character.Call(L' ');
  bells = out.Bells();
  agent->Receive_Character.Call(L' ');
  EXPECT_EQ(out.Bells(), bells + 1);
  EXPECT_EQ(Ix::Hander::Tokens(State().Input_Text).size(), 80u);
}

TEST_F(Dialog, StopsAtMaxChars) {
  Start();
  // 4 * 51 + 32 = 236 characters. The words stay well under 80 letters, so the bell below can only
  // come from the length of the sentence.
  for (int n = 0; n < 4; ++n) Type(std::wstring(50, L'a') + L" ");
  Type(std::wstring(32, L'a'));
  EXPECT_EQ(State().Input_Text.size(), 236u);
  const int bells = out.Bells();
  agent->Own(13).Call();  // overwrite mode does not help at the end
  Type(L"b");
  EXPECT_EQ(out.Bells(), bells + 1);
  EXPECT_EQ(State().Input_Text.size(), 236u);
}

TEST_F(Dialog, AnswersAnEmptySentenceAndTrainsOnIt) {
  Start();
  const std::string before = dialog_test::Read(dir / "ixaran.wgt2");
  out.Take();
  agent->Receive_Character.Call(L'\r');
  const std::string blanks(80, ' ');
  // An empty sentence leaves no user line on the page, but it does enter the dialog lines below as
  // an empty string. Each blank answer has 80 characters, one for each position.
  EXPECT_EQ(Page(), (std::vector<std::string>{"Chaos : " + blanks + "<br>",
                                              "Chaos : " + blanks + "<br>"}));
  const std::string text = out.Take();
  // Training on one turn must get to epoch 4 and stop there, and the saved weights must differ
  // from the initial ones.
  EXPECT_TRUE(std::regex_search(text, std::regex("RMS_Error:[^\n]*Epoch: 4\n"))) << text;
  EXPECT_EQ(text.find("Epoch: 5"), std::string::npos);
  EXPECT_NE(dialog_test::Read(dir / "ixaran.wgt2"), before);
  EXPECT_EQ(Dialog_Lines(), (std::vector<std::wstring>{L"", std::wstring(80, L' '),
                                                       std::wstring(80, L' ')}));
  EXPECT_EQ(app.Answer_Text, std::wstring(80, L' '));
  EXPECT_EQ(app.Response_Lines.Count, 1u);
  EXPECT_EQ(State().Cursor_Column, 1);
}

TEST_F(Dialog, WritesTheUserLineAndEscapedAnswers) {
  Start();
  // A line feed ends the sentence just as a carriage return does. The page gets the apostrophe
  // escaped while the dialog lines keep the plain text.
  Type(L"o'.\n");
  const std::string blanks(80, ' ');
  EXPECT_EQ(Page(), (std::vector<std::string>{"Le Tout puissant : o&#39;.<br>",
                                              "Chaos : " + blanks + "<br>",
                                              "Chaos : " + blanks + "<br>"}));
  EXPECT_EQ(Dialog_Lines().front(), L"o'.");
  EXPECT_TRUE(State().Input_Text.empty());
  EXPECT_EQ(State().Text_Length, 0u);

  // The inner turn answers with the weights last saved, and trains nothing.
  const std::string crafted = Weights(3);  // every position: "a&b"
  // The turn above saved its trained weights, so the crafted ones are written only now, for the
  // next turn to read.
  dialog_test::Write(dir / "ixaran.wgt2", crafted);
  out.Take();
  // Entry 15 starts the inner turn. Code 3 is the third glossary word, so the answer is "a&b" 80
  // times: 240 characters on the screen and longer on the page, where each & is escaped.
  agent->Own(15).Call();
  std::string answer;
  for (int n = 0; n < 80; ++n) answer += "a&amp;b";
  ASSERT_EQ(Page().size(), 5u);
  EXPECT_EQ(Page()[3], "Chaos : " + answer + "<br>");
  EXPECT_EQ(Page()[4], "Chaos : " + answer + "<br>");
  EXPECT_EQ(app.Inner_Answer_Text.size(), 240u);
  EXPECT_EQ(Dialog_Lines().back(), app.Inner_Answer_Text);
  EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), crafted);
  EXPECT_EQ(out.Take().find("RMS_Error"), std::string::npos);
}

TEST_F(Dialog, ReportsAMissingWeightsFileOrPageAndStaysUsable) {
  std::filesystem::remove(dir / "ixaran.wgt2");
  Start();
  agent->Own(15).Call();  // before any turn: nothing
  EXPECT_FALSE(std::filesystem::exists(dir / "dialog.html"));
  Type(L"one.\r");
  // The user line reaches the page before the network is read, so it is kept although no answer
  // follows.
  EXPECT_EQ(Page(), std::vector<std::string>{"Le Tout puissant : one.<br>"});
  ASSERT_EQ(Dialog_Lines().size(), 2u);
  EXPECT_EQ(Dialog_Lines()[1].rfind(L"Network error : ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "ixaran.wgt2"));
  agent->Halt.Call();
  agent.reset();

  dialog_test::Write(dir / "ixaran.wgt2", Weights());
  std::filesystem::remove(dir / "dialog.html");
  // A directory under the page's name makes every attempt to write the page fail. The error is
  // shown as a dialog line and the answer still appears.
  std::filesystem::create_directory(dir / "dialog.html");  // a page that cannot be written
  Start();
  Type(L"\r");
  EXPECT_EQ(Dialog_Lines()[0], L"");
  EXPECT_EQ(Dialog_Lines()[1], L"Error during page writing !");
  EXPECT_EQ(Dialog_Lines().back(), std::wstring(80, L' '));
}

TEST_F(Dialog, TalksToItselfAfterASilenceWithoutTraining) {
  silence = std::chrono::milliseconds(300);
  Start();
  // Before any turn the silences pass without a word.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(std::filesystem::exists(dir / "dialog.html"));
  agent->Receive_Character.Call(L'\r');
  const std::string trained = dialog_test::Read(dir / "ixaran.wgt2");
  ASSERT_GE(Page().size(), 2u);  // a slow training may let the silence end with the turn
  out.Take();
  // Polls with a generous limit instead of one fixed sleep, so a slow machine only makes the test
  // longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Page().size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(Page().size(), 4u);
  EXPECT_EQ(Page()[2].rfind("Chaos : ", 0), 0u);
  EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), trained);  // no training
  EXPECT_EQ(out.Take().find("RMS_Error"), std::string::npos);
}

TEST_F(Dialog, HaltsWhileTheDaemonWaitsForASuspendedAgent) {
  silence = std::chrono::milliseconds(200);
  Start();
  agent->Receive_Character.Call(L'\r');
  // Three silences of 200 ms pass while the agent is suspended, so the daemon is already waiting
  // when Halt comes. Halt must release it, and after that only the clock's last line may be
  // printed.
  agent->Suspend.Call();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the daemon's call waits
  out.Take();
  agent->Halt.Call();
  agent.reset();
  const std::string text = out.Take();
  EXPECT_EQ(text, "Clocking halted\n");
}

TEST_F(Dialog, PagesWithBellsAtTheEnds) {
  std::string samples;
  for (int n = 0; n < 100; ++n) samples += "one.\n";
  // This file, next to the weights, is the one the samples view counts. The start-up pairs come
  // from the three-line file under data.
  dialog_test::Write(dir / "samples_set.txt", samples);
  Start();
  int bells = out.Bells();
  agent->Line_Up.Call();  // Dialog pane at its first line
  agent->Page_Up.Call();  // samples view at its first line
  EXPECT_EQ(out.Bells(), bells + 2);
  EXPECT_EQ(State().Samples_Line_Count, 100u);
  agent->Page_Down.Call();
  EXPECT_EQ(State().Samples_First_Line, 29);  // 57-line window: forward by 29
  agent->Page_Down.Call();
  agent->Page_Down.Call();
  agent->Page_Down.Call();
  EXPECT_EQ(State().Samples_First_Line, 100);
  bells = out.Bells();
  agent->Page_Down.Call();
  EXPECT_EQ(out.Bells(), bells + 1);
  agent->Page_Up.Call();
  EXPECT_EQ(State().Samples_First_Line, 73);  // back by 27
  agent->Receive_Character.Call(L'\t');  // the glossary view
  EXPECT_TRUE(State().Show_Glossary);
  EXPECT_EQ(State().Glossary_Line_Count, 7u);
  agent->Line_Down.Call();
  EXPECT_EQ(State().Dialog_First_Line, 0);
}

TEST_F(Dialog, HandsOverToPlanningOnCtrlD) {
  Start(false);
  std::vector<std::unique_ptr<Q::Agence::ALL_MODE>> others;
  Q::Agence::Agent_Table table{};
  // The console wants an agent for every mode. The table holds bare pointers, so `others` has to
  // keep the plain agents alive until everything is halted.
  for (std::size_t m = 0; m < Q::Agence::Agent_Count; ++m) {
    const auto mode = platform::Val<Q::Mode_Enum>(static_cast<long long>(m));
    if (mode == Q::Mode_Enum::DIALOG) {
      table[m] = agent.get();
    } else {
      others.push_back(test_support::Make_Plain_Agent(mode, app));
      table[m] = others.back().get();
    }
  }
  app.console.Set_Switch_Delay(platform::Duration::zero());
  app.console.Set_Agents(table);
  app.console.Init_All_Agents.Call();
  app.console.Switch_Mode.Call(Q::Mode_Enum::DIALOG);
  ASSERT_EQ(app.console.Get_Mode.Call(), Q::Mode_Enum::DIALOG);
  app.console.Forward_Character.Call(L'\x04');
  EXPECT_EQ(app.console.Get_Mode.Call(), Q::Mode_Enum::PLANNING);
  EXPECT_EQ(app.Previous_Agent, agent.get());
  EXPECT_TRUE(agent->Is_Suspended());
  app.console.Forward_Character.Call(L'x');  // reaches PLANNING without blocking
  EXPECT_TRUE(State().Input_Text.empty());
  app.console.Halt_All_Agents.Call();
  // Halt_All_Agents has already halted this agent. Resetting the pointer keeps the fixture from
  // calling Halt on it again.
  agent.reset();
}

TEST(Dialog_Text, EscapesAndCounts) {
  EXPECT_EQ(Q::Agence::Dialog::Html_Escape(L"a<b>&\"c'"), L"a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(Q::Agence::Dialog::Word_Count(L""), 0);
  EXPECT_EQ(Q::Agence::Dialog::Word_Count(L"  "), 0);
  // The apostrophe separates words and the exclamation mark is not one: l, eau, est, été.
  EXPECT_EQ(Q::Agence::Dialog::Word_Count(L"l'eau est \u00e9t\u00e9!"), 4);
}

}  // namespace
