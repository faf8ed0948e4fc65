#include "servers/q-servers.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <sstream>
#include <thread>

#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"
#include "servers/q-servers-clients.hpp"

namespace Q::Servers {

namespace {

using platform::Sockets::Stream;


void Say(const Settings& Config, const std::string& Line) {
  if (Config.Output) Config.Output(Line + "\n");
}

}  // namespace

void Bookings_Gate::Open() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::HELD) state_ = State::OPEN;
  }
  changed_.notify_all();
}

void Bookings_Gate::Shut() {
  {
    std::lock_guard lock(mutex_);
    state_ = State::SHUT;
  }
  changed_.notify_all();
}

bool Bookings_Gate::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return state_ != State::HELD; });
  return state_ == State::OPEN;
}

platform::Duration Session_Timeout_Setting() {
  const char* text = std::getenv("PELORA_SESSION_TIMEOUT");
  long seconds = 0;
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    errno = 0;
    seconds = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds > 86400) seconds = 0;
  }
  return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

namespace {

// The length two announced bounds give (0 for an empty range), or -1 when they make no sense.
std::int64_t Announced_Length(platform::Binary_Reader& In) {
  const std::int64_t first = In.Get_I32(), last = In.Get_I32();
  if (last < first) return last == first - 1 ? 0 : -1;
  return last - first + 1;
}

// A narrow string of exactly `length` characters, else nothing (the session ends).
std::optional<std::string> Exact_String(platform::Binary_Reader& In, std::size_t Length) {
  if (Announced_Length(In) != static_cast<std::int64_t>(Length)) return std::nullopt;
  return In.Get_Fixed_Text(Length);
}
std::optional<std::wstring> Exact_Wide_String(platform::Binary_Reader& In, std::size_t Length) {
  if (Announced_Length(In) != static_cast<std::int64_t>(Length)) return std::nullopt;
  return In.Get_Fixed_Wide_Text(Length);
}

// The eighteen values of a contact block into the registration; false at the first wrong length.
bool Read_Contact_Block(platform::Binary_Reader& In, Qod::ENREGISTREMENT_RECORD& R) {
  auto name = Exact_Wide_String(In, Qod::Name_Width);
  if (!name) return false;
  auto email = Exact_String(In, Qod::Email_Width);
  if (!email) return false;
  auto address = Exact_Wide_String(In, Qod::Address_Width);
  if (!address) return false;
  auto phone = Exact_String(In, Qod::Phone_Width);
  if (!phone) return false;
  Qod::PROGRAM_ARRAY programs;
  for (auto& item : programs) {
    auto text = Exact_String(In, Qod::Program_Item_Width);
    if (!text) return false;
    item = *text;
  }
  Qod::LOGICIEL_TYPE logiciel;
  for (std::wstring* t : {&logiciel.Objectif, &logiciel.Motivations, &logiciel.Objet,
                          &logiciel.Arguments}) {
    auto text = Exact_Wide_String(In, Qod::Text_Width);
    if (!text) return false;
    *t = *text;
  }
  R.Coordonates.Name = *name;
  R.Coordonates.Email = *email;
  R.Coordonates.Address = *address;
  R.Coordonates.Phone = *phone;
  R.Programs = programs;
  R.Logiciel = logiciel;
  return true;
}

void Send_Priced_Reply(Session_Stream& S, const Qod::COMMAND_RECORD& Order) {
  platform::Binary_Writer out;
  Orders::Write_Priced_Reply(out, Order);
  S.Write(out.Bytes());
}

// The order book gives the order its number; answers it when accepted and not 0.
void Register_Order(Session_Stream& S, Orders::Order_Book_Task& Book, Qod::COMMAND_RECORD& Order) {
  Qod::CLIENT_RECORD client = Order;
  Qod::FACTURE_RECORD facture(Order);
  const auto result = Book.New_Command.Call(&client, &Order, &facture);
  if (result.Accepted && result.Id != 0) {
    platform::Binary_Writer out;
    out.Put_I32(result.Id);
    S.Write(out.Bytes());
  }
}

std::wstring Transaction_Line(std::int32_t Id) {
  return L"Transaction No" + platform::From_Latin1(platform::Image(static_cast<std::int64_t>(Id)));
}

// Whether the books may be changed now: waits while `main` still restores them at start-up;
// false when the servers halt meanwhile.
bool Books_Open(const Settings& Config) {
  return Config.Bookings == nullptr || Config.Bookings->Wait();
}

// The outvoice of a paid invoice and one unit of each ordered item out of the hardware stocks,
// booked in one commit under the money lock. Raises, with nothing booked, when it cannot be
// booked whole (full outvoice table, missing stock, failed write).
void Book_Payment(const Qod::FACTURE_RECORD& Facture) {
  Q::Balance::Money_Guard guard;
  Q::Accountant::OUTVOICE_RECORD outvoice = Q::Accountant::Null_Outvoice();
  // The very hundredths the customer was shown and paid.
  outvoice.Total_HT = Q::Balance::Amount::From_Count(Facture.Total_HT.Cents());
  outvoice.Total_TVA = Q::Balance::Amount::From_Count(Facture.Total_TVA.Cents());
  outvoice.Total_TTC = Q::Balance::Amount::From_Count(Facture.Total_TTC.Cents());
  std::vector<std::wstring> items;
  for (std::size_t s = 0; s < Facture.Prices.size(); ++s) {
    if (Facture.Prices[s].Count() == 0) continue;
    const auto item = platform::Val<Qod::Id_Range>(static_cast<long long>(Qod::First_Product + s));
    items.push_back(Qod::Fixed(platform::From_Latin1(platform::Image(item)), 32));
    // The refusals a user can mend are named as such on the console.
    if (!Nimb::Stocks_Manager::Is_Stock(Nimb::Stocks_Manager::Hard_Stocks(), items.back()))
      throw platform::Constraint_Error("no hardware stock " + platform::Image(item));
  }
  const auto& books = Q::Accountant::Accountant();
  if (books.Outvoice_Count >= books.Max_Voices)
    throw platform::Constraint_Error("the outvoice table is full (" +
                                     std::to_string(books.Max_Voices) + " outvoices)");
  Q::Accountant::Book_And_File_Payment(outvoice, Q::Balance::Folder() / "charged.txt",
                                       Q::Accountant::Accountant(), items);
}

// The client part of an order names its client (name and email as the contact block gave
// them), so that only that client's validation replaces it.
void Name_Client(Qod::COMMAND_RECORD& Order, const Qod::ENREGISTREMENT_RECORD& R) {
  Order.Name = R.Coordonates.Name;
  Order.Email = R.Coordonates.Email;
}

template <class Text>
Text Trimmed(const Text& T) {
  const auto first = T.find_first_not_of(' ');
  if (first == Text::npos) return Text();
  return T.substr(first, T.find_last_not_of(' ') - first + 1);
}

bool Same_Client(const Qod::CLIENT_RECORD& Order, const Qod::COORDONATES_TYPE& Contact) {
  return Trimmed(Order.Name) == Trimmed(Contact.Name) &&
         Trimmed(Order.Email) == Trimmed(Contact.Email);
}

// Payments, and a validation's removal of the order it replaces, one at a time: a number is
// booked once however many payments of it come together, and an order is never removed while
// it is being paid.
std::mutex& Payments_Lock() {
  static std::mutex lock;
  return lock;
}

// What ended a session early, in words for the console.
std::string Failure_Words(const std::exception& Failure) {
  if (dynamic_cast<const platform::End_Error*>(&Failure) != nullptr)
    return "the client closed the connection or fell silent";
  return *Failure.what() != '\0' ? Failure.what() : "an error";
}

void Cmd(Session_Stream& S, platform::Binary_Reader& In, Orders::Order_Book_Task& Book) {
  Qod::ENREGISTREMENT_RECORD registration;
  if (!Read_Contact_Block(In, registration)) return;
  Qod::COMMAND_RECORD order;
  Orders::Price_Items(registration.Programs, order);
  Orders::Compute_Totals(order);
  Name_Client(order, registration);
  Send_Priced_Reply(S, order);
  Register_Order(S, Book, order);
}

void Paiement(Session_Stream& S, platform::Binary_Reader& In, const Settings& Config,
              Orders::Order_Book_Task& Book) {
  // Every payment that is not booked leaves one line on the console saying why.
  std::optional<std::int32_t> id;
  auto not_booked = [&](const std::string& Why) {
    Say(Config, (id ? "Payment " + std::to_string(*id) : std::string("Payment")) +
                    " not booked: " + Why);
  };
  // The order log is never created here: without it the payment ends at once. The number the
  // client sent is still read, so that the line can name it.
  std::error_code error;
  const std::filesystem::path log = Config.Folder / "cmd.txt";
  if (!std::filesystem::is_regular_file(log, error)) {
    try {
      id = In.Get_I32();
    } catch (const std::exception&) {
    }
    return not_booked(log.string() + " is missing");
  }
  try {
    id = In.Get_I32();
  } catch (const std::exception& failure) {
    not_booked("no transaction number: " + Failure_Words(failure));
    throw;
  }
  if (*id < 0) return not_booked("a negative transaction number");
  // Both lines in one write: no other session's "Transaction No" line can come between the
  // payment's header and the number the client sent, which the start-up must not count.
  try {
    if (!Clients::Append_Order_Log(Config.Folder, {L"Paiement: ", Transaction_Line(*id)}))
      return not_booked(log.string() + " is missing");
  } catch (const std::exception& failure) {
    not_booked("the order log could not be written: " + Failure_Words(failure));
    throw;
  }
  std::optional<Qod::FACTURE_RECORD> facture;
  {
    std::unique_lock lock(Payments_Lock());
    try {
      facture = Book.Find_Facture.Call(*id);
    } catch (const std::exception& failure) {
      not_booked("the order book has ended: " + Failure_Words(failure));
      throw;
    }
    if (!facture) return not_booked("no order " + std::to_string(*id) + " in the book");
    if (facture->Marked) {
      // A reload of the payment page, or the same payment sent twice: nothing is booked
      // again, and the client gets the invoice it already has.
      lock.unlock();
      Say(Config, "Payment " + std::to_string(*id) + " already paid: the same invoice is sent again");
      return Send_Priced_Reply(S, *facture);
    }
    if (!Books_Open(Config)) return not_booked("the servers are halting");
    // The priced reply tells the customer the order is paid: it goes out only once the
    // booking is on file. A payment that cannot be booked gets no reply, as an unknown number
    // gets none, and the console says why; its slot lines are shown only once it is booked.
    try {
      Book_Payment(*facture);
    } catch (const std::exception& failure) {
      not_booked(*failure.what() != '\0' ? failure.what() : "booking refused");
      throw;
    }
    Book.Mark_Transaction.Call(*id);
  }
  for (const auto& line : Orders::Slot_Lines(*facture)) Say(Config, line);
  Send_Priced_Reply(S, *facture);
}

void Validation(Session_Stream& S, platform::Binary_Reader& In, const Settings& Config,
                Orders::Order_Book_Task& Book) {
  // A validation that stops leaves the order it names in the book, payable; the console says
  // in one line why it stopped.
  std::optional<std::int32_t> old_id;
  auto stopped = [&](const std::string& Why) {
    std::string line = "Validation";
    if (old_id) {
      line += " of order " + std::to_string(*old_id);
      const bool held = *old_id >= 0 && Book.Find_Facture.Call(*old_id).has_value();
      line += " stopped: " + Why +
              (held ? "; order " + std::to_string(*old_id) + " can still be paid"
                    : "; the book holds no order " + std::to_string(*old_id));
    } else {
      line += " stopped: " + Why;
    }
    Say(Config, line);
  };
  try {
    Qod::ENREGISTREMENT_RECORD registration;
    Qod::Read(In, registration);
    S.Write(Qod::Image_Of(registration));
    old_id = In.Get_I32();
    if (*old_id < 0) return stopped("a negative transaction number");
    if (!Read_Contact_Block(In, registration))
      return stopped("a value of the contact block has the wrong length");
    // Names that are blank or no single safe path component end the session before any file,
    // tree change or command.
    const auto names = Clients::Names_Of(registration);
    if (!names) return stopped("the program name or the client name is blank or refused");
    Clients::Places where{Config.Web_Root, Config.Folder, Config.Projects, Config.Quickstart,
                          Config.Organizer, Config.Loaded_Projects};
    // The planning entries and the projects list line go into the tree and the list as restored.
    if (!Books_Open(Config)) return stopped("the servers are halting");
    const bool has_e =
        Config.Organizer != nullptr && Config.Organizer->With_Lock([](const auto& tree) {
          return tree.Root != nullptr && tree.Root->Data.Children.Length() >= 2;
        });
    if (!has_e) return stopped("the organizer tree has fewer than two top-level objects");
    Qod::COMMAND_RECORD order;
    try {
      Clients::Write_Client_Project(where, *names, registration, order, platform::Time::Clock());
    } catch (const std::exception&) {
      // Only this step is abandoned.
    }
    Orders::Price_Items(registration.Programs, order);
    Orders::Compute_Totals(order);
    Name_Client(order, registration);
    Send_Priced_Reply(S, order);
    std::string why;
    if (!Clients::Run_Project_Commands(where, *names, &why)) return stopped(why);
    if (!Clients::Log_New_Client(where, *names, registration, order))
      return stopped((Config.Folder / "cmd.txt").string() + " is missing");
    Qod::CLIENT_RECORD client = order;
    Qod::FACTURE_RECORD facture(order);
    const auto result = Book.New_Command.Call(&client, &order, &facture);
    if (!result.Accepted || result.Id == 0) return stopped("the order book gave no number");
    platform::Binary_Writer out;
    out.Put_I32(result.Id);
    S.Write(out.Bytes());
    Clients::Append_Order_Log(Config.Folder, {Transaction_Line(result.Id)});
    // The replacement has its number: the order it replaces leaves the book, when it is this
    // client's and not paid. Another client's number, or a paid order, stays as it was.
    std::lock_guard lock(Payments_Lock());
    const auto replaced = Book.Find_Facture.Call(*old_id);
    if (replaced && !replaced->Marked && Same_Client(*replaced, registration.Coordonates))
      Book.Remove_Transaction.Call(*old_id);
  } catch (const std::exception& failure) {
    stopped(Failure_Words(failure));
    throw;
  }
}

}  // namespace

