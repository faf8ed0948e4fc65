/*
 * Drives the stocks agent through its entries on a simulated terminal and checks three things
 * after each step: the cells on the screen, the tables in memory and the stock files on disk. The
 * tables are filled before Wake, then keys go one by one into Receive_Character, as if typed.
 * Captured output builds up until it is taken, so a test empties it before a step whose bells or
 * messages it counts.
 */
#include "agents/money/q-agence-stocks.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "money_agents_fixture.hpp"
#include "platform/files.hpp"

namespace {

using Q::Agence::Stocks::STOCKS_RECORD;
namespace Manager = Nimb::Stocks_Manager;

constexpr wchar_t Tab = 9, Enter = 10, Ctrl_E = 5;

class Stocks_Agent : public money_agents_test::Agent_Test {
 protected:
  explicit Stocks_Agent(int lines = 67) : Agent_Test(lines, 240) {
    // The callback stands in for the wait after "Press any key": it answers at once, so no test
    // blocks, and keys_read tells how often the agent waited.
    agent = std::make_unique<STOCKS_RECORD>(agency.app, [this] {
      ++keys_read;
      return L' ';
    });
  }
  ~Stocks_Agent() override { agent.reset(); }
  void Type(const std::wstring& keys) {
    for (wchar_t c : keys) agent->Receive_Character.Call(c);
  }
  // Row i is named S<i> and holds a quantity of i, so expected values follow from the name: S3
  // starts at 3.
  static void Fill(Manager::STOCK_TABLE& table, int count) {
    for (int i = 1; i <= count; ++i) {
      Nimb::Stock::STOCK_RECORD s;
      s.Number = i;
      s.Name = Nimb::Stock::Name_Field(L"S" + std::to_wstring(i));
      s.Quantity = static_cast<float>(i);
      Manager::Add_Stock(table, s);
    }
  }
  std::unique_ptr<STOCKS_RECORD> agent;
};

TEST_F(Stocks_Agent, ANewStartShowsTheSoftwarePage) {
  agent->Wake.Call(0);
  EXPECT_TRUE(Screen().Shows(L"Software Stocks : Update stock"));
  const std::wstring header =
      L"N    , Name                        , Quantity      , Unit HT     , TVA rate";
  EXPECT_EQ(At(12, 2, header.size() + 1), header + L" ");
  Type(std::wstring(1, Tab));
  EXPECT_TRUE(Screen().Shows(L"Hardware Stocks : Update stock"));
  // This entry writes another title than Tab does, with two spaces before the colon and a small u,
  // so the check cannot pass on the text Tab left.
  agent->Own(STOCKS_RECORD::Redraw_Entry).Call();
  EXPECT_TRUE(Screen().Shows(L"Hardware Stocks  : update stock"));
}

TEST_F(Stocks_Agent, UpdatingByNameAndItsErrors) {
  Fill(Manager::Soft_Stocks(), 2);
  agent->Wake.Call(0);
  // The typed quantity is added to the stock, not put in its place: 2 + (-0.5) = 1.5.
  Type(L"S2\n-0.5\n");
  EXPECT_EQ(Manager::Soft_Stocks().Stocks(2).Quantity, 1.5f);
  EXPECT_EQ(At(16, 39, 12), L" 1.50000E+00");

  const Manager::STOCK_TABLE before = Manager::Soft_Stocks();
  for (const wchar_t* keys : {L"S1\nabc\n", L"Nobody\n1\n", L"S1\n100000\n"}) {
    agency.out.Take();
    Type(keys);
    EXPECT_TRUE(agency.out.Peek().find("Stocks Error\nPress any key to continue\n") !=
                std::string::npos);
    EXPECT_EQ(Manager::Soft_Stocks(), before);
    EXPECT_EQ(At(4, 14, 6), L"      ");  // the form is empty again
  }
  EXPECT_EQ(keys_read, 3);
}

TEST_F(Stocks_Agent, FieldsRing) {
  agent->Wake.Call(0);
  agency.out.Take();
  Type(std::wstring(1, Enter));
  Type(std::wstring(33, L'n'));
  // The name takes 32 letters. The two bells are for Enter on the empty name, which stays in that
  // field, and for the 33rd letter, which is dropped.
  EXPECT_EQ(Screen().Bells(), 2);
  EXPECT_EQ(At(4, 14, 33), std::wstring(32, L'n') + L' ');
}

TEST_F(Stocks_Agent, TheLinePromptRemovesByNumber) {
  Fill(Manager::Soft_Stocks(), 9);
  agent->Wake.Call(0);
  Type(std::wstring{Ctrl_E, L'7', Enter});
  EXPECT_EQ(Manager::Soft_Stocks().Stock_Count(), 8);
  EXPECT_FALSE(Manager::Is_Stock(Manager::Soft_Stocks(), L"S7"));
  // The second 7 removes nothing although eight rows remain, so the prompt goes by stock number,
  // not by position.
  for (const wchar_t* number : {L"0", L"99999", L"7", L"x"}) {
    Type(std::wstring(1, Ctrl_E) + number + Enter);
    EXPECT_EQ(Manager::Soft_Stocks().Stock_Count(), 8);
  }
  Type(std::wstring{Ctrl_E, L'1', L'2'});
  EXPECT_EQ(At(66, 2, 13), L"Line num : 12");
}

// Every change reaches its stock file at once; a save that fails rings and leaves the table
// as its file has it.
TEST_F(Stocks_Agent, ChangesAreSavedAtOnceAndAFailedSaveChangesNothing) {
  Fill(Manager::Hard_Stocks(), 3);
  agent->Wake.Call(0);
  Type(std::wstring(1, Tab));
  Type(L"S2\n4\n");
  Manager::STOCK_TABLE on_file(128);
  Manager::Load_Table(on_file, folder / "hardstock.txt");
  EXPECT_EQ(on_file, Manager::Hard_Stocks());
  EXPECT_EQ(on_file.Stocks(2).Quantity, 6.0f);
  EXPECT_FALSE(Exists("softstock.txt"));

  Type(std::wstring{Ctrl_E, L'1', Enter});
  Manager::Load_Table(on_file, folder / "hardstock.txt");
  EXPECT_EQ(on_file.Stock_Count(), 2);
  EXPECT_EQ(on_file, Manager::Hard_Stocks());

  const std::string file = Read("hardstock.txt");
  const Manager::STOCK_TABLE before = Manager::Hard_Stocks();
  for (const std::wstring& keys : {std::wstring(L"S3\n1\n"), std::wstring{Ctrl_E, L'2', Enter}}) {
    agency.out.Take();
    {
      // The failing file system covers the typing alone; its scope ends before Read, which needs
      // the real files.
      platform::Failing_File_System failing(0);
      platform::Scoped_File_System scope(failing);
      Type(keys);
    }
    EXPECT_EQ(Screen().Bells(), 1);
    EXPECT_EQ(Manager::Hard_Stocks(), before);
    EXPECT_EQ(Read("hardstock.txt"), file);
  }
  EXPECT_EQ(keys_read, 0);  // a failed save is no "Stocks Error"
}

class Stocks_Paging : public Stocks_Agent {
 protected:
  Stocks_Paging() : Stocks_Agent(39) {}  // P = 20
};

TEST_F(Stocks_Paging, PagesOfTwentyRows) {
  Fill(Manager::Soft_Stocks(), 30);
  agent->Wake.Call(0);
  auto first_row_after = [&](platform::Entry<void()>& key) {
    agency.out.Take();
    key.Call();
    return At(15, 3, 3);
  };
  EXPECT_EQ(first_row_after(agent->Page_Down), L" 21");
  EXPECT_EQ(At(24, 3, 3), L" 30");
  EXPECT_EQ(first_row_after(agent->Page_Down), L"   ");
  EXPECT_EQ(Screen().Bells(), 0);
  first_row_after(agent->Page_Down);
  EXPECT_EQ(Screen().Bells(), 1);
  // The offset runs 0, 20, then stops at the count, 30, which shows an empty page. Going back 20
  // gives 10, so the first row is 11 and not 21.
  EXPECT_EQ(first_row_after(agent->Page_Up), L" 11");
  Type(std::wstring(1, Tab));  // the offset is kept across pages
  EXPECT_EQ(At(15, 3, 3), L"   ");
}

}  // namespace
