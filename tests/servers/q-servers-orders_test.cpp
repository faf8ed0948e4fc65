#include "servers/q-servers-orders.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/hex.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Q::Servers::Orders;
using Qod::PRICE_TYPE;

// A folder of the test's own for the counter file and the order log, removed at the end.
class Scratch_Folder {
 public:
  Scratch_Folder()
      : path_(fs::temp_directory_path() /
              ("pelora-orders-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch_Folder() { fs::remove_all(path_); }
  const fs::path& operator()() const { return path_; }

 private:
  fs::path path_;
};

using test_support::Hex;

// The order book's console lines, kept for the test: the book writes them from its own thread.
class Console_Lines {
 public:
  std::function<void(std::string_view)> Output() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

Qod::PROGRAM_ARRAY Items(std::vector<std::string> named) {
  Qod::PROGRAM_ARRAY items;
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i] = Qod::Fixed(i < named.size() ? named[i] : "NULL_ITEM", 24);
  return items;
}

// An order's figures are one set in whole hundredths: HT the sum of its lines as shown, TVA
// 10 % of that HT to the cent, TTC their sum; each total's image and booked hundredths agree.
TEST(Order_Pricing, TotalsOfTheDesignedOrders) {
  struct Case {
    std::vector<std::string> items;
    const char *ht, *tva, *ttc;
    int pairs;
  };
  const Case cases[] = {
      {{"NIMBRUNNER"}, " 177.76", " 17.78", " 195.54", 1},
      {{"NIMBTRADE"}, " 78.70", " 7.87", " 86.57", 1},
      {{"NIMBHOST"}, " 212.02", " 21.20", " 233.22", 1},
      {{"NIMBRUNNER", "NIMBHOST"}, " 389.78", " 38.98", " 428.76", 2},
      {{"NIMBRUNNER", "NIMBTRADE", "NIMBHOST"}, " 468.48", " 46.85", " 515.33", 3},
      {{"NIMBTRADE", "nimbtrade  "}, " 78.70", " 7.87", " 86.57", 1},  // priced once
      {{"PHONE", "nimbhost", "nothing at all"}, " 212.02", " 21.20", " 233.22", 1},
      {{}, " 0.00", " 0.00", " 0.00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.empty() ? "none" : c.items[0] + (c.items.size() > 1 ? "..." : ""));
    Qod::COMMAND_RECORD order;
    Price_Items(Items(c.items), order);
    Compute_Totals(order);
    EXPECT_EQ(order.Total_HT.Image(), c.ht);
    EXPECT_EQ(order.Total_TVA.Image(), c.tva);
    EXPECT_EQ(order.Total_TTC.Image(), c.ttc);
    EXPECT_EQ(order.Total_HT.Cents() + order.Total_TVA.Cents(), order.Total_TTC.Cents());
    std::int64_t lines = 0;
    for (const auto& p : order.Prices) lines += p.Cents();
    EXPECT_EQ(order.Total_HT.Cents(), lines);
    EXPECT_EQ(static_cast<int>(Slot_Lines(order).size()), c.pairs);
  }
  Qod::COMMAND_RECORD order;
  Price_Items(Items({"NIMBTRADE"}), order);
  Compute_Totals(order);
  // The smalls nearest to the cents; the slot keeps the unit price.
  EXPECT_EQ(order.Total_HT.Count(), 10'074);
  EXPECT_EQ(order.Total_TVA.Count(), 1'007);
  EXPECT_EQ(order.Total_TTC.Count(), 11'081);
  EXPECT_EQ(order.Prices[1].Count(), 10'073);
  EXPECT_EQ(Slot_Lines(order), std::vector<std::string>{"NIMBTRADE :  78.70 euro"});
}

// Halves of a cent of VAT go up; a total beyond the money range is refused.
TEST(Order_Pricing, VatRoundingAndRange) {
  struct Case {
    std::int64_t ht_smalls;
    const char *tva, *ttc;
  };
  const Case cases[] = {
      {64, " 0.05", " 0.55"},        // 0.50: 0.05 exactly
      {32, " 0.03", " 0.28"},        // 0.25: 0.025 goes up
      {19, " 0.02", " 0.17"},        // 0.1484375 shows 0.15: 0.015 goes up
      {128, " 0.10", " 1.10"},
      {1, " 0.00", " 0.01"},         // 0.0078125 shows 0.01
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ht_smalls);
    Qod::COMMAND_RECORD order;
    order.Prices[3] = PRICE_TYPE::From_Count(c.ht_smalls);
    Compute_Totals(order);
    EXPECT_EQ(order.Total_TVA.Image(), c.tva);
    EXPECT_EQ(order.Total_TTC.Image(), c.ttc);
  }
  Qod::COMMAND_RECORD order;
  order.Prices[3] = PRICE_TYPE::From_Count(PRICE_TYPE::Last_Count);
  EXPECT_THROW(Compute_Totals(order), platform::Constraint_Error);  // its TTC is out of range
  Qod::COMMAND_RECORD largest;
  largest.Prices[3] = PRICE_TYPE::From_Cents(4'545'454'544);
  Compute_Totals(largest);
  EXPECT_EQ(largest.Total_TTC.Image(), " 49999999.98");
  largest = Qod::COMMAND_RECORD();
  largest.Prices[3] = PRICE_TYPE::From_Cents(4'545'454'545);  // TTC 50_000_000.00
  EXPECT_THROW(Compute_Totals(largest), platform::Constraint_Error);
}

TEST(Order_Pricing, PricedReplyBytes) {
  Qod::COMMAND_RECORD order;
  Price_Items(Items({"NIMBRUNNER", "NIMBHOST"}), order);
  Compute_Totals(order);
  platform::Binary_Writer out;
  Write_Priced_Reply(out, order);
  EXPECT_EQ(Hex(out.Bytes()),
            "02 00 00 00 04 E1 58 00 00 00 00 00 00 06 02 6A 00 00 00 00 00 00 "
            "E4 C2 00 00 00 00 00 00 7D 13 00 00 00 00 00 00 61 D6 00 00 00 00 00 00");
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
  Scratch_Folder folder;
  Order_Book_Task book(nullptr, folder());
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
  Scratch_Folder folder;
  Order_Book_Task book(
      [&](std::string_view text) {
        if (text != "\nhold\n\n") return;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
      },
      folder());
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

// One order of NIMBTRADE through the book: its answer, the three records numbered in place.
New_Command_Result Order(Order_Book_Task& Book) {
  Qod::COMMAND_RECORD order;
  order.Prices[1] = Qod::my_prices[1];
  Qod::CLIENT_RECORD client = order;
  Qod::FACTURE_RECORD facture(order);
  const auto result = Book.New_Command.Call(&client, &order, &facture);
  EXPECT_EQ(client.Id, result.Id);
  EXPECT_EQ(facture.Id, result.Id);
  return result;
}

std::string Counter_Bytes(const fs::path& Folder) {
  return platform::Read_File(Folder / Transaction_Count_File);
}
std::string Image(std::int32_t Value) {
  platform::Binary_Writer out;
  out.Put_I32(Value);
  return out.Take();
}

// The numbers go on above every number the last book may have given, and above every number
// the order log shows as given; a number from an earlier run finds nothing in the new book.
TEST(Order_Book_Counter, NumbersGoOnAcrossRunsAndAboveTheLog) {
  constexpr std::int32_t block = Transaction_Block;
  Scratch_Folder folder;
  {
    Order_Book_Task first(nullptr, folder());
    EXPECT_EQ(first.Raise_Count.Call(), 0);  // no counter, no log
    EXPECT_EQ(Order(first).Id, 1);
    // The block is on file before its first number is given.
    EXPECT_EQ(Counter_Bytes(folder()), Image(block));
    for (std::int32_t n = 2; n <= block; ++n) ASSERT_EQ(Order(first).Id, n);
    EXPECT_EQ(Counter_Bytes(folder()), Image(block));
    EXPECT_EQ(Order(first).Id, block + 1);
    EXPECT_EQ(Counter_Bytes(folder()), Image(2 * block));
  }
  {
    Order_Book_Task second(nullptr, folder());
    EXPECT_EQ(second.Raise_Count.Call(), 2 * block);
    EXPECT_FALSE(second.Find_Facture.Call(1).has_value());
    EXPECT_EQ(Order(second).Id, 2 * block + 1);
  }
  // A log that names a higher number than the counter (the counter restored from an older
  // copy): the raise takes the counter there. Payments' numbers, made up or not, do not count.
  platform::Save_File(folder() / "cmd.txt", "NEW CLIENT\nTransaction No 1000\nPaiement: \n"
                                            "Transaction No 2147483647\n");
  {
    Order_Book_Task third(nullptr, folder());
    EXPECT_EQ(third.Raise_Count.Call(), 1000);
    EXPECT_EQ(Order(third).Id, 1001);
    EXPECT_EQ(Order(third).Id, 1002);
    // The log below the counter changes nothing.
    EXPECT_EQ(third.Raise_Count.Call(), 1000 + block);
    EXPECT_EQ(Order(third).Id, 1003);
  }
  EXPECT_EQ(Counter_Bytes(folder()), Image(1000 + block));
}

TEST(Order_Book_Counter, HighestNumberTheLogShowsAsGiven) {
  struct Case {
    const char* name;
    std::optional<std::string> log;  // none: no "cmd.txt"
    std::int32_t highest;
  };
  const Case cases[] = {
      {"no log", std::nullopt, 0},
      {"empty log", "", 0},
      {"validations", "Transaction No 7\nTransaction No 12\nTransaction No 4\n", 12},
      {"a payment's own number", "Paiement: \nTransaction No 99\nTransaction No 5\n", 5},
      // Another session's lines came between the payment's two lines.
      {"interleaved payment",
       "Paiement: \n---\nNEW CLIENT\nTransaction No 99\nTransaction No 5\n", 5},
      {"two payments waiting",
       "Paiement: \nPaiement: \nTransaction No 50\nTransaction No 60\nTransaction No 3\n", 3},
      // A payment that sent no number keeps its line waiting: the next number is passed over.
      {"payment without number", "Paiement: \nTransaction No 8\nTransaction No 6\n", 6},
      {"CR line ends", "Transaction No 12\r\nTransaction No 4\r\n", 12},
      {"not the server's lines",
       "Transaction No 99999999999\nTransaction No -3\nTransaction No x\n Transaction No 8\n"
       "Transaction No\nTransaction No 2",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Folder folder;
    if (c.log) platform::Save_File(folder() / "cmd.txt", *c.log);
    EXPECT_EQ(Highest_Logged_Transaction(folder()), c.highest);
  }
}

// A counter that cannot be written or read: the order gets no number, nothing is kept, the
// console is told; once the file can be written again the numbers go on without a gap.
TEST(Order_Book_Counter, ACounterThatCannotBeKeptGivesNoNumber) {
  constexpr std::int32_t block = Transaction_Block;
  Scratch_Folder folder;
  Console_Lines console;
  Order_Book_Task book(console.Output(), folder());
  for (std::int32_t n = 1; n <= block; ++n) ASSERT_EQ(Order(book).Id, n);
  {
    // The block is used up: the next number needs a write, which fails.
    platform::Failing_File_System full_disk(0);
    platform::Scoped_File_System in_place(full_disk);
    for (int i = 0; i < 3; ++i) {
      Qod::COMMAND_RECORD order;
      Qod::CLIENT_RECORD client = order;
      Qod::FACTURE_RECORD facture(order);
      const auto refused = book.New_Command.Call(&client, &order, &facture);
      EXPECT_FALSE(refused.Accepted);
      EXPECT_EQ(refused.Id, 0);
      EXPECT_EQ(client.Id, 0);
      EXPECT_EQ(order.Id, 0);
    }
  }
  EXPECT_EQ(Counter_Bytes(folder()), Image(block));
  auto copy = book.Book();
  EXPECT_EQ(copy.Clients.size(), static_cast<std::size_t>(block));
  EXPECT_EQ(copy.Factures.size(), static_cast<std::size_t>(block));
  EXPECT_EQ(copy.Transaction_Count, block);
  {
    const std::vector<std::string> said = console.Lines();
    // Three refusals within a second: one line.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("Order book: 1 order(s) not numbered: ")) << said[0];
  }
  EXPECT_EQ(Order(book).Id, block + 1);
  EXPECT_EQ(Counter_Bytes(folder()), Image(2 * block));

  // A damaged counter (cut short, or negative) numbers nothing either; the raise at start-up
  // reports it to its caller.
  for (const std::string& damaged : {std::string("\x05\0", 2), Image(-1)}) {
    platform::Save_File(folder() / Transaction_Count_File, damaged);
    const auto refused = Order(book);
    EXPECT_FALSE(refused.Accepted);
    EXPECT_EQ(refused.Id, 0);
    EXPECT_EQ(Counter_Bytes(folder()), damaged);
  }
  EXPECT_EQ(book.Book().Transaction_Count, block + 1);
  EXPECT_ANY_THROW(book.Raise_Count.Call());
}

// The counter file gone or set back while the book runs: the numbers of this run are not
// given again.
TEST(Order_Book_Counter, ACounterSetBackDuringTheRunIsNotFollowed) {
  Scratch_Folder folder;
  Order_Book_Task book(nullptr, folder());
  EXPECT_EQ(Order(book).Id, 1);
  EXPECT_EQ(Order(book).Id, 2);
  fs::remove(folder() / Transaction_Count_File);
  EXPECT_EQ(Order(book).Id, 3);
  EXPECT_EQ(Counter_Bytes(folder()), Image(2 + Transaction_Block));
  platform::Save_File(folder() / Transaction_Count_File, Image(1));
  EXPECT_EQ(Order(book).Id, 4);
  EXPECT_EQ(Counter_Bytes(folder()), Image(3 + Transaction_Block));
}

}  // namespace

namespace {

// A counter file that is not one 4-byte image of a number not below 0 is damage: the raise at
// start-up refuses it by name and changes nothing; 2^63 in 8 bytes never reads as 0.
TEST(Order_Book_Counter, ADamagedCounterIsRefusedByName) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"8 bytes of 2^63", std::string("\0\0\0\0\0\0\0\x80", 8), "8 bytes, 4 expected"},
      {"8 bytes of 1", std::string("\x01\0\0\0\0\0\0\0", 8), "8 bytes, 4 expected"},
      {"cut short", std::string("\x05\0", 2), "2 bytes, 4 expected"},
      {"empty", std::string(), "0 bytes, 4 expected"},
      {"negative", Image(-2), "negative counter -2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Folder folder;
    platform::Save_File(folder() / Transaction_Count_File, c.bytes);
    Order_Book_Task book(nullptr, folder());
    try {
      book.Raise_Count.Call();
      ADD_FAILURE() << "the counter was taken";
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()), std::string(Transaction_Count_File) + ": " + c.message);
    }
    EXPECT_EQ(Counter_Bytes(folder()), c.bytes);
  }
}

// The last number given: the console says so once, later orders are priced but unnumbered,
// and the book goes on serving, so that the numbered order is still found for its payment.
TEST(Order_Book_Counter, AfterTheLastNumberOrdersGoUnnumbered) {
  constexpr std::int32_t last = 2'147'483'647;
  Scratch_Folder folder;
  platform::Save_File(folder() / Transaction_Count_File, Image(last - 1));
  Console_Lines console;
  Order_Book_Task book(console.Output(), folder());
  EXPECT_EQ(book.Raise_Count.Call(), last - 1);
  const auto numbered = Order(book);
  EXPECT_TRUE(numbered.Accepted);
  EXPECT_EQ(numbered.Id, last);
  EXPECT_EQ(Counter_Bytes(folder()), Image(last));
  for (int i = 0; i < 3; ++i) {
    const auto refused = Order(book);
    EXPECT_FALSE(refused.Accepted);
    EXPECT_EQ(refused.Id, 0);
  }
  EXPECT_EQ(console.Lines(), std::vector<std::string>{
                                "Order book: the last transaction number (2147483647) has been "
                                "given; orders are no longer numbered\n"});
  const auto facture = book.Find_Facture.Call(last);
  ASSERT_TRUE(facture.has_value());
  EXPECT_EQ(facture->Id, last);
  EXPECT_EQ(book.Book().Factures.size(), 1u);
  EXPECT_EQ(Counter_Bytes(folder()), Image(last));
}

}  // namespace
