#include "main/main-procedure.hpp"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "agency/q-agence-composition.hpp"
#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence.hpp"
#include "agents/q-agence-agents.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-errors.hpp"
#include "lib/q/q-logs.hpp"
#include "lib/q/q-main_game.hpp"
#include "lib/tovan/tovan-interfaces.hpp"
#include "main/main-command_line.hpp"
#include "main/main-key_loop.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-accounts_manager.hpp"
#include "model/q-balance.hpp"
#include "model/q-bank_lines.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-project.hpp"
#include "model/q-projects_manager.hpp"
#include "model/q-tree_format.hpp"
#include "platform/directory.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/signals.hpp"
#include "platform/sockets.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_scope.hpp"
#include "platform/wide.hpp"
#include "servers/q-catalogue.hpp"
#include "servers/q-servers.hpp"
#include "servers/q-wopr.hpp"
#include "servers/work-wargame-search.hpp"

namespace Main::Procedure {

namespace fs = std::filesystem;
using Q::Mode_Enum;

namespace {

// Every line of the main procedure goes out under the output lock, in order with the lines
// and sequences of the other threads.
void Put(std::string_view bytes) { platform::Write_Output(bytes); }
void Put_Line(std::string_view line) { Put(std::string(line) + "\n"); }

// Only a missing file means "absent": a folder, a device or a file that cannot be read in
// its place is read all the same, so that its reader refuses it with its name and why rather
// than the start-up going on without its data (and a later save overwriting it).
bool Is_Present(const fs::path& path) {
  std::error_code ec;
  return fs::status(path, ec).type() != fs::file_type::not_found;
}

// HOME is where `cpu_process` finds the user's measuring program; the agency cannot be built
// without it.
std::string Home_Directory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) throw platform::Constraint_Error("HOME is not set");
  return home;
}

// "linux" in any case, blanks around it ignored, selects the linux console's keys; anything
// else, and no TERM, the fvwm terminal's.
Q::Term_Enum Terminal_Kind() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return Q::Term_Enum::FVWM;
  try {
    return platform::Value<Q::Term_Enum>(std::string_view(term));
  } catch (const platform::Constraint_Error&) {
    return Q::Term_Enum::FVWM;
  }
}

// A tree file read on a thread of its own while the start-up waits out its pause: a large
// organizer tree costs hundreds of milliseconds, mostly the first touch of its memory. The
// objects join the shared tree at the tree's own place in the start-up, and whatever stopped
// the read (a refusal naming file and line) is raised there, after what the steps before it
// raise, as if the file had been read at that point.
class Tree_Preload {
  // The file's objects read into Tree (nothing for an empty file).
  static void Read_Into(const fs::path& File, Q::Object_Trees::OBJECT_TREE_RECORD& Tree) {
    auto input = Q::Tree_Format::Wide_Input::Open(File);
    if (!input.End_Of_File()) Q::Object_Trees::Load_Object_Tree(Tree, input);
  }

 public:
  explicit Tree_Preload(fs::path file)
      : file_(std::move(file)), thread_([this] {
          ::pthread_setname_np(::pthread_self(), "tree.preload");
          try {
            if (Is_Present(file_)) Read_Into(file_, tree_);
          } catch (...) {
            error_ = std::current_exception();
          }
        }) {}
  Tree_Preload(const Tree_Preload&) = delete;
  Tree_Preload& operator=(const Tree_Preload&) = delete;

  // Waits for the read, then hands its tree to Shared, or raises what stopped it. Nothing is
  // added to the tree before its restore, so it is empty here; were it not, the file is read
  // into it as a restore always did.
  void Restore_Into(Q::Object_Trees::Shared_Object_Tree& Shared) {
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    Shared.With_Lock([&](Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
      if (tree.Root == nullptr) {
        tree = std::move(tree_);
        return;
      }
      Read_Into(file_, tree);
    });
  }

