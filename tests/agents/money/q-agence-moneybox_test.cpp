/*
 * Tests the moneybox page, where an invoice (a purchase) or an outvoice (a sale) is typed line by
 * line and then booked. Keys go in through Receive_Character: four fields make a line, Tab turns
 * to the other voice, Ctrl-R removes a line and Ctrl-T validates. Results are read from the
 * replayed screen and, for a booking, from the stocks, the balance and the files billed.txt and
 * charged.txt. Errors stop on a screen that reads a key, which the fixture answers and counts in
 * keys_read. A refused booking must leave the voice on its page and the books as they were.
 */
#include "agents/money/q-agence-moneybox.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "model/q-books_journal.hpp"
#include "platform/files.hpp"

#include "money_agents_fixture.hpp"

namespace {

using Q::Agence::Moneybox::MONEYBOX_RECORD;
using money_test::A;
namespace Stocks = Nimb::Stocks_Manager;

// Codes as Receive_Character gets them. Enter is the line feed, 10; a carriage return, 13, is just
// another control character to this page.
constexpr wchar_t Tab = 9, Enter = 10, Ctrl_A = 1, Ctrl_R = 18, Ctrl_T = 20, Del = 127;

// Takes the terminal size as parameters so that a derived fixture can run the same page on a
// smaller screen.
class Moneybox_Test : public money_agents_test::Agent_Test {
 protected:
  explicit Moneybox_Test(int lines = 67, int columns = 240) : Agent_Test(lines, columns) {
    // Stands in for the keyboard on error screens: it returns at once, so no test blocks, and
    // keys_read tells how many keys such screens have asked for.
    box = std::make_unique<MONEYBOX_RECORD>(agency.app, [this] {
      ++keys_read;
      return L' ';
    });
  }
  ~Moneybox_Test() override { box.reset(); }

  void Type(const std::wstring& keys) {
    for (wchar_t c : keys) box->Receive_Character.Call(c);
  }
  // Types one line in the order of the form: name, unit price before tax, quantity, TVA rate in
  // percent. The Enter after the rate submits the line, so bad text in a field shows its error
  // within this call.
  void Add(const std::wstring& name, const std::wstring& unit, const std::wstring& quantity,
           const std::wstring& rate) {
    Type(name + Enter + unit + Enter + quantity + Enter + rate + Enter);
  }