Account Read_Account(const std::filesystem::path& Folder, const Output_Function& Output) {
  Account account;
  const std::filesystem::path file = Folder / "qod-account.txt";
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) return account;
  using std::filesystem::perms;
  static std::atomic<bool> told{false};
  if ((status.permissions() & (perms::group_read | perms::group_write | perms::others_read | perms::others_write)) != perms::none) {
    account.Too_Open = true;
    if (Output && !told.exchange(true))
      Output("qod-account.txt: open to group or others (chmod 600), every login refused\n");
    return account;
  }
  told = false;
  auto text = platform::Read_File_If_Exists(file);
  if (!text) return account;
  std::istringstream lines(*text);
  if (!std::getline(lines, account.Name) || !std::getline(lines, account.Digest)) return account;
  for (std::string* s : {&account.Name, &account.Digest})
    if (!s->empty() && s->back() == '\r') s->pop_back();
  account.Present = !account.Name.empty() && account.Digest.size() == 40;
  return account;
}

bool Login_Holds(const Account& Expected, std::string_view Name, std::string_view Digest) {
  if (!Expected.Present) return false;
  // Every character is looked at whatever the first difference, so the time does not tell it.
  unsigned difference = Name.size() != Expected.Name.size() ? 1u : 0u;
  for (std::size_t i = 0; i < Name.size(); ++i)
    difference |= static_cast<unsigned char>(Name[i]) ^
                  static_cast<unsigned char>(i < Expected.Name.size() ? Expected.Name[i] : 0);
  difference |= Digest.size() != 40 ? 1u : 0u;
  for (std::size_t i = 0; i < 40; ++i)
    difference |= static_cast<unsigned char>(i < Digest.size() ? Digest[i] : 0) ^
                  static_cast<unsigned char>(Expected.Digest[i]);
  return difference == 0;
}

