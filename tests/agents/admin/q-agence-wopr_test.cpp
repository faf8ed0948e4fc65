/*
 * Runs a WOPR agent against a scratch folder, scripted keys and a captured screen, and checks the
 * screen bytes, the labels and the files left behind. Make builds the agent and sends it Suspend
 * and Wake; a test then moves the selection with Line_Down and Line_Up and gives the choice with
 * Key. Prompts read from keyboard_ through a callback, so the answers have to be queued before the
 * Key that opens the prompt. An empty queue ends the input instead of waiting for more.
 */
#include "agents/admin/q-agence-wopr.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "model/qod/qod_source_fixture.hpp"
#include "model/step_file_system.hpp"
#include "servers/q-catalogue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Q::Agence::Wopr::Settings;
using Q::Agence::Wopr::WOPR_RECORD;

// Keys typed at the agent's own prompts; the end of them is the end of input.
struct Keyboard {
  std::mutex lock;
  std::deque<wchar_t> keys;
  // Runs with the lock held, so a callback that called Type or Next would lock the same mutex
  // twice.
  std::function<void(wchar_t)> on_key;  // called with each key as it is read
  void Type(std::wstring_view text) {
    std::lock_guard<std::mutex> g(lock);
    keys.insert(keys.end(), text.begin(), text.end());
  }
  wchar_t Next() {
    std::lock_guard<std::mutex> g(lock);
    if (keys.empty()) throw platform::End_Error("no more keys");
    const wchar_t c = keys.front();
    keys.pop_front();
    if (on_key) on_key(c);
    return c;
  }
};

