/*
 * Tests the activity page at two levels: Make_View on books built by hand, then the agent itself,
 * driven by keys. Make_View takes the voices, a limit date and a row capacity and gives the listed
 * rows with two panels of totals, so its tests need no screen. The agent tests first put voices or
 * a balance in place, wake the agent, type, then read the replayed screen or the balance file.
 * Output piles up until Take, so a test that counts bells takes it just before the keys it
 * measures.
 */
#include "agents/money/q-agence-activity.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "money_agents_fixture.hpp"
#include "platform/time.hpp"

namespace {

using namespace Q::Agence::Activity;
using money_test::A;
namespace Books = Q::Accountant;

// The three totals are stored as given, with no check that TTC is HT plus TVA, so a test can fill
// one and leave the others at zero. The date text is read as UTC.
Books::ABSTRACTED_VOICE Voice(std::int32_t number, std::int32_t account, const char* date,
                              const char* ht, const char* tva, const char* ttc) {
  Books::ABSTRACTED_VOICE v;
  v.Voice_Num = number;
  v.Account_Num = account;
  v.Date = platform::UTC_Time_Value(date);
  v.Total_HT = A(ht);
  v.Total_TVA = A(tva);
  v.Total_TTC = A(ttc);
  return v;
}

// One voice per account, in date order. The results expected below count account 10 as money
// brought in, 607 as Deal_In, 707 as Deal_Out and 411 not at all, so a changed amount or date here
// moves those sums.
Books::VOICE_VECTORS Books_Of_March() {
  Books::VOICE_VECTORS v;
  v.Append(Voice(1, 10, "2024-03-01 09:00:00", "1000.00", "0.00", "1000.00"));
  v.Append(Voice(2, 607, "2024-03-05 09:00:00", "100.00", "20.00", "120.00"));
  v.Append(Voice(3, 411, "2024-03-07 09:00:00", "5.00", "1.00", "6.00"));
  v.Append(Voice(4, 707, "2024-03-10 09:00:00", "300.00", "60.00", "360.00"));
  return v;
}

TEST(Activity_Totals, AccountsResultAndLimits) {
  // Listed from the 6th: voices 3 and 4. The From panel counts up to the 6th and the first
  // voice after it (3, account 411: nowhere); the To panel up to voice 4, all of them.
  Activity_View view = Make_View(Books_Of_March(), platform::UTC_Time_Value("2024-03-06 00:00:00"), 40);
  ASSERT_EQ(view.Listed.Length(), 2);
  EXPECT_EQ(view.Listed.Element(1).Voice_Num, 3);
  EXPECT_EQ(view.From_Totals.From, platform::UTC_Time_Value("2024-03-07 09:00:00"));
  EXPECT_EQ(view.From_Totals.Deal_In_TTC, A("120.00"));
  EXPECT_EQ(view.From_Totals.Deal_Out_HT, A("0.00"));
  EXPECT_EQ(view.From_Totals.Result, A("900.00"));  // 1000 - 120 + 20
  EXPECT_EQ(view.To_Totals.From, platform::UTC_Time_Value("2024-03-10 09:00:00"));
  EXPECT_EQ(view.To_Totals.Deal_Out_TTC, A("360.00"));
  EXPECT_EQ(view.To_Totals.TVA_In, A("60.00"));
  // The earlier 900 plus the sale without its TVA: 900 + 360 - 60.
  EXPECT_EQ(view.To_Totals.Result, A("1200.00"));

  // The first voice later than the limit counts: from the 1st, 8:00, voice 1 is counted.
  view = Make_View(Books_Of_March(), platform::UTC_Time_Value("2024-02-01 00:00:00"), 1);
  EXPECT_EQ(view.Listed.Length(), 1);  // the row capacity
  EXPECT_EQ(view.From_Totals.Result, A("1000.00"));
  EXPECT_EQ(view.To_Totals.Deal_In_HT, A("100.00"));  // the voice after the last listed

  // An empty book: both panels keep the default date, local midnight (TZ=Europe/Paris).
  view = Make_View(Books::VOICE_VECTORS{}, platform::Time::Clock(), 40);
  // Paris was one hour ahead of UTC on 1 January 1970, so its midnight is 23:00 of the day before
  // in UTC.
  EXPECT_EQ(platform::UTC_Image(view.From_Totals.From), "1969-12-31 23:00:00");
  EXPECT_EQ(platform::UTC_Image(view.To_Totals.From), "1969-12-31 23:00:00");
  EXPECT_EQ(view.To_Totals.Result, A("0.00"));
}

// Each amount fits alone, but their sum, 19999999998.00, does not. The overflow is reported by a
// flag and not thrown, and the rows are still listed.
TEST(Activity_Totals, ASumBeyondTheRangeLeavesThePanelsAtZero) {
  Books::VOICE_VECTORS v;
  v.Append(Voice(1, 707, "2024-03-01 09:00:00", "9999999999.00", "0.00", "0.00"));
  v.Append(Voice(2, 707, "2024-03-02 09:00:00", "9999999999.00", "0.00", "0.00"));
  Activity_View view = Make_View(v, platform::UTC_Time_Value("2024-01-01 00:00:00"), 40);
  EXPECT_TRUE(view.Overflow);
  EXPECT_EQ(view.To_Totals.Deal_Out_HT, A("0.00"));
  EXPECT_EQ(view.Listed.Length(), 2);
}

// The agent is built on agency.app, which the base class owns, so it is destroyed before the
// agency.
class Activity_Agent : public money_agents_test::Agent_Test {
 protected:
  Activity_Agent() { agent = std::make_unique<ACTIVITY_RECORD>(agency.app); }
  ~Activity_Agent() override { agent.reset(); }
  // Each character is one call of the entry, as if the keys came one by one.
  void Type(const std::wstring& keys) {
    for (wchar_t c : keys) agent->Receive_Character.Call(c);
  }
  std::unique_ptr<ACTIVITY_RECORD> agent;
};

// Typing 10 March at midnight sets the limit at 9 March 00:00:00. Voice 2, dated exactly then, is
// the first row, and voice 1, one second earlier, is left out.
TEST_F(Activity_Agent, ListsFromTheDayBeforeTheTypedDate) {
  Books::ACCOUNTANT_RECORD& books = Books::Accountant();
  for (const char* date : {"2024-03-08 23:59:59", "2024-03-09 00:00:00", "2024-03-11 12:00:00"}) {
    Books::OUTVOICE_RECORD v = Books::Null_Outvoice();
    v.Voice_Num = books.Outvoice_Count + 1;
    v.Date = platform::UTC_Time_Value(date);
    v.Total_HT = v.Total_TTC = A("10.00");
    v.Add_Outvoice(books);
  }
  agent->Wake.Call(0);
  const std::wstring header =
      L"Voice Num, Acc N , Total HT      , Total TVA    , Total TTC     , date              , Peer Name";
  EXPECT_EQ(At(14, 2, header.size() + 1), header + L" ");
  Type(L"2024-03-10 00:00:00\n");
  EXPECT_EQ(At(16, 3, 2), L" 2");
  EXPECT_EQ(At(16, 69, 19), L"2024-03-09 00:00:00");
  EXPECT_EQ(At(17, 3, 2), L" 3");
  EXPECT_EQ(At(18, 3, 2), L"  ");
  EXPECT_EQ(At(4, 2, 34), L"From         : 2024-03-09 00:00:00");
  // The column after the prompt is blank: an accepted date is cleared from the input.
  EXPECT_EQ(At(66, 2, 8), L"Date :  ");
}

// Key 20 is Ctrl-T. Settling folds the four amounts into Available: 100 + 50 - 10 + 4 = 144.00,
// and the other three become zero.
TEST_F(Activity_Agent, SettlingRewritesTheBalance) {
  Q::Balance::Balance.Available = A("100.00");
  Q::Balance::Balance.Receivable = A("50.00");
  Q::Balance::Balance.TVA_Collected = A("10.00");
  Q::Balance::Balance.TVA_Deductible = A("4.00");
  Q::Balance::Write_Balance();
  agent->Wake.Call(0);
  Type(std::wstring(1, 20));
  EXPECT_EQ(At(63, 2, 66), L" Capital :  144.00, Material : 0.00, TVA In : 0.00, TVA Out : 0.00");
  // The file holds cents in 8-byte little-endian fields: 0x3840 is 14400, or 144.00. The 48 zeros
  // are the three other fields.
  EXPECT_EQ(Hex("q.balance.balance"), "4038000000000000" + std::string(48, '0'));
}

TEST_F(Activity_Agent, TheDateInputIsBoundedAndABadDateStaysForCorrection) {
  agent->Wake.Call(0);
  // 111 characters fit at the default 240 columns, and the next one rings.
  const std::size_t room = 240 / 2 - 9;
  Type(std::wstring(room, L'9'));
  agency.out.Take();
  Type(L"9");
  EXPECT_EQ(Screen().Bells(), 1);
  Type(L"\n");
  EXPECT_EQ(Screen().Bells(), 2);
  // The output was taken after the field was filled, so this text can only come from a redraw made
  // since then.
  EXPECT_EQ(At(66, 9, room), std::wstring(room, L'9'));
}

}  // namespace