namespace {

// When a session's client last moved (sent a byte, or took a byte of an answer) while the
// session waited on it. The session thread tells it; the listener reads it when every slot is
// held, to give the slot of the session whose client has stalled longest to a new connection.
// A session busy with its own work (the books, the project commands, its pauses) waits on no
// one and is never chosen.
class Client_Activity {
 public:
  using Clock = std::chrono::steady_clock;
  void Begin_Wait() {
    std::lock_guard lock(mutex_);
    waiting_ = true;
    since_ = Clock::now();
  }
  void Moved() {
    std::lock_guard lock(mutex_);
    since_ = Clock::now();
  }
  // True when the listener closed the session during the wait: what was read is not acted on.
  bool End_Wait() {
    std::lock_guard lock(mutex_);
    waiting_ = false;
    return closed_;
  }
  // Since when the client has stalled, while the session waits on it and is not closed.
  std::optional<Clock::time_point> Stalled_Since() {
    std::lock_guard lock(mutex_);
    if (!waiting_ || closed_) return std::nullopt;
    return since_;
  }
  // Marks the session closed when it still waits on a client stalled since `Since`.
  bool Close_If_Stalled_Since(Clock::time_point Since) {
    std::lock_guard lock(mutex_);
    if (!waiting_ || closed_ || since_ != Since) return false;
    closed_ = true;
    return true;
  }