class Wopr : public ::testing::Test {
 protected:
  // The test's name in the path keeps the tests of this class apart, and the removal clears what
  // an aborted run left there.
  Wopr() {
    dir_ = fs::temp_directory_path() /
           ("wopr-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "main-0.25.0a/src/lib");
    // The order model's source as shipped, with its three products.
    platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", qod_test::Source());
  }
  // The agent goes first, so that nothing it runs can touch the folder while it is removed.
  ~Wopr() override {
    agent_.reset();
    fs::remove_all(dir_);
  }
  // Folder, Keys and Run are set here whatever the caller passed; other settings, such as Crawl or
  // Catalogue, go through unchanged. The new agent is built before the assignment drops an old
  // one.
  void Make(Settings settings = {}) {
    settings.Folder = dir_;
    settings.Keys = [this] { return keyboard_.Next(); };
    settings.Run = [this](const std::vector<std::string>& argv) {
      std::lock_guard<std::mutex> g(run_lock_);
      runs_.push_back(argv);
    };
    agent_ = std::make_unique<WOPR_RECORD>(agency_.app, std::move(settings));
    agent_->Suspend.Call();
    agent_->Wake.Call(0);
  }
  void Key(wchar_t c) { agent_->Receive_Character.Call(c); }
  std::string Take() { return agency_.out.Take(); }

  fs::path dir_;
  agency_test::Agency agency_{67, 240};
  Keyboard keyboard_;
  std::mutex run_lock_;
  std::vector<std::vector<std::string>> runs_;
  // Declared last and so destroyed first: its callbacks use keyboard_, run_lock_ and runs_, and it
  // was given agency_.app.
  std::unique_ptr<WOPR_RECORD> agent_;
};

TEST_F(Wopr, WakeShowsTheMenuAndTheServerLabels) {
  agency_.app.Products_Server_Started = true;
  Make();
  std::string out = Take();
  EXPECT_NE(out.find("W. O. P. R. menu"), std::string::npos);
  EXPECT_NE(out.find("Procuct server started"), std::string::npos);
  // Labels count from 0 and menu items from 1, so index 6 is item 7, and the five steps down below
  // reach item 6, index 5.
  EXPECT_EQ(agent_->Labels()[6], L"Product server stop");
  // "start" while they run: no call (there is no controller here), the labels change.
  for (int i = 0; i < 5; ++i) agent_->Line_Down.Call();
  Key(L'\n');
  EXPECT_EQ(agent_->Labels()[5], L"Procuct server started");
  EXPECT_EQ(agent_->Labels()[6], L"Procuct server stop");
  EXPECT_TRUE(agency_.app.Products_Server_Started);
  // Selection stays within 1 .. 12.
  for (int i = 0; i < 20; ++i) agent_->Line_Down.Call();
  Take();
  agent_->Line_Up.Call();  // now on 11
  out = Take();
  EXPECT_NE(out.find("Make arch"), std::string::npos);
}

TEST_F(Wopr, StopWithoutRunningServersOnlyRelabels) {
  agency_.app.Products_Server_Started = false;
  Make();
  EXPECT_EQ(agent_->Labels()[6], L"Procuct server stopped");
  for (int i = 0; i < 6; ++i) agent_->Line_Down.Call();
  Key(L'\n');
  EXPECT_EQ(agent_->Labels()[5], L"Procuct server start");
  EXPECT_FALSE(agency_.app.Products_Server_Started);
  // Start with no controller fails: the command ends, nothing changes.
  agent_->Line_Up.Call();
  Key(L'\n');
  EXPECT_FALSE(agency_.app.Products_Server_Started);
  EXPECT_EQ(agent_->Labels()[5], L"Procuct server start");
}

TEST_F(Wopr, AdministrationScreenAndBack) {
  Make();
  Take();
  Key(L'\n');
  EXPECT_NE(Take().find("Administration"), std::string::npos);
  agent_->Line_Down.Call();  // only one item
  Key(L'x');
  // "Add product" belongs to the main menu, so its absence shows that x did not leave the
  // administration screen.
  EXPECT_EQ(Take().find("Add product"), std::string::npos);
  Key(L'\n');
  EXPECT_NE(Take().find("Add product"), std::string::npos);
}

TEST_F(Wopr, DelProductListsRemovesAndEndsAtEndOfInput) {
  Make();
  agent_->Line_Down.Call();
  agent_->Line_Down.Call();
  Take();
  // Four answers: 4 lies below the first listed number, x is no number, 6 removes NIMBTRADE, and
  // the last key ends the prompt.
  keyboard_.Type(L"4\rx\r6\r\x04");
  Key(L'\n');
  const std::string out = Take();
  const std::string list = " 5 NIMBRUNNER\n 6 NIMBTRADE\n 7 NIMBHOST\nEnter numb : ";
  const auto first = out.find(list);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("4\n" + list, first), std::string::npos) << out;  // 4 (PHONE) refused
  EXPECT_NE(out.find("x\n" + list, first), std::string::npos) << out;
  // The list is numbered afresh after a removal: NIMBHOST moves from 7 to 6.
  EXPECT_NE(out.find("6\n 5 NIMBRUNNER\n 6 NIMBHOST\nEnter numb : "), std::string::npos) << out;
  EXPECT_NE(out.find("Del product"), std::string::npos);  // the menu again
  // The length is given because a plain literal would end at its first zero byte; the count has
  // gone from 3 to 2, low byte first.
  EXPECT_EQ(platform::Read_File(dir_ / "qod.shared.id_count"), std::string("\x02\0\0\0", 4));
  const auto lines = platform::Read_Wide_Lines(dir_ / "main-0.25.0a/src/lib/qod.ads");
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines[4], L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBHOST, "
                      L"Null_Item, Objectif, Motivations, Objet, arguments);");
  EXPECT_EQ(lines[30], L"NIMBRUNNER=>  177.76,");
  EXPECT_EQ(lines[31], L"NIMBHOST=>  212.02,");
  EXPECT_EQ(lines[32], L"NULL_ITEM=>  0.00);");
}