  std::unique_ptr<MONEYBOX_RECORD> box;
};

// Works one line through: 10.50 x 3 = 31.50, 20 % of it is 6.30, and together they make 37.80. The
// quantity is shown in exponent form, the amounts with two decimals.
TEST_F(Moneybox_Test, ALineShowsItsRowAndTheTotals) {
  box->Wake.Call(0);
  Add(L"Disk", L"10.50", L"3", L"20");
  // Row 1 of the column windows is terminal line 22; each text at its window's column + 1.
  EXPECT_EQ(At(22, 3, 2), L" 1");
  EXPECT_EQ(At(22, 11, 4), L"Disk");
  EXPECT_EQ(At(22, 29, 6), L" 10.50");
  EXPECT_EQ(At(22, 41, 12), L" 3.00000E+00");
  EXPECT_EQ(At(22, 55, 6), L" 31.50");
  EXPECT_EQ(At(22, 71, 6), L" 20.00");
  EXPECT_EQ(At(22, 81, 5), L" 6.30");
  EXPECT_EQ(At(22, 97, 6), L" 37.80");
  EXPECT_EQ(At(60, 2, 18), L"Total TTC :  37.80");
  EXPECT_EQ(At(63, 2, 20), L" Capital :  0.00, Ma");
}

TEST_F(Moneybox_Test, FieldsRingWhenFullOrEmpty) {
  box->Wake.Call(0);
  agency.out.Take();
  // Parentheses repeat one character; the braces used in other tests list several. Swapping them
  // would send different keys.
  Type(std::wstring(1, Enter));  // empty name
  Type(std::wstring(33, L'x'));  // the 33rd rings
  EXPECT_EQ(Screen().Bells(), 2);
  // The name field holds 32 characters from column 14, and the refused one leaves the column after
  // it blank.
  EXPECT_EQ(At(4, 14, 33), std::wstring(32, L'x') + L' ');
  Type(std::wstring(1, Del));
  EXPECT_EQ(At(4, 14, 32), std::wstring(31, L'x') + L' ');
}

// A new line takes the last number plus one, not the count plus one. After 2 is removed from 1, 2,
// 3, the next is 4; numbering by the count would give a second 3.
TEST_F(Moneybox_Test, LinesAreNumberedFromTheLastAndRemovedByNumber) {
  box->Wake.Call(0);
  Add(L"A", L"1", L"1", L"0");
  Add(L"B", L"2", L"1", L"0");
  Add(L"C", L"3", L"1", L"0");
  Type(std::wstring{Ctrl_R, L'2', Enter});
  Add(L"D", L"4", L"1", L"0");
  agency.out.Take();
  Type(std::wstring{Ctrl_R, Enter});  // no digits: nothing removed, prompt closed
  EXPECT_EQ(At(22, 3, 2), L" 1");
  EXPECT_EQ(At(23, 3, 2), L" 3");
  EXPECT_EQ(At(24, 3, 2), L" 4");
  // What remains is A, C and D: 1 + 3 + 4.
  EXPECT_EQ(At(60, 2, 17), L"Total TTC :  8.00");

  // Three lines held: 4 is beyond the count, the error screen, nothing removed.
  Type(std::wstring{Ctrl_R, L'4'});
  EXPECT_EQ(At(66, 2, 12), L"Line num : 4");
  Type(std::wstring(1, Enter));
  EXPECT_EQ(keys_read, 1);
  EXPECT_TRUE(agency.out.Peek().find("Invoice error\nPress any key to continue\n") !=
              std::string::npos);
  agency.out.Take();
  Type(std::wstring{Ctrl_R, L'1', Enter});
  EXPECT_EQ(At(22, 3, 2), L" 3");
  EXPECT_EQ(At(24, 3, 2), L"  ");
}

TEST_F(Moneybox_Test, ABadLineShowsTheErrorScreenAndKeepsTheVoice) {
  box->Wake.Call(0);
  Add(L"A", L"1", L"1", L"0");
  // Turns to the outvoice, so the bad line fails there and the screen is titled Outvoice. Line A
  // belongs to the invoice and must still be there after the second Tab.
  Type(std::wstring(1, Tab));
  Add(L"B", L"1,5", L"1", L"0");
  EXPECT_EQ(keys_read, 1);
  // The screen names the field and why, since the typed fields are gone after it.
  EXPECT_NE(agency.out.Peek().find("\x1b[;H\x1b[2JOutvoice error\nPrice HT \"1,5\": not a "
                                   "number\n\aPress any key to continue\n"),
            std::string::npos)
      << agency.out.Peek();
  Type(std::wstring(1, Tab));
  agency.out.Take();
  Type(std::wstring(1, 0x0d));  // another control character redraws
  EXPECT_EQ(At(22, 11, 1), L"A");
  EXPECT_EQ(At(4, 14, 1), L" ");  // the form was reset
}

// A third decimal rounds half away from zero in the price and the rate as in the quantity.
TEST_F(Moneybox_Test, APriceAndARateRoundTheirThirdDecimal) {
  box->Wake.Call(0);
  Add(L"Disk", L"1.005", L"1", L"0");
  Add(L"Net", L"100.00", L"1", L"10.005");
  EXPECT_EQ(keys_read, 0);
  EXPECT_EQ(At(22, 29, 5), L" 1.01");   // unit HT
  EXPECT_EQ(At(22, 55, 5), L" 1.01");   // total HT
  EXPECT_EQ(At(23, 71, 6), L" 10.01");  // TVA %
  EXPECT_EQ(At(23, 81, 6), L" 10.01");  // total TVA
  EXPECT_EQ(At(23, 97, 7), L" 110.01");
  EXPECT_EQ(At(60, 2, 19), L"Total TTC :  111.02");
}

// An amount beyond what the voice's totals hold names the total; the voice keeps its lines.
TEST_F(Moneybox_Test, AVoiceTotalOutOfRangeIsNamed) {
  box->Wake.Call(0);
  Add(L"Big", L"99999.99", L"99999.99", L"0");
  agency.out.Take();
  Add(L"Big", L"99999.99", L"99999.99", L"0");
  EXPECT_EQ(keys_read, 1);
  EXPECT_NE(agency.out.Peek().find("Invoice error\nTotal HT of the voice: out of range "
                                   "-9999999999.99 .. 9999999999.99\n\a"),
            std::string::npos);
  EXPECT_EQ(At(60, 2, 26), L"Total TTC :  9999998000.00");
  EXPECT_EQ(At(23, 3, 2), L"  ");
}

TEST_F(Moneybox_Test, PagingALongVoice) {
  box->Wake.Call(0);
  for (int i = 1; i <= 34; ++i) Add(L"L" + std::to_wstring(i), L"1", L"1", L"0");
  // Takes the old output first, so the row read is one that this key drew. Three characters are
  // compared to tell L1 from L10 and the like.
  auto first_row_after = [&](platform::Entry<void()>& key) {
    agency.out.Take();
    key.Call();
    return At(22, 11, 3);
  };
  EXPECT_EQ(first_row_after(box->Home), L"L1 ");
  EXPECT_EQ(first_row_after(box->Page_Down), L"L34");
  EXPECT_EQ(first_row_after(box->Page_Down), L"L2 ");
  EXPECT_EQ(first_row_after(box->Page_Up), L"L1 ");
  EXPECT_EQ(first_row_after(box->Page_Up), L"L1 ");
}

// Refresh draws a suspended page without waking it. On a page that is awake it must write nothing
// at all, not even a cursor move.
TEST_F(Moneybox_Test, RefreshDrawsOnlyWhileSuspended) {
  box->Wake.Call(0);
  box->Suspend.Call();
  agency.out.Take();
  box->Own(MONEYBOX_RECORD::Refresh_Entry).Call();
  EXPECT_TRUE(Screen().Shows(L"Moneybox DealIn"));
  EXPECT_TRUE(box->Is_Suspended());
  box->Wake.Call(120);
  agency.out.Take();
  box->Own(MONEYBOX_RECORD::Refresh_Entry).Call();
  EXPECT_EQ(agency.out.Peek(), "");
}

// The offset is added to each column: the row number moves from column 3 to 123, and the frame's
// corner stands at 121.
TEST_F(Moneybox_Test, WakingAtAnOffsetPlacesThePageThere) {
  box->Wake.Call(120);
  Add(L"Disk", L"10.50", L"3", L"20");
  EXPECT_EQ(At(22, 123, 2), L" 1");
  EXPECT_EQ(At(1, 121, 1), L"+");
}

// One Ctrl-T does the whole booking: it writes the invoice to billed.txt under number 1, puts the
// goods in the hard stocks, counts the invoice, takes the total off the balance and empties the
// page.
TEST_F(Moneybox_Test, ValidatingAnInvoicePaysStocksAndEmptiesThePage) {
  Q::Balance::Balance.Available = A("1000.00");
  Q::Balance::Write_Balance();
  box->Wake.Call(0);
  Add(L"Disk", L"10.50", L"3", L"20");
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(model_test::Split_Lines(Read("billed.txt"))[0], " 1");
  EXPECT_EQ(Stocks::Hard_Stocks().Stock_Count(), 1);
  EXPECT_EQ(Q::Accountant::Accountant().Invoice_Count, 1);
  EXPECT_EQ(At(22, 11, 4), L"    ");
  EXPECT_EQ(At(63, 2, 23), L" Capital :  962.20, Mat");  // 1000.00 - 37.80
}

TEST_F(Moneybox_Test, AFailedAppendShowsTheErrorAndKeepsTheVoice) {
  Q::Balance::Balance.Available = A("1000.00");
  Q::Balance::Write_Balance();
  // A directory under the file's name makes opening it fail, with the real file system still in
  // use.
  std::filesystem::create_directory(folder / "billed.txt");
  box->Wake.Call(0);
  Add(L"Disk", L"10.50", L"3", L"20");
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(keys_read, 1);
  // The file and the reason, as the write reported them.
  const std::string billed = (folder_path / "billed.txt").string();
  EXPECT_NE(agency.out.Peek().find("Invoice error\ncannot open " + billed +
                                   ": Is a directory\n\aPress any key to continue\n"),
            std::string::npos)
      << agency.out.Peek();
  EXPECT_EQ(At(22, 11, 4), L"Disk");
  // Read again from the file, so the check is on the stored balance and not on the one in memory.
  Q::Balance::Read_Balance();
  EXPECT_EQ(Q::Balance::Balance.Available, A("1000.00"));
  EXPECT_FALSE(Exists("q.balance.invoice_num"));
  std::filesystem::remove(folder / "billed.txt");
  // With the obstacle gone the same voice is booked, and still as number 1: the failed attempt
  // used up no number.
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(model_test::Split_Lines(Read("billed.txt"))[0], " 1");
}

// Every write fails as on a full disk.
class Disk_Full final : public platform::File_System {
 public:
  // Fails at opening, before a byte is written, with a message that carries the path and the
  // system's text for a full disk.
  std::unique_ptr<platform::Output_File> Open(const std::filesystem::path& path, bool) override {
    throw platform::Io_Error("cannot write " + path.string() + ": " + std::strerror(ENOSPC));
  }
  // Renaming and removing still act on the real files, so opening is the one step that fails.
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::filesystem::rename(from, to);
  }
  void Remove(const std::filesystem::path& path) override { std::filesystem::remove(path); }
};

