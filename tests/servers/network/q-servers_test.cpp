// The two servers over loopback sockets to their real ports (1970 and 1988).
#include "servers/q-servers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "platform/files.hpp"
#include "platform/sha1.hpp"
#include "platform/wide.hpp"
#include "support/exchange.hpp"
#include "support/hex.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Sockets::Connect_Local;

using test_support::Hex;

using test_support::Exchange;

const std::string Password_Digest = platform::Sha1_Hex("secret");

std::string Login(std::string_view name = "qodweb", std::string_view digest = Password_Digest) {
  platform::Binary_Writer out;
  out.Put_String(name);
  out.Put_String(digest);
  return out.Take();
}

std::string Contact_Block(std::vector<std::string> items, std::size_t email_length = 48) {
  platform::Binary_Writer out;
  out.Put_Wide_String(Qod::Fixed(L"Ana", 32));
  out.Put_String(std::string(email_length, 'e'));
  out.Put_Wide_String(Qod::Fixed(L"Rue", 64));
  out.Put_String(Qod::Fixed("0123", 16));
  for (std::size_t i = 0; i < 10; ++i)
    out.Put_String(Qod::Fixed(i < items.size() ? items[i] : "NULL_ITEM", 24), 7);  // any bounds
  for (int i = 0; i < 4; ++i) out.Put_Wide_String(std::wstring(255, L'x'));
  return out.Take();
}

std::string Code(int code) { return std::string(1, static_cast<char>(code)); }
std::string I32(std::int32_t v) {
  platform::Binary_Writer out;
  out.Put_I32(v);
  return out.Take();
}

class Servers_Test : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pelora-servers-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    platform::Save_File(folder_ / "qod-account.txt", "qodweb\n" + Password_Digest + "\n");
    fs::permissions(folder_ / "qod-account.txt", fs::perms::owner_read | fs::perms::owner_write);
    Q::Balance::Money_Guard guard;
    Q::Balance::Reset();
    Q::Balance::Set_Folder(folder_);
    Nimb::Stocks_Manager::Reset();
    Q::Servers::Settings settings;
    settings.Folder = folder_;
    settings.Output = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      said_ += line;
    };
    settings.Products = &catalogue_;
    settings.Web_Root = folder_ / "web";
    settings.Projects = folder_ / "projects";
    settings.Quickstart = folder_ / "quickstart.sh";
    settings.Organizer = &tree_;
    fs::create_directories(folder_ / "web" / "alice");
    fs::create_directories(folder_ / "projects");
    // The stub makes the project directory the copy takes, as the real script would.
    // It makes a project tree that reads back: the start-up refuses a listed one that does not.
    platform::Save_File(folder_ / "quickstart.sh",
                        "#!/bin/sh\nmkdir -p \"$2-$3\" && echo \"$1\" > \"$2-$3/made\" && "
                        "echo \"$3\" > \"$2-$3/Versions.lst\" && "
                        "printf '%s\\n\\n' \"$2\" > \"$2-$3/Project.lst\" && "
                        "echo alice > \"$2-$3/Copyright\"\n");
    fs::permissions(folder_ / "quickstart.sh", fs::perms::owner_all);
    tree_.With_Lock([](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
      t.Root = Q::Classes::EVENT_CLASS::Create();
      t.Root->Data.Children.Append(Q::Classes::EVENT_CLASS::Create());
      auto e = Q::Classes::EVENT_CLASS::Create();
      e->Data.Child_Count = 1;
      t.Root->Data.Children.Append(e);
    });
    settings.Request_Pause = settings.Count_Pause = settings.Product_Pause =
        std::chrono::milliseconds(1);
    Adjust(settings);
    server_ = std::make_unique<Q::Servers::Server_Controller>(settings);
    server_->Initialize.Call();
    server_->Start.Call();
  }
  virtual void Adjust(Q::Servers::Settings&) {}
  void TearDown() override {
    if (server_) Q::Servers::Ctrl_C_Process(*server_, settings_output());
    server_.reset();
    fs::remove_all(folder_);
  }
  Q::Servers::Output_Function settings_output() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      said_ += line;
    };
  }
  std::string Said() {
    std::lock_guard lock(mutex_);
    return said_;
  }

  fs::path folder_;
  std::mutex mutex_;
  std::string said_;
  Q::Object_Trees::Shared_Object_Tree tree_;
  Q::Main_Game::main_game table_{10};
  Q::Servers::Catalogue catalogue_{table_, {}};
  std::unique_ptr<Q::Servers::Server_Controller> server_;
};

