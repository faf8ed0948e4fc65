// The two TCP servers of `main`: the main server (port 1970: logins, orders, payments) and the
// products server (port 1988: the catalogue), their controller `server`, and one session
// thread per client connection.
//
// Threads: "server" (the controller), "servers_console" (the order book), "main_server" and
// "products_server" (one listener each), and one "main_session" or "product_session" per
// connection, at most 500 running per port. A listener blocks in its wait until a connection
// comes or one of its entries is called (the caller wakes it); a connection is handed at once
// to a new session thread, which takes the socket inside its entry call, answers and closes.
// A session has Settings::Session_Timeout from its first byte, and again from each answer, to
// send its request; one silent that long from its start is closed too, and so is one that does
// not take an answer whole within as long. When every slot is held, a new connection takes the
// slot of the session whose client has stalled longest (sent no byte and taken no byte of its
// answer for the longest time, while the session waits on it), which is closed. A connection
// that finds no such session (every one busy with its own work), no descriptor or no thread is
// closed at once. Both are told with at most one line a second on Output. At Halt the sockets of running sessions are shut down, so no exit waits on a silent
// client.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/q/q-main_game.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-projects_manager.hpp"
#include "model/qod/qod.hpp"
#include "platform/sockets.hpp"
#include "platform/tasking.hpp"
#include "servers/q-servers-orders.hpp"

namespace Q::Servers {

inline constexpr std::uint16_t Main_Port = 1970;
inline constexpr std::uint16_t Products_Port = 1988;
inline constexpr std::size_t Slot_Count = 500;

// Receives whole lines, each with its line end; any thread.
using Output_Function = std::function<void(std::string_view)>;

// PELORA_SESSION_TIMEOUT, whole seconds above 0; 30 s when unset or not such a number.
platform::Duration Session_Timeout_Setting();

// The catalogue as the products server sees it: the table and the one lock under which it is
// read here and appended elsewhere.
struct Catalogue {
  Q::Main_Game::main_game& Table;
  std::mutex Lock;
};

// Held while `main` restores the books at start-up: a payment's booking and a validation's
// changes wait at it until Open, so that nothing is booked or listed on tables not yet read.
// Once Shut (the servers halt) every wait, present or to come, gives up.
class Bookings_Gate {
 public:
  explicit Bookings_Gate(bool Open_Now) : state_(Open_Now ? State::OPEN : State::HELD) {}
  void Open();
  void Shut();
  // True once open; false once shut.
  bool Wait();

 private:
  enum class State { HELD, OPEN, SHUT };
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
};

struct Settings {
  std::filesystem::path Folder;  // where `main` started: "qod-account.txt", "cmd.txt", ...
  Output_Function Output;
  Catalogue* Products = nullptr;  // null: the products server answers an empty catalogue
  // What a validation uses: the web root, the projects directory and the quick-start script
  // (unset: not run), and the organizer tree (null: no planning entry, the step stops there).
  std::filesystem::path Web_Root = "/var/www/html/";
  std::optional<std::filesystem::path> Projects;
  std::optional<std::filesystem::path> Quickstart;
  Q::Object_Trees::Shared_Object_Tree* Organizer = nullptr;
  // main's loaded projects list (null: none), see Clients::Places::Loaded_Projects.
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD* Loaded_Projects = nullptr;
  // Where bookings and list changes wait for the books (null: nothing waits). The controller
  // shuts it when halted.
  std::shared_ptr<Bookings_Gate> Bookings;
  // The pauses of the products exchange (0.2 s, 0.2 s, 0.1 s a product); tests shorten them.
  platform::Duration Request_Pause = std::chrono::milliseconds(200);
  platform::Duration Count_Pause = std::chrono::milliseconds(200);
  platform::Duration Product_Pause = std::chrono::milliseconds(100);
  // A session that receives nothing for this long from its start, or whose request is not
  // whole this long after its first byte or after the last answer, or whose client has not
  // taken an answer whole this long after it began (the products answer: beyond its pauses),
  // is closed and its slot freed.
  platform::Duration Session_Timeout = Session_Timeout_Setting();
};

// The account of the main server: line 1 of Folder/"qod-account.txt" the name, line 2 the
// lower-case SHA-1 hex digest of the password. Read when a session starts; a missing or short
// file refuses every login. So does a file that group or others may read or write (it must be
// mode 0600 or narrower): Output then gets one line "qod-account.txt: ..." until the mode is
// mended.
struct Account {
  std::string Name;
  std::string Digest;
  bool Present = false;
  bool Too_Open = false;
};
Account Read_Account(const std::filesystem::path& Folder, const Output_Function& Output = {});

// The login rule: the same name, and a 40-character digest equal to the expected one; both
// compared without stopping at the first difference.
bool Login_Holds(const Account& Expected, std::string_view Name, std::string_view Digest);

// The products answer: the count, then each product's image (name, description and page as
// wide strings with bounds, then the four amounts), with the designed pauses between.
// One session of each kind, run on a connected stream until it is done; errors end it quietly.
void Serve_Main_Session(platform::Sockets::Stream& Stream, const Settings& Config,
                        Orders::Order_Book_Task& Book);
// The two directions a main session uses: the socket in service, a byte buffer under the fuzzer.
class Session_Stream : public platform::Byte_Source {
 public:
  virtual void Write(std::string_view Bytes) = 0;
};
void Serve_Main_Session(Session_Stream& Stream, const Settings& Config,
                        Orders::Order_Book_Task& Book);
void Serve_Product_Session(platform::Sockets::Stream& Stream, const Settings& Config);

enum class Session_Kind { MAIN, PRODUCTS };

// A listening thread, "main_server" or "products_server".
class Listening_Server : public platform::Task {
 public:
  platform::Entry<void()> Initialize{*this};  // 1: binds the port (once)
  platform::Entry<void()> Start{*this};       // 2: serve
  platform::Entry<void()> Stop{*this};        // 3: back to waiting
  platform::Entry<void()> Halt{*this};        // 4: ends the thread

