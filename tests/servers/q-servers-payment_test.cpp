// A payment seen from the client: the priced reply comes only once its booking is on file, and a
// payment that cannot be booked is answered as an unknown number is (nothing after the login
// byte), with the books as before. The session is fed from a byte buffer; the order book runs
// as in service.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/money_test_support.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "platform/binary.hpp"
#include "platform/files.hpp"
#include "platform/sha1.hpp"
#include "servers/q-servers-orders.hpp"
#include "servers/q-servers.hpp"
#include "support/hex.hpp"

namespace {

namespace fs = std::filesystem;
namespace Stocks = Nimb::Stocks_Manager;
using Q::Accountant::Accountant;

const auto Bytes_Hex = test_support::Hex;

std::string Payment_Request(std::int32_t id) {
  platform::Binary_Writer out;
  out.Put_String("qodweb");
  out.Put_String(platform::Sha1_Hex("secret"));
  out.Put_U8(3);
  out.Put_I32(id);
  return out.Take();
}

// The session's socket: the request as input; every write is kept, with what "charged.txt"
// held at that moment.
class Client final : public Q::Servers::Session_Stream {
 public:
  Client(std::string request, fs::path charged)
      : request_(std::move(request)), source_(request_), charged_(std::move(charged)) {}
  void Read_Exact(char* out, std::size_t count) override { source_.Read_Exact(out, count); }
  std::size_t Remaining() const override { return SIZE_MAX; }  // as a socket: it cannot tell
  void Write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    answer_ += bytes;
    charged_at_write_.push_back(platform::Read_File_If_Exists(charged_).value_or(""));
  }
  std::string Answer() {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  // What the voice file held at each write (the login byte, then the priced reply).
  std::vector<std::string> Charged_At_Writes() {
    std::lock_guard lock(mutex_);
    return charged_at_write_;
  }

 private:
  const std::string request_;
  platform::Memory_Source source_;
  const fs::path charged_;
  std::mutex mutex_;
  std::string answer_;
  std::vector<std::string> charged_at_write_;
};

// Every write fails but, unless `log_too`, the order log's: a full disk under the books.
class Books_Unwritable final : public platform::File_System {
 public:
  explicit Books_Unwritable(platform::File_System& real, bool log_too = false)
      : real_(real), log_too_(log_too) {}
  std::unique_ptr<platform::Output_File> Open(const fs::path& path, bool append) override {
    if (log_too_ || path.filename() != "cmd.txt")
      throw platform::Io_Error(path.filename().string() + ": No space left on device");
    return real_.Open(path, append);
  }
  void Rename(const fs::path& from, const fs::path& to) override { real_.Rename(from, to); }
  void Remove(const fs::path& path) override { real_.Remove(path); }

 private:
  platform::File_System& real_;
  const bool log_too_;
};

class Payment_Test : public money_test::Money_Test {
 public:
  Payment_Test() {
    platform::Save_File(folder / "qod-account.txt",
                        "qodweb\n" + platform::Sha1_Hex("secret") + "\n");
    fs::permissions(folder / "qod-account.txt", fs::perms::owner_read | fs::perms::owner_write);
    platform::Save_File(folder / "cmd.txt", "");
    config.Folder = folder_path;
    config.Output = [this](std::string_view line) {
      std::lock_guard lock(said_mutex_);
      said_ += line;
    };
    // 1000.00 at hand; a NIMBTRADE order waits for its payment.
    Q::Balance::Money_Guard money;
    Q::Balance::Balance.Available = money_test::A("1000.00");
    Q::Balance::Write_Balance();
    order_id = Another_Order();
  }

  void Remove_Order_Log() { fs::remove(folder / "cmd.txt"); }

  // A hardware stock of that name, in memory and on file.
  void Add_Stock(const wchar_t* name, float quantity) {
    Q::Balance::Money_Guard money;
    Stocks::STOCK_RECORD stock;
    stock.Name = Nimb::Stock::Name_Field(name);
    stock.Quantity = quantity;
    stock.Number = Stocks::Next_Number(Stocks::Hard_Number);
    Stocks::Add_Stock(Stocks::Hard_Stocks(), stock);
    Stocks::Save_Hard_Stocks(folder_path);
  }

 protected:
  // Every file of the folder but the order log, with its bytes.
  std::map<std::string, std::string> Books_On_File() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_path))
      if (entry.path().filename() != "cmd.txt")
        files[entry.path().filename().string()] = platform::Read_File(entry.path());
    return files;
  }

  // One more NIMBTRADE order in the book; answers its number.
  std::int32_t Another_Order() {
    Qod::COMMAND_RECORD order;
    Qod::PROGRAM_ARRAY items;
    for (auto& item : items) item = Qod::Fixed("NULL_ITEM", 24);
    items[0] = Qod::Fixed("NIMBTRADE", 24);
    Q::Servers::Orders::Price_Items(items, order);
    Q::Servers::Orders::Compute_Totals(order);
    Qod::CLIENT_RECORD client = order;
    Qod::FACTURE_RECORD facture(order);
    return book.New_Command.Call(&client, &order, &facture).Id;
  }

  std::string Pay(Client& client) {
    try {
      Q::Servers::Serve_Main_Session(client, config, book);
    } catch (const std::exception&) {
      // The listening server ends a session quietly on any failure.
    }
    return client.Answer();
  }

  Q::Servers::Settings config;
  Q::Servers::Orders::Order_Book_Task book{nullptr, folder_path};
  std::int32_t order_id = 0;
  std::mutex said_mutex_;
  std::string said_;
};