TEST_F(Servers_Test, LoginRefusalsAndInvalidCodes) {
  std::string upper = Password_Digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string long_name = std::string(300, 'q');
  for (const std::string& request :
       {Login("qodwe"), Login("qodweb", upper), Login(long_name), Login("qodweb", "")})
    EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, request + Code(1))), "00");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(0))), "01");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(4))), "01");
  // An account file that group or others may read or write refuses every login; one line
  // says why. Mended, logins hold again; execute bits alone are harmless.
  const fs::path account = folder_ / "qod-account.txt";
  for (const auto mode : {0640, 0604, 0620, 0602, 0666}) {
    fs::permissions(account, static_cast<fs::perms>(mode));
    EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(0))), "00") << std::oct << mode;
  }
  const std::string said = Said();
  const std::string line = "qod-account.txt: open to group or others (chmod 600), every login refused\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line));
  for (const auto mode : {0400, 0611}) {
    fs::permissions(account, static_cast<fs::perms>(mode));
    EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(0))), "01") << std::oct << mode;
  }
  // Without an account file every login is refused.
  fs::remove(folder_ / "qod-account.txt");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(1))), "00");
}

TEST_F(Servers_Test, CmdAnswersThePricedLinesAndTheNumber) {
  const std::string answer = Exchange(
      Q::Servers::Main_Port, Login() + Code(1) + Contact_Block({"NIMBRUNNER", "NIMBHOST"}));
  EXPECT_EQ(Hex(answer),
            "01 02 00 00 00 04 E1 58 00 00 00 00 00 00 06 02 6A 00 00 00 00 00 00 "
            "E4 C2 00 00 00 00 00 00 7D 13 00 00 00 00 00 00 61 D6 00 00 00 00 00 00 "
            "01 00 00 00");
  // An Email of 47 characters ends the session: nothing after the login answer, nothing booked.
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port,
                         Login() + Code(1) + Contact_Block({"NIMBTRADE"}, 47))),
            "01");
  EXPECT_EQ(server_->Book().Book().Transaction_Count, 1);
}

TEST_F(Servers_Test, PaymentOfAnUnknownNumberLogsAndAnswersNothing) {
  platform::Save_File(folder_ / "cmd.txt", "");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(3) + I32(5))), "01");
  EXPECT_EQ(platform::Read_File(folder_ / "cmd.txt"), "Paiement: \nTransaction No 5\n");
  // Without the order log the payment ends at once.
  fs::remove(folder_ / "cmd.txt");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(3) + I32(5))), "01");
  EXPECT_FALSE(fs::exists(folder_ / "cmd.txt"));
}

TEST_F(Servers_Test, ProductsAnswerOnlyTheExactRequest) {
  platform::Binary_Writer exact, lower, longer;
  exact.Put_String("Products", 3);
  lower.Put_String("products");
  longer.Put_String("Products ");
  EXPECT_EQ(Hex(Exchange(Q::Servers::Products_Port, exact.Bytes())), "00 00 00 00");
  EXPECT_EQ(Exchange(Q::Servers::Products_Port, lower.Bytes()), "");
  EXPECT_EQ(Exchange(Q::Servers::Products_Port, longer.Bytes()), "");
  auto product = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
  product->Product_Name = "NIMBHOST";
  product->Product_Description = L"Host";
  product->Product_Page = "NIMBHOST.html";
  {
    std::lock_guard lock(catalogue_.Lock);
    table_.Append(product);
  }
  platform::Binary_Writer expected;
  expected.Put_I32(1);
  Q::Main_Game::Write(expected, *product);
  EXPECT_EQ(Exchange(Q::Servers::Products_Port, exact.Bytes()), expected.Bytes());
}

