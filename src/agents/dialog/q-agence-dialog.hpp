// The DIALOG agent (mode DIALOG): a sentence typed in its input window is written to the dialog
// page, answered by the network, the answer answered again (the inner answer), both shown in
// the dialog screen and offered to the network daemon for training. After a silence the daemon
// makes the network talk to itself.
//
// Threads: the agent's own (`proc`), "clock_tasking" (the time in the title window, once a
// second while the screen is shown) and "deamon_network" (takes the training patterns; calls
// entry 15 after a silence). All drawing of the dialog screen holds Screen_Lock. The agent's
// thread is the only writer of the agency's dialog fields, except Training_Set, which the
// daemon fills inside its entry while the agent waits in the call.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"
#include "agents/dialog/ix-lexics.hpp"
#include "agents/dialog/ix-neural.hpp"
#include "lib/q/q-strings.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Dialog {

// Capacities of the agent's line sets, and the sentence positions shown in the counters.
inline constexpr std::size_t Dialog_Lines_Max = 2880;
inline constexpr std::size_t Samples_Lines_Max = 1024;
inline constexpr std::size_t Glossary_Lines_Max = 4096;
inline constexpr std::size_t Sample_Pairs_Max = 144;
// Longest word the editor takes: the word and a mark after it make at most 80 characters.
inline constexpr std::size_t Word_Letters_Max = 79;

// The page's place when the setting PELORA_DIALOG_PAGE is not set.
inline constexpr const char* Default_Page = "/var/www/html/dialog.html";
// The setting PELORA_DIALOG_PAGE, or Default_Page.
std::filesystem::path Page_Setting();

// Where the agent finds its files and its clocks.
struct Dialog_Setting {
  // The directory main started in: "data/glossary.txt", "data/" + the samples file,
  // "ixaran.wgt2" and the samples view's file lie under it.
  std::filesystem::path Folder = ".";
  std::filesystem::path Page = Page_Setting();
  // The network generator's seeding clock; the wall clock when empty.
  std::function<platform::Time()> Seeding_Clock;
  // The daemon's silence before the network talks to itself.
  platform::Duration Silence = std::chrono::seconds(90);
};

// "&", "<", ">", the double quote and the apostrophe as HTML entities.
std::wstring Html_Escape(std::wstring_view text);

// The words of a sentence as the counters show them: runs of letters.
int Word_Count(std::wstring_view text);

// Whether the editor takes `text`: at most 80 tokens for the line coder and no word of more
// than Word_Letters_Max letters.
bool Fits_Coder(std::wstring_view text);

struct DIALOG_AGENT_STATE {
  explicit DIALOG_AGENT_STATE(int columns) : Max_Chars(columns - 4 < 1 ? 1 : columns - 4) {}

  std::wstring Input_Text;
  int Cursor_Column = 1;
  std::size_t Text_Length = 0;
  int Max_Chars;
  int Word_Count = 0;
  bool Overwrite = false;
  Q::Strings::WIDE_STRING_SET Dialog_Lines{Dialog_Lines_Max};
  std::size_t Dialog_Line_Count = 0;
  int Dialog_First_Line = 0;
  int Dialog_Rows = 0;
  Q::Strings::WIDE_STRING_SET Samples_Lines{Samples_Lines_Max};
  std::size_t Samples_Line_Count = 0;
  int Samples_First_Line = 0;
  bool Samples_Loaded = false;
  Q::Strings::WIDE_STRING_SET Glossary_Lines{Glossary_Lines_Max};
  std::size_t Glossary_Line_Count = 0;
  int Glossary_First_Line = 0;
  bool Show_Glossary = false;
  std::atomic<bool> Dialog_Happened{false};
  std::atomic<bool> Halting{false};
  std::mutex Screen_Lock;
};

// "clock_tasking": starts stopped; while ticking, calls `tick` once a second with no call
// pending. `tick` runs on this thread and takes the locks it needs.
class Clock_Tasking : public platform::Task {
 public:
  platform::Entry<void()> Halt{*this};   // 1: prints "Clocking halted" and ends
  platform::Entry<void()> Stop{*this};   // 2: stop ticking
  platform::Entry<void()> Start_Ticking{*this};  // 3: start ticking