 private:
  const fs::path file_;
  Q::Object_Trees::OBJECT_TREE_RECORD tree_;
  std::exception_ptr error_;
  std::jthread thread_;  // last: it reads the members above
};

// Halts the message box once, whichever way out is taken first.
class Box_Halt {
 public:
  explicit Box_Halt(Q::Wopr::Message_Box& box) : box_(box) {}
  void operator()() {
    if (halted_) return;
    halted_ = true;
    box_.Halt.Call();
  }

 private:
  Q::Wopr::Message_Box& box_;
  bool halted_ = false;
};

// The agency's scope: its objects and threads, in the order they are set up. Leaving it ends
// every thread still running, the agents first.
class Agency {
 public:
  Agency(const Command_Line::Run_Settings& settings, fs::path folder)
      : settings_(settings),
        folder_(std::move(folder)),
        windows_(Q::Ansi::Windows::Set_Up(Q::Ansi::Windows::Configuration{
            settings.Term_Lines, settings.Term_Columns, settings.Style, {}})),
        cpu_(Home_Directory()),
        server_([this] {
          Q::Servers::Settings servers;
          servers.Folder = folder_;
          servers.Output = Put;
          servers.Products = &catalogue_;  // read only once the servers are started
          servers.Organizer = &app_.Organizer_Navigator;
          servers.Loaded_Projects = &app_.Projects;  // taken under its lock
          servers.Bookings = bookings_;  // held until the start-up has restored the books
          // The validation's places: settings of the site (README).
          if (const char* root = std::getenv("PELORA_WEB_ROOT"))
            servers.Web_Root = fs::absolute(root);
          if (const char* projects = std::getenv("PELORA_PROJECTS"))
            servers.Projects = fs::absolute(projects);
          if (const char* script = std::getenv("PELORA_QUICKSTART"))
            servers.Quickstart = fs::absolute(script);
          return servers;
        }()),
        astar_(Put),
        composition_(app_),
        wopr_interface_(Tovan::Interfaces::New_Main_Interface()) {}

  Agency(const Agency&) = delete;
  Agency& operator=(const Agency&) = delete;

  // From "Step 1" to the end of the shut-down; an end-of-file error that no step handles
  // takes the failure path, then goes on to the caller. The keyboard's input also ends once
  // `wake_fd` is readable (a signal asked for the shut-down). False when a save of the
  // shut-down failed.
  bool Run(Box_Halt& halt_box, int wake_fd) {
    try {
      Start_Up();
      started_ = true;
      {
        platform::Raw_Terminal raw;
        app_.console.Init_All_Agents.Call();
        Put_Line("Console ok!");
        app_.console.Switch_Mode.Call(Mode_Enum::NONE);
        Key_Loop::Agency_Console port(app_.console);
        Key_Loop::Loop_Parts parts{port,
                                   [wake_fd] { return platform::Read_Key(STDIN_FILENO, wake_fd); },
                                   Put, [this] { return app_.Term; }};
        parts.Read_Following_Key = [wake_fd] {
          return platform::Read_Key_Within(STDIN_FILENO, wake_fd, platform::Key_Sequence_Gap_Ms);
        };
        Key_Loop::Run(parts);
      }
      return Shut_Down(halt_box);
    } catch (const platform::End_Error&) {
      platform::Restore_Terminal();
      Failure_Path(halt_box);
      throw;
    } catch (...) {
      // Any other error ends the program with that error; the servers' listening threads
      // only end once woken, so they are halted before the scope is left.
      platform::Restore_Terminal();
      try {
        Halt_Servers();
      } catch (...) {
      }
      throw;
    }
  }