// The priced reply of the NIMBTRADE order: one pair (5, 10_073 smalls), then its totals
// 78.70, 7.87 and 86.57 (10_074, 1_007 and 11_081 smalls, the nearest to those hundredths).
const std::string Priced_Reply =
    "01 01 00 00 00 05 59 27 00 00 00 00 00 00 5A 27 00 00 00 00 00 00 "
    "EF 03 00 00 00 00 00 00 49 2B 00 00 00 00 00 00";

TEST_F(Payment_Test, ThePricedReplyFollowsTheBookingOnFile) {
  Add_Stock(L"NIMBTRADE", 4);
  Client client(Payment_Request(order_id), folder / "charged.txt");
  EXPECT_EQ(Bytes_Hex(Pay(client)), Priced_Reply);
  const auto at_writes = client.Charged_At_Writes();
  ASSERT_EQ(at_writes.size(), 2u);
  // When the reply was written, the outvoice was already on file.
  const auto lines = model_test::Split_Lines(at_writes[1]);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " 1");
  EXPECT_EQ(lines[1], " 707");
  // The books hold what the customer was shown and paid.
  EXPECT_EQ(lines[2], " 78.70");
  EXPECT_EQ(lines[3], " 7.87");
  EXPECT_EQ(lines[4], " 86.57");
  EXPECT_EQ(Q::Balance::Balance.Receivable, money_test::A("86.57"));
  EXPECT_EQ(Q::Balance::Balance.TVA_Collected, money_test::A("7.87"));
  EXPECT_EQ(Hex("q.balance.outvoice_num"), "01000000");
  Q::Balance::Money_Guard money;
  EXPECT_EQ(Accountant().Outvoice_Count, 1);
  EXPECT_FLOAT_EQ(Stocks::Hard_Stocks().Stocks(1).Quantity, 3.0f);
  std::lock_guard lock(said_mutex_);
  EXPECT_EQ(said_, "NIMBTRADE :  78.70 euro\n");
  // The payment's two lines went to the order log together.
  EXPECT_EQ(Read("cmd.txt"), "Paiement: \nTransaction No " + std::to_string(order_id) + "\n");
}

TEST_F(Payment_Test, APaymentThatCannotBeBookedGetsNoReplyAndChangesNoBooks) {
  struct Case {
    const char* name;
    std::function<void(Payment_Test&)> set_up;
    const char* said;  // the console's line after "Payment N not booked: "
    bool unknown = false;  // pays a number that the order book does not hold
  };
  const Case cases[] = {
      {"unknown number", [](Payment_Test& t) { t.Add_Stock(L"NIMBTRADE", 4); },
       "no order 2 in the book", true},
      {"no order log",
       [](Payment_Test& t) {
         t.Add_Stock(L"NIMBTRADE", 4);
         t.Remove_Order_Log();
       },
       "cmd.txt is missing"},
      // The disk full under the order log too: the payment's first write fails.
      {"disk full", [](Payment_Test& t) { t.Add_Stock(L"NIMBTRADE", 4); },
       "the order log could not be written: cmd.txt: No space left on device"},
      {"full outvoice table",
       [](Payment_Test& t) {
         t.Add_Stock(L"NIMBTRADE", 4);
         Q::Balance::Money_Guard money;
         Q::Balance::Commit_Outvoice_Num(Q::Accountant::Max_Voices);
         Accountant().Outvoice_Count = Q::Accountant::Max_Voices;
       },
       "the outvoice table is full (8092 outvoices)"},
      {"missing stock", [](Payment_Test& t) { t.Add_Stock(L"NIMBHOST", 4); },
       "no hardware stock NIMBTRADE"},
      // The disk full under the books: the first file the booking writes fails.
      {"books unwritable", [](Payment_Test& t) { t.Add_Stock(L"NIMBTRADE", 4); },
       "q-books.journal: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    {
      std::lock_guard lock(said_mutex_);
      said_.clear();
    }
    Q::Balance::Set_Folder(folder_path);
    for (const char* file : {"charged.txt", "hardstock.txt", "q.balance.outvoice_num"})
      fs::remove(folder / file);
    platform::Save_File(folder / "cmd.txt", "");
    c.set_up(*this);
    const auto before = Books_On_File();
    std::int32_t count_before;
    {
      Q::Balance::Money_Guard money;
      count_before = Accountant().Outvoice_Count;
    }
    Client client(Payment_Request(c.unknown ? order_id + 1 : order_id), folder / "charged.txt");
    {
      Books_Unwritable unwritable(platform::Current_File_System(),
                                  std::string_view(c.name) == "disk full");
      std::optional<platform::Scoped_File_System> scope;
      if (std::string_view(c.name) == "books unwritable" || std::string_view(c.name) == "disk full")
        scope.emplace(unwritable);
      EXPECT_EQ(Bytes_Hex(Pay(client)), "01");
    }
    EXPECT_EQ(Books_On_File(), before);
    EXPECT_FALSE(Exists("charged.txt"));
    Q::Balance::Money_Guard money;
    EXPECT_EQ(Accountant().Outvoice_Count, count_before);
    EXPECT_EQ(Q::Balance::Outvoice_Num, c.name == std::string("full outvoice table")
                                            ? Q::Accountant::Max_Voices
                                            : 0);
    EXPECT_EQ(Q::Balance::Balance.Receivable, Q::Balance::Amount());
    // One line naming the transaction and why; no slot line of a payment not booked.
    std::lock_guard lock(said_mutex_);
    const std::string paid = std::to_string(c.unknown ? order_id + 1 : order_id);
    EXPECT_TRUE(said_.starts_with("Payment " + paid + " not booked: ")) << said_;
    EXPECT_TRUE(said_.ends_with(std::string(c.said) + "\n")) << said_;
    EXPECT_EQ(std::count(said_.begin(), said_.end(), '\n'), 1) << said_;
  }
}