  Clock_Tasking(std::function<void()> tick, std::function<void(std::string_view)> output);
  ~Clock_Tasking() override;

 private:
  std::function<void()> tick_;
  std::function<void(std::string_view)> output_;
};

class VBRAIN_RECORD;

// "deamon_network": stores the training patterns into the agency's Training_Set; after each
// Silence without a call, once a dialog turn has happened, asks the agent for an inner turn.
// It calls the agent's entry 15 in short timed calls and gives up once the agent halts, so that
// the agent's halt never waits on it.
class Network_Daemon : public platform::Task {
 public:
  using Vector = std::vector<long double>;
  // 1: row 1 := (A, B), row 2 := (B, C).
  platform::Entry<void(const Vector*, const Vector*, const Vector*)> Store_Pattern{*this};
  platform::Entry<void()> Halt{*this};  // 2

  Network_Daemon(VBRAIN_RECORD& agent, AGENCE_RECORD& agence, DIALOG_AGENT_STATE& state,
                 platform::Duration silence);
  ~Network_Daemon() override;

 private:
  void Inner_Turn();
  VBRAIN_RECORD& agent_;
  AGENCE_RECORD& agence_;
  DIALOG_AGENT_STATE& state_;
  platform::Duration silence_;
};

class VBRAIN_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. Its eight panes.
  Q::Agence::Screen_Size Minimum_Size() const override { return {51, 188}; }
  // Makes the agency's lexicon and starts the thread, which runs the start-up (glossary,
  // samples, windows) before it accepts its first entry. `agence` must outlive the record.
  VBRAIN_RECORD(AGENCE_RECORD& agence, Dialog_Setting setting = {});
  ~VBRAIN_RECORD() override;

  // The agent's state, for tests: read it only while the agent waits for a call.
  const DIALOG_AGENT_STATE& State() const { return state_; }
  const Dialog_Setting& Setting() const { return setting_; }

 protected:
  void Body() override;
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Own_Entry(int number) override;
  void On_Halt() override;
  bool Own_Entry_Open(int number, bool suspended) const override;

 private:
  std::filesystem::path Glossary_File() const;
  std::filesystem::path Samples_File() const;
  std::filesystem::path Weights_File() const;

  // Start-up.
  void Start_Up();
  void Load_Samples();
  void Lay_Out();

  // The editor and the turns.
  void Run_Dialog(wchar_t character);
  void Edit(wchar_t character);
  void Delete_Before();
  void Delete_At();
  void Cursor_Left();
  void Cursor_Right();
  void Toggle_Overwrite();
  void Dialog_Turn();
  void Web_Dialog();
  bool Request(std::vector<long double>& input, std::vector<long double>& output);
  void Write_Page(std::wstring_view line);
  void Show_Answers(bool counters_frame);
  void Show_Answer(const std::wstring& text, const Q::Windows::WINDOW_RECORD& window,
                   Q::Strings::WIDE_STRING_SET& lines);

  // Lines of the Dialog pane.
  void Add_Dialog_Line(std::wstring_view line);
  bool Pane_Full() const;
  void Advance_If_Full(int lines);

  // Drawing; the callers hold Screen_Lock.
  void Full_Redraw();
  void Clear_Redraw();
  void Redraw_After_Character();
  void Draw_Titles();
  void Draw_Counters();
  void Draw_Input_Line(bool frame);
  void Draw_Dialog_Pane();
  void Draw_Right_Pane(bool read);
  void Print_Into(const Q::Strings::WIDE_STRING_SET& set, const Q::Windows::WINDOW_RECORD& window,
                  int first, const wchar_t* error_line, int* rows);
  void Read_Samples_View();
  void Read_Glossary_View();
  void Page_Right(bool forward);
  void Line_Dialog(bool forward);
  void Tick();
  void Bell();

  Dialog_Setting setting_;
  DIALOG_AGENT_STATE state_;
  Dialog_Windows& win_;
  Ix::Lexics::LEXICON_RECORD& lexicon_;
  Ix::Neural::NEURAL network_;
  std::atomic<bool> shown_{false};  // between a wake and the next suspension
  bool leave_requested_ = false;
  Clock_Tasking clock_;
  Network_Daemon daemon_;
};

}  // namespace Q::Agence::Dialog