// A booking that the disk refuses says which file and why under the page's error line; nothing
// is booked, the voice stays, and once there is room the same Ctrl-T books it once.
TEST_F(Moneybox_Test, AFullDiskIsNamedAndTheVoiceCanBeValidatedAgain) {
  // set_up runs the case with Initialized false, and deal_out types it on the outvoice page.
  struct Case {
    const char* name;
    bool set_up;
    bool deal_out;
    const char* title;
    const char* file;
  };
  const Case cases[] = {
      {"purchase", false, false, "Invoice error", "billed.txt"},
      {"capital", true, true, "Outvoice error", "charged.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture, so the files, balance, state and key count are set anew for
    // each.
    Clear();
    Q::Balance::Set_Folder(folder_path);
    Q::Balance::Balance.Available = A(c.set_up ? "0.00" : "1000.00");
    Q::Balance::Write_Balance();
    const std::string balance = Hex("q.balance.balance");
    agency.app.Initialized = !c.set_up;
    keys_read = 0;
    box->Wake.Call(0);
    if (c.deal_out) Type(std::wstring(1, Tab));
    Add(L"Capital", L"100", L"1", L"0");
    agency.out.Take();
    {
      Disk_Full full;
      // The full disk lasts for this one Ctrl-T; the second one finds room again.
      platform::Scoped_File_System scoped(full);
      Type(std::wstring(1, Ctrl_T));
    }
    // The error names the journal, not billed.txt or charged.txt: the booking is stopped there,
    // before the voice's own file exists.
    const std::string journal = (folder_path / Q::Books_Journal::Journal_File).string();
    EXPECT_NE(agency.out.Peek().find(std::string(c.title) + "\ncannot write " + journal +
                                     ": No space left on device\n\aPress any key to continue\n"),
              std::string::npos)
        << agency.out.Peek();
    EXPECT_EQ(keys_read, 1);
    EXPECT_EQ(At(22, 11, 7), L"Capital");
    EXPECT_EQ(Hex("q.balance.balance"), balance);
    EXPECT_FALSE(Exists(c.file));
    // Bringing in the capital ends the set-up state only once it is booked, so a failed attempt
    // must not set the flag.
    EXPECT_EQ(agency.app.Initialized, !c.set_up);

    Type(std::wstring(1, Ctrl_T));
    // Still 1: the second attempt showed no error screen.
    EXPECT_EQ(keys_read, 1);
    // One voice takes seven lines in its file, so a double booking would show as more.
    EXPECT_EQ(model_test::Split_Lines(Read(c.file)).size(), 7u);
    EXPECT_EQ(At(22, 11, 7), L"       ");
    EXPECT_TRUE(agency.app.Initialized);
  }
}

// In the normal state a sale needs its goods in stock. The refusal comes at validation, since the
// line itself was accepted.
TEST_F(Moneybox_Test, SellingWhatIsNotInStockBooksNothing) {
  box->Wake.Call(0);
  Type(std::wstring(1, Tab));
  Add(L"Ghost", L"5", L"1", L"0");
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(keys_read, 1);
  EXPECT_FALSE(Exists("charged.txt"));
  EXPECT_EQ(At(22, 11, 5), L"Ghost");
}

// In the set-up state an outvoice brings in the starting capital: it is booked under account 10,
// goes to the soft stocks and needs nothing in stock. Booking it sets Initialized, and from then
// on outvoices are ordinary sales.
TEST_F(Moneybox_Test, SetUpBringsTheCapitalIn) {
  agency.app.Initialized = false;
  box->Wake.Call(0);
  Type(std::wstring(1, Tab));
  Type(std::wstring(1, Ctrl_T));  // no line: nothing happens
  EXPECT_FALSE(agency.app.Initialized);
  Add(L"Capital", L"10000", L"1", L"0");
  Type(std::wstring(1, Ctrl_T));
  EXPECT_TRUE(agency.app.Initialized);
  // Cents in little-endian order: 0x0f4240 is 1000000, or 10000.00. The other three fields are
  // zero.
  EXPECT_EQ(Hex("q.balance.balance"), "40420f0000000000" + std::string(48, '0'));
  EXPECT_EQ(Hex("q.balance.outvoice_num"), "01000000");
  auto lines = model_test::Split_Lines(Read("charged.txt"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " 1");
  EXPECT_EQ(lines[1], " 10");
  EXPECT_EQ(lines[2], " 10000.00");
  EXPECT_EQ(lines[4], " 10000.00");
  ASSERT_EQ(Stocks::Soft_Stocks().Stock_Count(), 1);
  EXPECT_EQ(Stocks::Soft_Stocks().Stocks(1).Name, Nimb::Stock::Name_Field(L"Capital"));
  // Lines of the normal state get 707.
  Add(L"Disk", L"1", L"1", L"0");
  Stocks::STOCK_RECORD disk;
  disk.Name = Nimb::Stock::Name_Field(L"Disk");
  disk.Quantity = 5;
  Stocks::Add_Stock(Stocks::Hard_Stocks(), disk);
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(model_test::Split_Lines(Read("charged.txt"))[8], " 707");
  // Five in stock less the one sold.
  EXPECT_EQ(Stocks::Hard_Stocks().Stocks(1).Quantity, 4.0f);
}

// With no money at hand an invoice is refused in both states: it stays on its page, nothing is
// written, and the refusal stays on an error screen, with a bell, until a key is read.
TEST_F(Moneybox_Test, ARefusedInvoiceStaysOnItsPageAndTheRefusalIsSeen) {
  for (bool set_up : {true, false}) {
    SCOPED_TRACE(set_up ? "set-up state" : "normal state");
    agency.app.Initialized = !set_up;
    box->Wake.Call(0);
    // Empties the invoice. The first round's refused line is still on the page and would otherwise
    // double the total in the second.
    Type(std::wstring(1, Ctrl_A));
    Add(L"Thing", L"10", L"1", L"20");
    agency.out.Take();
    keys_read = 0;
    // The refusal is also printed on standard output, apart from the agency's own output, so both
    // are checked.
    testing::internal::CaptureStdout();
    Type(std::wstring(1, Ctrl_T));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " 0.00< 12.00\n");
    const std::string out = agency.out.Peek();
    const std::size_t screen = out.find("\x1b[;H\x1b[2JInvoice error\n 0.00< 12.00\n");
    ASSERT_NE(screen, std::string::npos) << out;
    // Searched from the error screen onward, so the bell and the prompt must follow the refusal.
    const std::size_t press = out.find("\aPress any key to continue\n", screen);
    EXPECT_NE(press, std::string::npos);
    EXPECT_EQ(keys_read, 1);
    // Then the page again, the invoice still on it.
    EXPECT_EQ(At(22, 11, 5), L"Thing");
    EXPECT_EQ(At(60, 2, 18), L"Total TTC :  12.00");
    EXPECT_FALSE(Exists("billed.txt"));
    EXPECT_EQ(agency.app.Initialized, !set_up);
  }
}

// After Ctrl-T the page wakes the agent shown before it only if that is the activity, at column
// offset 120. A previous bank agent is left alone.
TEST_F(Moneybox_Test, AValidatedInvoiceShowsThePreviousActivityAgent) {
  agency_test::Recording_Agent activity(Q::Mode_Enum::ACTIVITY, agency.app, agency.journal);
  agency_test::Recording_Agent bank(Q::Mode_Enum::BANK, agency.app, agency.journal);
  box->Wake.Call(0);
  agency.app.Previous_Agent = &bank;
  Type(std::wstring(1, Ctrl_T));
  EXPECT_TRUE(agency.journal.Take().empty());
  agency.app.Previous_Agent = &activity;
  Type(std::wstring(1, Ctrl_T));
  EXPECT_EQ(agency.journal.Take(), std::vector<std::string>{"ACTIVITY:WAKE 120"});
  // The recording agents are locals and die before the fixture's agency, so the pointer must not
  // outlive them.
  agency.app.Previous_Agent = nullptr;
}

// One line short of the 35 that the page asks for, with enough columns, so the height alone brings
// up the notice.
class Moneybox_Small : public Moneybox_Test {
 protected:
  Moneybox_Small() : Moneybox_Test(34, 240) {}
};

// The notice replaces the drawing, not the handling of keys: a full line, Ctrl-A and Page Down are
// all taken without a bell.
TEST_F(Moneybox_Small, ANoticeStandsInForThePageAndKeysStillWork) {
  box->Wake.Call(0);
  EXPECT_TRUE(Screen().Shows(L"MONEYBOX needs a terminal of 35 lines and 224 columns"));
  Add(L"Disk", L"1", L"1", L"0");
  Type(std::wstring(1, Ctrl_A));
  box->Page_Down.Call();
  EXPECT_EQ(Screen().Bells(), 0);
}

}  // namespace
