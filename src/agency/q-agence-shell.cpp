#include "agency/q-agence-shell.hpp"

#include <unistd.h>

#include <sstream>
#include <system_error>
#include <utility>

#include "agency/q-agence-computer.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "lib/q/q-shell.hpp"
#include "lib/q/q-tools.hpp"
#include "platform/directory.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/process.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Shell {

namespace {

constexpr std::string_view Bell = "\a";

using platform::Is_Control;


}  // namespace

std::string Status_Prompt(Q::Term_Enum term, std::string_view usage, platform::Time now,
                          const Q::Shared::Total_Sum_Type& total) {
  std::string prompt = platform::Image(term);
  prompt += ':';
  prompt += usage;
  prompt += ": ";
  prompt += platform::UTC_Image(now).substr(11);  // HH:MM:SS
  prompt += ':';
  prompt += total.Image();
  prompt += "$ ";
  return prompt;
}


// Redraws the prompt line on request. A request is accepted at once; the draw follows outside
// the rendezvous, once Line_Lock is free. Waiting for the lock here cannot hang: no thread ever
// calls `screen` or `deamon` while it holds Line_Lock, so its holder always gets to release it.
class NONE_RECORD::Screen_Task : public platform::Task {
 public:
  platform::Entry<void()> Redraw{*this};
  platform::Entry<void()> Halt{*this};
  // Returns once no redraw is pending or being drawn.
  platform::Entry<void()> Idle{*this};

  explicit Screen_Task(NONE_RECORD& shell) : Task("shell.screen"), shell_(shell) {
    Start([this] { Body(); });
  }
  ~Screen_Task() override { Stop(); }

 private:
  void Body() {
    for (bool running = true; running;) {
      bool pending = false;
      platform::Select(*this)
          .Accept(Redraw, [&] { pending = true; })
          .Accept(Halt, [&] { running = false; })
          .Accept(Idle, [] {})
          .Run();
      if (!pending) continue;
      try {
        // Measured before Line_Lock is taken: typing never waits on the measuring program.
        const std::string usage = shell_.Measure_Usage();
        Hold line(shell_.line_lock_);
        shell_.Draw_Prompt(usage);
      } catch (const platform::Error&) {
        // The terminal output failed: nothing can be shown; the next request tries again.
      }
    }
  }

  NONE_RECORD& shell_;
};

// The ticker: while started, requests a redraw at once and then every tick.
class NONE_RECORD::Deamon_Task : public platform::Task {
 public:
  platform::Entry<void()> Halt{*this};
  platform::Entry<void()> Stop_Ticking{*this};
  platform::Entry<void()> Start_Ticking{*this};

  Deamon_Task(Screen_Task& screen, platform::Duration tick)
      : Task("shell.deamon"), screen_(screen), tick_(tick) {
    Start([this] { Body(); });
  }
  ~Deamon_Task() override { Stop(); }

 private:
  void Body() {
    bool ticking = false;
    bool redraw = false;
    for (bool running = true; running;) {
      if (redraw) {
        redraw = false;
        try {
          screen_.Redraw.Call();
        } catch (const platform::Tasking_Error&) {
          // `screen` has ended: the shell is halting, Halt comes next.
        }
      }
      platform::Select select(*this);
      select.Accept(Halt, [&] { running = false; })
          .Accept(Stop_Ticking, [&] { ticking = false; })
          .Accept(Start_Ticking, [&] {
            redraw = !ticking;  // a restart only begins the wait again
            ticking = true;
          });
      if (ticking) select.Or_Delay(tick_, [&] { redraw = true; });
      select.Run();
    }
  }

  Screen_Task& screen_;
  const platform::Duration tick_;
};

NONE_RECORD::NONE_RECORD(AGENCE_RECORD& agence, Cpu::Cpu_Task& cpu,
                         std::filesystem::path data_folder, platform::Duration tick)
    : ALL_MODE(Q::Mode_Enum::NONE, agence), cpu_(cpu), total_(std::move(data_folder)) {
  aliases_.Attributs(1) = Q::Attributes::Make("ls", "ls --color");
  aliases_.Count = 1;
  screen_ = std::make_unique<Screen_Task>(*this);
  deamon_ = std::make_unique<Deamon_Task>(*screen_, tick);
  Start();
}

NONE_RECORD::~NONE_RECORD() {
  End_Thread();
  deamon_.reset();
  screen_.reset();
}

std::wstring NONE_RECORD::Typed_Line() const {
  Hold line(line_lock_);
  return typed_;
}

std::vector<std::wstring> NONE_RECORD::History_Lines() const {
  Hold line(line_lock_);
  std::vector<std::wstring> lines;
  for (std::size_t i = 1; i <= history_.Count; ++i) lines.push_back(history_.Line(i));
  return lines;
}

void NONE_RECORD::Request_Redraw() { redraw_after_ = true; }

void NONE_RECORD::After_Rendezvous() {
  if (!std::exchange(redraw_after_, false)) return;
  try {
    screen_->Redraw.Call();
  } catch (const platform::Tasking_Error&) {
    // `screen` has ended (the agent is halting): nothing to draw on.
  }
}

