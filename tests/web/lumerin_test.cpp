/*
 * Runs the Lumerin shop page against a fake products server and checks the bytes sent and the HTML
 * that comes back. Product builds a catalogue entry, Answer turns entries into the server's binary
 * reply, and Shop_Page serves that reply on a local port while Lumerin::Shop::Run writes the page
 * into a string. Tests of damaged or oversized replies skip the socket and give the bytes straight
 * to Lumerin::Shop::Answer. A refused reply leaves the page equal to Opening, so that string has
 * to match what Run writes before it reads the reply.
 */
#include "web/lumerin/lumerin-shop.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "lib/q/q-main_game.hpp"
#include "platform/wide.hpp"
#include "web_fixture.hpp"

namespace {

using namespace web_test;
using Q::Main_Game::PRODUCT_CLASS;

// Amounts are counts of hundredths, and the total with tax is derived from the other two: 22775 +
// 2277 = 25052, that is 250.52. A negative tva is accepted and lowers the total.
PRODUCT_CLASS Product(const std::string& name, std::int64_t ht = 22775, std::int64_t tva = 2277) {
  PRODUCT_CLASS p;
  p.Product_Name = name;
  p.Product_Description = L"Le programme " + platform::From_Latin1(name);
  p.Product_Page = name + ".html";
  p.Unit_HT = Q::Main_Game::Unit_HT_Type::From_Count(ht);
  p.TVA_Rate = Q::Main_Game::TVA_Rate_Type::From_Count(1000);
  p.Total_TVA = Q::Main_Game::Total_TVA_Type::From_Count(tva);
  p.Total_TTC = Q::Main_Game::Total_TTC_Type::From_Count(ht + tva);
  return p;
}

// A products server that checks the request and answers `answer`.
struct Products_Server {
  // The handler reads 16 bytes, the exact size of the expected request, before it answers. It
  // writes into request, which is declared ahead of server so that it is constructed first and
  // destroyed last; swapping the two members would break that.
  explicit Products_Server(std::string answer)
      : server([this, answer](int fd) {
          request = Recv_Exact(fd, 16);
          Send_All(fd, answer);
        }) {}
  std::string request;
  Fake_Server server;
};

// The count is written as given and not taken from the vector, so a test can announce two products
// and supply one.
std::string Answer(std::int32_t count, const std::vector<PRODUCT_CLASS>& products) {
  platform::Binary_Writer w;
  w.Put_I32(count);
  for (const auto& p : products) Q::Main_Game::Write(w, p);
  return w.Take();
}

// When request is given it receives what the server read. The handler stores those bytes before it
// sends the answer, so they are there once Run has used the answer.
std::string Shop_Page(const std::string& answer, std::string* request = nullptr) {
  Products_Server fake(answer);
  Lumerin::Shop::Settings s;
  s.Host = "127.0.0.1";
  s.Products_Port = fake.server.Port();
  s.Read_Timeout = std::chrono::seconds(5);
  s.Pause = std::chrono::milliseconds(0);
  std::ostringstream out;
  Lumerin::Shop::Run(Make_Request({}), s, out);
  if (request) *request = fake.request;
  return out.str();
}

const std::string Opening =
    "Content-Type: text/html\r\n\r\n<!DOCTYPE html>\n<html>\n <head>\n   <meta charset=\"UTF-8\">\n"
    "   <title>lumerin</title>\n </head>\n <body>\n";

// Answers that break off, or hold a description with no UTF-8 form (found by fuzzing), leave
// the page after its opening lines: nothing of the body, and no error out of the program.
TEST(Lumerin, Answers_That_Cannot_Be_Shown_Add_Nothing) {
  PRODUCT_CLASS lone = Product("alpha");
  lone.Product_Description = std::wstring(L"x") + static_cast<wchar_t>(0xD800);
  const std::string whole = Answer(1, {Product("alpha")});
  // The last case puts a good product ahead of the bad one and still expects no output: products
  // may not be written out one by one as they are read.
  const struct {
    std::string answer;
    bool body;
  } cases[] = {
      {whole, true},
      {whole.substr(0, whole.size() - 1), false},
      {Answer(1, {lone}), false},
      {Answer(2, {Product("alpha"), lone}), false},
  };
  for (const auto& c : cases) {
    platform::Memory_Source source(c.answer);
    std::ostringstream out;
    ASSERT_NO_THROW(Lumerin::Shop::Answer(source, out));
    EXPECT_EQ(!out.str().empty(), c.body) << c.answer.size();
  }
}

TEST(Lumerin, Empty_Catalogue_And_Bad_Counts) {
  std::string request;
  EXPECT_EQ(Shop_Page(Answer(0, {}), &request), Opening + "No product\n</body>\n</html>\n");
  // Put_String writes two 32-bit bounds and then the characters: 8 + 8 = 16 bytes, the length the
  // fake server waits for.
  platform::Binary_Writer expected;
  expected.Put_String("Products");
  EXPECT_EQ(request, expected.Bytes());
  // All eleven entries are really present, so it is the count that gets the answer refused; ten
  // are accepted in the next test.
  std::vector<PRODUCT_CLASS> eleven(11, Product("nimbtrade"));
  EXPECT_EQ(Shop_Page(Answer(11, eleven)), Opening);
  EXPECT_EQ(Shop_Page(Answer(-1, {})), Opening);
  EXPECT_EQ(Shop_Page(Answer(2, {Product("nimbtrade")})), Opening);  // the answer stops short
}

TEST(Lumerin, Ten_Products_Give_Ten_Groups_And_Lines) {
  std::vector<PRODUCT_CLASS> ten;
  // The names p0 to p9 let the loop below recognise a product line by its "- p" prefix.
  for (int i = 0; i < 10; ++i) ten.push_back(Product("p" + std::to_string(i)));
  const std::string page = Shop_Page(Answer(10, ten));
  std::size_t groups = 0, lines = 0;
  for (const auto& l : Lines(page)) {
    if (l == "<h4>Documentation</h4>") ++groups;
    if (l.rfind("- p", 0) == 0) ++lines;
  }
  EXPECT_EQ(groups, 10u);
  EXPECT_EQ(lines, 10u);
  EXPECT_TRUE(Has_Line(page, "<form action=\"/cgi-bin/qodweb\" method=\"POST\">"));
  EXPECT_TRUE(Has_Line(page, "<a href=\"/cgi-bin/porteval\">Retour</a>"));
  EXPECT_EQ(Lines(page).back(), "</html>");
}

TEST(Lumerin, Product_Lines_Amounts_Names_And_Escaping) {
  // The tax of -150 gives a total of 22775 - 150 = 22625, shown as 226.25. The minus sign takes
  // the place of the blank that leads the other amounts.
  PRODUCT_CLASS shop = Product("Shop", 22775, -150);
  PRODUCT_CLASS odd = Product("x", 0, 0);
  // With an empty page name the link is still written, with "/" as its target and no text.
  odd.Product_Page = "";
  odd.Product_Description = L"<script>alert('x')</script> & co";
  // A name with a character beyond 8 bits: written by hand, since the writer takes 8-bit names.
  platform::Binary_Writer w;
  w.Put_I32(3);
  Q::Main_Game::Write(w, shop);
  Q::Main_Game::Write(w, odd);
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one. The page shows the character 0x4e2d as a blank, giving "a b".
  w.Put_Wide_String(L"a\x4e2d" L"b");
  w.Put_Wide_String(L"d");
  w.Put_Wide_String(L"p");
  // The amounts follow the three strings in a fixed order and width: price, rate, tax, total, in 4
  // + 4 + 8 + 8 = 24 bytes. Here they read 1.00, 20.00%, 0.20 and 1.20.
  w.Put_I32(100);
  w.Put_U32(2000);
  w.Put_I64(20);
  w.Put_I64(120);
  const std::string page = Shop_Page(w.Take());
  EXPECT_TRUE(Has_Line(page,
                       "- Shop : Prix :  227.75€ HT ; TVA :  10.00% ; Montant TVA : -1.50€ ; Prix TTC :  226.25€."
                       "<input type=\"checkbox\" name=\"shop\" id=\"shop\" value=\"Shop\" /><br>"))
      << page;
  EXPECT_TRUE(Has_Line(page, "x : <a href=\"/\"></a>"));
  EXPECT_TRUE(Has_Line(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; co"));
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_TRUE(Has_Line(page, "<h3>a b</h3>"));
  EXPECT_NE(page.find("- a b : Prix :  1.00€ HT ; TVA :  20.00% ; Montant TVA :  0.20€ ; Prix TTC :  1.20€."
                      "<input type=\"checkbox\" name=\"a b\" id=\"a b\" value=\"a b\" /><br>"),
            std::string::npos);
}

TEST(Lumerin, Out_Of_Range_Values_And_No_Server_Leave_The_Opening_Lines) {
  platform::Binary_Writer w;
  w.Put_I32(1);
  w.Put_Wide_String(L"n");
  w.Put_Wide_String(L"d");
  w.Put_Wide_String(L"p");
  w.Put_I32(10'000'000);  // above 9,999,999 hundredths
  w.Put_U32(0);
  w.Put_I64(0);
  w.Put_I64(0);
  EXPECT_EQ(Shop_Page(w.Take()), Opening);
  Lumerin::Shop::Settings s;
  s.Host = "127.0.0.1";
  {
    // This server lives just long enough to hand out its port. By the time Run connects, the block
    // has ended and the server has been destroyed.
    Fake_Server closed([](int) {});
    s.Products_Port = closed.Port();
  }
  s.Pause = std::chrono::milliseconds(0);
  std::ostringstream out;
  Lumerin::Shop::Run(Make_Request({}), s, out);
  EXPECT_EQ(out.str(), Opening);
}

// One description far longer than a page should carry: it is shown cut, and the products
// beside it are listed all the same, through a real connection.
TEST(Lumerin, A_Long_Description_Is_Shown_Cut_And_Costs_The_Others_Nothing) {
  using Lumerin::Shop::Description_Shown;
  const std::wstring smile = L"\xD83D\xDE00";  // one character, two code values
  // In the last case the bound falls between the two halves of the pair. Half a pair has no UTF-8
  // form, so the whole pair goes and one character fewer than the bound is shown before the
  // ellipsis.
  const struct {
    const char* what;
    std::wstring description;
    std::string shown;
  } cases[] = {
      {"40,000 characters", std::wstring(40000, L'd'), std::string(Description_Shown, 'd') + "\u2026"},
      {"exactly the bound", std::wstring(Description_Shown, L'e'), std::string(Description_Shown, 'e')},
      {"one beyond", std::wstring(Description_Shown + 1, L'f'), std::string(Description_Shown, 'f') + "\u2026"},
      {"a pair across the cut", std::wstring(Description_Shown - 1, L'g') + smile + L"h",
       std::string(Description_Shown - 1, 'g') + "\u2026"},
  };
  for (const auto& c : cases) {
    PRODUCT_CLASS long_one = Product("long");
    long_one.Product_Description = c.description;
    const std::string page = Shop_Page(Answer(3, {Product("alpha"), long_one, Product("omega")}));
    EXPECT_TRUE(Has_Line(page, c.shown)) << c.what;
    // The checkbox of each product is looked for, the two neighbours included, since a long
    // description must not cost them their lines.
    for (const char* name : {"alpha", "long", "omega"})
      EXPECT_NE(page.find("<input type=\"checkbox\" name=\"" + std::string(name) + "\""), std::string::npos)
          << c.what << ": " << name;
    ASSERT_FALSE(Lines(page).empty());
    EXPECT_EQ(Lines(page).back(), "</html>") << c.what;
  }
}

// The bound is the whole answer's: one that fits is shown, one a byte longer, in one string or
// spread over two, is not (and is never held whole).
TEST(Lumerin, The_Whole_Answer_Is_Bounded_Not_Each_String) {
  using Lumerin::Shop::Max_Answer;
  // Count, then per product three bounded strings and 24 bytes of amounts; "a", "a.html".
  const std::size_t fits = (Max_Answer - 4 - 48) / 2 - 7;
  // Each description character takes two bytes, and the 7 taken off above are the characters of
  // "a" and "a.html". One more character than fits therefore puts the answer past Max_Answer.
  auto with = [](std::size_t length) {
    PRODUCT_CLASS p = Product("a");
    p.Product_Description = std::wstring(length, L'x');
    return p;
  };
  // Two halves exceed the bound through the second product's own overhead: 48 bytes of bounds and
  // amounts plus 14 of names, about 62 in all. Taking 40 characters off each description frees 160
  // bytes, which brings the answer back under it.
  const std::size_t half = fits / 2;
  const struct {
    const char* what;
    std::vector<PRODUCT_CLASS> products;
    bool shown;
  } cases[] = {
      {"one product, the whole bound", {with(fits)}, true},
      {"one product, a character over", {with(fits + 1)}, false},
      {"two products, each half the bound, together over", {with(half), with(half)}, false},
      {"two products within the bound", {with(half - 40), with(half - 40)}, true},
  };
  for (const auto& c : cases) {
    const std::string answer = Answer(static_cast<std::int32_t>(c.products.size()), c.products);
    platform::Memory_Source source(answer);
    std::ostringstream out;
    ASSERT_NO_THROW(Lumerin::Shop::Answer(source, out)) << c.what;
    EXPECT_EQ(Has_Line(out.str(), "</html>"), c.shown) << c.what << ", " << answer.size() << " bytes";
  }
}

// Zero and positive amounts carry a leading blank where negative ones carry the sign. For -5 the
// whole part is 0, so the sign cannot come from printing that part alone: the result must be
// "-0.05".
TEST(Lumerin, Amount_Images) {
  EXPECT_EQ(Lumerin::Shop::Amount_Image(22775), " 227.75");
  EXPECT_EQ(Lumerin::Shop::Amount_Image(0), " 0.00");
  EXPECT_EQ(Lumerin::Shop::Amount_Image(-5), "-0.05");
  EXPECT_EQ(Lumerin::Shop::Amount_Image(-999999999999), "-9999999999.99");
}

TEST(Lumerin, Program_Runs_With_A_Cgi_Environment) {
  // Here the built program runs as a process of its own, taking host, port and time-out from its
  // environment instead of a Settings value.
  Products_Server fake(Answer(1, {Product("nimbtrade")}));
  auto r = Run_Cgi(LUMERIN_PROGRAM, {{"REQUEST_METHOD", "GET"},
                                     {"QUERY_STRING", ""},
                                     {"PELORA_HOST", "localhost"},
                                     {"PELORA_PRODUCTS_PORT", std::to_string(fake.server.Port())},
                                     {"PELORA_READ_TIMEOUT", "5"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Output.find("name=\"nimbtrade\" id=\"nimbtrade\" value=\"nimbtrade\""), std::string::npos)
      << r.Output;
  // With no CGI variables set, the program prints a notice in place of the page.
  r = Run_Cgi(LUMERIN_PROGRAM, {});
  EXPECT_TRUE(Has_Line(r.Output, "This program is an CGI"));
}

}  // namespace
