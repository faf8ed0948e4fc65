#include "web/qodweb/qodweb-order_form.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>

#include "platform/sha1.hpp"
#include "platform/wide.hpp"
#include "web_fixture.hpp"

namespace {

using namespace web_test;
using Qod::PRICE_TYPE;

const std::string Key = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
// A value signed with the site's key, expiring `from_now` seconds from now.
std::string Signed(const std::string& name, std::int64_t from_now = 3600) {
  return Web::Cgi::Sign_Name(name, Key, Web::Cgi::Now_Seconds() + from_now);
}

std::string Le32(std::int32_t v) {
  platform::Binary_Writer w;
  w.Put_I32(v);
  return w.Take();
}

// What the fake main server saw of one session.
struct Session {
  std::string login;
  int code = -1;
  std::string block;      // the order block (order and validation steps)
  std::string record;     // the record image (validation step)
  std::string number;     // the transaction number's image
  std::string rest;       // anything the client sent after what the step expects
};

// A fake main server: checks the login, reads what the step sends, answers with `reply`.
class Main_Server {
 public:
  // `echo` changes the record the validation step gets back.
  Main_Server(bool accept, std::string reply,
              std::function<void(Qod::ENREGISTREMENT_RECORD&)> echo = {})
      : server_([this, accept, reply, echo](int fd) {
          // Whatever a broken exchange raises stays on this thread: the session is not kept.
          try {
            Serve(fd, accept, reply, echo);
          } catch (const platform::Error&) {
          }
        }) {}
  std::uint16_t Port() const { return server_.Port(); }
  // The sessions ended so far, once there are at least `count` of them (at most 10 s): the
  // client may finish its page before the server has recorded its end.
  std::vector<Session> Sessions(std::size_t count = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (sessions_.size() >= count || std::chrono::steady_clock::now() > deadline) return sessions_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void Serve(int fd, bool accept, const std::string& reply,
             const std::function<void(Qod::ENREGISTREMENT_RECORD&)>& echo) {
    Session s;
    std::string bounds = Recv_Exact(fd, 8);
    // A connection that closes before its login (one the client opened and gave up on)
    // is no session; nor is one whose bounds announce no sensible name.
    if (bounds.size() < 8) return;
    platform::Memory_Source src(bounds);
    platform::Binary_Reader in(src);
    const std::int32_t first = in.Get_I32(), last = in.Get_I32();
    if (last < first - 1 || last - first >= 4096) return;
    s.login = bounds;
    s.login += Recv_Exact(fd, static_cast<std::size_t>(last - first + 1));
    s.login += Recv_Exact(fd, 48);
    Send_All(fd, std::string(1, accept ? '\1' : '\0'));
    if (accept) {
      const std::string code = Recv_Exact(fd, 1);
      s.code = code.empty() ? -1 : static_cast<unsigned char>(code[0]);
      if (s.code == 1) {
        s.block = Recv_Exact(fd, 2680);
      } else if (s.code == 2) {
        s.record = Recv_Exact(fd, Qod::Enregistrement_Size);
        auto record = Qod::Record_Of<Qod::ENREGISTREMENT_RECORD>(s.record);
        if (echo) echo(record);
        Send_All(fd, Qod::Image_Of(record));
        s.number = Recv_Exact(fd, 4);
        s.block = Recv_Exact(fd, 2680);
      } else if (s.code == 3) {
        s.number = Recv_Exact(fd, 4);
      }
      Send_All(fd, reply);
      ::shutdown(fd, SHUT_WR);
      char c;
      while (::recv(fd, &c, 1, 0) == 1) s.rest += c;
    }
    std::lock_guard lock(mutex_);
    sessions_.push_back(s);
  }

  std::mutex mutex_;
  std::vector<Session> sessions_;
  Fake_Server server_;
};

// The reply: entries (item code, count of smalls), the totals and, when given, the number.
std::string Reply(std::vector<std::pair<int, std::uint64_t>> entries, std::uint64_t ht, std::uint64_t tva,
                  std::uint64_t ttc, std::optional<std::int32_t> number = std::nullopt) {
  platform::Binary_Writer w;
  w.Put_I32(static_cast<std::int32_t>(entries.size()));
  for (auto [code, amount] : entries) {
    w.Put_U8(static_cast<std::uint8_t>(code));
    w.Put_U64(amount);
  }
  w.Put_U64(ht);
  w.Put_U64(tva);
  w.Put_U64(ttc);
  if (number) w.Put_I32(*number);
  return w.Take();
}

class Qodweb_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.path / "www");
    platform::Save_File(tmp.path / "account", "site\n" + platform::Sha1_Hex("pw") + "\n");
    s.Server.Host = "127.0.0.1";
    s.Server.Read_Timeout = std::chrono::seconds(10);
    s.Server.Pause = std::chrono::milliseconds(0);
    s.Server.Account_File = (tmp.path / "account").string();
    s.Web_Root = (tmp.path / "www").string() + "/";
    s.Payment_Line = "Virement au compte 123.<br>";
    s.Cookie_Key = Key;
    s.Listing_Pause = std::chrono::milliseconds(0);
  }
  std::string Page(const Web::Cgi::Request& r, std::uint16_t port) {
    s.Server.Port = port;
    std::ostringstream out;
    Qodweb::Order_Form::Run(r, s, out);
    return out.str();
  }
  static std::vector<std::pair<std::string, std::string>> Contact() {
    return {{"name", "Ana"}, {"email", "ana@x.org"}, {"address", "1 rue d'Été"}, {"phone", "0102"}};
  }
  static std::vector<std::pair<std::string, std::string>> With(
      std::vector<std::pair<std::string, std::string>> more) {
    auto f = Contact();
    f.insert(f.end(), more.begin(), more.end());
    return f;
  }
  Temp_Dir tmp;
  Qodweb::Order_Form::Settings s;
};