 private:
  void Start_Up() {
    // The trees are read during the catalogue's load and the pause below.
    Tree_Preload organizer(folder_ / Q::Organizer_Filename);
    Tree_Preload person(folder_ / Q::Person_Filename);
    // Before any file is read: a publication's commit also carries the catalogue.
    Mend_Books_Before_Servers();
    Put_Line("Step 1");
    Q::Catalogue::Load_Products(products_, folder_, Put);

    std::this_thread::sleep_for(std::chrono::seconds(2));
    server_.Initialize.Call();
    server_.Start.Call();
    app_.Term_Lines = settings_.Term_Lines;
    app_.Term_Columns = settings_.Term_Columns;
    app_.Products_Server_Started = true;

    Create_Agents();

    Put_Line("Going to Term initialization...");
    app_.Term = Terminal_Kind();

    Make_Archives();

    Put_Line("Going to restore Organizer...");
    organizer.Restore_Into(app_.Organizer_Navigator);
    // The person tree too, without a line of its own: else the PERSON agent's first change
    // would overwrite the file with an almost empty tree.
    person.Restore_Into(app_.Person_Navigator);

    {
      // Under the money lock, as every reader of the money.
      Q::Balance::Money_Guard money;
      Q::Balance::Set_Folder(folder_);
      Put_Line("Going to set App.Initialized...");
      Q::Balance::Read_Balance();
      Q::Balance::Read_Initialized();
      app_.Initialized =
          Q::Balance::Balance.Available > Q::Balance::Amount() || Q::Balance::Initialized;
      Put_Line("initialized");
      Restore_Voices("billed.txt", "charged.txt", Q::Accountant::Accountant());
      Put_Line("Going to set App.Initialized...");
      Q::Balance::Read_Main_Balance();
      Q::Balance::Read_Created();
      app_.Main_Initialized =
          Q::Balance::Main_Balance.Available > Q::Balance::Amount() || Q::Balance::Created;
      Restore_Voices("main_billed.txt", "main_charged.txt", Q::Accountant::Main_Accountant());

      Put_Line("Loading stocks...");
      Nimb::Stocks_Manager::Load_Stocks(folder_);
      Put_Line("Done.");
    }

    Q::Bank_Lines::Read_Bank_Lines(folder_ / Q::Bank_Filename, app_.Bank_Lines, app_.Bank_Total);

    if (Is_Present(folder_ / "Projects.lst")) {
      Put_Line("Loading Projects.lst..");
      std::lock_guard lock(app_.Projects.Lock);
      Q::Projects_Manager::Load_Projects(app_.Projects, "Projects.lst", folder_, Put);
      Put_Line("Done.");
    }
    if (Is_Present(folder_ / "Archives/Projects.lst")) {
      Put_Line("Loading Archives/Projects.lst..");
      Q::Projects_Manager::Load_Archives(app_.Archived_Projects, "Archives/Projects.lst", folder_);
      Put_Line("Done.");
    }
    const fs::path logs = folder_ / Q::Logs::log_filename;
    if (Is_Present(logs)) Q::Logs::Restore(app_.Log_Table, logs);

    // The blank project ends the list, whether or not a file was read.
    app_.Projects.Projects.push_back(Q::Project::New_Blank_Project());
    // The books and the lists are whole: payments and validations held so far go on.
    bookings_->Open();

    cpu_.Measure.Call();
    Put_Line("CPU ok!");
  }

  // What a crash cut short is finished or undone, and each voice counter raised to the highest
  // number on file, before a client can reach the servers: a payment must never be booked on
  // top of a half-made booking or take a number already given, and a validation's line of
  // "Projects.lst" must not be overwritten by a list change finished after it. Each recovery
  // says what it did.
  void Mend_Books_Before_Servers() {
    {
      Q::Balance::Money_Guard money;
      Put_Recovery(Q::Accountant::Recover_Books(folder_));
    }
    // The transaction counter above every number the order log shows as given.
    server_.Book().Raise_Count.Call();
    Put_Recovery(Q::Projects_Manager::Finish_Interrupted_Change(folder_));
  }

  // A recovery tells what it did on a line of its own; nothing when nothing was pending.
  static void Put_Recovery(const std::string& line) {
    if (!line.empty()) Put_Line(line);
  }