TEST_F(Servers_Test, ThirtyTwoClientsAtOnceOrderThenPay) {
  {
    Q::Balance::Money_Guard guard;
    for (const wchar_t* name : {L"NIMBRUNNER", L"NIMBHOST"}) {
      Nimb::Stock::STOCK_RECORD stock;
      stock.Name = Nimb::Stock::Name_Field(name);
      stock.Quantity = 100.0f;
      Nimb::Stocks_Manager::Add_Stock(Nimb::Stocks_Manager::Hard_Stocks(), stock);
    }
  }
  platform::Save_File(folder_ / "cmd.txt", "");
  constexpr int clients = 32;
  std::vector<std::string> answers(clients);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        answers[static_cast<std::size_t>(i)] =
            Exchange(Q::Servers::Main_Port,
                     Login() + Code(1) + Contact_Block({"NIMBRUNNER", "NIMBHOST"}));
      });
  }
  std::set<std::int32_t> numbers;
  for (const auto& a : answers) {
    ASSERT_EQ(a.size(), 51u);  // the login answer, then 50 bytes
    std::int32_t n;
    std::memcpy(&n, a.data() + 47, 4);
    numbers.insert(n);
  }
  ASSERT_EQ(numbers.size(), 32u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 32);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        answers[static_cast<std::size_t>(i)] =
            Exchange(Q::Servers::Main_Port, Login() + Code(3) + I32(i + 1));
      });
  }
  for (const auto& a : answers) EXPECT_EQ(a.size(), 47u);  // 01 and the priced reply
  // 32 outvoices numbered 1 .. 32, seven lines each.
  const auto lines = platform::Read_Wide_Lines(folder_ / "charged.txt");
  ASSERT_EQ(lines.size(), 32u * 7);
  std::set<std::wstring> voice_numbers;
  for (std::size_t v = 0; v < 32; ++v) voice_numbers.insert(lines[v * 7]);
  EXPECT_EQ(voice_numbers.size(), 32u);
  EXPECT_EQ(lines[0], L" 1");
  EXPECT_EQ(lines[1], L" 707");  // a paid order is a sale
  // 177.76 + 212.02 as the customer was shown them, 10 % of that, and their sum.
  EXPECT_EQ(lines[2], L" 389.78");
  EXPECT_EQ(lines[3], L" 38.98");
  EXPECT_EQ(lines[4], L" 428.76");
  {
    Q::Balance::Money_Guard guard;
    EXPECT_EQ(Q::Balance::Outvoice_Num, 32);
    EXPECT_FLOAT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Quantity, 68.0f);
    EXPECT_FLOAT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(2).Quantity, 68.0f);
  }
  EXPECT_THAT(Said(), testing::HasSubstr("NIMBRUNNER :  177.76 euro\nNIMBHOST :  212.02 euro\n"));
}

TEST_F(Servers_Test, StopStartServeAgainAndTheShutDownLines) {
  server_->Stop.Call();
  server_->Start.Call();
  EXPECT_EQ(Hex(Exchange(Q::Servers::Main_Port, Login() + Code(0))), "01");
  Q::Servers::Ctrl_C_Process(*server_, settings_output());
  server_.reset();
  const std::string said = Said();
  for (const char* line : {"Main server halted\n", "Product server halted\n"})
    EXPECT_THAT(said, testing::HasSubstr(line));
  EXPECT_TRUE(said.ends_with("End of Ctrl_C_Process\n")) << said;
  EXPECT_THROW(Connect_Local(Q::Servers::Main_Port), platform::Sockets::Socket_Error);
}


