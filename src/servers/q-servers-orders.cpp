#include "servers/q-servers-orders.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Q::Servers::Orders {

using Qod::PRICE_TYPE;

void Price_Items(const Qod::PROGRAM_ARRAY& Programs, Qod::COMMAND_RECORD& Order) {
  for (const std::string& item : Programs) {
    Qod::Id_Range literal;
    try {
      literal = platform::Value<Qod::Id_Range>(item);
    } catch (const platform::Constraint_Error&) {
      continue;
    }
    if (!Qod::Is_Product(literal)) continue;
    const std::size_t slot = Qod::Price_Slot(literal);
    Order.Prices[slot] = Qod::my_prices[slot];
  }
}

void Compute_Totals(Qod::COMMAND_RECORD& Order) {
  // Worked out once in hundredths: what the customer is shown is what is booked, and HT + TVA
  // is TTC to the cent everywhere.
  std::int64_t ht = 0;
  for (const PRICE_TYPE& p : Order.Prices) ht += p.Cents();
  const std::int64_t tva = (ht + 5) / 10;
  Order.Total_HT = PRICE_TYPE::From_Cents(ht);
  Order.Total_TVA = PRICE_TYPE::From_Cents(tva);
  Order.Total_TTC = PRICE_TYPE::From_Cents(ht + tva);
}

std::int32_t Development_Weight(const Qod::SOLUTION_MODEL_TYPE& Model) {
  std::int32_t w = 1 + platform::Pos(Model.Formule) + platform::Pos(Model.Method);
  w += static_cast<std::int32_t>(std::count(Model.Context.begin(), Model.Context.end(), true));
  w += static_cast<std::int32_t>(std::count(Model.Interfaces.begin() + 1, Model.Interfaces.end(), true));
  return w;
}

void Set_Development_Price(Qod::COMMAND_RECORD& Order, const Qod::SOLUTION_MODEL_TYPE& Model) {
  Order.Prices[Qod::Price_Slot(Qod::Id_Range::NULL_ITEM)] =
      PRICE_TYPE::From_Count(Development_Weight(Model) * std::int64_t{2'048'000});
}

void Write_Priced_Reply(platform::Binary_Writer& Out, const Qod::COMMAND_RECORD& Order) {
  std::int32_t count = 0;
  for (const PRICE_TYPE& p : Order.Prices)
    if (p.Count() != 0) ++count;
  Out.Put_I32(count);
  for (std::size_t s = 0; s < Order.Prices.size(); ++s) {
    if (Order.Prices[s].Count() == 0) continue;
    Out.Put_U8(static_cast<std::uint8_t>(Qod::First_Product + s));
    Qod::Write(Out, Order.Prices[s]);
  }
  Qod::Write(Out, Order.Total_HT);
  Qod::Write(Out, Order.Total_TVA);
  Qod::Write(Out, Order.Total_TTC);
}

std::vector<std::string> Slot_Lines(const Qod::COMMAND_RECORD& Order) {
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < Order.Prices.size(); ++s) {
    if (Order.Prices[s].Count() == 0) continue;
    lines.push_back(
        platform::Image(platform::Val<Qod::Id_Range>(static_cast<long long>(Qod::First_Product + s))) +
        " : " + Order.Prices[s].Image() + " euro");
  }
  return lines;
}

namespace {

// The number of a "Transaction No N" line as the server writes it (the image has a leading
// blank), or nothing for any other line or a number beyond the counter's range.
std::optional<std::int32_t> Logged_Number(std::string_view Line) {
  constexpr std::string_view prefix = "Transaction No ";
  if (!Line.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = Line.substr(prefix.size());
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t Highest_Logged_Transaction(const std::filesystem::path& Folder) {
  const std::filesystem::path log = Folder / "cmd.txt";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(log, ec)) return 0;
  std::ifstream in(log, std::ios::binary);
  if (!in) throw platform::Io_Error(log.string() + ": " + std::strerror(errno));
  std::int32_t highest = 0;
  // A payment writes "Paiement: " and, once the client has sent it, the number it pays; the
  // lines of other sessions may come between. Each payment line still waiting for its number
  // takes the next "Transaction No" line, so that a number a client made up never counts. A
  // payment that sent no number leaves its line waiting: the next number is then passed over,
  // which can only keep the counter lower than it might be, never make it jump.
  std::size_t payments_waiting = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Paiement: ") {
      ++payments_waiting;
    } else if (const auto number = Logged_Number(line)) {
      if (payments_waiting > 0) --payments_waiting;
      else highest = std::max(highest, *number);
    }
  }
  if (in.bad()) throw platform::Io_Error(log.string() + ": read failed");
  return highest;
}

Order_Book_Task::Order_Book_Task(Output_Function Output, std::filesystem::path Folder)
    : Task("servers_console"),
      output_(std::move(Output)),
      folder_(std::move(Folder)),
      counter_(folder_, Transaction_Count_File) {
  Start([this] { Body(); });
}

Order_Book_Task::~Order_Book_Task() { Stop(); }

ORDER_BOOK_RECORD Order_Book_Task::Book() const {
  std::lock_guard lock(book_mutex_);
  return book_;
}