const std::string Head = "Content-Type: text/html\r\n\r\n<!Doctype html>\n<html>\n";

TEST_F(Qodweb_Test, Check_Pages_Come_Before_Any_Exchange) {
  Main_Server server(true, "");
  const struct {
    std::vector<std::pair<std::string, std::string>> fields;
    const char* title;
  } cases[] = {
      {{}, "<title>Récapitulatif</title>"},
      {{{"unknown", "x"}}, "<title>Récapitulatif</title>"},
      {{{"email", "a@b"}, {"phone", "1"}, {"address", "x"}}, "<title>Nom ? ?</title>"},
      {{{"Id_Transaction", "3"}, {"email", "a@b"}}, "<title>Nom ?</title>"},
      {{{"name", "Ana"}, {"email", "a@b"}, {"address", "x"}, {"phone", ""}}, "<title>Contact ?</title>"},
  };
  for (const auto& c : cases) {
    const std::string page = Page(Make_Request(c.fields), server.Port());
    EXPECT_EQ(page.substr(0, Head.size()), Head);
    EXPECT_TRUE(Has_Line(page, c.title)) << page;
    EXPECT_EQ(Lines(page).back(), "</html>");
  }
  EXPECT_TRUE(Has_Line(Page(Make_Request({}), server.Port()), "Virement au compte 123.<br>"));
  EXPECT_TRUE(server.Sessions().empty());
  s.Server.Port = server.Port();
  std::ostringstream out;
  Qodweb::Order_Form::Run(Web::Cgi::Request{}, s, out);
  EXPECT_EQ(out.str().substr(0, 7), "<head>\n");
}