  Listening_Server(Session_Kind Kind, std::uint16_t Port, const Settings& Config,
                   Orders::Order_Book_Task& Book);
  ~Listening_Server() override;

  // Makes a serving thread look at its entries now; the controller calls it before each entry.
  void Wake();
  // Ends the thread whatever its state (waking its wait) and waits for it.
  void End();
  // Sessions still running (snapshot).
  std::size_t Running_Sessions();
  // Whether its port is bound: only then does a connection to the port reach this server.
  bool Listening();

 private:
  class Session;
  void Body();
  bool Serve_Pass();  // false once halted or stopped
  void Reap();
  void End_Sessions();
  // Closes the session whose client has stalled longest, if one waits on its client, and
  // takes it out of the slot table (listener thread); false when none could be.
  bool Close_Most_Stalled();
  // Counts a connection closed unserved; says so at most once a second (listener thread).
  void Refused(const std::string& Reason);

  const Session_Kind kind_;
  const std::uint16_t port_;
  const Settings& config_;
  Orders::Order_Book_Task& book_;
  std::unique_ptr<platform::Sockets::Listener> listener_;
  std::mutex sessions_mutex_;
  std::vector<std::unique_ptr<Session>> sessions_;  // the slot table: at most Slot_Count
  std::vector<std::unique_ptr<Session>> closing_;   // closed for a new connection, ending
  std::size_t refused_ = 0;  // since the last line
  std::optional<std::chrono::steady_clock::time_point> refusal_said_;
};

// The controller `server`, with the order book and both listeners it owns.
class Server_Controller : public platform::Task {
 public:
  platform::Entry<void()> Initialize{*this};  // 1
  platform::Entry<void()> Start{*this};       // 2
  platform::Entry<bool()> Is_Halted{*this};   // 3
  platform::Entry<void()> Stop{*this};        // 4
  platform::Entry<void()> Halt{*this};        // 5

  explicit Server_Controller(Settings Config);
  ~Server_Controller() override;

  Orders::Order_Book_Task& Book() { return *book_; }
  Listening_Server& Main_Server() { return *main_server_; }
  Listening_Server& Products_Server() { return *products_server_; }

 private:
  void Body();
  Settings config_;
  std::unique_ptr<Orders::Order_Book_Task> book_;
  std::unique_ptr<Listening_Server> main_server_;
  std::unique_ptr<Listening_Server> products_server_;
  bool halted_ = false;
};

// Opens and closes one connection to 127.0.0.1:Port, which wakes that port's listener.
void Self_Connect(std::uint16_t Port);

// Wakes both listeners, halts the controller, then writes "End of Ctrl_C_Process".
void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output);

}  // namespace Q::Servers
