#include "agency/q-agence-shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "agency/agency_fixture.hpp"
#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-shared.hpp"
#include "platform/files.hpp"
#include "platform/time.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Q::Agence::Cpu::Cpu_Task;
using Q::Agence::Shell::NONE_RECORD;

// Occurrences of `what` in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the agent wrote itself: `out` without the prompt redraws of `screen`, which come at
// their own moments ("\r", prompt, blanks, "\r", prompt, typed line; no control character).
std::string Agent_Lines(const std::string& out) {
  static const std::regex redraw("\r[A-Z]+:[^\\x00-\\x1f]*\r[A-Z]+:[^\\x00-\\x1f]*");
  return std::regex_replace(out, redraw, "");
}

// A shell agent made current in an agency whose output is captured, working in a directory of
// its own ("work"), with the agency's data in another ("data").
class Shell_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("USER", "tester", 1);
    std::string pattern = (fs::temp_directory_path() / "shell_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    work_ = root_ / "work";
    fs::create_directories(data_);
    fs::create_directories(work_);
    started_in_ = fs::current_path();
    fs::current_path(work_);
  }

  void TearDown() override {
    agency_.reset();
    cpu_.reset();
    fs::current_path(started_in_);
    fs::remove_all(root_);
  }

  // `home` holds the measuring program, if any; `tick` is the prompt's period.
  void Make(const std::string& home = "", platform::Duration tick = 1s) {
    agency_.reset();  // a shell of an earlier case may still be asking the old cpu task
    cpu_ = std::make_unique<Cpu_Task>(home);
    agency_ = std::make_unique<agency_test::Agency>();
    auto shell = std::make_unique<NONE_RECORD>(agency_->app, *cpu_, data_, tick);
    shell_ = shell.get();
    agency_->Put_Agent(std::move(shell));
    agency_->Start_Up();
  }

  // A home directory whose measuring program prints `usage`.
  std::string Home_With_Program(const std::string& usage) {
    fs::path home = root_ / "home";
    fs::create_directories(home / "bin");
    platform::Save_File(home / "bin" / "cpu", "#!/bin/sh\necho " + usage + "\n");
    fs::permissions(home / "bin" / "cpu", fs::perms::owner_all, fs::perm_options::replace);
    return home.string();
  }

  void Type(std::wstring_view text) {
    for (wchar_t c : text) shell_->Receive_Character.Call(c);
  }
  // Types the line and Enter; the call returns once the line has run. Answers what the agent
  // wrote for it.
  std::string Run(std::wstring_view line) {
    Type(line);
    agency_->out.Take();
    shell_->Receive_Character.Call(L'\r');
    return Agent_Lines(agency_->out.Take());
  }

  // Waits up to a few seconds for the captured output (kept, not taken) to satisfy `done`.
  bool Wait_For_Output(const std::function<bool(const std::string&)>& done) {
    return agency_->out.Wait_For(done);
  }

  bool Wait_For_File(const fs::path& path) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  Q::Shared::Total_Sum_Type Stored_Total() const {
    Q::Shared::SHARED_TOTAL total(data_);
    total.Read_Total_Sum();
    return total.Total_Sum;
  }

  fs::path root_, data_, work_, started_in_;
  std::unique_ptr<Cpu_Task> cpu_;  // outlives the agency and its shell
  std::unique_ptr<agency_test::Agency> agency_;
  NONE_RECORD* shell_ = nullptr;
};

TEST(Shell_Prompt, StatusPromptCarriesTermUsageUtcTimeAndTotal) {
  ::setenv("TZ", "Europe/Paris", 1);
  ::tzset();
  const platform::Time t = platform::Time::Of_UTC({2024, 3, 5, 7, 8, 9, 0});
  using Total = Q::Shared::Total_Sum_Type;
  EXPECT_EQ(Q::Agence::Shell::Status_Prompt(Q::Term_Enum::LINUX, "      ", t, Total()),
            "LINUX:      : 07:08:09: 0.00$ ");
  EXPECT_EQ(Q::Agence::Shell::Status_Prompt(Q::Term_Enum::FVWM, " 12.5%", t, Total::Value("-3.5")),
            "FVWM: 12.5%: 07:08:09:-3.50$ ");
}

TEST_F(Shell_Test, RunsOutsideCommandsThroughTheShell) {
  Make();
  struct Case {
    std::wstring line;
    std::string output;  // what must follow the line end of Enter
  };
  const Case cases[] = {
      {L"echo hi there | tr a-z A-Z > out.txt", "\n"},
      {L"sh -c 'exit 3'", "\nError: errno =  3\n"},
      {L"no_such_program_q7", "\n\nCommand not found\n"},
      {L" echo indented", "\n\nCommand not found\n"},  // a leading blank names no program
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.line), c.output) << platform::To_UTF8(c.line);
    EXPECT_EQ(shell_->History_Lines().back(), c.line);
    EXPECT_EQ(shell_->Typed_Line(), L"");
  }
  EXPECT_EQ(platform::Read_File(work_ / "out.txt"), "HI THERE\n");
  // A following internal command reports no error of its own.
  EXPECT_EQ(Count(Run(L"cd ."), "Error"), 0u);
}