 private:
  std::mutex mutex_;
  // A new session waits for its client's first byte from the moment it is made.
  bool waiting_ = true;
  bool closed_ = false;
  Clock::time_point since_ = Clock::now();
};

// A connected socket as a session's stream. A client has the time-out from its first byte,
// and again from each answer, to send the rest of its request: one that trickles a byte now
// and then would otherwise hold its slot for ever. Before its first byte, the socket's own
// read time-out (silence) applies. It has the time-out too to take each answer whole: one
// that does not read would otherwise hold its slot as long as it stays connected.
class Socket_Session final : public Session_Stream {
 public:
  // `Activity`, when given, hears of every wait on the client and of each move it makes.
  Socket_Session(Stream& S, platform::Duration Timeout, Client_Activity* Activity = nullptr)
      : s_(S), timeout_(Timeout), activity_(Activity) {}
  // The writes from now to the end of the session are one answer, which the client has the
  // time-out to take, beyond the server's own pauses between its parts.
  void Begin_Answer(platform::Duration Pauses) {
    s_.Set_Write_Deadline(std::chrono::steady_clock::now() + Steady(timeout_ + Pauses));
    one_answer_ = true;
  }
  void Read_Exact(char* Out, std::size_t Count) override {
    if (Count == 0) return;
    Waiting wait(activity_);
    if (!begun_) {
      s_.Read_Exact(Out, 1);
      wait.Moved();
      begun_ = true;
      Arm();
      ++Out;
      --Count;
    }
    s_.Read_Exact(Out, Count);
    wait.Done();
  }
  void Write(std::string_view Bytes) override {
    if (!one_answer_) s_.Set_Write_Deadline(std::chrono::steady_clock::now() + Steady(timeout_));
    // In pieces, so that a client that takes a long answer steadily is seen moving.
    constexpr std::size_t piece = 4096;
    Waiting wait(activity_);
    for (std::size_t at = 0; at < Bytes.size(); at += piece) {
      s_.Write(Bytes.substr(at, piece));
      wait.Moved();
    }
    wait.Done();
    Arm();
  }

