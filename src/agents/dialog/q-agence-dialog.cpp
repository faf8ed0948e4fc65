/*
 * Runs a dialog agent on a text terminal: it edits a sentence, codes it into a vector, has the
 * network answer it, feeds that answer back for a second, inner answer, then trains the network on
 * the exchange and appends the texts to an HTML page. Characters reach Run_Dialog, which edits or
 * starts Dialog_Turn, and a daemon thread asks for Web_Dialog after a silence, so the network goes
 * on from its last inner answer. The vectors live in the shared AGENCE_RECORD, the texts and
 * cursor in state_. Screen_Lock keeps the agent's redraws apart from those of the clock thread.
 */
#include "agents/dialog/q-agence-dialog.hpp"

#include <algorithm>
#include <cstdlib>

#include "agency/q-agence-helpers.hpp"
#include "agents/dialog/ix-hander.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Dialog {

namespace {

using Color = Q::Windows::Color;
using Q::Windows::WINDOW_RECORD;

// The special characters a sentence may contain; Run_Dialog rings the bell for the others and
// leaves the sentence as it was.
constexpr wchar_t Accepted_Marks[] = L" !'-._;?";

const wchar_t* const Dialog_Error = L"Error during dialog printing !";
const wchar_t* const Samples_Error = L"Error during samples printing !";
const wchar_t* const Glossary_Error = L"Error during glossary printing !";

std::wstring Wide_Image(long long value) {
  return platform::From_Latin1(platform::Image(static_cast<std::int64_t>(value)));
}

// A frame takes the first and last row and column, so the input window of 3 lines has one row for
// text.
int Interior_Rows(const WINDOW_RECORD& w) { return w.Saved.Lines - 2; }
int Interior_Columns(const WINDOW_RECORD& w) { return w.Saved.Columns - 2; }

// The error_code overload is used so that a missing or unreadable path answers false instead of
// throwing.
bool Is_Regular(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::filesystem::path Page_Setting() {
  // A variable that is set but empty counts as unset and gives the default page.
  const char* value = std::getenv("PELORA_DIALOG_PAGE");
  return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                            : std::filesystem::path(Default_Page);
}

// Looks at each character once, so the ampersand of an entity just written is not escaped again.
// It is applied to the sentence alone; callers add the line break of the page afterwards, which
// must stay raw.
std::wstring Html_Escape(std::wstring_view text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Counts a word at its first letter, when the character before was not a letter, so "oui non"
// gives 2 and a run of blanks adds nothing. The result stops at 128.
int Word_Count(std::wstring_view text) {
  int words = 0;
  bool in_word = false;
  for (wchar_t c : text) {
    const bool letter = Ix::Hander::Is_Letter(c);
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return std::min(words, 128);
}

// Tells whether the coder can take the text: no more tokens than Positions, and no word longer
// than Word_Letters_Max. The editor asks this before it accepts a change. A character that is
// neither letter nor special neither counts nor ends the word, so "ab1cd" is measured as 4
// letters.
bool Fits_Coder(std::wstring_view text) {
  if (Ix::Hander::Tokens(text).size() > static_cast<std::size_t>(Ix::Hander::Positions))
    return false;
  std::size_t letters = 0;  // of the word being read; digits inside a word are dropped
  for (wchar_t c : text) {
    if (Ix::Hander::Is_Letter(c)) {
      if (++letters > Word_Letters_Max) return false;
    } else if (Ix::Hander::Is_Special(c)) {
      letters = 0;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

Clock_Tasking::Clock_Tasking(std::function<void()> tick,
                             std::function<void(std::string_view)> output)
    : Task("clock_tasking"), tick_(std::move(tick)), output_(std::move(output)) {
  Start([this] {
    // Local to the clock thread and changed only inside accepted calls, so it needs no lock.
    bool ticking = false;
    for (bool running = true; running;) {
      platform::Select select(*this);
      select.Accept(Halt, [&] {
             output_("Clocking halted\n");
             running = false;
           })
          .Accept(Stop, [&] { ticking = false; })
          .Accept(Start_Ticking, [&] { ticking = true; });
      // The delay is offered only while ticking; otherwise the thread sleeps until a call or
      // termination. A new select is built on each pass, so the second is counted afresh after a
      // tick or an accepted call.
      if (ticking) select.Or_Delay(std::chrono::seconds(1), [this] { tick_(); });
      select.Or_Terminate();
      if (select.Run() == platform::Selected::TERMINATE) return;
    }
  });
}

// The qualified name matters: in this class Stop is the entry that pauses the ticks, while the
// base's Stop ends the thread.
Clock_Tasking::~Clock_Tasking() { platform::Task::Stop(); }

Network_Daemon::Network_Daemon(VBRAIN_RECORD& agent, AGENCE_RECORD& agence,
                               DIALOG_AGENT_STATE& state, platform::Duration silence)
    : Task("deamon_network"), agent_(agent), agence_(agence), state_(state), silence_(silence) {
  Start([this] {
    for (bool running = true; running;) {
      platform::Select select(*this);
      select
          .Accept(Store_Pattern,
                  [this](const Vector* a, const Vector* b, const Vector* c) {
                    if (a == nullptr || b == nullptr || c == nullptr)
                      PLATFORM_RAISE(platform::Constraint_Error);
                    // The middle vector is both the output of the first row and the input of the
                    // second, so it must match two sizes. The checks come before the first
                    // assignment, so a refused pattern leaves the training set as it was.
                    auto& rows = agence_.Training_Set;
                    if (rows.size() < 2 || a->size() != rows[0].Input.size() ||
                        b->size() != rows[0].Output.size() || b->size() != rows[1].Input.size() ||
                        c->size() != rows[1].Output.size())
                      PLATFORM_RAISE(platform::Constraint_Error);
                    rows[0].Input = *a;
                    rows[0].Output = *b;
                    rows[1].Input = *b;
                    rows[1].Output = *c;
                  })
          .Accept(Halt, [&] { running = false; })
          .Or_Delay(silence_, [this] { Inner_Turn(); })
          .Or_Terminate();
      try {
        if (select.Run() == platform::Selected::TERMINATE) return;
      } catch (const platform::Accept_Error&) {
        // A bad pattern is the caller's error; the daemon goes on.
      }
    }
  });
}

Network_Daemon::~Network_Daemon() { Stop(); }

// The agent serves entry 15 only while awake; short timed calls keep the daemon free to see
// the agent halting, so that the halt's call of Halt is accepted.
void Network_Daemon::Inner_Turn() {
  // Nothing to continue until one dialog turn has been answered.
  if (!state_.Dialog_Happened.load()) return;
  while (!state_.Halting.load()) {
    try {
      // True means the agent took the turn. False means 250 ms passed without that, as while the
      // agent is suspended and Own_Entry_Open refuses the entry; the loop then looks at Halting
      // and tries again.
      if (agent_.Own(15).Timed_Call(std::chrono::milliseconds(250))) return;
    } catch (const platform::Tasking_Error&) {
      return;  // the agent has ended
    } catch (const std::exception&) {
      return;  // the inner turn failed; the agent reported it
    }
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
Ix::Lexics::LEXICON_RECORD& Make_Lexicon(AGENCE_RECORD& agence) {
  // An existing lexicon is kept, so the codes it already holds stay valid.
  if (!agence.Lexicon) agence.Lexicon = std::make_shared<Ix::Lexics::LEXICON_RECORD>();
  return *agence.Lexicon;
}
}  // namespace

// Inputs and outputs of the network have the same length because an answer vector is fed back as
// the next input. The clock and daemon threads start inside their own constructors, as the last
// members initialized here.
VBRAIN_RECORD::VBRAIN_RECORD(AGENCE_RECORD& agence, Dialog_Setting setting)
    : ALL_MODE(Q::Mode_Enum::DIALOG, agence),
      setting_(std::move(setting)),
      state_(agence.Term_Columns),
      win_(agence.Dialog),
      lexicon_(Make_Lexicon(agence)),
      network_(Ix::Neural::Setting{static_cast<int>(Ix::Hander::Vector_Length()),
                                   static_cast<int>(Ix::Hander::Vector_Length()),
                                   setting_.Folder / "ixaran.wgt2", setting_.Seeding_Clock,
                                   [&agence](std::string_view text) { agence.Put(text); }}),
      clock_([this] { Tick(); }, [&agence](std::string_view text) { agence.Put(text); }),
      daemon_(*this, agence, state_, setting_.Silence) {
  // Comes after the members are built, because Body uses them on the new thread at once.
  Start();
}

VBRAIN_RECORD::~VBRAIN_RECORD() {
  // Set before the thread ends, so that a daemon inside Inner_Turn stops calling this agent.
  state_.Halting = true;
  End_Thread();
}

std::filesystem::path VBRAIN_RECORD::Glossary_File() const {
  return setting_.Folder / "data" / "glossary.txt";
}

std::filesystem::path VBRAIN_RECORD::Samples_File() const {
  return setting_.Folder / "data" / Agence->Samples_File;
}

std::filesystem::path VBRAIN_RECORD::Weights_File() const { return setting_.Folder / "ixaran.wgt2"; }

void VBRAIN_RECORD::Bell() { Agence->Put("\a"); }

// ---------------------------------------------------------------------------------------------
// Start-up

void VBRAIN_RECORD::Body() {
  // Must finish before the protocol is served: the handlers draw in windows that exist only after
  // Lay_Out, and code sentences with the lexicon loaded here.
  Start_Up();
  Serve_Protocol();
}

// Loads glossary, then samples, then lays out the windows. The samples come second because their
// lines are coded with the lexicon. A stage that fails leaves a line for the Dialog pane and the
// next one still runs.
void VBRAIN_RECORD::Start_Up() {
  auto put = [this](std::string_view text) { Agence->Put(text); };
  try {
    Ix::Lexics::Load_Glossary(lexicon_, Glossary_File(), put, "./data/glossary.txt");
  } catch (const std::exception& error) {
    // The agent stays usable: the words met in dialogs still get codes.
    Add_Dialog_Line(L"Glossary error : " + platform::From_Latin1(error.what()));
    // Makes sure the lexicon holds at least one word, a blank, when the glossary gave none.
    if (lexicon_.Count == 0) Ix::Lexics::Add_Word(L" ", 0, lexicon_);
  }
  Agence->Put_Line("initializing sample_set");
  Agence->Put_Line("Samples set initialization...");
  try {
    Load_Samples();
  } catch (const std::exception& error) {
    Add_Dialog_Line(L"Samples error : " + platform::From_Latin1(error.what()));
  }
  Agence->Put_Line("Going to train");
  try {
    Lay_Out();
  } catch (const std::exception& error) {
    Add_Dialog_Line(L"Layout error : " + platform::From_Latin1(error.what()));
  }
}

// Reads the samples file as pairs of lines, an input followed by its output, and codes both into
// one row of the sample table. A row is stored when its second line has been read, so 5 lines give
// 2 pairs and the last line is dropped. Reading also ends at Sample_Pairs_Max pairs.
void VBRAIN_RECORD::Load_Samples() {
  const std::filesystem::path file = Samples_File();
  const std::vector<std::wstring> lines = platform::Read_Wide_Lines(file);
  Agence->Put_Line("Samples set : reading a file : data/" +
                   platform::To_Latin1(Agence->Samples_File));
  const std::size_t n = Ix::Hander::Vector_Length();
  Sample_Row row{std::vector<long double>(n, 0.0L), std::vector<long double>(n, 0.0L)};
  std::size_t pairs = 0;
  for (std::size_t k = 0; k < lines.size() && pairs < Sample_Pairs_Max; ++k) {
    const bool first = k % 2 == 0;
    // Both lines of a pair show the same number: k = 2 and k = 3 give 2.
    Agence->Put_Line("\r" + platform::Image(static_cast<std::int64_t>(k / 2 + 1)));
    std::vector<long double>& target = first ? row.Input : row.Output;
    try {
      Ix::Hander::Hander_Split_Line(target, lines[k], lexicon_, Glossary_File());
    } catch (const platform::Error&) {
      // A line the coder refuses counts as an empty one.
      std::fill(target.begin(), target.end(), 0.0L);
    }
    if (!first) {
      Agence->Sample_Table[pairs++] = row;
      // The row is used again for the next pair, so it starts from zeros.
      std::fill(row.Input.begin(), row.Input.end(), 0.0L);
      std::fill(row.Output.begin(), row.Output.end(), 0.0L);
    }
  }
  Agence->Put_Line("");
  Agence->Put_Line("Done.");
}

// Places the windows from the terminal size; the left panes share one half and the lexicon takes
// the other. With 160 columns the left panes are 160 / 2 - 2 = 78 wide from column 2, ending at
// 79, and the lexicon window begins at column 80. Draw_Titles depends on the first lines chosen
// here.
void VBRAIN_RECORD::Lay_Out() {
  const int l = Agence->Term_Lines;
  const int c = Agence->Term_Columns;
  win_.Title_Window = Agence->New_Window(1, 1, 3, c, Color::WHITE, Color::RED);
  win_.Body_Window = Agence->New_Window(4, 1, l - 3, c, Color::GREEN, Color::YELLOW);
  win_.Input_Window = Agence->New_Window(6, 2, 3, c - 2, Color::BLUE, Color::WHITE);
  win_.Response_Window = Agence->New_Window(10, 2, 5, c / 2 - 2, Color::BLUE, Color::WHITE);
  win_.Internal_Window = Agence->New_Window(16, 2, 5, c / 2 - 2, Color::BLUE, Color::WHITE);
  win_.Dialog_Window = Agence->New_Window(22, 2, 5 * (l / 8), c / 2 - 2, Color::BLUE, Color::WHITE);
  win_.Counters_Window = Agence->New_Window(l - 5, 2, 5, c / 2 - 2, Color::BLUE, Color::WHITE);
  win_.Lexicon_Window = Agence->New_Window(10, c / 2, l - 10, c / 2, Color::YELLOW, Color::GREEN);
}

// ---------------------------------------------------------------------------------------------
// Entries

bool VBRAIN_RECORD::Own_Entry_Open(int number, bool suspended) const {
  // While suspended no own entry is open, so the daemon's calls for entry 15 run out instead of
  // drawing on another agent's screen. The numbers must match the cases of On_Own_Entry, which
  // ignores others.
  if (suspended) return false;
  return number == 8 || number == 9 || number == 12 || number == 13 || number == 15;
}

void VBRAIN_RECORD::On_Wake(int, bool) {
  {
    // The block frees the lock before Start_Ticking is called. That call waits for the clock
    // thread, which may itself be in Tick waiting for the lock, and neither would go on.
    std::lock_guard lock(state_.Screen_Lock);
    Full_Redraw();
  }
  // Set after the redraw, so that the clock does not draw the time into a screen not yet painted.
  shown_ = true;
  clock_.Start_Ticking.Call();
}

void VBRAIN_RECORD::On_Suspend(bool was_suspended) {
  if (was_suspended) return;
  // Cleared before the clock is stopped, so a tick that begins in between returns without drawing.
  // Once Stop is accepted the clock is between ticks and stays quiet until the next wake.
  shown_ = false;
  clock_.Stop.Call();
}

void VBRAIN_RECORD::On_Halt() {
  // Must come first: a daemon inside Inner_Turn leaves its loop on this flag, and only then can it
  // accept the Halt call below, which has no time limit.
  state_.Halting = true;
  shown_ = false;
  clock_.Halt.Call();
  daemon_.Halt.Call();
}

void VBRAIN_RECORD::On_Character(wchar_t character) { Run_Dialog(character); }

void VBRAIN_RECORD::On_Key(Action_Enum action) {
  switch (action) {
    case Action_Enum::PAGE_DOWN: Page_Right(true); break;
    case Action_Enum::PAGE_UP: Page_Right(false); break;
    case Action_Enum::LINE_UP: Line_Dialog(false); break;
    case Action_Enum::LINE_DOWN: Line_Dialog(true); break;
    case Action_Enum::HOME: {
      state_.Cursor_Column = 1;
      std::lock_guard lock(state_.Screen_Lock);
      Draw_Input_Line(true);
      break;
    }
    case Action_Enum::END_KEY: {
      // One past the last character, the column where Edit appends.
      state_.Cursor_Column = static_cast<int>(state_.Input_Text.size()) + 1;
      std::lock_guard lock(state_.Screen_Lock);
      Draw_Input_Line(true);
      break;
    }
    default: break;
  }
}

void VBRAIN_RECORD::On_Own_Entry(int number) {
  switch (number) {
    case 8: Cursor_Left(); break;
    case 9: Cursor_Right(); break;
    case 12: Delete_At(); break;
    case 13: Toggle_Overwrite(); break;
    case 15: Web_Dialog(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// The sentence editor

void VBRAIN_RECORD::Run_Dialog(wchar_t character) {
  using Ix::Hander::Is_Control;
  using Ix::Hander::Is_Digit;
  using Ix::Hander::Is_Special;
  const auto code = static_cast<std::uint16_t>(character);
  // Control codes are commands, accepted marks and remaining characters go into the sentence, and
  // digits just ring the bell. Whatever the branch, the panes are redrawn afterwards.
  if (Is_Control(character)) {
    switch (code) {
      case 4:
        // Only noted here: the hand-over waits until the redraw below is done, and the flag is
        // cleared before it so that the next character does not leave again.
        leave_requested_ = true;
        break;
      case 5: {
        state_.Dialog_Lines.Set_Free();
        state_.Dialog_Line_Count = 0;
        std::lock_guard lock(state_.Screen_Lock);
        win_.Response_Window.Draw_Window();
        win_.Internal_Window.Draw_Window();
        win_.Dialog_Window.Draw_Window();
        break;
      }
      case 9: {
        state_.Show_Glossary = !state_.Show_Glossary;
        std::lock_guard lock(state_.Screen_Lock);
        win_.Lexicon_Window.Draw_Window();
        if (state_.Show_Glossary) {
          // The glossary is read again at each showing, since dialogs can add words; the samples
          // are read the first time they are needed and then kept.
          Read_Glossary_View();
          Print_Into(state_.Glossary_Lines, win_.Lexicon_Window, 0, Glossary_Error, nullptr);
        } else {
          if (!state_.Samples_Loaded) {
            Read_Samples_View();
            state_.Samples_Loaded = true;
          }
          Print_Into(state_.Samples_Lines, win_.Lexicon_Window, 0, Samples_Error, nullptr);
        }
        break;
      }
      case 10:
      case 13:
        // Called without Screen_Lock, because Dialog_Turn takes it itself to show the answers.
        Dialog_Turn();
        break;
      case 12:
        // Homes the cursor and erases the terminal, after which Clear_Redraw and the common redraw
        // below paint it again.
        Agence->Put("\x1b[;H\x1b[2J");
        {
          std::lock_guard lock(state_.Screen_Lock);
          Clear_Redraw();
        }
        break;
      case 127:
        Delete_Before();
        break;
      default:
        break;
    }
  } else if (Is_Special(character)) {
    if (std::wstring_view(Accepted_Marks).find(character) != std::wstring_view::npos) {
      Edit(character);
    } else {
      Bell();
    }
  } else if (Is_Digit(character)) {
    Bell();
  } else {
    Edit(character);
  }
  {
    // The branches above have released the lock by their closing braces, so it can be taken once
    // more.
    std::lock_guard lock(state_.Screen_Lock);
    Redraw_After_Character();
  }
  if (leave_requested_) {
    // The console suspends this agent and wakes PLANNING once this key is served.
    leave_requested_ = false;
    Agence->console.Hand_Over(*this, Q::Mode_Enum::PLANNING);
  }
}

// Builds the changed sentence in a copy and keeps it only if the coder can take it, so a refusal
// leaves text and cursor alone. The cursor column starts at 1 and may stand one past the end. With
// "chat" and the cursor at 3, typing r gives "chrat", or "chrt" in overwrite mode, and moves the
// cursor to 4.
void VBRAIN_RECORD::Edit(wchar_t character) {
  std::wstring& text = state_.Input_Text;
  const auto l = text.size();
  const auto p = static_cast<std::size_t>(state_.Cursor_Column);
  if (l >= static_cast<std::size_t>(state_.Max_Chars)) return Bell();
  std::wstring next = text;
  if (p == l + 1) {
    next.push_back(character);
  } else if (state_.Overwrite) {
    next[p - 1] = character;
  } else {
    next.insert(p - 1, 1, character);
  }
  if (!Fits_Coder(next)) return Bell();
  text = std::move(next);
  state_.Text_Length = text.size();
  ++state_.Cursor_Column;
}

void VBRAIN_RECORD::Delete_Before() {
  std::wstring& text = state_.Input_Text;
  const auto p = static_cast<std::size_t>(state_.Cursor_Column);
  if (text.empty() || p <= 1) return Bell();
  std::wstring next = text;
  // In overwrite mode the character becomes a blank and the length stays. From "chat" with the
  // cursor at 3 this leaves "c at", while the other mode leaves "cat"; both put the cursor at 2.
  if (state_.Overwrite) {
    next[p - 2] = L' ';
  } else {
    next.erase(p - 2, 1);
  }
  // A deletion can fail too: erasing the blank between two words joins them, perhaps beyond the
  // longest word allowed, and a blank put inside a word makes two.
  if (!Fits_Coder(next)) return Bell();
  text = std::move(next);
  state_.Text_Length = text.size();
  --state_.Cursor_Column;
}

void VBRAIN_RECORD::Delete_At() {
  std::wstring& text = state_.Input_Text;
  const auto p = static_cast<std::size_t>(state_.Cursor_Column);
  // The cursor may stand past the last character, where there is nothing to delete.
  if (text.empty() || p > text.size()) {
    Bell();
  } else {
    std::wstring next = text;
    next.erase(p - 1, 1);
    if (!Fits_Coder(next)) {
      Bell();
    } else {
      text = std::move(next);
      state_.Text_Length = text.size();
    }
  }
  // Draws for itself because it arrives through an own entry and so misses the redraw at the end
  // of Run_Dialog. The window is drawn first to wipe the old, longer text.
  std::lock_guard lock(state_.Screen_Lock);
  win_.Input_Window.Draw_Window();
  win_.Counters_Window.Draw_Window();
  Draw_Counters();
  Draw_Input_Line(false);
}

void VBRAIN_RECORD::Cursor_Left() {
  if (!state_.Input_Text.empty()) {
    if (state_.Cursor_Column < 2) {
      Bell();
    } else {
      --state_.Cursor_Column;
    }
  }
  std::lock_guard lock(state_.Screen_Lock);
  Draw_Input_Line(true);
}

void VBRAIN_RECORD::Cursor_Right() {
  const auto l = static_cast<int>(state_.Input_Text.size());
  if (l > 0) {
    // The append position is the limit: with 4 characters the cursor goes up to column 5 and rings
    // beyond it.
    if (state_.Cursor_Column < l + 1) {
      ++state_.Cursor_Column;
    } else {
      Bell();
    }
  }
  std::lock_guard lock(state_.Screen_Lock);
  Draw_Input_Line(true);
}

void VBRAIN_RECORD::Toggle_Overwrite() {
  state_.Overwrite = !state_.Overwrite;
  std::lock_guard lock(state_.Screen_Lock);
  win_.Counters_Window.Draw_Window();
  Draw_Counters();
}

// ---------------------------------------------------------------------------------------------
// The turns

void VBRAIN_RECORD::Add_Dialog_Line(std::wstring_view line) {
  state_.Dialog_Lines.Add_Line(line);
  // A copy of the count, used by the counters and as the scroll limit in Line_Dialog.
  state_.Dialog_Line_Count = state_.Dialog_Lines.Count;
}

bool VBRAIN_RECORD::Pane_Full() const {
  // Dialog_Rows dates from the last printing of the pane, so lines added since are not in it. With
  // 28 interior rows the pane counts as full from 26 used rows.
  return state_.Dialog_Rows + 2 >= Interior_Rows(win_.Dialog_Window);
}

void VBRAIN_RECORD::Advance_If_Full(int lines) {
  if (Pane_Full()) state_.Dialog_First_Line += lines;
}

void VBRAIN_RECORD::Write_Page(std::wstring_view line) {
  try {
    platform::Append_File(setting_.Page, platform::To_UTF8(line) + "\n");
  } catch (const std::exception&) {
    // A page that cannot be written costs a notice in the Dialog pane, not the turn.
    Add_Dialog_Line(L"Error during page writing !");
  }
}

// Runs one network computation on its own thread and waits for it, which keeps both vectors alive
// for the call. An error becomes a Dialog line and false, on which the callers skip the steps that
// need the answer.
bool VBRAIN_RECORD::Request(std::vector<long double>& input, std::vector<long double>& output) {
  try {
    Ix::Neural::Request_NN request(network_);
    request.Compute.Call(&input, &output);
    return true;
  } catch (const std::exception& error) {
    Add_Dialog_Line(L"Network error : " + platform::From_Latin1(error.what()));
    return false;
  }
}

void VBRAIN_RECORD::Dialog_Turn() {
  AGENCE_RECORD& app = *Agence;
  // At least 1, because the text length is divided by it below.
  const int columns = std::max(1, Interior_Columns(win_.Dialog_Window));
  if (state_.Input_Text.empty()) {
    // An empty sentence is coded and answered like another, but leaves a blank Dialog line and no
    // line on the page.
    Ix::Hander::Hander_Split_Line(app.Input_Vector, L"", lexicon_, Glossary_File());
    Add_Dialog_Line(L"");
    Advance_If_Full(1);
  } else {
    try {
      Ix::Hander::Hander_Split_Line(app.Input_Vector, state_.Input_Text, lexicon_,
                                    Glossary_File());
    } catch (const platform::Constraint_Error&) {
      return Bell();  // no codes left for its new words: the sentence stays
    } catch (const std::exception& error) {
      Add_Dialog_Line(L"Glossary error : " + platform::From_Latin1(error.what()));
      return Bell();
    }
    Write_Page(L"Le Tout puissant : " + Html_Escape(state_.Input_Text) + L"<br>");
    Add_Dialog_Line(state_.Input_Text);
    // Estimates the rows the sentence takes: 100 characters in 76 columns give 100 / 76 + 1 = 2.
    Advance_If_Full(static_cast<int>(state_.Input_Text.size()) / columns + 1);
  }
  // Reached only when the sentence was coded, so a refused one stays in the editor to be changed.
  // A later network error does not bring it back.
  state_.Input_Text.clear();
  state_.Text_Length = 0;
  state_.Cursor_Column = 1;

  bool answered = Request(app.Input_Vector, app.Answer_Vector);
  if (answered) {
    app.Answer_Text = Ix::Hander::Decode_Output(app.Answer_Vector, lexicon_);
    Write_Page(L"Chaos : " + Html_Escape(app.Answer_Text) + L"<br>");
    // The answer becomes the input of the second pass, which gives the inner answer.
    answered = Request(app.Answer_Vector, app.Inner_Vector);
  }
  if (answered) {
    app.Inner_Answer_Text = Ix::Hander::Decode_Output(app.Inner_Vector, lexicon_);
    Write_Page(L"Chaos : " + Html_Escape(app.Inner_Answer_Text) + L"<br>");
    // Hands over two pairs to learn: inner answer to sentence, and sentence to answer. The call is
    // timed because the daemon may itself be waiting for this agent in Inner_Turn; after a second
    // the turn goes on untrained.
    const bool offered = daemon_.Store_Pattern.Timed_Call(std::chrono::seconds(1), &app.Inner_Vector,
                                                          &app.Input_Vector, &app.Answer_Vector);
    if (offered) {
      try {
        const std::vector<Ix::Neural::Pattern> samples = {
            {app.Training_Set[0].Input, app.Training_Set[0].Output},
            {app.Training_Set[1].Input, app.Training_Set[1].Output}};
        // Runs on the agent's own thread, so further keys wait until training ends.
        network_.Train(samples);
      } catch (const std::exception& error) {
        Add_Dialog_Line(L"Training error : " + platform::From_Latin1(error.what()));
      }
    }
    // Leaves the inner answer as the starting point of the next Web_Dialog. This must follow
    // Store_Pattern, which still needs the sentence's vector.
    app.Input_Vector = app.Inner_Vector;
  }
  if (answered) {
    // From now on the daemon may ask for inner turns.
    state_.Dialog_Happened = true;
    std::lock_guard lock(state_.Screen_Lock);
    Show_Answers(true);
  }
}

// Takes a turn without a typed sentence: it starts from the last inner answer, computes two more
// answers and leaves the newer one as the next start. It does not train.
void VBRAIN_RECORD::Web_Dialog() {
  if (!state_.Dialog_Happened.load()) return;
  AGENCE_RECORD& app = *Agence;
  if (Request(app.Input_Vector, app.Answer_Vector)) {
    app.Answer_Text = Ix::Hander::Decode_Output(app.Answer_Vector, lexicon_);
    Write_Page(L"Chaos : " + Html_Escape(app.Answer_Text) + L"<br>");
    if (Request(app.Answer_Vector, app.Inner_Vector)) {
      app.Inner_Answer_Text = Ix::Hander::Decode_Output(app.Inner_Vector, lexicon_);
      Write_Page(L"Chaos : " + Html_Escape(app.Inner_Answer_Text) + L"<br>");
      app.Input_Vector = app.Inner_Vector;
      std::lock_guard lock(state_.Screen_Lock);
      Show_Answers(false);
    }
  }
  // Drawn after a failed request as well, which brings the error line added by Request onto the
  // screen. The lock taken for Show_Answers was released with its block.
  std::lock_guard lock(state_.Screen_Lock);
  Draw_Dialog_Pane();
  Draw_Input_Line(false);
}

void VBRAIN_RECORD::Show_Answer(const std::wstring& text, const WINDOW_RECORD& window,
                                Q::Strings::WIDE_STRING_SET& lines) {
  // The width is that of the Dialog pane and not of the window passed in, because it decides how
  // far that pane scrolls.
  const int columns = std::max(1, Interior_Columns(win_.Dialog_Window));
  if (!text.empty()) {
    Add_Dialog_Line(text);
    Advance_If_Full(static_cast<int>(text.size()) / columns + 1);
    lines.Add_Line(text);
    try {
      Q::Agence::Helpers::Print_Lines(lines, window, 0);
    } catch (const std::exception&) {
      // Not reported: the Dialog pane shows the same text.
    }
  } else {
    Add_Dialog_Line(L"");
    Advance_If_Full(1);
    window.Draw_Text(1, 1, Color::WHITE, L"");
  }
}

// Wipes the panes first and then prints both answers; the caller must hold Screen_Lock. The Dialog
// pane gets its text afterwards from Draw_Dialog_Pane, which both kinds of turn reach.
void VBRAIN_RECORD::Show_Answers(bool counters_frame) {
  win_.Response_Window.Draw_Window();
  win_.Internal_Window.Draw_Window();
  win_.Dialog_Window.Draw_Window();
  if (counters_frame) win_.Counters_Window.Draw_Window();
  Show_Answer(Agence->Answer_Text, win_.Response_Window, Agence->Response_Lines);
  Show_Answer(Agence->Inner_Answer_Text, win_.Internal_Window, Agence->Internal_Lines);
  // Drawing an empty text puts the terminal cursor back where the user types.
  win_.Input_Window.Draw_Text(1, state_.Cursor_Column, Color::WHITE, L"");
}

// ---------------------------------------------------------------------------------------------
// Drawing

void VBRAIN_RECORD::Print_Into(const Q::Strings::WIDE_STRING_SET& set, const WINDOW_RECORD& window,
                               int first, const wchar_t* error_line, int* rows) {
  // Turns a printing error into a Dialog line, or into nothing when error_line is null, so a
  // redraw continues with its other panes. Where rows is given it receives the rows used, or 0
  // after an error, which Pane_Full then reads.
  try {
    const auto result = Q::Agence::Helpers::Print_Lines(set, window, first);
    if (rows != nullptr) *rows = result.Used;
  } catch (const std::exception&) {
    if (rows != nullptr) *rows = 0;
    if (error_line != nullptr) Add_Dialog_Line(error_line);
  }
}

void VBRAIN_RECORD::Draw_Dialog_Pane() {
  win_.Dialog_Window.Draw_Window();
  Print_Into(state_.Dialog_Lines, win_.Dialog_Window, state_.Dialog_First_Line, Dialog_Error,
             &state_.Dialog_Rows);
}

void VBRAIN_RECORD::Draw_Titles() {
  const WINDOW_RECORD& body = win_.Body_Window;
  body.Draw_Text(1, 1, Color::GREEN, L"Input");
  body.Draw_Text(5, 1, Color::MAGENTA, L"Response");
  body.Draw_Text(11, 1, Color::YELLOW, L"Internal");
  body.Draw_Text(17, 1, Color::CYAN, L"Dialog");
  body.Draw_Text(5, 3 * (Agence->Term_Columns / 4) - 8, Color::BLUE, L"Samples/Glossary");
}

void VBRAIN_RECORD::Draw_Counters() {
  // Counted afresh at each drawing, so the editing methods need not maintain it; Text_Length, used
  // for the characters left, they must keep equal to the sentence's length.
  state_.Word_Count = Word_Count(state_.Input_Text);
  const WINDOW_RECORD& w = win_.Counters_Window;
  const auto image = [](long long v) { return Wide_Image(v); };
  w.Draw_Text(1, 2, Color::CYAN, Agence->Escape ? L"one esc to quit" : L"two esc to quit");
  w.Draw_Text(1, 22, Color::WHITE, L" ; Alphabet");
  w.Draw_Text(1, 33, Color::RED, L" : ");
  w.Draw_Text(1, 36, Color::YELLOW,
              L"a\u00e0\u00e2\u00e4e\u00e9\u00e8\u00ea\u00ebi\u00ef\u00eeo\u00f4u\u00f9"
              L"ybcdfghjklmnpqrstvwxz.;?!'_ -");
  w.Draw_Text(2, 2, Color::CYAN, L"Chars max");
  w.Draw_Text(2, 17, Color::WHITE, L" : ");
  w.Draw_Text(2, 20, Color::MAGENTA, image(state_.Max_Chars));
  w.Draw_Text(2, 25, Color::CYAN, L" ; word max");
  w.Draw_Text(2, 39, Color::WHITE, L" : ");
  w.Draw_Text(2, 43, Color::MAGENTA, image(Ix::Hander::Positions));
  w.Draw_Text(2, 50, Color::CYAN, L" ; lines max");
  w.Draw_Text(2, 64, Color::WHITE, L" : ");
  w.Draw_Text(2, 66, Color::MAGENTA, image(static_cast<long long>(Dialog_Lines_Max)));
  w.Draw_Text(3, 2, Color::CYAN, L"Char(s) left");
  w.Draw_Text(3, 17, Color::WHITE, L" : ");
  w.Draw_Text(3, 20, Color::MAGENTA,
              image(state_.Max_Chars - static_cast<long long>(state_.Text_Length)));
  w.Draw_Text(3, 25, Color::CYAN, L" ; Word number");
  w.Draw_Text(3, 39, Color::WHITE, L" : ");
  w.Draw_Text(3, 43, Color::MAGENTA, image(state_.Word_Count));
  w.Draw_Text(3, 50, Color::CYAN, L" ; Lines count");
  w.Draw_Text(3, 64, Color::WHITE, L" : ");
  w.Draw_Text(3, 66, Color::MAGENTA, image(static_cast<long long>(state_.Dialog_Line_Count)));
  w.Draw_Text(3, 71, Color::CYAN, L" ; Overwrite");
  w.Draw_Text(3, 83, Color::WHITE, L" : ");
  w.Draw_Text(3, 86, Color::MAGENTA, state_.Overwrite ? L"TRUE" : L"FALSE");
}

void VBRAIN_RECORD::Draw_Input_Line(bool frame) {
  const WINDOW_RECORD& w = win_.Input_Window;
  // The frame wipes the old text, which is needed when the sentence may have become shorter. The
  // empty text at the end places the cursor, so redraws call this method last.
  if (frame) w.Draw_Window();
  if (!state_.Input_Text.empty()) w.Draw_Text(1, 1, Color::WHITE, state_.Input_Text);
  w.Draw_Text(1, state_.Cursor_Column, Color::WHITE, L"");
}

void VBRAIN_RECORD::Read_Samples_View() {
  std::filesystem::path file = setting_.Folder / Agence->Samples_File;
  // The file directly in the folder goes before the one under data. If neither exists, the lines
  // read earlier stay.
  if (!Is_Regular(file)) file = Samples_File();
  if (!Is_Regular(file)) return;
  try {
    state_.Samples_Lines.Set_Free();
    state_.Samples_Line_Count = Q::Agence::Helpers::Read_Wide_Text_File(state_.Samples_Lines, file);
  } catch (const std::exception&) {
    // After a read error the lines that did arrive are kept, and the count follows them because
    // Page_Right uses it as its limit.
    state_.Samples_Line_Count = state_.Samples_Lines.Count;
  }
}

void VBRAIN_RECORD::Read_Glossary_View() {
  if (!Is_Regular(Glossary_File())) return;
  try {
    state_.Glossary_Lines.Set_Free();
    state_.Glossary_Line_Count =
        Q::Agence::Helpers::Read_Wide_Text_File(state_.Glossary_Lines, Glossary_File());
  } catch (const std::exception&) {
    state_.Glossary_Line_Count = state_.Glossary_Lines.Count;
  }
}

// Prints whichever text is chosen from its own scroll position. Waking reads the file again;
// scrolling and clearing use the lines in memory.
void VBRAIN_RECORD::Draw_Right_Pane(bool read) {
  if (state_.Show_Glossary) {
    if (read) Read_Glossary_View();
    Print_Into(state_.Glossary_Lines, win_.Lexicon_Window, state_.Glossary_First_Line,
               Glossary_Error, nullptr);
  } else {
    if (read) {
      Read_Samples_View();
      state_.Samples_Loaded = true;
    }
    Print_Into(state_.Samples_Lines, win_.Lexicon_Window, state_.Samples_First_Line, Samples_Error,
               nullptr);
  }
}

void VBRAIN_RECORD::Full_Redraw() {
  // The Body window comes before the panes lying on its area, since drawing it later would cover
  // them.
  for (const WINDOW_RECORD* w :
       {&win_.Title_Window, &win_.Body_Window, &win_.Input_Window, &win_.Response_Window,
        &win_.Internal_Window, &win_.Dialog_Window, &win_.Counters_Window, &win_.Lexicon_Window})
    w->Draw_Window();
  Draw_Titles();
  Draw_Counters();
  Draw_Right_Pane(true);
  Print_Into(Agence->Response_Lines, win_.Response_Window, 0, nullptr, nullptr);
  Print_Into(Agence->Internal_Lines, win_.Internal_Window, 0, nullptr, nullptr);
  Print_Into(state_.Dialog_Lines, win_.Dialog_Window, state_.Dialog_First_Line, Dialog_Error,
             &state_.Dialog_Rows);
  Draw_Input_Line(false);
}

void VBRAIN_RECORD::Clear_Redraw() {
  win_.Title_Window.Draw_Window();
  win_.Body_Window.Draw_Window();
  Draw_Titles();
  for (const WINDOW_RECORD* w : {&win_.Input_Window, &win_.Response_Window, &win_.Internal_Window,
                                 &win_.Dialog_Window, &win_.Counters_Window, &win_.Lexicon_Window})
    w->Draw_Window();
  // Dialog lines, counters and sentence are left to Redraw_After_Character, which Run_Dialog calls
  // next.
  Draw_Right_Pane(false);
}

void VBRAIN_RECORD::Redraw_After_Character() {
  Draw_Dialog_Pane();
  win_.Counters_Window.Draw_Window();
  Draw_Counters();
  Draw_Input_Line(true);
}

// Scrolls the right pane by about half its height, through a reference to the position of the text
// on show. With 38 lines h is 19: forward goes from 0 to 20 and 40, back from 40 to 22 and 4, then
// to 0 with the bell. Forward stops at n, so 20 in a text of 30 lines goes to 30.
void VBRAIN_RECORD::Page_Right(bool forward) {
  const bool glossary = state_.Show_Glossary;
  int& f = glossary ? state_.Glossary_First_Line : state_.Samples_First_Line;
  const int n = static_cast<int>(glossary ? state_.Glossary_Line_Count : state_.Samples_Line_Count);
  const int h = win_.Lexicon_Window.Saved.Lines / 2;
  if (forward) {
    if (f < n) {
      f = std::min(f + h + 1, n);
    } else {
      f = n;
      Bell();
    }
  } else {
    if (h >= f) {
      f = 0;
      Bell();
    } else {
      f = std::min(f - (h - 1), n);
    }
  }
  std::lock_guard lock(state_.Screen_Lock);
  win_.Lexicon_Window.Draw_Window();
  Draw_Right_Pane(false);
  Draw_Input_Line(false);
}

// Moves the first line shown by one, between 0 and the number of Dialog lines, and rings at either
// end.
void VBRAIN_RECORD::Line_Dialog(bool forward) {
  if (forward) {
    if (state_.Dialog_First_Line < static_cast<int>(state_.Dialog_Line_Count)) {
      ++state_.Dialog_First_Line;
    } else {
      Bell();
    }
  } else {
    if (state_.Dialog_First_Line > 0) {
      --state_.Dialog_First_Line;
    } else {
      Bell();
    }
  }
  std::lock_guard lock(state_.Screen_Lock);
  Draw_Dialog_Pane();
  Draw_Input_Line(false);
}

void VBRAIN_RECORD::Tick() {
  // Runs on the clock thread, so the flag is asked before the lock: a hidden agent must not touch
  // the screen.
  if (!shown_.load()) return;
  std::lock_guard lock(state_.Screen_Lock);
  const std::wstring now = platform::From_Latin1(platform::UTC_Image(platform::Time::Clock()));
  // Saves the cursor so that the time does not move it away from the input line. The catch below
  // swallows drawing errors, so the matching restore still runs.
  Agence->Put("\x1b[s");
  try {
    win_.Title_Window.Draw_Text(1, win_.Title_Window.Saved.Columns / 2 - 10, Color::YELLOW, now);
  } catch (const std::exception&) {
    // A terminal too narrow for the time shows none.
  }
  Agence->Put("\x1b[u");
}

}  // namespace Q::Agence::Dialog