void NONE_RECORD::On_Wake(int, bool was_suspended) {
  if (!was_suspended) return;
  Agence->Put_Line(Computer::Greeting_Line());
  deamon_->Start_Ticking.Call();
}

void NONE_RECORD::On_Suspend(bool) {
  deamon_->Stop_Ticking.Call();
  // A redraw already requested would land on the next agent's screen: let it finish now.
  screen_->Idle.Call();
}

void NONE_RECORD::On_Halt() {
  deamon_->Halt.Call();
  screen_->Halt.Call();
}

void NONE_RECORD::On_Own_Entry(int number) {
  if (number == 5) Request_Redraw();
}

void NONE_RECORD::On_Key(Action_Enum action) {
  if (action == Action_Enum::LINE_UP) {
    Step_Back();
  } else if (action == Action_Enum::LINE_DOWN) {
    Step_Forward();
  }
}

void NONE_RECORD::On_Character(wchar_t c) {
  if (!Is_Control(c)) {
    Hold line(line_lock_);
    typed_ += c;
    erase_width_ = typed_.size();
  } else if (c == 9) {
    Complete();
  } else if (c == 10 || c == 13) {
    Run_Line();
  } else if (c == 12) {
    Agence->Put(std::string(Ansi_Control::Home) + std::string(Ansi_Control::Clear_Screen));
  } else if (c == 127) {
    Hold line(line_lock_);
    erase_width_ = typed_.size();
    if (!typed_.empty()) typed_.pop_back();
  }
  Request_Redraw();
}

void NONE_RECORD::Complete() {
  Hold line(line_lock_);
  const std::string narrow = platform::To_Latin1(typed_);
  Q::Tools::Search_Result found = Q::Tools::Search(narrow, std::nullopt);
  if (found.Completed) {
    // The completion keeps the typed text before the word as it was (wide characters
    // included) and adds the rest of the entry's name.
    const std::wstring& completed = *found.Completed;
    std::size_t kept = 0;
    while (kept < narrow.size() && kept < completed.size() &&
           static_cast<unsigned char>(narrow[kept]) == completed[kept])
      ++kept;
    typed_ = typed_.substr(0, kept) + completed.substr(kept);
    return;
  }
  std::string listing;
  if (found.Matches && found.Matches->Lines) {
    for (const std::wstring& match : *found.Matches->Lines) {
      listing += platform::Latin1_To_UTF8(Q::Tools::Without_Dot_Slash(platform::To_Latin1(match)));
      listing += '\n';
    }
  }
  Agence->Put(listing);
}

void NONE_RECORD::Run_Line() {
  // typed_ is written only by this thread: reading it here needs no lock.
  if (typed_.empty()) return;

  // Stop the tick before taking Line_Lock, and start it again after releasing it, so that
  // neither call waits on a redraw that itself waits for the lock.
  deamon_->Stop_Ticking.Call();
  struct Restart {
    Deamon_Task& deamon;
    ~Restart() {
      try {
        deamon.Start_Ticking.Call();
      } catch (const platform::Tasking_Error&) {
      }
    }
  } restart{*deamon_};

  Hold line(line_lock_);
  Agence->Put("\n");
  if (typed_[0] == L'+' || typed_[0] == L'-') {
    Change_Total();
    return;
  }

  const std::string narrow = platform::To_Latin1(typed_);
  std::ostringstream out;
  bool program_started = false;
  switch (Q::Shell::Internal_Cmd_Value(narrow)) {
    case Q::Int_Cmd_Enum::NONE:
      program_started = Run_Program();
      break;
    case Q::Int_Cmd_Enum::ALIAS:
      Q::Shell::Alias(narrow, aliases_, out);
      break;
    case Q::Int_Cmd_Enum::UNALIAS:
      Q::Shell::Unalias(narrow, aliases_);
      break;
    case Q::Int_Cmd_Enum::SET:
      Q::Shell::Set(narrow, variables_, out);
      break;
    case Q::Int_Cmd_Enum::UNSET:
      Q::Shell::Unset(narrow, variables_);
      break;
    case Q::Int_Cmd_Enum::CD: {
      Hold directory(directory_lock_);
      try {
        previous_directory_ = Q::Tools::Change_Directory(narrow, previous_directory_, out);
      } catch (const platform::Directory_Error&) {
        out << "Directory not found\n";
      }
      break;
    }
    case Q::Int_Cmd_Enum::PUT: {
      const std::size_t blank = narrow.find(' ');
      if (blank != std::string::npos) Q::Shell::Put(narrow.substr(blank + 1), variables_, out);
      out << '\n';
      break;
    }
    case Q::Int_Cmd_Enum::PUT_LINE: {
      const std::size_t blank = narrow.find(' ');
      if (blank != std::string::npos) Q::Shell::Put_Line(narrow.substr(blank + 1), variables_, out);
      break;
    }
  }
  if (!out.str().empty()) Agence->Put(platform::Latin1_To_UTF8(out.str()));

  if (program_started && last_status_ != 0)
    Agence->Put_Line("Error: errno = " + platform::Image(std::int64_t{last_status_}));
  erase_width_ = typed_.size();
  history_.Add_Line(typed_);
  back_ = 0;
  typed_.clear();
}