 private:
  // One wait on the client, told to the activity record; Done raises when the listener closed
  // the session meanwhile.
  class Waiting {
   public:
    explicit Waiting(Client_Activity* A) : a_(A) {
      if (a_ != nullptr) a_->Begin_Wait();
    }
    ~Waiting() {
      if (a_ != nullptr && !done_) a_->End_Wait();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    void Moved() {
      if (a_ != nullptr) a_->Moved();
    }
    void Done() {
      done_ = true;
      if (a_ != nullptr && a_->End_Wait()) throw platform::End_Error();
    }

   private:
    Client_Activity* a_;
    bool done_ = false;
  };
  static std::chrono::steady_clock::duration Steady(platform::Duration D) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(D);
  }
  void Arm() { s_.Set_Read_Deadline(std::chrono::steady_clock::now() + Steady(timeout_)); }
  Stream& s_;
  platform::Duration timeout_;
  Client_Activity* activity_;
  bool begun_ = false;
  bool one_answer_ = false;
};

void Serve_Product_Request(Socket_Session& S, const Settings& Config);

}  // namespace

void Serve_Main_Session(Stream& S, const Settings& Config, Orders::Order_Book_Task& Book) {
  Socket_Session session(S, Config.Session_Timeout);
  Serve_Main_Session(session, Config, Book);
}

void Serve_Main_Session(Session_Stream& S, const Settings& Config, Orders::Order_Book_Task& Book) {
  const Account account = Read_Account(Config.Folder, Config.Output);
  platform::Binary_Reader in(S, 256);
  // Login: a name or digest announced longer than 256 characters is refused unread.
  const std::int64_t name_length = Announced_Length(in);
  auto refuse = [&] { S.Write(std::string(1, '\0')); };
  if (name_length < 0 || name_length > 256) return refuse();
  const std::string name = in.Get_Fixed_Text(static_cast<std::size_t>(name_length));
  const std::int64_t digest_length = Announced_Length(in);
  if (digest_length < 0 || digest_length > 256) return refuse();
  const std::string digest = in.Get_Fixed_Text(static_cast<std::size_t>(digest_length));
  const bool ok = Login_Holds(account, name, digest);
  S.Write(std::string(1, ok ? '\1' : '\0'));
  if (!ok) return;
  switch (in.Get_U8()) {
    case 1: return Cmd(S, in, Book);
    case 2: return Validation(S, in, Config, Book);
    case 3: return Paiement(S, in, Config, Book);
    default: return;  // 0, and every code that is none: no answer
  }
}

void Serve_Product_Session(Stream& S, const Settings& Config) {
  Socket_Session session(S, Config.Session_Timeout);
  Serve_Product_Request(session, Config);
}