bool Order_Book_Task::Remove_Where(const std::function<bool(const Qod::CLIENT_RECORD&)>& Match) {
  if (std::none_of(book_.Clients.begin(), book_.Clients.end(), Match)) return false;
  std::lock_guard lock(book_mutex_);
  std::erase_if(book_.Factures, [&](const Qod::FACTURE_RECORD& f) { return Match(f); });
  std::erase_if(book_.Commands, [&](const Qod::COMMAND_RECORD& c) { return Match(c); });
  std::erase_if(book_.Clients, Match);
  return true;
}

std::int32_t Order_Book_Task::Stored_Count() const {
  // Exactly one 4-byte image, as the voice counters: any other size is damage, not a number.
  const std::optional<std::string> bytes = platform::Read_File_If_Exists(counter_.Path());
  if (!bytes) return 0;
  if (bytes->size() != 4) {
    const std::string message = std::string(Transaction_Count_File) + ": " +
                                std::to_string(bytes->size()) + " bytes, 4 expected";
    if (bytes->size() < 4) throw platform::End_Error(message);
    throw platform::Constraint_Error(message);
  }
  platform::Memory_Source source(*bytes);
  platform::Binary_Reader reader(source);
  const std::int32_t stored = reader.Get_I32();
  if (stored < 0)
    throw platform::Constraint_Error(std::string(Transaction_Count_File) + ": negative counter " +
                                     std::to_string(stored));
  return stored;
}

void Order_Book_Task::Say_Unnumbered(const std::string& Reason) {
  ++unnumbered_;
  const auto now = std::chrono::steady_clock::now();
  if (unnumbered_said_ && now - *unnumbered_said_ < std::chrono::seconds(1)) return;
  if (output_)
    output_("Order book: " + std::to_string(unnumbered_) + " order(s) not numbered: " + Reason +
            "\n");
  unnumbered_ = 0;
  unnumbered_said_ = now;
}

New_Command_Result Order_Book_Task::Number_Order(Qod::CLIENT_RECORD& Client,
                                                 Qod::COMMAND_RECORD& Command,
                                                 Qod::FACTURE_RECORD& Facture) {
  // A number is on file before anyone hears of it: one that could not be kept is not given,
  // since the next run would give it again.
  std::int32_t stored;
  try {
    stored = Stored_Count();
  } catch (const platform::Error& error) {
    Say_Unnumbered(error.what());
    return {};
  }
  // A file that no longer holds our block (removed, raised, restored) is followed only upward.
  const bool own_block = reserved_ != 0 && stored == reserved_;
  const std::int32_t last = own_block ? book_.Transaction_Count
                                      : std::max(book_.Transaction_Count, stored);
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  if (last == highest) {
    // No number is left: orders are still priced, and those numbered can still be paid.
    if (!last_given_said_ && output_)
      output_("Order book: the last transaction number (" + std::to_string(highest) +
              ") has been given; orders are no longer numbered\n");
    last_given_said_ = true;
    return {};
  }
  const std::int32_t n = last + 1;
  if (!own_block || n > reserved_) {
    const std::int32_t top = n + std::min(Transaction_Block - 1, highest - n);
    try {
      counter_.Set(top);
    } catch (const platform::Error& error) {
      Say_Unnumbered(error.what());
      return {};
    }
    reserved_ = top;
  }
  Client.Id = Command.Id = Facture.Id = n;
  std::lock_guard lock(book_mutex_);
  book_.Clients.push_back(Client);
  book_.Commands.push_back(Command);
  book_.Factures.push_back(Facture);
  book_.Transaction_Count = n;
  return New_Command_Result{true, n};
}

void Order_Book_Task::Body() {
  for (bool running = true; running;) {
    platform::Select select(*this);
    select.Ordered()
        .Accept(Raise_Count,
                [this] {
                  const std::int32_t stored = Stored_Count();
                  const std::int32_t logged = Highest_Logged_Transaction(folder_);
                  if (logged <= stored) return stored;
                  counter_.Set(logged);
                  return logged;
                })
        .Accept(Find_Facture,
                [this](std::int32_t id) {
                  std::optional<Qod::FACTURE_RECORD> found;
                  for (const auto& f : book_.Factures)
                    if (f.Id == id) found = f;
                  return found;
                })
        .Accept(Mark_Transaction,
                [this](std::int32_t id) {
                  std::lock_guard lock(book_mutex_);
                  for (auto& f : book_.Factures)
                    if (f.Id == id) f.Marked = true;
                  for (auto& c : book_.Commands)
                    if (c.Id == id) c.Marked = true;
                  for (auto& c : book_.Clients)
                    if (c.Id == id) c.Marked = true;
                })
        .Accept(Remove_Transaction,
                [this](std::int32_t id) {
                  return Remove_Where([id](const Qod::CLIENT_RECORD& c) { return c.Id == id; });
                })
        .Accept(New_Command,
                [this](Qod::CLIENT_RECORD* client, Qod::COMMAND_RECORD* command,
                       Qod::FACTURE_RECORD* facture) {
                  return Number_Order(*client, *command, *facture);
                })
        .Accept(Remove_Client,
                [this](const Qod::CLIENT_RECORD& client) {
                  return Remove_Where([&](const Qod::CLIENT_RECORD& c) {
                    return static_cast<const Qod::CLIENT_RECORD&>(c) == client;
                  });
                })
        .Accept(Show_Message,
                [this](const std::string& text) {
                  if (output_) output_("\n" + text + "\n\n");
                })
        .Accept(Entry_7, [] {})
        .Accept(Halt, [&] { running = false; });
    select.Run();  // an error inside an entry ends the thread, as designed
  }
}

}  // namespace Q::Servers::Orders