void NONE_RECORD::Change_Total() {
  if (typed_.size() == 1) return;  // a sign alone: nothing to add yet
  try {
    const auto amount = Q::Shared::Total_Sum_Type::Value(platform::To_Latin1(typed_));
    total_.Read_Total_Sum();
    const auto before = total_.Total_Sum;
    try {
      total_.Total_Sum = before + amount;
      total_.Write_Total_Sum();
    } catch (...) {
      total_.Total_Sum = before;  // the file still holds `before`
      throw;
    }
    typed_.clear();
  } catch (const platform::Error&) {
    Agence->Put_Line("-: error");
  }
}

void NONE_RECORD::Expand_Alias() {
  const std::string narrow = platform::To_Latin1(typed_);
  const std::size_t last = narrow.find_last_not_of(' ');
  if (last == std::string::npos) return;
  const std::size_t blank = narrow.find(' ');
  const std::string word =
      blank != std::string::npos && blank < last ? narrow.substr(0, blank) : narrow.substr(0, last + 1);
  for (std::size_t i = 1; i <= aliases_.Count; ++i) {
    const Q::Attributes::ATTRIBUT_RECORD& alias = aliases_.Attributs(i);
    if (!alias.Name || *alias.Name != word) continue;
    // Built as UTF-8 so that the typed arguments keep every wide character; a double quote
    // is one byte in UTF-8 and never part of another character.
    std::string expanded = platform::Latin1_To_UTF8(Q::Attributes::Images(alias));
    if (blank != std::string::npos) expanded += ' ' + platform::To_UTF8(typed_.substr(blank + 1));
    typed_ = platform::From_UTF8(Q::Tools::Remove_Quotes(expanded));
    return;
  }
}

bool NONE_RECORD::Run_Program() {
  Expand_Alias();
  const std::size_t name_length = Q::Shell::Command_Name(platform::To_Latin1(typed_)).size();
  const std::string name = platform::To_UTF8(typed_.substr(0, name_length));
  const std::string path = platform::Locate_Program(name);
  if (path.empty()) {
    Agence->Put("\nCommand not found\n");
    return false;
  }
  std::string command = path;
  if (name_length < typed_.size()) command += ' ' + platform::To_UTF8(typed_.substr(name_length + 1));
  try {
    // Running the typed line is this agent's purpose: the shell interprets it. Our standard
    // input and output are the program's; the console waits meanwhile. In a process group of
    // its own, the terminal's foreground group while it runs, so that a shut-down asked
    // meanwhile can end it (and all it started) rather than wait for it.
    platform::Run_Options options;
    options.Terminal = STDIN_FILENO;
    options.Stop = platform::On_Shutdown();
    last_status_ = platform::Run_Shell(command, options).Status;
  } catch (const platform::Spawn_Error&) {
    last_status_ = 127;  // as a shell answers for a command it cannot start
  }
  return true;
}

void NONE_RECORD::Step_Back() {
  {
    Hold line(line_lock_);
    const std::size_t count = history_.Count;
    if (count == 0 || count <= back_) {
      Agence->Put(Bell);
      return;
    }
    erase_width_ = typed_.size();
    typed_ = history_.Line(count - back_);
    ++back_;
  }
  Request_Redraw();
}

void NONE_RECORD::Step_Forward() {
  {
    Hold line(line_lock_);
    if (back_ == 0) {
      Agence->Put(Bell);
      return;
    }
    erase_width_ = typed_.size();
    if (back_ == 1) {
      typed_.clear();
    } else {
      typed_ = history_.Line(history_.Count - back_ + 2);
    }
    --back_;
  }
  Request_Redraw();
}

std::string NONE_RECORD::Measure_Usage() {
  std::string usage;
  Hold directory(directory_lock_);
  try {
    cpu_.Measure.Call();
    usage = cpu_.Get_Usage.Call();
  } catch (const platform::Tasking_Error&) {
    // `cpu_process` has ended (shut-down): no usage to show.
  }
  if (usage.size() != Cpu::Usage_Width) usage.assign(Cpu::Usage_Width, ' ');
  return usage;
}

void NONE_RECORD::Draw_Prompt(const std::string& usage) {
  try {
    total_.Read_Total_Sum();
  } catch (const platform::Error&) {
    // An unreadable total file: show the last total known.
  }
  const std::string prompt = Status_Prompt(Agence->Term, usage, platform::Time::Clock(), total_.Total_Sum);
  std::string line = "\r" + prompt;
  line.append(total_width_ + erase_width_ + 6, ' ');
  line += "\r" + prompt;
  try {
    line += platform::To_UTF8(typed_);
  } catch (const platform::Encoding_Error&) {
    line += platform::Latin1_To_UTF8(platform::To_Latin1(typed_));
  }
  Agence->Put(line);
  total_width_ = total_.Total_Sum.Image().size();
  erase_width_ = 0;
}

}  // namespace Q::Agence::Shell