namespace {

void Serve_Product_Request(Socket_Session& S, const Settings& Config) {
  std::this_thread::sleep_for(Config.Request_Pause);
  platform::Binary_Reader in(S, 256);
  const std::int64_t length = Announced_Length(in);
  if (length != 8) return;
  if (in.Get_Fixed_Text(8) != "Products") return;
  // A product is never changed once in the table, which only grows: the products are taken
  // under the lock and each is imaged only when its turn comes, so that a session holds one
  // product's image at a time, not a copy of the whole catalogue.
  std::vector<Q::Main_Game::Product_Access> products;
  if (Config.Products != nullptr) {
    std::lock_guard lock(Config.Products->Lock);
    for (std::size_t i = 1; i <= Config.Products->Table.Last(); ++i)
      products.push_back(Config.Products->Table.Product(i));
  }
  std::this_thread::sleep_for(Config.Count_Pause);
  S.Begin_Answer(Config.Count_Pause +
                 Config.Product_Pause * static_cast<std::int64_t>(products.size()));
  platform::Binary_Writer count;
  count.Put_I32(static_cast<std::int32_t>(products.size()));
  S.Write(count.Bytes());
  std::this_thread::sleep_for(Config.Count_Pause);
  for (const auto& product : products) {
    platform::Binary_Writer image;
    Q::Main_Game::Write(image, *product);
    S.Write(image.Bytes());
    std::this_thread::sleep_for(Config.Product_Pause);
  }
}

}  // namespace

// ---- Session threads.

class Listening_Server::Session : public platform::Task {
 public:
  // The one entry: takes the connection and answers the thread's identity.
  platform::Entry<std::uint64_t(std::shared_ptr<Stream>)> Take{*this};

  Session(Session_Kind Kind, const Settings& Config, Orders::Order_Book_Task& Book)
      : Task(Kind == Session_Kind::MAIN ? "main_session" : "product_session") {
    Start([this, Kind, &Config, &Book] {
      std::shared_ptr<Stream> stream;
      platform::Select(*this)
          .Accept(Take,
                  [&](std::shared_ptr<Stream> given) {
                    stream = given;
                    stream->Set_Read_Timeout(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Config.Session_Timeout));
                    std::lock_guard lock(mutex_);
                    stream_ = std::move(given);
                    return static_cast<std::uint64_t>(
                        std::hash<std::thread::id>{}(std::this_thread::get_id()));
                  })
          .Run();
      try {
        Socket_Session session(*stream, Config.Session_Timeout, &activity_);
        if (Kind == Session_Kind::MAIN) {
          Serve_Main_Session(session, Config, Book);
        } else {
          Serve_Product_Request(session, Config);
        }
      } catch (const std::exception&) {
        // Any failure ends the session the same way: the socket closes, nothing more is sent.
      }
      stream->Shutdown();
    });
  }
  ~Session() override { Stop(); }

  void Shutdown() {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->Shutdown();
  }

  Client_Activity& Activity() { return activity_; }

 private:
  Client_Activity activity_;
  std::mutex mutex_;
  std::shared_ptr<Stream> stream_;
};

Listening_Server::Listening_Server(Session_Kind Kind, std::uint16_t Port, const Settings& Config,
                                   Orders::Order_Book_Task& Book)
    : Task(Kind == Session_Kind::MAIN ? "main_server" : "products_server"),
      kind_(Kind),
      port_(Port),
      config_(Config),
      book_(Book) {
  Task::Start([this] { Body(); });
}

Listening_Server::~Listening_Server() {
  End();
  End_Sessions();
}