TEST_F(Shell_Test, AliasesExpandOnceAndCanBeRemoved) {
  Make();
  Run(L"ls > /dev/null");
  EXPECT_EQ(shell_->History_Lines().back(), L"ls --color > /dev/null");

  Run(L"alias ll=ls -l");  // three words: nothing is added
  Run(L"alias say=\"echo hi\"");
  EXPECT_EQ(Run(L"alias"), "\nls=ls --color\nsay=\"echo hi\"\n");

  Run(L"say there > said.txt");  // the value's quotes go at the expansion
  EXPECT_EQ(shell_->History_Lines().back(), L"echo hi there > said.txt");
  EXPECT_EQ(platform::Read_File(work_ / "said.txt"), "hi there\n");

  Run(L"unalias ls");
  Run(L"ls > /dev/null");
  EXPECT_EQ(shell_->History_Lines().back(), L"ls > /dev/null");
}

TEST_F(Shell_Test, VariablesAreSetPutAndUnset) {
  Make();
  struct Case {
    std::wstring line;
    std::string output;
  };
  const Case cases[] = {
      {L"set x=5", "\n"},
      {L"set when=2024-03-05 07:08:09", "\n"},  // three words: nothing is set
      {L"put x", "\n 5\n"},
      {L"put_line x", "\n 5\n"},
      {L"put", "\n\n"},      // only the line end
      {L"put_line", "\n"},   // nothing at all
      {L"put when", "\n\n"},
      {L"unset x", "\n"},
      {L"put x", "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.output) << platform::To_UTF8(c.line);
}

TEST_F(Shell_Test, HistoryIsSteppedThroughWithBellsAtBothEnds) {
  Make();
  EXPECT_EQ(Run(L""), "");  // Enter on an empty line: the prompt again, in place
  EXPECT_TRUE(shell_->History_Lines().empty());
  agency_->out.Take();
  shell_->Line_Up.Call();
  shell_->Line_Down.Call();
  EXPECT_EQ(Agent_Lines(agency_->out.Take()), "\a\a");  // empty history, not browsing

  Run(L"set a=1");
  Run(L"set b=2");
  Type(L"draft");
  const struct {
    bool up;
    std::wstring typed;
    bool bell;
  } steps[] = {
      {true, L"set b=2", false}, {true, L"set a=1", false}, {true, L"set a=1", true},
      {false, L"set b=2", false}, {false, L"", false},     {false, L"", true},
  };
  for (const auto& s : steps) {
    agency_->out.Take();
    (s.up ? shell_->Line_Up : shell_->Line_Down).Call();
    EXPECT_EQ(shell_->Typed_Line(), s.typed);
    EXPECT_EQ(agency_->out.Peek().find('\a') != std::string::npos, s.bell) << s.up;
  }
}

TEST_F(Shell_Test, HistoryKeepsTheLast1024Lines) {
  Make();
  Run(L"put first");
  for (int i = 0; i < 1023; ++i) Run(L"put");
  EXPECT_EQ(shell_->History_Lines().size(), 1024u);
  EXPECT_EQ(shell_->History_Lines().front(), L"put first");
  Run(L"put last");
  const auto lines = shell_->History_Lines();
  ASSERT_EQ(lines.size(), 1024u);
  EXPECT_EQ(lines.front(), L"put");  // the oldest went
  EXPECT_EQ(lines.back(), L"put last");
}

TEST_F(Shell_Test, RedrawErasesWhatALongerLineLeft) {
  struct Case {
    const char* what;
    std::function<void(NONE_RECORD&)> act;
    std::wstring typed;  // the line shown after the action
    const char* redraw;  // the prompt, blanks over at least the old line, prompt and line
  };
  const Case cases[] = {
      {"delete", [](NONE_RECORD& s) { s.Receive_Character.Call(127); }, L"abcdefghijk",
       "\r([^\r]*\\$ ) {12,}\r\\1abcdefghijk"},
      {"recall", [](NONE_RECORD& s) { s.Line_Up.Call(); }, L"set a=1",
       "\r([^\r]*\\$ ) {12,}\r\\1set a=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    Run(L"set a=1");
    Type(L"abcdefghijkl");
    ASSERT_TRUE(Wait_For_Output([](const std::string& out) { return out.ends_with("abcdefghijkl"); }));
    agency_->out.Take();
    c.act(*shell_);
    EXPECT_EQ(shell_->Typed_Line(), c.typed);
    const std::regex redraw(c.redraw);
    EXPECT_TRUE(Wait_For_Output([&](const std::string& out) { return std::regex_search(out, redraw); }))
        << agency_->out.Peek();
  }
}

TEST_F(Shell_Test, CharactersEditTheLine) {
  Make();
  Type(L"ab");
  struct Case {
    wchar_t c;
    std::wstring typed;
  };
  const Case cases[] = {
      {L'c', L"abc"},     {8, L"abc"},          // code 8 is no deletion
      {27, L"abc"},       {0x85, L"abc"},       // other control characters do nothing
      {127, L"ab"},       {0xE9, L"ab\xE9"},    // letters above 127 are typed
      {0x416, L"ab\xE9\x416"},
  };
  for (const auto& c : cases) {
    shell_->Receive_Character.Call(c.c);
    EXPECT_EQ(shell_->Typed_Line(), c.typed) << static_cast<int>(c.c);
  }
  for (int i = 0; i < 6; ++i) shell_->Receive_Character.Call(127);
  EXPECT_EQ(shell_->Typed_Line(), L"");

  agency_->out.Take();
  shell_->Receive_Character.Call(12);
  EXPECT_NE(agency_->out.Peek().find("\x1b[;H\x1b[2J"), std::string::npos);
}

TEST_F(Shell_Test, TabCompletesAFileNameOrListsTheCandidates) {
  platform::Save_File(work_ / "unique_name_q.txt", "");
  platform::Save_File(work_ / "alpha1", "");
  platform::Save_File(work_ / "alpha2", "");
  Make();

  Type(L"cat uniq");
  shell_->Receive_Character.Call(9);
  const std::wstring completed = shell_->Typed_Line();
  EXPECT_TRUE(completed.starts_with(L"cat ")) << platform::To_UTF8(completed);
  EXPECT_TRUE(completed.ends_with(L"unique_name_q.txt")) << platform::To_UTF8(completed);
  Run(L"");  // runs the completed line: the file is empty

  Type(L"cat alph");
  agency_->out.Take();
  shell_->Receive_Character.Call(9);
  std::string listing = Agent_Lines(agency_->out.Take());
  EXPECT_EQ(listing[0], '\n');
  EXPECT_NE(listing.find("alpha1\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("alpha2\n"), std::string::npos) << listing;
  EXPECT_EQ(shell_->Typed_Line(), L"cat alph");

  Type(L"zz");
  shell_->Receive_Character.Call(9);
  EXPECT_EQ(Agent_Lines(agency_->out.Take()), "\n");  // no match: one empty line
  EXPECT_EQ(shell_->Typed_Line(), L"cat alphzz");
}

TEST_F(Shell_Test, PlusAndMinusLinesChangeTheSharedTotal) {
  Make();
  using Total = Q::Shared::Total_Sum_Type;
  struct Case {
    std::wstring line;
    std::string output;
    std::wstring typed_after;
    const char* total;
  };
  const Case cases[] = {
      {L"+12.50", "\n", L"", "12.50"},
      {L"+", "\n", L"+", "12.50"},  // a sign alone does nothing
      {L"abc", "\n-: error\n", L"+abc", "12.50"},  // typed after the "+" kept above
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.line), c.output) << platform::To_UTF8(c.line);
    EXPECT_EQ(shell_->Typed_Line(), c.typed_after);
    EXPECT_EQ(Stored_Total(), Total::Value(c.total));
  }
  for (int i = 0; i < 4; ++i) shell_->Receive_Character.Call(127);
  Run(L"-999999.99");
  EXPECT_EQ(Stored_Total(), Total::Value("-999987.49"));
  EXPECT_EQ(Run(L"-20"), "\n-: error\n");  // the sum would leave the range
  EXPECT_EQ(Stored_Total(), Total::Value("-999987.49"));
  EXPECT_TRUE(shell_->History_Lines().empty());  // such lines never enter the history
}

TEST_F(Shell_Test, CdMovesTypedCommandsButNotTheAgencysData) {
  fs::create_directories(work_ / "sub");
  Make();
  EXPECT_EQ(Run(L"cd -"), "\nno old_pwd.\n");  // no directory left yet
  EXPECT_EQ(Run(L"cd sub"), "\n");
  Run(L"pwd > where.txt");
  EXPECT_EQ(platform::Read_File(work_ / "sub" / "where.txt"),
            fs::canonical(work_ / "sub").string() + "\n");
  Run(L"+1");
  EXPECT_TRUE(fs::exists(data_ / Q::Shared::Total_Sum_Filename));
  EXPECT_FALSE(fs::exists(work_ / "sub" / Q::Shared::Total_Sum_Filename));

  EXPECT_EQ(Run(L"cd missing_dir"), "\nDirectory not found\n");
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(work_ / "sub"));
  Run(L"cd -");  // back to where the last successful cd left
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(work_));
}

TEST_F(Shell_Test, PromptShowsTheMeasuredUsageAndTheTotal) {
  Make(Home_With_Program("42"));
  Run(L"+12.50");
  ASSERT_TRUE(Wait_For_Output([](const std::string& out) {
    return std::regex_search(out, std::regex("LINUX:   42%: \\d\\d:\\d\\d:\\d\\d: 12\\.50\\$ "));
  }));
}

TEST_F(Shell_Test, GreetsOnlyWhenWokenFromSuspended) {
  Make();  // the start-up woke it from Suspended once
  shell_->Wake.Call(0);  // while Running: nothing
  shell_->Suspend.Call();
  ::unsetenv("USER");
  shell_->Wake.Call(0);
  const std::string out = agency_->out.Peek();
  EXPECT_EQ(Count(out, "Greetings"), 1u) << out;
  EXPECT_NE(out.find("Greetings !\n"), std::string::npos) << out;
}

TEST_F(Shell_Test, TickStopsWhileALineRunsAndResumesAfter) {
  Make("", 20ms);
  ASSERT_TRUE(Wait_For_Output([](const std::string& out) { return Count(out, "\rLINUX:") >= 6; }));

  // The program holds the line until the test lets it go.
  auto line = std::async(std::launch::async, [&] {
    Run(L"touch started; while [ ! -e go ]; do sleep 0.01; done");
  });
  ASSERT_TRUE(Wait_For_File(work_ / "started"));
  agency_->out.Take();
  std::this_thread::sleep_for(100ms);  // an absence: five ticks in which nothing may be drawn
  EXPECT_EQ(agency_->out.Take(), "");

  platform::Save_File(work_ / "go", "");
  ASSERT_EQ(line.wait_for(5s), std::future_status::ready);
  ASSERT_TRUE(Wait_For_Output([](const std::string& out) { return Count(out, "\rLINUX:") >= 6; }));
}

TEST_F(Shell_Test, FastTicksAndRunningLinesNeverWaitOnEachOther) {
  Make(Home_With_Program("5"), 1ms);  // each redraw runs a program under the shell's locks
  auto lines = std::async(std::launch::async, [&] {
    for (int i = 0; i < 5; ++i) {
      Run(L"+0.01");
      Run(L"true");
      shell_->Receive_Character.Call(L'x');
      shell_->Line_Up.Call();
      Run(L"");
      shell_->Suspend.Call();
      shell_->Wake.Call(0);
    }
  });
  // A hang detector: a loaded machine takes several times the few seconds this needs.
  if (lines.wait_for(120s) != std::future_status::ready) {
    ADD_FAILURE() << "the shell hung";
    std::_Exit(1);  // the threads cannot be ended: do not wait for them
  }
  lines.get();
  EXPECT_EQ(Stored_Total(), Q::Shared::Total_Sum_Type::Value("0.05"));
}

TEST_F(Shell_Test, DoubleEscapeQuitQuestionIsLeftAloneUntilTheShellReturns) {
  Make("", 10ms);
  auto& console = agency_->app.console;
  ASSERT_TRUE(Wait_For_Output([](const std::string& out) { return Count(out, "\rLINUX:") >= 2; }));

  // First double escape: the shell is suspended and its ticker stopped before the question.
  console.Switch_Mode.Call(Q::Mode_Enum::QUIT);
  EXPECT_EQ(console.Get_Mode.Call(), Q::Mode_Enum::QUIT);
  EXPECT_TRUE(shell_->Is_Suspended());
  std::this_thread::sleep_for(100ms);  // an absence: ten ticks in which nothing may be drawn
  std::string out = agency_->out.Take();
  const std::size_t clear = out.rfind("\x1b[;H\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(out.substr(clear + 8), "Realy quit ?");

  // A plain key brings the shell back: greeting, then the prompt ticks again.
  console.Switch_Mode.Call(Q::Mode_Enum::NONE);
  console.Forward_Character.Call(L'k');
  EXPECT_EQ(shell_->Typed_Line(), L"k");
  ASSERT_TRUE(Wait_For_Output([](const std::string& out) {
    return out.find("Greetings tester!\n") != std::string::npos && Count(out, "\rLINUX:") >= 4;
  }));

  // Second double escape, confirmed: every agent halts and the shell's threads with it.
  console.Switch_Mode.Call(Q::Mode_Enum::QUIT);
  console.Get_Mode.Call();
  console.Halt_All_Agents.Call();
  EXPECT_THROW(shell_->Receive_Character.Call(L'a'), platform::Tasking_Error);
}

}  // namespace
