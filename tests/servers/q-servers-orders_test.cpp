#include "servers/q-servers-orders.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/errors.hpp"

namespace {

using namespace Q::Servers::Orders;
using Qod::PRICE_TYPE;

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Qod::PROGRAM_ARRAY Items(std::vector<std::string> named) {
  Qod::PROGRAM_ARRAY items;
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i] = Qod::Fixed(i < named.size() ? named[i] : "NULL_ITEM", 24);
  return items;
}

TEST(Order_Pricing, TotalsOfTheDesignedOrders) {
  struct Case {
    std::vector<std::string> items;
    std::int64_t ht, tva, ttc;
    int pairs;
  };
  const Case cases[] = {
      {{"NIMBRUNNER", "NIMBHOST"}, 49'891, 4'980, 54'871, 2},
      {{"NIMBTRADE"}, 10'073, 1'000, 11'073, 1},
      {{"NIMBTRADE", "nimbtrade  "}, 10'073, 1'000, 11'073, 1},  // priced once
      {{"PHONE", "nimbhost", "nothing at all"}, 27'138, 2'710, 29'848, 1},
      {{}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.empty() ? "none" : c.items[0]);
    Qod::COMMAND_RECORD order;
    Price_Items(Items(c.items), order);
    Compute_Totals(order);
    EXPECT_EQ(order.Total_HT.Count(), c.ht);
    EXPECT_EQ(order.Total_TVA.Count(), c.tva);
    EXPECT_EQ(order.Total_TTC.Count(), c.ttc);
    EXPECT_EQ(static_cast<int>(Slot_Lines(order).size()), c.pairs);
  }
  Qod::COMMAND_RECORD order;
  Price_Items(Items({"NIMBTRADE"}), order);
  Compute_Totals(order);
  EXPECT_EQ(order.Total_HT.Hundredths(), 7'869);  // booked as 78.69
  EXPECT_EQ(order.Total_TVA.Hundredths(), 781);
  EXPECT_EQ(order.Total_TTC.Hundredths(), 8'650);
  EXPECT_EQ(Slot_Lines(order), std::vector<std::string>{"NIMBTRADE :  78.70 euro"});
}

TEST(Order_Pricing, PricedReplyBytes) {
  Qod::COMMAND_RECORD order;
  Price_Items(Items({"NIMBRUNNER", "NIMBHOST"}), order);
  Compute_Totals(order);
  platform::Binary_Writer out;
  Write_Priced_Reply(out, order);
  EXPECT_EQ(Hex(out.Bytes()),
            "02 00 00 00 04 E1 58 00 00 00 00 00 00 06 02 6A 00 00 00 00 00 00 "
            "E3 C2 00 00 00 00 00 00 74 13 00 00 00 00 00 00 57 D6 00 00 00 00 00 00");
}

TEST(Order_Pricing, DevelopmentPriceByWeight) {
  Qod::SOLUTION_MODEL_TYPE model;
  model.Formule = Qod::solution_enum::APPLICATION;
  model.Method = Qod::method_enum::SEARCH;
  model.Interfaces[platform::Pos(Qod::int_enum::WIN)] = true;
  model.Interfaces[platform::Pos(Qod::int_enum::NONE)] = true;  // NONE does not count
  model.Carte.fill(true);                                        // nor does Carte
  EXPECT_EQ(Development_Weight(model), 8);
  Qod::COMMAND_RECORD order;
  Set_Development_Price(order, model);
  Compute_Totals(order);
  EXPECT_EQ(order.Prices[3].Count(), 16'384'000);
  EXPECT_EQ(order.Total_TVA.Count(), 1'638'400);
  EXPECT_EQ(Slot_Lines(order), std::vector<std::string>{"NULL_ITEM :  128000.00 euro"});
  Qod::SOLUTION_MODEL_TYPE most;
  most.Formule = Qod::solution_enum::SYSTEM;
  most.Method = Qod::method_enum::REENFORCING;
  most.Context.fill(true);
  most.Interfaces.fill(true);
  EXPECT_EQ(Development_Weight(most), 19);
}

TEST(Order_Book, NumbersRemovalsAndLookups) {
  Order_Book_Task book(nullptr);
  std::vector<std::int32_t> given;
  for (int i = 0; i < 3; ++i) {
    Qod::COMMAND_RECORD order;
    order.Prices[0] = Qod::my_prices[0];
    Qod::CLIENT_RECORD client = order;
    Qod::FACTURE_RECORD facture(order);
    auto result = book.New_Command.Call(&client, &order, &facture);
    EXPECT_TRUE(result.Accepted);
    EXPECT_EQ(client.Id, result.Id);
    EXPECT_EQ(order.Id, result.Id);
    EXPECT_EQ(facture.Id, result.Id);
    given.push_back(result.Id);
  }
  EXPECT_EQ(given, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(book.Remove_Transaction.Call(2));
  EXPECT_FALSE(book.Find_Facture.Call(2).has_value());
  ASSERT_TRUE(book.Find_Facture.Call(3).has_value());
  EXPECT_EQ(book.Find_Facture.Call(3)->Prices[0], Qod::my_prices[0]);
  EXPECT_FALSE(book.Remove_Transaction.Call(7));
  book.Mark_Transaction.Call(1);
  auto copy = book.Book();
  ASSERT_EQ(copy.Clients.size(), 2u);
  EXPECT_EQ(copy.Clients[0].Id, 1);
  EXPECT_TRUE(copy.Clients[0].Marked);
  EXPECT_EQ(copy.Factures[1].Id, 3);
  EXPECT_FALSE(copy.Factures[1].Marked);
  EXPECT_TRUE(book.Remove_Client.Call(copy.Clients[0]));
  EXPECT_TRUE(book.Remove_Transaction.Call(3));
  copy = book.Book();
  EXPECT_TRUE(copy.Clients.empty() && copy.Commands.empty() && copy.Factures.empty());
  EXPECT_EQ(copy.Transaction_Count, 3);
  book.Halt.Call();
  EXPECT_THROW(book.Find_Facture.Call(1), platform::Tasking_Error);
}

// Calls queued on several entries are served 4, 5, 3, 1, 2, 6, 7, 8, whatever their arrival.
TEST(Order_Book, WaitingCallsAreServedInTheDesignedOrder) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  Order_Book_Task book([&](std::string_view text) {
    if (text != "\nhold\n\n") return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return release; });
  });
  Qod::CLIENT_RECORD c1;
  Qod::COMMAND_RECORD o1;
  Qod::FACTURE_RECORD f1;
  ASSERT_EQ(book.New_Command.Call(&c1, &o1, &f1).Id, 1);

  std::jthread holder([&] { book.Show_Message.Call("hold"); });
  auto queued = [](const platform::Entry_Base& entry) {
    for (int i = 0; i < 5000 && entry.Count() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return entry.Count() == 1;
  };
  // Wait until the thread is held inside the message (no call left queued on it).
  for (int i = 0; i < 5000 && book.Show_Message.Count() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  bool halted = false;
  std::optional<Qod::FACTURE_RECORD> found;
  bool removed = true;
  New_Command_Result second;
  Qod::CLIENT_RECORD c2;
  Qod::COMMAND_RECORD o2;
  Qod::FACTURE_RECORD f2;
  std::vector<std::jthread> callers;
  callers.emplace_back([&] { book.Halt.Call(); halted = true; });
  ASSERT_TRUE(queued(book.Halt));
  callers.emplace_back([&] { book.Mark_Transaction.Call(1); });
  ASSERT_TRUE(queued(book.Mark_Transaction));
  callers.emplace_back([&] { found = book.Find_Facture.Call(1); });
  ASSERT_TRUE(queued(book.Find_Facture));
  callers.emplace_back([&] { second = book.New_Command.Call(&c2, &o2, &f2); });
  ASSERT_TRUE(queued(book.New_Command));
  callers.emplace_back([&] { removed = book.Remove_Transaction.Call(2); });
  ASSERT_TRUE(queued(book.Remove_Transaction));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  callers.clear();
  holder.join();
  EXPECT_TRUE(halted);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->Marked);   // 4 before 5
  EXPECT_FALSE(removed);         // 3 before 1
  EXPECT_EQ(second.Id, 2);       // 1 before 8
  EXPECT_TRUE(book.Book().Clients[0].Marked);
}

}  // namespace