// Task::Stop alone cannot end a thread blocked in its listener's wait: wake it until it ends.
void Listening_Server::End() {
  std::atomic<bool> ended{false};
  std::jthread waker([&] {
    while (!ended.load()) {
      Wake();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Task::Stop();
  ended = true;
}

void Listening_Server::Wake() {
  std::lock_guard lock(sessions_mutex_);
  if (listener_) listener_->Wake();
}

bool Listening_Server::Listening() {
  std::lock_guard lock(sessions_mutex_);
  return listener_ != nullptr;
}

std::size_t Listening_Server::Running_Sessions() {
  Reap();
  std::lock_guard lock(sessions_mutex_);
  return sessions_.size();
}

void Listening_Server::Reap() {
  std::vector<std::unique_ptr<Session>> ended;
  {
    std::lock_guard lock(sessions_mutex_);
    for (auto* list : {&sessions_, &closing_}) {
      auto split = std::stable_partition(list->begin(), list->end(),
                                         [](const auto& s) { return !s->Terminated(); });
      std::move(split, list->end(), std::back_inserter(ended));
      list->erase(split, list->end());
    }
  }
}  // the ended sessions are joined and freed here, outside the lock

void Listening_Server::End_Sessions() {
  std::vector<std::unique_ptr<Session>> all;
  {
    std::lock_guard lock(sessions_mutex_);
    all.swap(sessions_);
    std::move(closing_.begin(), closing_.end(), std::back_inserter(all));
    closing_.clear();
  }
  for (auto& s : all) s->Shutdown();
  all.clear();
}

void Listening_Server::Body() {
  bool halted = false;
  bool initialized = false;
  while (!initialized && !halted) {
    platform::Select(*this)
        .Accept(Initialize, [&] { initialized = true; })
        .Accept(Halt, [&] { halted = true; })
        .Run();
  }
  if (initialized) {
    Say(config_, "Server initialize sockets...");
    try {
      auto listener = std::make_unique<platform::Sockets::Listener>(port_);
      std::lock_guard lock(sessions_mutex_);
      listener_ = std::move(listener);
    } catch (const platform::Sockets::Socket_Error& error) {
      Say(config_, error.what());
      return;  // later calls fail in their callers
    }
  }
  while (!halted) {
    bool serving = false;
    // The line is written before the caller is released, so that it always precedes what the
    // caller writes next.
    while (!serving && !halted) {
      platform::Select(*this)
          .Accept(Initialize, [] {})
          .Accept(Stop, [] {})
          .Accept(Start,
                  [&] {
                    serving = true;
                    Say(config_, "Server sockets initialized.");
                  })
          .Accept(Halt,
                  [&] {
                    halted = true;
                    Say(config_, "Server sockets initialized.");
                  })
          .Run();
    }
    while (serving && !halted) {
      auto picked = platform::Select(*this)
                        .Accept(Initialize, [] {})
                        .Accept(Start, [] {})
                        .Accept(Stop, [&] { serving = false; })
                        .Accept(Halt, [&] { halted = true; })
                        .Or_Delay(platform::Duration::zero())
                        .Run();
      if (picked != platform::Selected::DELAY) continue;
      try {
        if (!listener_->Wait()) continue;  // woken for an entry
        Reap();
        // Every waiting connection is taken out of the backlog before sessions are made, and
        // again after each batch, so that a burst of clients never overflows it. One that
        // cannot be served is closed at once rather than left to wait unseen.
        std::deque<std::shared_ptr<Stream>> accepted;
        // Taken from the backlog while every slot was held by this batch, not yet sessions
        // that could give one up: placed after the batch.
        std::deque<std::shared_ptr<Stream>> waiting;
        // False when the connection must wait for the batch.
        auto place = [&](std::shared_ptr<Stream>& stream) {
          bool full;
          {
            std::lock_guard lock(sessions_mutex_);
            full = sessions_.size() + accepted.size() >= Slot_Count;
          }
          // The slot of the session whose client has stalled longest goes to the new
          // connection; only when every session is busy with its own work is it refused.
          if (!full || Close_Most_Stalled()) {
            accepted.push_back(std::move(stream));
            return true;
          }
          if (!accepted.empty()) return false;
          stream.reset();
          Refused("no free slot");
          return true;
        };
        auto drain = [&] {
          while (!waiting.empty() && place(waiting.front())) waiting.pop_front();
          if (!waiting.empty()) return;
          for (;;) {
            std::shared_ptr<Stream> stream;
            try {
              stream = listener_->Try_Accept();
            } catch (const platform::Sockets::Out_Of_Descriptors&) {
              if (!listener_->Refuse_One()) break;
              Refused("no descriptor left");
              continue;
            }
            if (!stream) break;
            if (!place(stream)) {
              waiting.push_back(std::move(stream));
              break;
            }
          }
        };
        drain();
        while (!accepted.empty()) {
          // The threads of a batch start side by side; each then takes its connection.
          std::vector<std::unique_ptr<Session>> batch;
          try {
            for (std::size_t i = 0; i < accepted.size(); ++i)
              batch.push_back(std::make_unique<Session>(kind_, config_, book_));
          } catch (const std::system_error&) {
            // No thread for the rest of the batch: those connections close unserved.
            for (std::size_t i = batch.size(); i < accepted.size(); ++i) Refused("no thread left");
            accepted.resize(batch.size());
          }
          for (auto& session : batch) {
            session->Take.Call(accepted.front());
            accepted.pop_front();
            std::lock_guard lock(sessions_mutex_);
            sessions_.push_back(std::move(session));
          }
          if (batch.empty()) break;
          drain();
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) Refused("no thread left");
      } catch (const std::exception& error) {
        Refused(error.what());
      }
    }
  }
  End_Sessions();
  Say(config_, kind_ == Session_Kind::MAIN ? "Main server halted" : "Product server halted");
}

bool Listening_Server::Close_Most_Stalled() {
  // A session may move on between the look and the close: look again, a few times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Session* chosen = nullptr;
    Client_Activity::Clock::time_point since{};
    std::lock_guard lock(sessions_mutex_);
    for (const auto& session : sessions_) {
      const auto stalled = session->Activity().Stalled_Since();
      if (stalled && (chosen == nullptr || *stalled < since)) {
        chosen = session.get();
        since = *stalled;
      }
    }
    if (chosen == nullptr) return false;
    if (!chosen->Activity().Close_If_Stalled_Since(since)) continue;
    chosen->Shutdown();
    // It leaves the slot table now; its thread ends by itself and is reaped with the others.
    auto at = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const auto& s) { return s.get() == chosen; });
    closing_.push_back(std::move(*at));
    sessions_.erase(at);
    Refused("stalled longest, slot given to a new connection");
    return true;
  }
  return false;
}

