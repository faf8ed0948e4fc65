/*
 * Tests the bank page from the typed line to the saved file. Input_Operation turns a line into an
 * operation or refuses it, and Operation_Row formats one for the list; both are tested without a
 * screen. The agent tests then type lines and check that the list and total in agency.app, the
 * screen and q-bank.txt agree. A line that is refused, or that cannot be saved, must change none
 * of the stored data and stay in the input.
 */
#include "agents/money/q-agence-bank.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "model/q-bank_lines.hpp"
#include "money_agents_fixture.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Q::Agence::Bank;

// A line reads as label, comma, days, colon, sum. The cases fix the limits: days from -3 to 120,
// and a sum of 1.0E9 taken where 1.1E9 is refused. A colon may stand in the label, a second comma
// may not. With no comma the label is empty and the first character is not part of the days, so
// x5:10 gives 5 days while 5:10 is refused.
TEST(Bank_Input, Lines) {
  const platform::Time now = platform::UTC_Time_Value("2024-03-01 10:00:00");
  struct Case {
    const wchar_t* line;
    bool taken;
    // Refused cases leave these defaults, which the loop never compares.
    const wchar_t* label = L"";
    int days = 0;
    float sum = 0.0f;
  };
  const Case cases[] = {
      {L"Rent, 2:-450", true, L"Rent", 2, -450.0f},
      {L"x, -3:1", true, L"x", -3, 1.0f},
      {L"x, 120:1", true, L"x", 120, 1.0f},
      {L"x, 1:1.0E9", true, L"x", 1, 1.0e9f},
      {L"x, -4:1", false},
      {L"x, 121:1", false},
      {L"x, 1:1.1E9", false},
      {L"A, B, 1:5", false},
      {L"5:10", false},
      {L"x5:10", true, L"", 5, 10.0f},
      {L"a:b, 0: 7.5 ", true, L"a:b", 0, 7.5f},
      {L"Rent, 2", false},
      {L"Rent, 2:", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::To_UTF8(c.line));
    auto operation = Input_Operation(c.line, now);
    // An assertion that stops the test, since the checks below dereference the operation.
    ASSERT_EQ(operation.has_value(), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(*operation->LABEL, c.label);
    EXPECT_EQ(operation->SUM, c.sum);
    EXPECT_EQ(operation->STEP, 0);
    EXPECT_EQ(operation->DATE_OP, now);
    // The days count from the operation date, in steps of exactly 24 hours.
    EXPECT_EQ(operation->DATE_VAL - now, std::chrono::seconds(c.days * 86'400));
  }
  auto rent = Input_Operation(L"Rent, 2:-450", now);
  // The label is padded to 20 characters, and the value date is two days after 1 March.
  EXPECT_EQ(Operation_Row(1, *rent),
            L" 1\tRent                \t2024-03-01 10:00:00\t2024-03-03 10:00:00\t-4.50000E+02");
  // A longer label is cut at 20 characters, which keeps the columns after it in line.
  rent->LABEL = L"A label that is far too long";
  EXPECT_EQ(Operation_Row(12, *rent).substr(0, 24), L" 12\tA label that is far ");
}

// Owns the agent under test, built on the base class's agency.app and destroyed before it.
class Bank_Agent : public money_agents_test::Agent_Test {
 protected:
  Bank_Agent() { agent = std::make_unique<BANK_RECORD>(agency.app); }
  ~Bank_Agent() override { agent.reset(); }
  void Type(const std::wstring& keys) {
    for (wchar_t c : keys) agent->Receive_Character.Call(c);
  }
  std::unique_ptr<BANK_RECORD> agent;
};

TEST_F(Bank_Agent, AnEmptyLedgerAndAnEnteredOperation) {
  agent->Wake.Call(0);
  EXPECT_EQ(At(64, 80, 20), L"Total :  0.00000E+00");
  EXPECT_EQ(At(66, 1, 7), L"Line : ");
  EXPECT_EQ(At(2, 2, 6), L"Num op");
  Type(L"Rent, 2:-450\n");
  EXPECT_EQ(agency.app.Bank_Lines.Length(), 1);
  EXPECT_EQ(agency.app.Bank_Total, -450.0f);
  EXPECT_EQ(At(64, 80, 20), L"Total : -4.50000E+02");
  EXPECT_NE(agency.out.Peek().find(Ansi_Control::Cursor_At(4, 1) + " 1\tRent                \t"), std::string::npos);

  agency.out.Take();
  Type(L"bad line\n");
  EXPECT_EQ(Screen().Bells(), 1);
  EXPECT_EQ(agency.app.Bank_Lines.Length(), 1);
  EXPECT_EQ(At(66, 1, 15), L"Line : bad line");
}

// The file is read back into fresh vectors, so these checks do not lean on what the agent holds in
// memory.
TEST_F(Bank_Agent, AnAcceptedLineIsSavedAtOnceAndAFailedSaveTakesNothing) {
  agent->Wake.Call(0);
  Type(L"Rent, 2:-450\n");
  Q::Accounts_Manager::Operation_Vectors on_file;
  float total = 0.0f;
  Q::Bank_Lines::Read_Bank_Lines(folder / "q-bank.txt", on_file, total);
  ASSERT_EQ(on_file.Length(), 1);
  EXPECT_EQ(on_file.Element(1).LABEL, std::wstring(L"Rent"));
  EXPECT_EQ(on_file.Element(1).SUM, -450.0f);

  const std::string file = Read("q-bank.txt");
  agency.out.Take();
  {
    platform::Failing_File_System failing(5);
    platform::Scoped_File_System scope(failing);
    Type(L"Salary, 0:1200\n");
  }
  EXPECT_EQ(Screen().Bells(), 1);
  EXPECT_EQ(agency.app.Bank_Lines.Length(), 1);
  EXPECT_EQ(agency.app.Bank_Total, -450.0f);
  EXPECT_EQ(Read("q-bank.txt"), file);
  EXPECT_EQ(At(66, 1, 21), L"Line : Salary, 0:1200");  // kept for another try

  // Enter alone sends the kept line again: -450 + 1200 = 750.
  Type(L"\n");
  Q::Accounts_Manager::Operation_Vectors again;
  total = 0.0f;
  Q::Bank_Lines::Read_Bank_Lines(folder / "q-bank.txt", again, total);
  EXPECT_EQ(again.Length(), 2);
  EXPECT_EQ(total, 750.0f);
  EXPECT_EQ(agency.app.Bank_Total, 750.0f);
}

TEST_F(Bank_Agent, RowsStayInsideTheWindow) {
  for (int i = 0; i < 80; ++i) {
    Q::Accounts_Manager::OPERATION_RECORD operation;
    operation.LABEL = L"op" + std::to_wstring(i + 1);
    operation.SUM = 1.0f;
    agency.app.Bank_Lines.Append(operation);
  }
  agent->Wake.Call(0);
  const std::string out = agency.out.Peek();
  EXPECT_NE(out.find(Ansi_Control::Cursor_At(63, 1) + " 60\t"), std::string::npos);  // the last interior line, L - 4
  EXPECT_EQ(out.find(Ansi_Control::Cursor_At(64, 1)), std::string::npos);
  EXPECT_EQ(out.find(" 61\t"), std::string::npos);
  // Emptied so that the heading found next can only come from the redraw made by Page Down.
  agency.out.Take();
  agent->Page_Down.Call();  // Top 62 + Half 31 is beyond the 80th: Top stays, First 1
  EXPECT_NE(agency.out.Peek().find(Ansi_Control::Cursor_At(1, 1) + "Num op"), std::string::npos);
}

}  // namespace