  void Create_Agents() {
    agents_ = Q::Agence::Create_Agents(app_, cpu_, folder_, &composition_, &astar_, &server_,
                                       &catalogue_);
  }

  // "Archives" must exist and be enterable. It is checked where it is: the process never
  // changes its working directory.
  void Make_Archives() {
    const fs::path archives = folder_ / "Archives";
    std::error_code ec;
    if (fs::create_directory(archives, ec)) return;
    if (!fs::is_directory(archives, ec) || ::access(archives.c_str(), X_OK) != 0)
      throw Q::Errors::SPEC_ERROR("main:283");
  }

  // A malformed voice file stops the start-up with its failure; its count is then not set.
  void Restore_Voices(const char* billed, const char* charged,
                      Q::Accountant::ACCOUNTANT_RECORD& books) {
    Put_Line("Going to restore Billed...");
    if (Is_Present(folder_ / billed))
      books.Invoice_Count = Q::Accountant::Restore_Invoices(books.Invoices, folder_ / billed);
    Put_Line("Going to restore Charged...");
    if (Is_Present(folder_ / charged))
      books.Outvoice_Count =
          Q::Accountant::Restore_Outvoices(books.Outvoices, folder_ / charged);
  }

  // After the console has halted every agent. Each save is tried on its own: one that fails
  // writes a line naming its file and why, and the saves and halts after it still run. False
  // when a save failed.
  bool Shut_Down(Box_Halt& halt_box) {
    bool saved = true;
    auto keep = [&](std::string_view file, const std::function<void()>& step) {
      try {
        step();
      } catch (const platform::End_Error&) {
        throw;
      } catch (const std::exception& error) {
        saved = false;
        Report_Failed_Save(file, error.what());
      }
    };
    keep(Q::Bank_Filename,
         [&] { Q::Bank_Lines::Write_Bank_Lines(folder_ / Q::Bank_Filename, app_.Bank_Lines); });
    keep("Projects.lst", [&] {
      std::lock_guard lock(app_.Projects.Lock);
      Q::Projects_Manager::Save_Projects(app_.Projects, folder_ / "Projects.lst");
    });
    keep("Archives/Projects.lst", [&] {
      Q::Projects_Manager::Save_Archives(app_.Archived_Projects, folder_ / "Archives/Projects.lst");
    });
    keep(Nimb::Stocks_Manager::Hard_File, [&] {
      Q::Balance::Money_Guard money;
      Nimb::Stocks_Manager::Save_Hard_Stocks(folder_);
    });
    keep(Nimb::Stocks_Manager::Soft_File, [&] {
      Q::Balance::Money_Guard money;
      Nimb::Stocks_Manager::Save_Soft_Stocks(folder_);
    });
    keep(Q::Logs::log_filename,
         [&] { Q::Logs::Save(app_.Log_Table, folder_ / Q::Logs::log_filename); });
    Put_Line("Halting CPU process...");
    Halt_Cpu();
    Put_Line("CPU process halted.");
    keep("main_game.txt", [&] { Q::Catalogue::Save_Products(products_, folder_, Put); });
    Put_Line("Halting message box");
    halt_box();
    Put_Line("Halting Servers");
    Halt_Servers();
    return saved;
  }

  static void Report_Failed_Save(std::string_view file, const char* reason) {
    try {
      platform::Write_Output(STDERR_FILENO, "main: " + std::string(file) + " not saved: " +
                                                platform::Visible_UTF8(reason) + "\n");
    } catch (...) {
      // Standard error gone too: the exit status still tells.
    }
  }

  // Only the catalogue is saved; the other files keep what they held. A refused start-up
  // saves nothing at all: the catalogue then holds just what its file gave, and rewriting it
  // could only lose what the reader dropped. The console and the agents are ended when the
  // scope is left.
  void Failure_Path(Box_Halt& halt_box) {
    Halt_Cpu();
    if (started_) {
      try {
        Q::Catalogue::Save_Products(products_, folder_, Put);
      } catch (const std::exception& error) {
        platform::Write_Output(STDERR_FILENO,
                               "main: " + platform::Visible_UTF8(error.what()) + "\n");
      }
    }
    halt_box();
    Halt_Servers();
  }