void Listening_Server::Refused(const std::string& Reason) {
  ++refused_;
  const auto now = std::chrono::steady_clock::now();
  if (refusal_said_ && now - *refusal_said_ < std::chrono::seconds(1)) return;
  Say(config_, std::string(kind_ == Session_Kind::MAIN ? "Main server: " : "Product server: ") +
                   std::to_string(refused_) + " connection(s) closed: " + Reason);
  refused_ = 0;
  refusal_said_ = now;
}

// ---- The controller.

namespace {
// Calls a listener's entry, waking its wait until the call is taken.
void Call_Woken(Listening_Server& Server, platform::Entry<void()>& Entry) {
  for (;;) {
    Server.Wake();
    if (Entry.Timed_Call(std::chrono::milliseconds(20))) return;
  }
}
}  // namespace

Server_Controller::Server_Controller(Settings Config)
    : Task("server"),
      config_(std::move(Config)),
      book_(std::make_unique<Orders::Order_Book_Task>(config_.Output, config_.Folder)),
      main_server_(std::make_unique<Listening_Server>(Session_Kind::MAIN, Main_Port, config_,
                                                      *book_)),
      products_server_(std::make_unique<Listening_Server>(Session_Kind::PRODUCTS,
                                                          Products_Port, config_, *book_)) {
  Task::Start([this] { Body(); });
}

Server_Controller::~Server_Controller() {
  if (config_.Bookings) config_.Bookings->Shut();
  Task::Stop();
  products_server_.reset();
  main_server_.reset();
  book_.reset();
}

void Server_Controller::Body() {
  for (bool running = true; running;) {
    bool initialize = false, stop = false, halt = false;
    platform::Select select(*this);
    select.Accept(Initialize, [&] { initialize = true; })
        .Accept(Start,
                [&] {
                  Call_Woken(*products_server_, products_server_->Start);
                  Call_Woken(*main_server_, main_server_->Start);
                })
        .Accept(Is_Halted,
                [&] {
                  running = false;
                  return halted_;
                })
        .Accept(Stop, [&] { stop = true; })
        .Accept(Halt,
                [&] {
                  halted_ = true;
                  halt = true;
                  // Sessions waiting for the books end, so that the listeners can end them.
                  if (config_.Bookings) config_.Bookings->Shut();
                  book_->Halt.Call();
                });
    try {
      select.Run();
    } catch (const platform::Accept_Error&) {
      // A listener that ended (it could not bind) fails the caller's Start; the controller
      // stays, so that the shut-down can still halt it.
    }
    try {
      if (initialize) {
        products_server_->Initialize.Call();
        main_server_->Initialize.Call();
      }
      if (stop) {
        Call_Woken(*main_server_, main_server_->Stop);
        Call_Woken(*products_server_, products_server_->Stop);
      }
      if (halt) {
        // Each listener is waited for, so that the two halt lines come in this order.
        running = false;
        Call_Woken(*main_server_, main_server_->Halt);
        main_server_->End();
        Call_Woken(*products_server_, products_server_->Halt);
        products_server_->End();
      }
    } catch (const platform::Tasking_Error&) {
      if (halt) running = false;
    }
  }
}

void Self_Connect(std::uint16_t Port) {
  try {
    platform::Sockets::Connect_Local(Port);
  } catch (const platform::Sockets::Socket_Error&) {
    // Nothing listens: nothing to wake.
  }
}

void Ctrl_C_Process(Server_Controller& Server, const Output_Function& Output) {
  // Only a port of ours is woken: after a start-up that failed before the bind, the port may
  // be another program's, whose full backlog would hold the connection for minutes.
  if (Server.Main_Server().Listening()) Self_Connect(Main_Port);
  if (Server.Products_Server().Listening()) Self_Connect(Products_Port);
  try {
    Server.Halt.Call();
  } catch (const platform::Tasking_Error&) {
  }
  // The controller halts both listeners after releasing us: wait for its end and theirs, so
  // that their halt lines come before ours.
  Server.platform::Task::Stop();
  Server.Main_Server().End();
  Server.Products_Server().End();
  if (Output) Output("End of Ctrl_C_Process\n");
}

}  // namespace Q::Servers