TEST_F(Wopr, DelProductThatCannotBeWrittenSaysSoAndListsTheItemsUnchanged) {
  const std::string source = qod_test::Source();
  Make();
  agent_->Line_Down.Call();
  agent_->Line_Down.Call();
  Take();
  keyboard_.Type(L"6\r\x04");
  {
    // Every write fails from the first on.
    money_test::Step_File_System faulty(money_test::Step_File_System::Mode::FAIL_FROM, 1);
    // Only the Key call runs inside this scope, so the checks afterwards read through the usual
    // file system. The scope is declared after faulty and ends before it.
    platform::Scoped_File_System scope(faulty);
    Key(L'\n');
  }
  const std::string out = Take();
  const std::string list = " 5 NIMBRUNNER\n 6 NIMBTRADE\n 7 NIMBHOST\nEnter numb : ";
  const auto failed = out.find("6\nItem not deleted: ");
  ASSERT_NE(failed, std::string::npos) << out;
  EXPECT_NE(out.find("\n" + list, failed), std::string::npos) << out;  // the table as before
  EXPECT_EQ(platform::Read_File(dir_ / "qod.shared.id_count"), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(platform::Read_File(dir_ / "main-0.25.0a/src/lib/qod.ads"), source);
}

// A published item is listed by its name, as its source names it, from the agent's start.
TEST_F(Wopr, DelProductListsAPublishedItemByName) {
  // Count and source are replaced together, before Make reads them. Products are numbered from 5,
  // so the fourth one, Shop, is listed as 8.
  std::vector<qod_test::Product> products = qod_test::Built_In();
  products.push_back({"Shop", "Shop=>  6.40,"});
  platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x04\0\0\0", 4));
  platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", qod_test::Source(products));
  Make();
  agent_->Line_Down.Call();
  agent_->Line_Down.Call();
  Take();
  keyboard_.Type(L"\x04");
  Key(L'\n');
  EXPECT_NE(Take().find(" 5 NIMBRUNNER\n 6 NIMBTRADE\n 7 NIMBHOST\n 8 Shop\nEnter numb : "),
            std::string::npos);
}

// A count or a source that does not read: "Add product" and "Del product" say so by file
// (and line) until a key, ask nothing and change nothing; once mended, they work again.
TEST_F(Wopr, ADamagedCountOrSourceIsSaidAndChangesNothingUntilMended) {
  Q::Main_Game::main_game table(Q::Main_Game::Catalogue_Capacity);
  Q::Servers::Catalogue catalogue{table, {}};
  Settings settings;
  settings.Catalogue = &catalogue;
  const std::string good = qod_test::Source();
  // The first four bytes equal the good count, so only the length can give it away.
  const std::string eight("\x03\0\0\0\0\0\0\0", 8);
  // NULL_ITEM and Null_Item differ only in case and still count as one name, which the message
  // gives in its second spelling.
  const std::string damaged = qod_test::With_Line(
      good, 5, "type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, "
               "NULL_ITEM, Null_Item, Objectif, Motivations, Objet, arguments);");
  struct Case {
    int item;  // 2 Add product, 3 Del product
    std::string count;
    std::string source;
    std::string said;
  } cases[] = {
      {2, eight, good, "Not published: qod.shared.id_count: 8 bytes, 4 expected"},
      {3, eight, good, "Nothing deleted: qod.shared.id_count: 8 bytes, 4 expected"},
      {2, std::string("\x03\0\0\0", 4), damaged,
       "Not published: main-0.25.0a/src/lib/qod.ads:5: Null_Item declared twice"},
      {3, std::string("\x03\0\0\0", 4), damaged,
       "Nothing deleted: main-0.25.0a/src/lib/qod.ads:5: Null_Item declared twice"},
  };
  for (const Case& c : cases) {
    platform::Save_File(dir_ / "qod.shared.id_count", c.count);
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", c.source);
    Make(settings);
    for (int i = 1; i < c.item; ++i) agent_->Line_Down.Call();
    Take();
    std::string shown;  // the screen's bytes when the key after the message is read
    // By the time Key returns the menu has been drawn as well, so the screen is copied at the
    // moment z is read. Peek leaves the bytes for the later Take.
    keyboard_.on_key = [&](wchar_t k) {
      if (k == L'z') shown = agency_.out.Peek();
    };
    keyboard_.Type(L"z");
    Key(L'\n');
    EXPECT_TRUE(shown.ends_with(c.said + "\nPress any key to continue")) << shown;
    // Both prompts begin with Enter, so its absence shows that nothing was asked.
    EXPECT_EQ(shown.find("Enter"), std::string::npos) << shown;
    EXPECT_NE(Take().find("W. O. P. R. menu"), std::string::npos);  // then the menu
    EXPECT_EQ(platform::Read_File(dir_ / "qod.shared.id_count"), c.count) << c.said;
    EXPECT_EQ(platform::Read_File(dir_ / "main-0.25.0a/src/lib/qod.ads"), c.source) << c.said;
    EXPECT_EQ(table.Last(), 0u);
    // Mended while WOPR runs: the items are listed again.
    platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", good);
    // The selection is still on the item just used: from 2 one step leads to Del product, from 3
    // none.
    for (int i = c.item; i < 3; ++i) agent_->Line_Down.Call();
    Take();
    keyboard_.Type(L"\x04");
    Key(L'\n');
    EXPECT_NE(Take().find(" 7 NIMBHOST\nEnter numb : "), std::string::npos) << c.said;
    // The next round writes new files and calls Make, which would otherwise build a second agent
    // while this one still lives.
    agent_.reset();
  }
}

TEST_F(Wopr, AddProductWithoutAProjectSaysSoUntilAKey) {
  Q::Main_Game::main_game table(Q::Main_Game::Catalogue_Capacity);
  Q::Servers::Catalogue catalogue{table, {}};
  Settings settings;
  settings.Catalogue = &catalogue;
  Make(settings);
  agent_->Line_Down.Call();
  Take();
  std::string shown;  // the screen's bytes when the key after the message is read
  keyboard_.on_key = [&](wchar_t c) {
    if (c == L'z') shown = agency_.out.Peek();
  };
  keyboard_.Type(L"Nope\r1.0.0a\rz");
  Key(L'\n');
  EXPECT_TRUE(shown.ends_with("Enter name : Nope\nVersion : 1.0.0a\nNo project named Nope\n"
                              "Press any key to continue"))
      << shown;
  EXPECT_EQ(shown.find("W. O. P. R. menu"), std::string::npos);
  const std::string out = Take();
  // Peek took nothing away, so out begins with the bytes in shown; searching from its size finds
  // only a menu drawn after the key.
  EXPECT_NE(out.find("W. O. P. R. menu", shown.size()), std::string::npos);  // then the menu
  EXPECT_FALSE(agent_->Paid());
  EXPECT_EQ(table.Last(), 0u);
}

TEST_F(Wopr, WebSearchShowsMatchesInRedAndOpensTheBrowser) {
  Settings settings;
  settings.Crawl.Start_Host = "start.test";
  settings.Crawl.Seed = 1;
  settings.Crawl.Resolve = [](const std::string&) { return std::vector<std::string>{"127.0.0.1"}; };
  settings.Crawl.Fetch = [](std::string_view, std::string_view, platform::Duration,
                            Tovan::Results::SEARCH_RESULT_TYPE& r, const std::atomic<bool>*) {
    // A pattern has to cover the whole line: foo* takes "foo bar" but not "a foo", which stays
    // white below.
    r.Lines = std::make_shared<Tovan::Results::WIDE_LINES>(
        Tovan::Results::WIDE_LINES{L"other line", L"foo bar", L"a foo"});
  };
  Make(settings);
  for (int i = 0; i < 4; ++i) agent_->Line_Down.Call();
  Take();
  // The first word is not part of the query: "x foo*" searches for foo*, as the title of the
  // results shows.
  keyboard_.Type(L"x foo*\r");
  Key(L'\n');
  ASSERT_NE(agent_->Current_Crawler(), nullptr);
  const std::string red = "\x1b[31m";
  const std::string white = "\x1b[37m";
  // The crawler finds its page on its own time, so the rows may appear after Key has returned; the
  // test waits for them.
  EXPECT_TRUE(agency_.out.Wait_For([&](const std::string& s) {
    // Rows 1 .. 3 of the results window (from line 10, column 4).
    return s.find(white + "\x1b[10;4H" + "other line") != std::string::npos &&
           s.find(red + "\x1b[11;4H" + "foo bar") != std::string::npos &&
           s.find(white + "\x1b[12;4H" + "a foo") != std::string::npos;
  })) << agency_.out.Peek();
  const std::string out = Take();
  EXPECT_NE(out.find("Web search : x foo*"), std::string::npos);
  EXPECT_NE(out.find('\a'), std::string::npos);
  EXPECT_NE(out.find("Search result for foo*"), std::string::npos);
  Key(L'\n');  // the results view: the browser on the address
  {
    std::lock_guard<std::mutex> g(run_lock_);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0], (std::vector<std::string>{"lynx", "http://start.test"}));
  }
  EXPECT_NE(Take().find("Web search"), std::string::npos);  // the menu again
  // Halt while active: the crawler stops, one line only.
  agent_->Halt.Call();
  const std::string halt = Take();
  EXPECT_NE(halt.find("WOPR process halted\n"), std::string::npos);
  EXPECT_EQ(halt.find("Halting WOPR..."), std::string::npos);
  EXPECT_FALSE(agent_->Current_Crawler()->Callable());
}

TEST_F(Wopr, OneWordSearchWithoutCrawlerStartsNothing) {
  Make();
  for (int i = 0; i < 4; ++i) agent_->Line_Down.Call();
  keyboard_.Type(L"foo*\r");
  Key(L'\n');
  // Here foo* is the first word and no second one follows, so there is no query to start a crawler
  // with.
  EXPECT_EQ(agent_->Current_Crawler(), nullptr);
  Take();
  Key(127);  // no results view: a plain key of the menu
  EXPECT_NE(Take().find("W. O. P. R. menu"), std::string::npos);
}

TEST_F(Wopr, HaltWhileSuspended) {
  Make();
  agent_->Suspend.Call();
  Take();
  agent_->Halt.Call();
  // The whole output is compared. A suspended agent announces the halt first, where the active one
  // in the web search test printed only the closing line.
  EXPECT_EQ(Take(), "Halting WOPR...\nWOPR process halted\n");
}

}  // namespace