TEST_F(Payment_Test, APaymentWaitsForTheBooksAndEndsUnansweredWhenTheServersHalt) {
  // The start-up has not read the stocks yet when the client pays.
  config.Bookings = std::make_shared<Q::Servers::Bookings_Gate>(false);
  {
    Client client(Payment_Request(order_id), folder / "charged.txt");
    std::jthread session([&] { Pay(client); });
    for (int i = 0; i < 2000 && Read("cmd.txt").find("Transaction No") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Add_Stock(L"NIMBTRADE", 4);
    EXPECT_FALSE(Exists("charged.txt"));
    config.Bookings->Open();
    session.join();
    EXPECT_EQ(Bytes_Hex(client.Answer()), Priced_Reply);
    EXPECT_EQ(model_test::Split_Lines(Read("charged.txt")).size(), 7u);
  }
  // Held again, then the servers halt: the waiting payment of another order ends with
  // nothing booked.
  const std::int32_t second = Another_Order();
  config.Bookings = std::make_shared<Q::Servers::Bookings_Gate>(false);
  const auto before = Books_On_File();
  Client client(Payment_Request(second), folder / "charged.txt");
  std::jthread session([&] { Pay(client); });
  config.Bookings->Shut();
  session.join();
  EXPECT_EQ(Bytes_Hex(client.Answer()), "01");
  EXPECT_EQ(Books_On_File(), before);
  std::lock_guard lock(said_mutex_);
  EXPECT_EQ(said_, "NIMBTRADE :  78.70 euro\nPayment " + std::to_string(second) +
                       " not booked: the servers are halting\n");
}

// A number is booked once: a payment sent again, after the first or at the same instant, books
// nothing more and gets the very invoice of the first.
TEST_F(Payment_Test, ANumberIsBookedOnceAndPaidAgainGetsTheSameInvoice) {
  Add_Stock(L"NIMBTRADE", 4);
  const std::int32_t together = Another_Order();
  std::vector<std::string> answers;
  {
    Client first(Payment_Request(order_id), folder / "charged.txt");
    answers.push_back(Pay(first));
    Client again(Payment_Request(order_id), folder / "charged.txt");
    answers.push_back(Pay(again));
  }
  {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 4; ++i)
      clients.push_back(std::make_unique<Client>(Payment_Request(together), folder / "charged.txt"));
    std::vector<std::jthread> sessions;
    for (auto& client : clients) sessions.emplace_back([&, c = client.get()] { Pay(*c); });
    sessions.clear();
    for (auto& client : clients) answers.push_back(client->Answer());
  }
  for (const std::string& answer : answers) EXPECT_EQ(Bytes_Hex(answer), Priced_Reply);
  // Two orders, two outvoices, two units.
  EXPECT_EQ(model_test::Split_Lines(Read("charged.txt")).size(), 14u);
  Q::Balance::Money_Guard money;
  EXPECT_EQ(Accountant().Outvoice_Count, 2);
  EXPECT_FLOAT_EQ(Stocks::Hard_Stocks().Stocks(1).Quantity, 2.0f);
  EXPECT_EQ(Q::Balance::Balance.Receivable, money_test::A("173.14"));
  std::lock_guard lock(said_mutex_);
  const std::string again = " already paid: the same invoice is sent again\n";
  EXPECT_EQ(said_, "NIMBTRADE :  78.70 euro\nPayment " + std::to_string(order_id) + again +
                       "NIMBTRADE :  78.70 euro\n" +
                       [&] {
                         std::string lines;
                         for (int i = 0; i < 3; ++i)
                           lines += "Payment " + std::to_string(together) + again;
                         return lines;
                       }());
}

}  // namespace