  void Halt_Cpu() {
    if (cpu_halted_) return;
    cpu_halted_ = true;
    cpu_.Halt.Call();
  }

  void Halt_Servers() {
    if (servers_halted_) return;
    servers_halted_ = true;
    Q::Servers::Ctrl_C_Process(server_, Put);
  }

  const Command_Line::Run_Settings settings_;
  const fs::path folder_;
  const Q::Ansi::Windows::Ansi_Windows& windows_;
  Q::Agence::Cpu::Cpu_Task cpu_;
  Q::Agence::AGENCE_RECORD app_;
  // Opened at the end of the restores; the servers shut it when halted.
  std::shared_ptr<Q::Servers::Bookings_Gate> bookings_ =
      std::make_shared<Q::Servers::Bookings_Gate>(false);
  Q::Servers::Server_Controller server_;
  Work::Wargame::Search::Astar_Task astar_;
  // Built while app_ still holds its own geometry, before the command line's is copied in.
  // The agents that read it are handed it (see Create_Agents).
  Q::Agence::Composition::COMPOSITION composition_;
  std::shared_ptr<Tovan::Interfaces::MAIN_INTERFACE_TYPE> wopr_interface_;

  Q::Main_Game::main_game products_{Q::Main_Game::Catalogue_Capacity};
  // The catalogue as the products server reads it, under its lock.
  Q::Servers::Catalogue catalogue_{products_, {}};
  bool cpu_halted_ = false;
  bool servers_halted_ = false;
  bool started_ = false;  // the start-up went through: a failure after it is no refused start

  // Last: the agents end before everything they use.
  std::vector<std::unique_ptr<Q::Agence::ALL_MODE>> agents_;
};

// A message may quote a damaged file: whatever control character reaches it shows as an
// escape, never as a command to the terminal.
void Report(const char* name, const char* message) {
  try {
    platform::Write_Output(STDERR_FILENO, std::string("raised ") + name + " : " +
                                              platform::Visible_UTF8(message) + "\n");
  } catch (...) {
  }
}

}  // namespace

int Main(std::span<const std::string> arguments) {
  // Before any thread starts, so that every thread inherits the blocked signals: a hang-up,
  // an interrupt or a termination only wakes the key loop, which ends as at the end of input.
  platform::Shutdown_Signals signals;
  // Each of the 500 client slots of each server port needs a descriptor.
  platform::Sockets::Raise_Open_Files_Limit();
  // The message box stands before anything else and is halted on every way out.
  Q::Wopr::Message_State message_state;
  Q::Wopr::Message_Box message_box(message_state);
  Box_Halt halt_box(message_box);
  int status = 0;
  bool keyboard_taken = false;
  try {
    const fs::path folder = platform::Current_Directory();
    auto settings = Command_Line::Read_Command_Line(arguments, folder, Put);
    if (settings) {
      keyboard_taken = true;
      Put_Line("Step 0");
      Agency agency(*settings, folder);
      if (!agency.Run(halt_box, signals.Wake_Descriptor())) status = 1;
    }
  } catch (const platform::Error& error) {
    platform::Restore_Terminal();
    Report(error.Full_Name(), error.what());
    status = 1;
  } catch (const std::exception& error) {
    platform::Restore_Terminal();
    Report("PROGRAM_ERROR", error.what());
    status = 1;
  }
  try {
    halt_box();
  } catch (const std::exception& error) {
    Report("TASKING_ERROR", error.what());
    status = 1;
  }
  // Keys typed but not read (the rest of the key that confirmed the quit, keys typed during
  // the shut-down) would otherwise reach the shell as a command line.
  if (keyboard_taken) platform::Discard_Input(STDIN_FILENO);
  return status;
}

}  // namespace Main::Procedure