TEST_F(Qodweb_Test, Order_Sends_The_Block_And_Shows_Prices_Form_And_Number) {
  // The second entry's amount is above the price range: dropped, the rest still read.
  Main_Server server(true, Reply({{5, 10073}, {4, 6'400'000'000ULL}, {7, 0}}, 22753, 4551, 27304, 42));
  const auto r = Make_Request(With({{"nimbtrade", "NIMBTRADE"}, {"objectif", "<b>gagner</b>"},
                                    {"motivations", "m"}, {"objet", "o"}, {"arguments", "a & b"}}));
  const std::string page = Page(r, server.Port());
  ASSERT_EQ(server.Sessions(1).size(), 1u);
  const Session got = server.Sessions()[0];
  // Login: the account name, then the digest; never the password.
  platform::Binary_Writer login;
  login.Put_String("site");
  login.Put_String(platform::Sha1_Hex("pw"));
  EXPECT_EQ(got.login, login.Bytes());
  EXPECT_EQ(got.code, 1);
  // The block: every field at its full bounds.
  ASSERT_EQ(got.block.size(), 2680u);
  platform::Memory_Source src(got.block);
  platform::Binary_Reader in(src);
  auto bounds = [&](std::int32_t last) {
    EXPECT_EQ(in.Get_I32(), 1);
    EXPECT_EQ(in.Get_I32(), last);
  };
  bounds(32);
  EXPECT_EQ(in.Get_Fixed_Wide_Text(32), Qod::Fixed(std::wstring(L"Ana"), 32));
  bounds(48);
  EXPECT_EQ(in.Get_Fixed_Text(48), Qod::Fixed(std::string("ana@x.org"), 48));
  bounds(64);
  EXPECT_EQ(in.Get_Fixed_Wide_Text(64), Qod::Fixed(std::wstring(L"1 rue d'\u00c9t\u00e9"), 64));
  bounds(16);
  in.Get_Fixed_Text(16);
  for (int i = 1; i <= 10; ++i) {
    bounds(24);
    EXPECT_EQ(in.Get_Fixed_Text(24), Qod::Fixed(std::string(i == 6 ? "NIMBTRADE" : ""), 24)) << i;
  }
  for (int i = 0; i < 4; ++i) {
    bounds(255);
    const std::wstring text = in.Get_Fixed_Wide_Text(255);
    if (i == 0) {
      EXPECT_EQ(text, Qod::Fixed(std::wstring(L"<b>gagner</b>"), 255));
    }
  }
  // The page.
  EXPECT_TRUE(Has_Line(page, "Le résultat attendu : &lt;b&gt;gagner&lt;/b&gt;"));
  EXPECT_TRUE(Has_Line(page, "<input type=\"hidden\" value=\"a &amp; b\" id=\"arguments\" name=\"arguments\">"));
  EXPECT_TRUE(Has_Line(page, "<input type=\"hidden\" name=\"nimbtrade\" id=\"nimbtrade\" value=\"nimbtrade\"/>"));
  EXPECT_TRUE(Has_Line(page, "<input type=\"hidden\" name=\"name\" id=\"name\" value=\"Ana" + std::string(29, ' ') + "\" />"));
  EXPECT_TRUE(Has_Line(page, "<input type=\"hidden\" name=\"address\" id=\"address\" value=\"1 rue d&#39;Été" +
                                 std::string(53, ' ') + "\" />"));
  EXPECT_TRUE(Has_Line(page, "<h2>Propriétés</h2>"));
  EXPECT_TRUE(Has_Line(page, "HTML : <input type=\"checkbox\" id=\"html\" name=\"html\" value=\"html\">"));
  EXPECT_TRUE(Has_Line(page, "Product : NIMBTRADE :=  78.70 € ; <br>"));
  EXPECT_EQ(page.find("Product : NIMBRUNNER"), std::string::npos);
  EXPECT_EQ(page.find("Product : NULL_ITEM"), std::string::npos);
  EXPECT_TRUE(Has_Line(page, "Total HT  :  177.76 € ; <br>"));
  EXPECT_TRUE(Has_Line(page, "Total TTC :  213.31 €."));
  EXPECT_TRUE(Has_Line(page, "<Input type=\"hidden\" name=\"Id_Transaction\" id=\"Id_Transaction\" value=\"42\"/>"));
  EXPECT_EQ(Lines(page).back(), "</html>");
}

TEST_F(Qodweb_Test, Order_With_One_Free_Text_Has_No_Specification_Form) {
  Main_Server server(true, Reply({}, 0, 0, 0, 7));
  const std::string page = Page(Make_Request(With({{"objectif", "x"}})), server.Port());
  EXPECT_TRUE(Has_Line(page, "<h2>Commande de logiciel incomplète</h2>"));
  EXPECT_EQ(page.find("<form"), std::string::npos);
  EXPECT_TRUE(Has_Line(page, "Total HT  :  0.00 € ; <br>"));
  EXPECT_TRUE(Has_Line(page, "<Input type=\"hidden\" name=\"Id_Transaction\" id=\"Id_Transaction\" value=\"7\"/>"));
  EXPECT_EQ(server.Sessions(1).size(), 1u);
}

TEST_F(Qodweb_Test, Names_Of_33_Characters) {
  Main_Server server(true, Reply({}, 0, 0, 0, 1));
  auto fields = Contact();
  fields[0].second = std::string(32, 'n') + " ";  // the blank beyond the field is dropped
  std::string page = Page(Make_Request(fields), server.Port());
  ASSERT_EQ(server.Sessions(1).size(), 1u);
  platform::Binary_Writer name;
  name.Put_Fixed_Wide_Text(std::wstring(32, L'n'), 32);
  EXPECT_EQ(server.Sessions()[0].block.substr(8, 64), name.Bytes());
  EXPECT_NE(page.find("value=\"1\"/>"), std::string::npos);

  fields[0].second = std::string(33, 'n');
  fields.push_back({"objectif", "x"});
  page = Page(Make_Request(fields), server.Port());
  EXPECT_EQ(server.Sessions().size(), 1u);  // nothing more was sent
  EXPECT_EQ(Lines(page).back(),
            "Pour une commande de logiciel <B>vous</B> devez remplir chacun des champs prévu à cet effet.");
}

// The words that end a page whose exchange with the server failed, and the markup that closes it.
const std::string No_Number =
    "Votre commande n'a pas pu être enregistrée : elle n'a reçu aucun numéro et rien ne vous sera "
    "demandé pour elle. Vous pouvez la renouveler plus tard.<br>";
std::string Still_Payable(int n) {
  return "Votre demande n'a pas pu être prise en compte ; la commande N° " + std::to_string(n) +
         " peut toujours être réglée.<br>";
}
std::string Nothing_Charged(int n) {
  return "Aucun paiement n'a été enregistré pour la commande N° " + std::to_string(n) +
         " : rien ne vous a été débité.<br>";
}

// The page closes: its last lines end the tables (and the form, when one is open), link back
// and end the document.
void Expect_Closed(const std::string& page, const std::string& words, bool form, const char* back) {
  std::vector<std::string> tail = {words};
  if (form) tail.push_back("</Form>");
  for (const char* line : {"   </td></tr></table>", "  </td></tr></table>"}) tail.push_back(line);
  tail.push_back(std::string("<a href=\"") + back + "\">Retour</a>");
  tail.push_back("</body>");
  tail.push_back("</html>");
  const auto lines = Lines(page);
  ASSERT_GE(lines.size(), tail.size()) << page;
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(tail.size()), lines.end()), tail)
      << page;
}

// An order that gets no number, a validation that is not taken and a payment that brings no
// invoice each end with a word for the customer and close the page, whatever failed: a refused
// login, no number, a reply the client refuses, a silent server, no reply at all.
TEST_F(Qodweb_Test, Refusals_And_Broken_Replies_End_The_Page_With_A_Word) {
  const auto texts = With({{"objectif", "a"}, {"motivations", "b"}, {"objet", "c"}, {"arguments", "d"}});
  const auto validation = With({{"Id_Transaction", "4"}, {"formule", "outils"}, {"method", "none"},
                                {"maquetage", "manuel"}});
  {
    Main_Server refusing(false, "");
    Expect_Closed(Page(Make_Request(Contact()), refusing.Port()), No_Number, false, "/cgi-bin/lumerin");
    // The login refused in the validation step: the designed offline page.
    EXPECT_TRUE(Has_Line(Page(Make_Request(validation), refusing.Port()), "Server offline"));
    const std::string page = Page(Make_Request({{"Id_Transaction", "4"}}), refusing.Port());
    EXPECT_TRUE(Has_Line(page, "<h2>Validation</h2>"));
    Expect_Closed(page, Nothing_Charged(4), false, "/cgi-bin/porteval");
  }
  {
    // No account file: refused without sending a name.
    Main_Server server(true, "");
    s.Server.Account_File = (tmp.path / "missing").string();
    Expect_Closed(Page(Make_Request(Contact()), server.Port()), No_Number, false, "/cgi-bin/lumerin");
    s.Server.Account_File = (tmp.path / "account").string();
  }
  {
    // The order book refused the order: no transaction number, and no price shown.
    Main_Server server(true, Reply({{5, 100}}, 1, 2, 3));
    std::string page = Page(Make_Request(Contact()), server.Port());
    Expect_Closed(page, No_Number, false, "/cgi-bin/lumerin");
    EXPECT_EQ(page.find("Total HT"), std::string::npos);
    // With the program form open, that form closes too.
    page = Page(Make_Request(texts), server.Port());
    Expect_Closed(page, No_Number, true, "/cgi-bin/lumerin");
    EXPECT_EQ(page.find("Id_Transaction"), std::string::npos);
  }
  {
    // A bad item code ends the exchange.
    Main_Server server(true, Reply({{3, 100}}, 1, 2, 3, 1));
    Expect_Closed(Page(Make_Request(Contact()), server.Port()), No_Number, false, "/cgi-bin/lumerin");
  }
  {
    // The server stopped the validation: the echo, then nothing (or the prices and no number).
    for (const std::string& reply : {std::string(), Reply({{5, 100}}, 1, 2, 3)}) {
      Main_Server server(true, reply);
      const std::string page = Page(Make_Request(validation), server.Port());
      Expect_Closed(page, Still_Payable(4), false, "/cgi-bin/lumerin");
      EXPECT_EQ(page.find("Total HT"), std::string::npos);
    }
  }
  {
    // A silent server: the read time-out ends the exchange like a broken connection.
    Fake_Server silent([](int fd) { Recv_Exact(fd, 1 << 20); });
    s.Server.Read_Timeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    Expect_Closed(Page(Make_Request(Contact()), silent.Port()), No_Number, false, "/cgi-bin/lumerin");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST_F(Qodweb_Test, Validation_Uses_The_Servers_Record_And_Lists_Only_For_A_Signed_Cookie) {
  Main_Server server(true, Reply({{4, 22753}}, 22753, 4551, 27304, 9), [](Qod::ENREGISTREMENT_RECORD& r) {
    r.Coordonates.Name = Qod::Fixed(std::wstring(L"Changed"), 32);
    r.Solution_Model.Program_Name = Qod::Fixed(std::wstring(L"Serveur"), 32);
  });
  fs::create_directories(tmp.path / "www" / "bob" / "proj");
  fs::create_directories(tmp.path / "www" / "bob" / "bob");
  platform::Save_File(tmp.path / "www" / "bob" / "plain.txt", "x");
  auto r = Make_Request({{"formule", "carte"}, {"Id_Transaction", "12"}, {"name", "Ana"}, {"email", "a@b"},
                         {"address", "x"}, {"phone", "1"}, {"program_name", "prog"}, {"charge", "charge"},
                         {"method", "Neural"}, {"maquetage", "automatique"}, {"win", "win"}, {"sql", "sql"}},
                        {{"logname", Signed("bob")}});
  std::string page = Page(r, server.Port());
  ASSERT_EQ(server.Sessions(1).size(), 1u);
  const Session got = server.Sessions()[0];
  EXPECT_EQ(got.code, 2);
  EXPECT_EQ(got.number, Le32(12));
  const auto sent = Qod::Record_Of<Qod::ENREGISTREMENT_RECORD>(got.record);
  EXPECT_EQ(sent.Solution_Model.Formule, Qod::solution_enum::CARTE);
  EXPECT_TRUE(sent.Solution_Model.Carte[1]);
  EXPECT_TRUE(sent.Solution_Model.Context[0] && sent.Solution_Model.Context[3]);
  EXPECT_TRUE(sent.Solution_Model.Interfaces[2]);
  EXPECT_EQ(got.block.substr(8, 14), std::string("C\0h\0a\0n\0g\0e\0d\0", 14));  // the echoed record
  EXPECT_TRUE(Has_Line(page, "Serveur" + std::string(25, ' ')));
  for (const char* line : {"<h4>Carte</h4>", "<li>CHARGE", "NEURAL", "<li>ADA", "<li>SQL", "AUTOMATIQUE", "<li>WIN",
                           "Product : NIMBRUNNER :=  177.76 € ; <br>", "Total TTC :  213.31 €."})
    EXPECT_TRUE(Has_Line(page, line)) << line << "\n" << page;
  EXPECT_TRUE(Has_Line(page, "   <tr><td>proj</td><td><a href=\"/bob/proj/proj.tgz\">proj.tgz</a></td><td><input "
                             "type=\"checkbox\" value=\"proj\" id=\"proj\" name=\"proj\"></td></tr>   "));
  EXPECT_EQ(page.find("<tr><td>bob</td>"), std::string::npos);
  EXPECT_EQ(page.find("plain.txt"), std::string::npos);

  // "outils": no Carte list; an unsigned cookie or two cookies: no listing.
  for (auto cookies : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {{"logname", "bob"}}, {{"logname", Signed("bob")}, {"x", "1"}}}) {
    auto other = r;
    other.Cookies = cookies;
    other.Fields[0].second = "outils";
    page = Page(other, server.Port());
    EXPECT_EQ(page.find("<h4>Carte</h4>"), std::string::npos);
    EXPECT_TRUE(Has_Line(page, "OUTILS"));
    EXPECT_EQ(page.find("vantrope"), std::string::npos);
  }
  // A missing "method" ends the run before anything is sent.
  auto missing = r;
  missing.Fields.erase(missing.Fields.begin() + 8);
  const std::size_t before = server.Sessions(3).size();
  page = Page(missing, server.Port());
  EXPECT_EQ(server.Sessions().size(), before);
  EXPECT_EQ(Lines(page).back(), "<tr><td>");
}

// A validation for a name that has a user directory goes to the server only with that user's
// verified cookie; otherwise the name page comes again and nothing is sent. A name without a
// directory is an anonymous order, as before.
TEST_F(Qodweb_Test, Validation_For_A_Users_Directory_Needs_That_Users_Cookie) {
  Main_Server server(true, Reply({{4, 22753}}, 22753, 4551, 27304, 9));
  fs::create_directories(tmp.path / "www" / "alice");
  auto request = [](const std::string& name, std::vector<std::pair<std::string, std::string>> cookies) {
    return Make_Request({{"formule", "outils"}, {"Id_Transaction", "12"}, {"name", name}, {"email", "a@b"},
                         {"address", "x"}, {"phone", "1"}, {"program_name", "prog"}, {"method", "none"},
                         {"maquetage", "manuel"}},
                        std::move(cookies));
  };
  const struct {
    const char* what;
    std::string name;
    std::vector<std::pair<std::string, std::string>> cookies;
  } refused[] = {
      {"no cookie", "alice", {}},
      {"bob's cookie", "alice", {{"logname", Signed("bob")}}},
      {"forged cookie", "alice", {{"logname", "alice"}}},
      {"cookie signed by another key", "alice",
       {{"logname", Web::Cgi::Sign_Name("alice", "0000", Web::Cgi::Now_Seconds() + 3600)}}},
      {"expired cookie", "alice", {{"logname", Signed("alice", -10)}}},
      {"blank-padded name", " alice  ", {{"logname", Signed("bob")}}},
  };
  for (const auto& c : refused) {
    const std::string page = Page(request(c.name, c.cookies), server.Port());
    EXPECT_TRUE(Has_Line(page, "<title>Nom ?</title>")) << c.what << "\n" << page;
    EXPECT_TRUE(Has_Line(page, "indiquer votre nom.")) << c.what;
    EXPECT_EQ(page.find("Production de logiciel"), std::string::npos) << c.what;
  }
  // Allowed: alice with her cookie, then an anonymous name with no directory.
  std::string page = Page(request("alice", {{"logname", Signed("alice")}}), server.Port());
  EXPECT_TRUE(Has_Line(page, "Total TTC :  213.31 €.")) << page;
  page = Page(request("Carol Ann", {}), server.Port());
  EXPECT_TRUE(Has_Line(page, "Total TTC :  213.31 €.")) << page;
  const auto sessions = server.Sessions(2);
  ASSERT_EQ(sessions.size(), 2u);  // none from the refused requests
  EXPECT_EQ(Qod::Record_Of<Qod::ENREGISTREMENT_RECORD>(sessions[0].record).Coordonates.Name,
            Qod::Fixed(L"alice", 32));
  EXPECT_EQ(Qod::Record_Of<Qod::ENREGISTREMENT_RECORD>(sessions[1].record).Coordonates.Name,
            Qod::Fixed(L"Carol Ann", 32));
}

TEST_F(Qodweb_Test, Payment_Shows_The_Invoice_Entry_By_Entry) {
  {
    Main_Server server(true, Reply({{6, 27138}, {7, 0}}, 27138, 5428, 32566));
    const std::string page = Page(Make_Request({{"Id_Transaction", "42"}}), server.Port());
    ASSERT_EQ(server.Sessions(1).size(), 1u);
    EXPECT_EQ(server.Sessions()[0].code, 3);
    EXPECT_EQ(server.Sessions()[0].number, Le32(42));
    EXPECT_TRUE(Has_Line(page, "Votre paiement est accepté."));
    EXPECT_TRUE(Has_Line(page, "Product : NIMBHOST :=  212.02 € ; <br>"));
    EXPECT_EQ(page.find("NULL_ITEM"), std::string::npos);
    EXPECT_TRUE(Has_Line(page, "Facture N°  42<br>"));
    EXPECT_TRUE(Has_Line(page, "Selon le taux de taxe sur la valeur ajouté, à  10% <br>"));
    EXPECT_TRUE(Has_Line(page, "Total TVA :  42.41 € ; <br>"));
    EXPECT_EQ(Lines(page).back(), "</html>");
  }
  {
    // Above the price range is no guarded entry here: the page stops before it, and a
    // payment whose answer is not whole is not said to be accepted.
    Main_Server server(true, Reply({{6, 128}, {5, 6'400'000'000ULL}}, 1, 1, 1));
    const std::string page = Page(Make_Request({{"Id_Transaction", "1"}}), server.Port());
    EXPECT_EQ(page.find("accepté"), std::string::npos);
    EXPECT_EQ(page.find("Product :"), std::string::npos);
    Expect_Closed(page, Nothing_Charged(1), false, "/cgi-bin/porteval");
  }
  {
    // Unknown number, or a payment the server could not book: no reply at all, no word of
    // acceptance, and the page says nothing was charged.
    Main_Server server(true, "");
    const std::string page = Page(Make_Request({{"Id_Transaction", "5"}}), server.Port());
    EXPECT_EQ(page.find("accepté"), std::string::npos);
    Expect_Closed(page, Nothing_Charged(5), false, "/cgi-bin/porteval");
  }
  {
    // "-1": nothing is sent after the request code.
    Main_Server server(true, "");
    EXPECT_EQ(Page(Make_Request({{"Id_Transaction", "-1"}}), server.Port()), Head);
    ASSERT_EQ(server.Sessions(1).size(), 1u);
    EXPECT_EQ(server.Sessions()[0].code, 3);
    EXPECT_EQ(server.Sessions()[0].number, "");
  }
}

TEST_F(Qodweb_Test, Program_Runs_With_A_Cgi_Environment) {
  Main_Server server(true, Reply({}, 0, 0, 0));
  const std::string body = "Id_Transaction=3";
  auto r = Run_Cgi(QODWEB_PROGRAM, {{"REQUEST_METHOD", "POST"},
                                    {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                    {"CONTENT_LENGTH", std::to_string(body.size())},
                                    {"PELORA_HOST", "localhost"},
                                    {"PELORA_MAIN_PORT", std::to_string(server.Port())},
                                    {"PELORA_ACCOUNT_FILE", s.Server.Account_File}},
                   body);
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(Has_Line(r.Output, "Facture N°  3<br>")) << r.Output;
  r = Run_Cgi(QODWEB_PROGRAM, {});
  EXPECT_EQ(r.Output.substr(0, 7), "<head>\n");
}

}  // namespace
