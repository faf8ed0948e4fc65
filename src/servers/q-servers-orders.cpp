#include "servers/q-servers-orders.hpp"

#include <algorithm>
#include <limits>

#include "platform/errors.hpp"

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
  for (const PRICE_TYPE& p : Order.Prices)
    Order.Total_HT = PRICE_TYPE::From_Count(Order.Total_HT.Count() + p.Count());
  for (const PRICE_TYPE& p : Order.Prices)
    Order.Total_TVA = PRICE_TYPE::From_Count(Order.Total_TVA.Count() + 10 * (p.Count() / 100));
  Order.Total_TTC = PRICE_TYPE::From_Count(Order.Total_HT.Count() + Order.Total_TVA.Count());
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

Order_Book_Task::Order_Book_Task(Output_Function Output)
    : Task("servers_console"), output_(std::move(Output)) {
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

void Order_Book_Task::Body() {
  for (bool running = true; running;) {
    platform::Select select(*this);
    select.Ordered()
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
                  if (book_.Transaction_Count == std::numeric_limits<std::int32_t>::max())
                    PLATFORM_RAISE(platform::Constraint_Error);
                  const std::int32_t n = book_.Transaction_Count + 1;
                  client->Id = command->Id = facture->Id = n;
                  std::lock_guard lock(book_mutex_);
                  book_.Clients.push_back(*client);
                  book_.Commands.push_back(*command);
                  book_.Factures.push_back(*facture);
                  book_.Transaction_Count = n;
                  return New_Command_Result{true, n};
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