TEST_F(Servers_Test, HaltShutsTheSocketsOfSilentClients) {
  auto silent = Connect_Local(Q::Servers::Main_Port);
  auto quiet_product = Connect_Local(Q::Servers::Products_Port);
  // Both are handed to sessions, which wait for bytes that never come.
  for (int i = 0; i < 500 && (server_->Main_Server().Running_Sessions() == 0 ||
                              server_->Products_Server().Running_Sessions() == 0);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Q::Servers::Ctrl_C_Process(*server_, settings_output());
  EXPECT_EQ(server_->Main_Server().Running_Sessions(), 0u);
  char c;
  EXPECT_THROW(silent->Read_Exact(&c, 1), platform::End_Error);
  server_.reset();
  EXPECT_TRUE(Said().ends_with("Main server halted\nProduct server halted\nEnd of Ctrl_C_Process\n"));
}

// A port that is taken: the listener writes why, Start fails in its caller, and the shut-down
// still ends every thread.
TEST(Servers_Bind, APortInUseFailsStartAndTheShutDownStillEnds) {
  platform::Sockets::Listener squatter(Q::Servers::Products_Port);
  std::mutex mutex;
  std::string said;
  Q::Servers::Settings settings;
  settings.Folder = fs::temp_directory_path();
  settings.Output = [&](std::string_view line) {
    std::lock_guard lock(mutex);
    said += line;
  };
  Q::Servers::Server_Controller server(settings);
  server.Initialize.Call();
  EXPECT_THROW(server.Start.Call(), platform::Tasking_Error);
  Q::Servers::Ctrl_C_Process(server, settings.Output);
  std::lock_guard lock(mutex);
  EXPECT_THAT(said, testing::HasSubstr("bind port 1988: "));
  EXPECT_THAT(said, testing::HasSubstr("Main server halted\n"));
  EXPECT_TRUE(said.ends_with("End of Ctrl_C_Process\n")) << said;
}

// A start-up that fails before the bind still shuts down, and connects to neither port: they
// may be another program's.
TEST(Servers_Bind, AShutDownBeforeTheBindConnectsToNoOtherProgram) {
  platform::Sockets::Listener main_port(Q::Servers::Main_Port);
  platform::Sockets::Listener products_port(Q::Servers::Products_Port);
  std::mutex mutex;
  std::string said;
  Q::Servers::Settings settings;
  settings.Folder = fs::temp_directory_path();
  settings.Output = [&](std::string_view line) {
    std::lock_guard lock(mutex);
    said += line;
  };
  Q::Servers::Server_Controller server(settings);
  Q::Servers::Ctrl_C_Process(server, settings.Output);
  EXPECT_EQ(main_port.Try_Accept(), nullptr);
  EXPECT_EQ(products_port.Try_Accept(), nullptr);
  std::lock_guard lock(mutex);
  EXPECT_TRUE(said.ends_with("End of Ctrl_C_Process\n")) << said;
}


Qod::ENREGISTREMENT_RECORD Registration(std::wstring_view client) {
  Qod::ENREGISTREMENT_RECORD r;
  r.Coordonates.Name = Qod::Fixed(client, 32);
  r.Solution_Model.Program_Name = Qod::Fixed(L"Gestion", 32);
  r.Solution_Model.Axiomatique = Qod::Fixed(L"Keep the books", 4096);
  return r;
}

std::string Contact_Block_Of(std::wstring_view client, std::vector<std::string> items) {
  std::string block = Contact_Block(std::move(items));
  // The name is the first value: its 32 wide characters follow the 8 bytes of bounds.
  platform::Binary_Writer name;
  name.Put_Fixed_Wide_Text(client, 32);
  return block.replace(8, 64, name.Bytes());
}

TEST_F(Servers_Test, ValidationMakesTheProjectAndRegistersTheOrderAgain) {
  platform::Save_File(folder_ / "cmd.txt", "");
  platform::Save_File(folder_ / "projects" / "Projects.lst", "");
  const auto first = Exchange(Q::Servers::Main_Port,
                              Login() + Code(1) + Contact_Block_Of(L"alice", {"NIMBTRADE"}));
  ASSERT_EQ(first.size(), 1u + 4 + 9 + 24 + 4);
  const auto registration = Qod::Image_Of(Registration(L"alice"));
  const auto answer =
      Exchange(Q::Servers::Main_Port, Login() + Code(2) + registration + I32(1) +
                                          Contact_Block_Of(L"alice", {"NIMBTRADE"}));
  ASSERT_GE(answer.size(), 1u + 10815);
  EXPECT_EQ(answer.substr(1, 10815), registration);
  // Two pairs (NIMBTRADE, then the development price of W = 2), the totals, number 2.
  const std::string reply = answer.substr(1 + 10815);
  ASSERT_EQ(reply.size(), 4u + 2 * 9 + 24 + 4);
  EXPECT_EQ(Hex(reply.substr(0, 5)), "02 00 00 00 05");
  EXPECT_EQ(Hex(reply.substr(13, 9)), "07 00 80 3E 00 00 00 00 00");  // 4_096_000 smalls
  EXPECT_EQ(Hex(reply.substr(reply.size() - 4)), "02 00 00 00");
  EXPECT_TRUE(fs::exists(folder_ / "web/alice/Gestion-0.0.0r.txt"));
  EXPECT_EQ(platform::Read_File(folder_ / "web/alice/Gestion-0.0.0r/made"),
            (folder_ / "web/alice/Gestion-0.0.0r.txt").string() + "\n");
  EXPECT_TRUE(fs::exists(folder_ / "projects/Gestion-0.0.0r/made"));
  EXPECT_EQ(platform::Read_File(folder_ / "projects/Projects.lst"),
            "Gestion-0.0.0r  0.00000000000000E+00\n");
  const std::string log = platform::Read_File(folder_ / "cmd.txt");
  EXPECT_THAT(log, testing::HasSubstr("NEW CLIENT"));
  EXPECT_TRUE(log.ends_with("total TTC  :  35286.57 euro \nTransaction No 2\n")) << log;
  tree_.With_Lock([](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
    EXPECT_EQ(t.Root->Data.Children.Element(2)->Data.Children.Length(), 1);
  });
  // The validated order replaced order 1, alice's own.
  EXPECT_FALSE(server_->Book().Find_Facture.Call(1).has_value());
  EXPECT_TRUE(server_->Book().Find_Facture.Call(2).has_value());
}

// A validation replaces only its own client's order, once its replacement has its number; one
// that stops on the way leaves the order it names payable, and says why on the console.
TEST_F(Servers_Test, AValidationKeepsTheOrderItNamesUntilItsOwnReplacementIsNumbered) {
  {
    Q::Balance::Money_Guard guard;
    for (const wchar_t* name : {L"NIMBTRADE", L"NULL_ITEM"}) {
      Nimb::Stock::STOCK_RECORD stock;
      stock.Name = Nimb::Stock::Name_Field(name);
      stock.Quantity = 10.0f;
      Nimb::Stocks_Manager::Add_Stock(Nimb::Stocks_Manager::Hard_Stocks(), stock);
    }
  }
  platform::Save_File(folder_ / "cmd.txt", "");
  platform::Save_File(folder_ / "projects" / "Projects.lst", "");
  auto order = [&](std::wstring_view client) {
    const auto answer = Exchange(Q::Servers::Main_Port,
                                 Login() + Code(1) + Contact_Block_Of(client, {"NIMBTRADE"}));
    EXPECT_EQ(answer.size(), 1u + 4 + 9 + 24 + 4);
    std::int32_t n = 0;
    if (answer.size() >= 4) std::memcpy(&n, answer.data() + answer.size() - 4, 4);
    return n;
  };
  auto validate = [&](std::wstring_view client, std::int32_t number) {
    return Exchange(Q::Servers::Main_Port, Login() + Code(2) + Qod::Image_Of(Registration(client)) +
                                               I32(number) + Contact_Block_Of(client, {"NIMBTRADE"}));
  };
  auto held = [&](std::int32_t n) { return server_->Book().Find_Facture.Call(n).has_value(); };
  // Bob's order named in alice's validation: alice's goes through, bob's stays.
  const std::int32_t bobs = order(L"bob");
  const auto answer = validate(L"alice", bobs);
  ASSERT_EQ(answer.size(), 1u + 10815 + 4 + 2 * 9 + 24 + 4);
  std::int32_t alices = 0;
  std::memcpy(&alices, answer.data() + answer.size() - 4, 4);
  EXPECT_TRUE(held(bobs));
  EXPECT_TRUE(held(alices));
  // Validations that stop: the order stays, a line says why.
  struct Case {
    const char* name;
    std::function<void()> break_it, mend_it;
    std::size_t reply;  // bytes after the echo
    const char* why;
  };
  auto organizer_children = [&](bool two) {
    tree_.With_Lock([two](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
      if (two) {
        auto e = Q::Classes::EVENT_CLASS::Create();
        e->Data.Child_Count = 1;
        t.Root->Data.Children.Append(e);
      } else {
        while (t.Root->Data.Children.Length() > 1)
          t.Root->Data.Children.Delete(t.Root->Data.Children.Length());
      }
    });
  };
  const Case cases[] = {
      {"no organizer objects", [&] { organizer_children(false); }, [&] { organizer_children(true); },
       0, "the organizer tree has fewer than two top-level objects"},
      {"no member directory", [&] { fs::rename(folder_ / "web/alice", folder_ / "web/gone"); },
       [&] { fs::rename(folder_ / "web/gone", folder_ / "web/alice"); }, 4 + 9 + 24,
       "no member directory"},
      {"no order log", [&] { fs::rename(folder_ / "cmd.txt", folder_ / "gone.txt"); },
       [&] { fs::rename(folder_ / "gone.txt", folder_ / "cmd.txt"); }, 4 + 2 * 9 + 24,
       "cmd.txt is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t mine = order(L"alice");
    const std::size_t said_before = Said().size();
    fs::remove_all(folder_ / "web/alice/Gestion-0.0.0r");
    fs::remove_all(folder_ / "projects/Gestion-0.0.0r");
    platform::Save_File(folder_ / "projects" / "Projects.lst", "");
    c.break_it();
    EXPECT_EQ(validate(L"alice", mine).size(), 1u + 10815 + c.reply);
    c.mend_it();
    EXPECT_TRUE(held(mine));
    const std::string line = Said().substr(said_before);
    EXPECT_TRUE(line.starts_with("Validation of order " + std::to_string(mine) + " stopped: "))
        << line;
    EXPECT_THAT(line, testing::HasSubstr(c.why));
    EXPECT_TRUE(line.ends_with("; order " + std::to_string(mine) + " can still be paid\n")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // And it pays.
    EXPECT_EQ(Exchange(Q::Servers::Main_Port, Login() + Code(3) + I32(mine)).size(), 1u + 4 + 9 + 24);
  }
  // Her own validation replaces her order, and the new number pays.
  const std::int32_t mine = order(L"alice");
  fs::remove_all(folder_ / "web/alice/Gestion-0.0.0r");
  fs::remove_all(folder_ / "projects/Gestion-0.0.0r");
  platform::Save_File(folder_ / "projects" / "Projects.lst", "");
  const auto own = validate(L"alice", mine);
  ASSERT_EQ(own.size(), 1u + 10815 + 4 + 2 * 9 + 24 + 4);
  std::int32_t validated = 0;
  std::memcpy(&validated, own.data() + own.size() - 4, 4);
  EXPECT_FALSE(held(mine));
  EXPECT_EQ(Exchange(Q::Servers::Main_Port, Login() + Code(3) + I32(validated)).size(),
            1u + 4 + 2 * 9 + 24);
}

// A client name that is no safe name is an order of a client without a directory: priced,
// then ended before any command. A program name that is none ends the validation before
// anything is written.
TEST_F(Servers_Test, UnsafeNamesWriteNothing) {
  platform::Save_File(folder_ / "cmd.txt", "");
  platform::Save_File(folder_ / "projects" / "Projects.lst", "");
  fs::create_directories(folder_ / "web" / "Ana Lopez");
  struct Case {
    const wchar_t* client;
    const wchar_t* program;
    std::size_t reply;  // bytes after the echo
  };
  for (const Case& c : {Case{L"../x", L"Gestion", 4 + 9 + 24}, Case{L"Ana Lopez", L"Gestion", 4 + 9 + 24},
                        Case{L"alice", L"x y", 0}, Case{L"alice", L"\u00e9\u2713", 0},
                        Case{L"alice", L"../../etc", 0}}) {
    auto r = Registration(c.client);
    r.Solution_Model.Program_Name = Qod::Fixed(c.program, 32);
    const auto registration = Qod::Image_Of(r);
    const auto answer = Exchange(Q::Servers::Main_Port, Login() + Code(2) + registration + I32(0) +
                                                            Contact_Block_Of(c.client, {"NIMBHOST"}));
    EXPECT_EQ(answer.size(), 1u + 10815 + c.reply) << platform::To_UTF8(c.program);
  }
  EXPECT_FALSE(fs::exists(folder_ / "web/x"));
  EXPECT_FALSE(fs::exists(folder_ / "x"));
  EXPECT_TRUE(fs::is_empty(folder_ / "web" / "Ana Lopez"));
  EXPECT_TRUE(fs::is_empty(folder_ / "web" / "alice"));
  EXPECT_EQ(platform::Read_File(folder_ / "cmd.txt"), "");
  EXPECT_EQ(platform::Read_File(folder_ / "projects" / "Projects.lst"), "");
  tree_.With_Lock([](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
    EXPECT_EQ(t.Root->Data.Children.Element(2)->Data.Children.Length(), 0);
  });
  EXPECT_EQ(server_->Book().Book().Transaction_Count, 0);
}

class Servers_Timeout_Test : public Servers_Test {
 protected:
  void Adjust(Q::Servers::Settings& settings) override { settings.Session_Timeout = Timeout; }
  static constexpr std::chrono::milliseconds Timeout{1500};
};

// Every byte until the server closes, and when that was.
struct Ending {
  std::string answer;
  std::chrono::steady_clock::time_point closed;
};
Ending Read_To_End(platform::Sockets::Stream& S) {
  Ending e;
  try {
    for (char c;;) {
      S.Read_Exact(&c, 1);
      e.answer.push_back(c);
    }
  } catch (const platform::End_Error&) {
  }
  e.closed = std::chrono::steady_clock::now();
  return e;
}

// A silent session is closed after the time-out and its slot freed. A client has the time-out
// from its first byte, and again from each answer, to send its request: one that keeps
// sending, each byte well within the time-out, is closed all the same when its request is not
// whole by then; one whose login and order each come within the time-out is served whole.
TEST_F(Servers_Timeout_Test, SilentAndTricklingSessionsAreClosedSlowOnesServed) {
  using namespace std::chrono_literals;
  auto silent_main = Connect_Local(Q::Servers::Main_Port);
  auto silent_products = Connect_Local(Q::Servers::Products_Port);
  const auto start = std::chrono::steady_clock::now();
  char c;
  EXPECT_THROW(silent_main->Read_Exact(&c, 1), platform::End_Error);
  EXPECT_THROW(silent_products->Read_Exact(&c, 1), platform::End_Error);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, Timeout - 50ms);
  EXPECT_LT(waited, Timeout + 4s);
  for (int i = 0; i < 500 && server_->Main_Server().Running_Sessions() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server_->Main_Server().Running_Sessions(), 0u);

  // A byte every 200 ms on each port: the login (72 bytes) or the products request (16) would
  // take far longer than the time-out. At most 60 bytes each, so the test ends if nothing
  // closes them.
  const std::string login = Login();
  platform::Binary_Writer products;
  products.Put_String("Products");
  for (const auto& [port, request] : {std::pair{Q::Servers::Main_Port, login},
                                      std::pair{Q::Servers::Products_Port, products.Take()}}) {
    SCOPED_TRACE(port);
    auto trickle = Connect_Local(port);
    trickle->Set_Read_Deadline(std::chrono::steady_clock::now() + 20s);
    const auto first_byte = std::chrono::steady_clock::now();
    std::jthread sender([&, request = request](std::stop_token stop) {
      for (std::size_t i = 0; i < 60 && !stop.stop_requested(); ++i) {
        try {
          trickle->Write(std::string_view(request).substr(i % request.size(), 1));
        } catch (const platform::Sockets::Socket_Error&) {
          return;  // closed by the server
        }
        std::this_thread::sleep_for(200ms);
      }
    });
    const Ending end = Read_To_End(*trickle);
    sender.request_stop();
    sender.join();
    EXPECT_EQ(end.answer, "");
    EXPECT_GE(end.closed - first_byte, Timeout - 50ms);
    EXPECT_LT(end.closed - first_byte, Timeout + 3s);
  }

  // The login over 1 s, its answer, then the order over 1 s: 2 s from the first byte, but
  // each part within the time-out.
  const std::string order = Code(1) + Contact_Block({"NIMBRUNNER"});
  auto slow = Connect_Local(Q::Servers::Main_Port);
  for (std::size_t at = 0; at < login.size(); at += login.size() / 4 + 1) {
    slow->Write(std::string_view(login).substr(at, login.size() / 4 + 1));
    std::this_thread::sleep_for(250ms);
  }
  slow->Read_Exact(&c, 1);
  EXPECT_EQ(c, '\1');
  for (std::size_t at = 0; at < order.size(); at += order.size() / 4 + 1) {
    std::this_thread::sleep_for(250ms);
    slow->Write(std::string_view(order).substr(at, order.size() / 4 + 1));
  }
  EXPECT_EQ(Read_To_End(*slow).answer.size(), 4u + 9 + 24 + 4);
  // The order stays registered after its session ended.
  EXPECT_TRUE(server_->Book().Find_Facture.Call(1).has_value());
}

// A products client that never reads a catalogue of megabytes is closed once it has not taken
// the answer within the time-out (beyond the answer's pauses), its slot freed; what it finds
// when it reads at last is the answer cut short. A client that reads gets it whole. The
// time-out leaves room for imaging 6 MB under ThreadSanitizer.
class Servers_Answer_Timeout_Test : public Servers_Test {
 protected:
  void Adjust(Q::Servers::Settings& settings) override { settings.Session_Timeout = Timeout; }
  static constexpr std::chrono::milliseconds Timeout{3000};
};

TEST_F(Servers_Answer_Timeout_Test, AClientThatDoesNotTakeItsAnswerIsClosed) {
  using namespace std::chrono_literals;
  platform::Binary_Writer expected;
  expected.Put_I32(3);
  {
    std::lock_guard lock(catalogue_.Lock);
    for (int i = 0; i < 3; ++i) {
      auto product = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
      product->Product_Name = "P" + std::to_string(i);
      product->Product_Description = std::wstring(1'000'000, static_cast<wchar_t>(L'a' + i));
      product->Product_Page = "p.html";
      Q::Main_Game::Write(expected, *product);
      table_.Append(product);
    }
  }
  ASSERT_GT(expected.Bytes().size(), 6'000'000u);
  platform::Binary_Writer request;
  request.Put_String("Products");
  auto idle = Connect_Local(Q::Servers::Products_Port);
  idle->Write(request.Bytes());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10 && server_->Products_Server().Running_Sessions() == 0; ++i)
    std::this_thread::sleep_for(100ms);
  while (server_->Products_Server().Running_Sessions() != 0 &&
         std::chrono::steady_clock::now() - start < 30s)
    std::this_thread::sleep_for(10ms);
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(server_->Products_Server().Running_Sessions(), 0u);
  // The request pause and the three pauses of the answer are 1 ms each here.
  EXPECT_GE(held, Timeout - 50ms);
  EXPECT_LT(held, Timeout + 3s);
  std::string answer(expected.Bytes().size(), '\0');
  idle->Set_Read_Deadline(std::chrono::steady_clock::now() + 20s);
  EXPECT_THROW(idle->Read_Exact(answer.data(), answer.size()), platform::End_Error);

  auto reader = Connect_Local(Q::Servers::Products_Port);
  reader->Write(request.Bytes());
  reader->Set_Read_Deadline(std::chrono::steady_clock::now() + 20s);
  reader->Read_Exact(answer.data(), answer.size());
  EXPECT_TRUE(answer == expected.Bytes());
  EXPECT_EQ(Read_To_End(*reader).answer, "");
}

// With every slot held by a silent connection, a new one takes the slot of the session whose
// client has stalled longest, which is closed: a client that sends at once is served without
// waiting for any time-out however many sit idle, on both ports, and the console gets at most a
// line a second.
TEST_F(Servers_Test, ANewConnectionTakesTheSlotOfTheLongestStalled) {
  ASSERT_GE(platform::Sockets::Raise_Open_Files_Limit(), 1300u);
  platform::Save_File(folder_ / "cmd.txt", "");
  platform::Binary_Writer products;
  products.Put_String("Products");
  struct Port_Case {
    std::uint16_t port;
    Q::Servers::Listening_Server& (Q::Servers::Server_Controller::*server)();
    std::string request;
    std::size_t answer;
  };
  const Port_Case ports[] = {
      {Q::Servers::Main_Port, &Q::Servers::Server_Controller::Main_Server,
       Login() + Code(1) + Contact_Block({"NIMBTRADE"}), 1u + 4 + 9 + 24 + 4},
      {Q::Servers::Products_Port, &Q::Servers::Server_Controller::Products_Server, products.Take(),
       4u},
  };
  for (const Port_Case& c : ports) {
    SCOPED_TRACE(c.port);
    const std::size_t said_before = Said().size();
    Q::Servers::Listening_Server& listener = ((*server_).*c.server)();
    std::vector<std::unique_ptr<platform::Sockets::Stream>> idle;
    for (std::size_t i = 0; i < Q::Servers::Slot_Count; ++i) idle.push_back(Connect_Local(c.port));
    // 500 session threads take a while to start under ThreadSanitizer: wait for them, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (listener.Running_Sessions() < Q::Servers::Slot_Count &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(listener.Running_Sessions(), Q::Servers::Slot_Count) << Said();
    const auto start = std::chrono::steady_clock::now();
    // 100 more silent ones, then one that talks.
    for (int i = 0; i < 100; ++i) idle.push_back(Connect_Local(c.port));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(c.port, c.request).size(), c.answer);
    // Served by taking a slot, not by waiting for a silent session's time-out (30 s): the
    // bound is a safety net for a loaded machine, far below that time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    // The first silent ones lost their slots; the last ones hold theirs.
    for (std::size_t i = 0; i < 50; ++i) {
      char b;
      EXPECT_THROW(idle[i]->Read_Exact(&b, 1), platform::End_Error) << i;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = Said().substr(said_before);
    std::size_t lines = 0;
    for (std::size_t at = said.find("stalled longest"); at != std::string::npos;
         at = said.find("stalled longest", at + 1))
      ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(static_cast<double>(lines), seconds + 1) << said;
    idle.clear();
    // The slots come free again as the closed sessions end.
    while (listener.Running_Sessions() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace
