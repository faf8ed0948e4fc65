/*
 * Checks voices, the money they move and the files they are kept in. The Voices tests stay in
 * memory and look at line totals, capacity and equality. The Accountant_Test ones also use a
 * folder, the shared Q::Balance::Balance, the stock tables and the books returned by Accountant().
 * A booking call touches the voice file, a counter, the balance, the stocks and the books
 * together, so these tests compare them before and after a failure. An opening Balance set for a
 * payment or booking is written at once, so that memory and file agree when the call starts.
 */
#include "model/q-accountant.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "lib/q/q-errors.hpp"
#include "money_test_support.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Q::Accountant;
using money_test::A;
using money_test::Line;
namespace Stocks = Nimb::Stocks_Manager;

class Accountant_Test : public money_test::Money_Test {
 protected:
  // Gives the full path that the save, restore and booking calls take; Read, Write, Exists and Hex
  // take the bare name instead.
  std::filesystem::path File(const char* name) const { return folder / name; }
};

TEST(Voices, AddAndRemoveKeepTotalsAndNumbers) {
  INVOICE_RECORD v = Null_Invoice();
  v.Add_Line(Line(1, L"A", "1.00", 1, "1.00", "0.20", "1.20"));
  v.Add_Line(Line(2, L"B", "2.00", 1, "2.00", "0.40", "2.40"));
  v.Add_Line(Line(3, L"C", "3.00", 1, "3.00", "0.60", "3.60"));
  v.Remove_Line(2);
  EXPECT_EQ(v.Line_Count, 2);
  EXPECT_EQ(v.Voice_Lines(2).Number, 3);
  EXPECT_EQ(v.Voice_Lines(3), Null_Line());
  EXPECT_EQ(v.Total_HT, A("4.00"));
  EXPECT_EQ(v.Total_TVA, A("0.80"));
  EXPECT_EQ(v.Total_TTC, A("4.80"));

  // Within Line_Count but no line has that number: nothing; beyond it: the named failure.
  INVOICE_RECORD before = v;
  v.Remove_Line(2);
  EXPECT_EQ(v, before);
  try {
    // The bound is Line_Count, now 2, so 3 is refused although the remaining line C carries that
    // number.
    v.Remove_Line(3);
    ADD_FAILURE();
  } catch (const Q::Errors::SPEC_ERROR& e) {
    EXPECT_STREQ(e.what(), "q-accountant:155");
  }
  EXPECT_THROW(v.Remove_Line(0), Q::Errors::SPEC_ERROR);
  EXPECT_EQ(v, before);
}

TEST(Voices, AFullVoiceOrATotalOutOfRangeChangesNothing) {
  // The constructor's argument is the number of lines the voice can hold, so the second line has
  // no place.
  ABSTRACTED_VOICE small(1);
  small.Add_Line(Line(1, L"A", "1.00", 1, "1.00", "0.00", "1.00"));
  ABSTRACTED_VOICE before = small;
  EXPECT_THROW(small.Add_Line(Line(2, L"B", "1.00", 1, "1.00", "0.00", "1.00")),
               platform::Constraint_Error);
  EXPECT_EQ(small, before);

  // 9999999999.99 + 0.01 leaves the range of an amount, while the other two totals would still fit
  // at 5.00. The comparison after the throw shows that neither of those was raised, nor the line
  // kept, before the failing sum was found.
  OUTVOICE_RECORD v = Null_Outvoice();
  v.Add_Line(Line(1, L"A", "1.00", 1, "9999999999.99", "0.00", "0.00"));
  before = v;
  EXPECT_THROW(v.Add_Line(Line(2, L"B", "1.00", 1, "0.01", "5.00", "5.00")),
               platform::Constraint_Error);
  EXPECT_EQ(v, before);
}

TEST(Voices, EqualityCopyAndDefaults) {
  EXPECT_EQ(Null_Invoice().Account_Num, 607);
  EXPECT_EQ(Null_Outvoice().Account_Num, 707);
  EXPECT_EQ(Null_Invoice().Max_Lines, 256);
  EXPECT_EQ(Null_Line().First_Date, platform::Time::Of_Local(1970, 1, 1));
  EXPECT_EQ(Accountant().Max_Voices, 8092);
  // Slots count from 1, so 8092 is the last one. An untouched slot has account 10, unlike the 607
  // of Null_Invoice, so the two are not interchangeable as an empty value.
  EXPECT_EQ(Accountant().Invoices(8092).Account_Num, 10);
  EXPECT_THROW(Accountant().Invoices(8093), platform::Constraint_Error);

  INVOICE_RECORD a = Null_Invoice();
  INVOICE_RECORD b = Null_Invoice();
  a.Add_Line(Line(1, L"A", "1.00", 1, "1.00", "0.00", "1.00"));
  b.Add_Line(Line(1, L"A", "1.00", 1, "1.00", "0.00", "1.00"));
  // Two calls of Line need not give the same dates. Copying them over leaves the fields under test
  // as the possible difference.
  b.Edit_Line(1).First_Date = a.Voice_Lines(1).First_Date;
  b.Edit_Line(1).Second_Date = a.Voice_Lines(1).Second_Date;
  EXPECT_EQ(a, b);
  b.Edit_Line(1).Quantity = -0.0f;
  a.Edit_Line(1).Quantity = 0.0f;
  EXPECT_EQ(a, b);  // quantities compare as numbers
  b.Edit_Line(1).Second_Name = Nimb::Stock::Name_Field(L"x");
  EXPECT_NE(a, b);

  OUTVOICE_RECORD target = Null_Outvoice();
  Copy_Voice(target, a);
  EXPECT_EQ(static_cast<const ABSTRACTED_VOICE&>(target), static_cast<const ABSTRACTED_VOICE&>(a));
  // Both voices must have the same capacity: 3 slots do not go into a voice of 256, and the target
  // keeps the one line it got from the copy before.
  ABSTRACTED_VOICE other(3);
  EXPECT_THROW(Copy_Voice(target, other), platform::Constraint_Error);
  EXPECT_EQ(target.Line_Count, 1);
}

TEST_F(Accountant_Test, TheFirstVoiceSavedMakesSevenLines) {
  INVOICE_RECORD v = Null_Invoice();
  v.Total_HT = A("1234.5");
  v.Total_TVA = A("-0.05");
  v.Total_TTC = A("1234.45");
  EXPECT_TRUE(v.Save_Invoice(File("billed.txt")));
  std::string text = Read("billed.txt");
  // With the line ends: 3 + 5 + 9 + 6 + 9 + 33 + 20 = 85. Numbers that are not negative start with
  // a blank where the minus would be, and an empty peer name is still 32 blanks.
  EXPECT_EQ(text.size(), 85u);
  EXPECT_EQ(model_test::Split_Lines(text),
            (std::vector<std::string>{" 0", " 607", " 1234.50", "-0.05", " 1234.45",
                                      std::string(32, ' '), "1969-12-31 23:00:00"}));

  // The seven lines have no place for the voice's own lines, so a restore brings back number,
  // account, totals, name and date. It returns how many voices were read.
  INVOICE_TABLE table(4);
  EXPECT_EQ(Restore_Invoices(table, File("billed.txt")), 1);
  EXPECT_EQ(table(1).Total_HT, A("1234.50"));
  EXPECT_EQ(table(1).Date, v.Date);
  EXPECT_EQ(table(1).Account_Num, 607);
}

TEST_F(Accountant_Test, SavingToAFolderFailsQuietly) {
  // A folder in the file's place makes the append fail. Save_Invoice reports that by returning
  // false, where the booking calls further down throw Io_Error.
  std::filesystem::create_directory(File("billed.txt"));
  EXPECT_FALSE(Null_Invoice().Save_Invoice(File("billed.txt")));
}

TEST_F(Accountant_Test, BadVoiceFilesStopTheRestore) {
  const std::string good = " 1\n 707\n 1.00\n 0.20\n 1.20\n" + std::string(32, ' ') +
                           "\n2024-05-01 10:00:00\n";
  auto voice_with_name = [](const std::string& name) {
    return " 2\n 707\n 1.00\n 0.20\n 1.20\n" + name + "\n2024-05-01 10:00:00\n";
  };
  enum class Kind { End, Constraint, Encoding };
  struct Case {
    std::string text;
    Kind kind;
    std::string message;  // names the file and the line where reading stopped
  };
  const std::string tail = " 707\n 1.00\n 0.20\n 1.20\n" + std::string(32, ' ') +
                           "\n2024-05-01 10:00:00\n";
  // Each text is a valid voice followed by one with a single defect. The literal after \xdf is
  // split in two because the hex escape would otherwise take in the digit 1 that follows it.
  const Case bad[] = {
      {good + voice_with_name(std::string(31, 'x')), Kind::Constraint,
       "charged.txt:13: a peer name of 31 characters, 32 expected"},
      {good + voice_with_name(std::string(33, 'x')), Kind::Constraint,
       "charged.txt:13: a peer name of 33 characters, 32 expected"},
      {good + " -1\n" + tail, Kind::Constraint,
       "charged.txt:8: not a voice number (an integer, at least 0)"},
      {good + " 2\n 9\n 1.00\n 0.20\n 1.20\n" + std::string(32, ' ') + "\n2024-05-01 10:00:00\n",
       Kind::Constraint, "charged.txt:9: not an account number (10 .. 899999)"},
      {good + " 2\n 707\n 1,00\n 0.20\n 1.20\n" + std::string(32, ' ') + "\n2024-05-01 10:00:00\n",
       Kind::Constraint, "charged.txt:10: not an amount before VAT (12.50)"},
      {good + " 2\n 707\n 1.00\n 0.20\n 1.20\n" + std::string(32, ' ') + "\n2024-13-01 10:00:00\n",
       Kind::Constraint, "charged.txt:14: not a date (YYYY-MM-DD HH:MM:SS)"},
      // Cut inside the second voice.
      {good + " 2\n 707\n 1.00\n", Kind::End,
       "charged.txt: ends after line 10, inside voice 2 (7 lines a voice)"},
      // Bytes flipped: the third amount's first byte, then a byte of the name (not UTF-8).
      {good + " 2\n 707\n 1.00\n 0.20\n\xdf" "1.20\n" + std::string(32, ' ') +
           "\n2024-05-01 10:00:00\n",
       Kind::Encoding, "charged.txt:12: not UTF-8 (byte 1)"},
      {good + " 2\n 707\n 1.00\n 0.20\n 1.20\n" + std::string(5, ' ') + "\xa0" +
           std::string(26, ' ') + "\n2024-05-01 10:00:00\n",
       Kind::Encoding, "charged.txt:13: not UTF-8 (byte 6)"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.message);
    Write("charged.txt", c.text);
    OUTVOICE_TABLE table(10);
    std::string message;
    Kind kind{};
    try {
      Restore_Outvoices(table, File("charged.txt"));
      ADD_FAILURE() << "accepted";
    } catch (const platform::End_Error& e) {
      kind = Kind::End;
      message = e.what();
    } catch (const platform::Constraint_Error& e) {
      kind = Kind::Constraint;
      message = e.what();
    } catch (const platform::Encoding_Error& e) {
      kind = Kind::Encoding;
      message = e.what();
    }
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(table(1).Voice_Num, 1);  // the voices before stay
  }
  // Something other than a file of that name is refused with its name, not taken as empty.
  std::filesystem::remove(File("charged.txt"));
  std::filesystem::create_directory(File("charged.txt"));
  {
    OUTVOICE_TABLE table(10);
    try {
      Restore_Outvoices(table, File("charged.txt"));
      ADD_FAILURE() << "a folder restored";
    } catch (const platform::Io_Error& e) {
      EXPECT_NE(std::string(e.what()).find("charged.txt: Is a directory"), std::string::npos)
          << e.what();
    }
  }
  // The folder has to go before a file of the same name can be written. An empty file is valid and
  // holds no voices, unlike one that ends inside a voice.
  std::filesystem::remove(File("charged.txt"));
  Write("charged.txt", "");
  OUTVOICE_TABLE table(10);
  EXPECT_EQ(Restore_Outvoices(table, File("charged.txt")), 0);
  // The name is 32 characters but 34 bytes, since two of its letters take two bytes in UTF-8: the
  // length is checked after decoding. The file's first voice is numbered 2, so numbers need not
  // start at 1.
  Write("charged.txt", voice_with_name("Ünïcode name of thirty-two chars"));
  EXPECT_EQ(Restore_Outvoices(table, File("charged.txt")), 1);
}

TEST_F(Accountant_Test, The8093rdVoiceStopsTheRestore) {
  std::string one = Voice_Text(Null_Invoice());
  std::string text;
  for (int i = 0; i < 8092; ++i) text += one;
  Write("billed.txt", text);
  ACCOUNTANT_RECORD& books = Accountant();
  EXPECT_EQ(Restore_Invoices(books.Invoices, File("billed.txt")), 8092);
  // Restore_Invoices gets the table alone and cannot set the count of the books, so the caller
  // does. Without this the books would look empty and Add_Invoice would not meet its limit.
  books.Invoice_Count = 8092;
  Null_Invoice().Add_Invoice(books);  // a full table takes nothing, silently
  EXPECT_EQ(books.Invoice_Count, 8092);
  Write("billed.txt", text + one);
  try {
    Restore_Invoices(books.Invoices, File("billed.txt"));
    ADD_FAILURE() << "8093 voices restored";
  } catch (const platform::Constraint_Error& e) {
    // The first line of the voice that has no slot.
    EXPECT_STREQ(e.what(), "billed.txt:56645: more than 8092 voices");
  }
}

TEST_F(Accountant_Test, PayingAndSettling) {
  Q::Balance::Balance.Available = A("120.00");
  // Can_Pay_Invoice is given no balance, so the opening amount is put in the file as well as in
  // memory.
  Q::Balance::Write_Balance();
  INVOICE_RECORD v = Null_Invoice();
  v.Total_HT = A("200.00");
  v.Total_TTC = A("250.00");
  // Each refused check prints a line with the available amount and the total it fell short of.
  // That total is the TTC of 250.00, not the HT of 200.00.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(v.Pay_Invoice(Q::Balance::Balance));
  EXPECT_FALSE(Can_Pay_Invoice(v));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 120.00< 250.00\n 120.00< 250.00\n");
  EXPECT_EQ(Q::Balance::Balance.Available, A("120.00"));

  // An amount equal to what is available can be paid: 120.00 - 120.00 = 0.00. Total_TVA is not set
  // on this voice, so the deductible 20.00 comes from TTC less HT, 120.00 - 100.00.
  v.Total_HT = A("100.00");
  v.Total_TTC = A("120.00");
  EXPECT_TRUE(v.Pay_Invoice(Q::Balance::Balance));
  EXPECT_EQ(Q::Balance::Balance.Available, A("0.00"));
  EXPECT_EQ(Q::Balance::Balance.TVA_Deductible, A("20.00"));

  // A TTC of zero is always paid, even with money owed.
  Q::Balance::Balance.Available = A("-5.00");
  Q::Balance::Write_Balance();
  EXPECT_TRUE(Null_Invoice().Pay_Invoice(Q::Balance::Balance));

  // Settling brings in the receivable and pays the VAT collected less the VAT deductible: 100.00 +
  // 50.00 - (10.00 - 4.00) = 144.00. The three settled fields then go to zero.
  BALANCE_RECORD b;
  b.Available = A("100.00");
  b.Receivable = A("50.00");
  b.TVA_Collected = A("10.00");
  b.TVA_Deductible = A("4.00");
  Settle_Balance(b, Accountant());
  EXPECT_EQ(b.Available, A("144.00"));
  EXPECT_EQ(b.Receivable, A("0.00"));
  EXPECT_EQ(b.TVA_Collected, A("0.00"));
  EXPECT_EQ(b.TVA_Deductible, A("0.00"));

  // 9999999999.00 + 5.00 is out of range. The receivable must still be there after the throw, or
  // the money would be lost from both fields.
  b.Available = A("9999999999.00");
  b.Receivable = A("5.00");
  BALANCE_RECORD before = b;
  EXPECT_THROW(Settle_Balance(b, Accountant()), platform::Constraint_Error);
  EXPECT_EQ(b, before);
}

TEST_F(Accountant_Test, RemoveVoiceMovesTheLaterOnesDown) {
  ACCOUNTANT_RECORD books(4);
  for (int n : {5, 6, 7}) {
    OUTVOICE_RECORD v = Null_Outvoice();
    v.Voice_Num = n;
    v.Add_Outvoice(books);
  }
  // The argument is a voice number, not a slot: 6 is in slot 2, and 7 moves down into it. No voice
  // is numbered 9, so the second call does nothing. The slot freed at the end is reset to
  // Null_Outvoice.
  Remove_Outvoice(books, 6);
  Remove_Outvoice(books, 9);
  EXPECT_EQ(books.Outvoice_Count, 2);
  EXPECT_EQ(books.Outvoices(2).Voice_Num, 7);
  EXPECT_EQ(books.Outvoices(3), Null_Outvoice());
}

// ---- Booking sequences.

TEST_F(Accountant_Test, APaidInvoiceIsNumberedFiledAndStocked) {
  Q::Balance::Balance.Available = A("1000.00");
  Q::Balance::Write_Balance();
  // Counters are four bytes, lowest first, and hold the last number given; the invoice therefore
  // becomes 42, or 2a in hex.
  Write("q.balance.invoice_num", std::string("\x29\0\0\0", 4));  // 41
  Stocks::STOCK_RECORD disk;
  disk.Number = 1;
  disk.Name = Nimb::Stock::Name_Field(L"Disk");
  disk.Quantity = 3;
  Stocks::Add_Stock(Stocks::Hard_Stocks(), disk);
  // This is the last stock number in use. Cable is not in stock yet and is added with the next
  // one, 2.
  Stocks::Hard_Number = 1;

  INVOICE_RECORD v = Null_Invoice();
  v.Add_Line(Line(1, L"Disk", "50.00", 2, "100.00", "20.00", "120.00"));
  v.Add_Line(Line(2, L"Cable", "1.00", 1, "1.00", "0.00", "1.00"));
  ASSERT_TRUE(Pay_And_File_Invoice(v, File("billed.txt"), Accountant(), Stock_Move::HARD_IN));
  EXPECT_EQ(v.Voice_Num, 42);
  EXPECT_EQ(Hex("q.balance.invoice_num"), "2a000000");
  // Reading the file again proves that the payment was written and not just made in memory:
  // 1000.00 - 120.00 - 1.00 = 879.00.
  Q::Balance::Read_Balance();
  EXPECT_EQ(Q::Balance::Balance.Available, A("879.00"));
  EXPECT_EQ(Accountant().Invoice_Count, 1);
  EXPECT_EQ(Accountant().Invoices(1).Voice_Num, 42);
  // Disk is matched by name, so its 3 grow by the 2 bought, and the stock takes its unit price
  // from the voice line.
  EXPECT_EQ(Stocks::Hard_Stocks().Stocks(1).Quantity, 5.0f);
  EXPECT_EQ(Stocks::Hard_Stocks().Stocks(1).Unit_HT.Image(), " 50.00");
  EXPECT_EQ(Stocks::Hard_Stocks().Stocks(2).Number, 2);
  EXPECT_EQ(model_test::Split_Lines(Read("billed.txt"))[0], " 42");
}

TEST_F(Accountant_Test, AFailedCheckChangesNothing) {
  Q::Balance::Balance.Available = A("1000.00");
  Q::Balance::Write_Balance();
  Stocks::STOCK_RECORD disk;
  disk.Name = Nimb::Stock::Name_Field(L"Disk");
  // Buying 2 more would make 100001, more than a stock may hold, which is what refuses the
  // purchase below.
  disk.Quantity = 99'999.0f;
  Stocks::Add_Stock(Stocks::Hard_Stocks(), disk);
  const Stocks::STOCK_TABLE hard = Stocks::Hard_Stocks();

  // Disk could be sold but Nothing is not in stock. The whole sale must be refused before Disk is
  // drawn from, which the comparison with the saved table shows.
  OUTVOICE_RECORD sale = Null_Outvoice();
  sale.Add_Line(Line(1, L"Disk", "1.00", 1, "1.00", "0.00", "1.00", 707));
  sale.Add_Line(Line(2, L"Nothing", "1.00", 1, "1.00", "0.00", "1.00", 707));
  const OUTVOICE_RECORD sale_before = sale;
  EXPECT_THROW(Book_And_File_Outvoice(sale, File("charged.txt"), Accountant(),
                                      Stock_Move::HARD_OUT, false),
               Stocks::NOT_AN_STOCK);
  INVOICE_RECORD buy = Null_Invoice();
  buy.Add_Line(Line(1, L"Disk", "1.00", 2, "2.00", "0.00", "2.00"));
  EXPECT_THROW(Pay_And_File_Invoice(buy, File("billed.txt"), Accountant(), Stock_Move::HARD_IN),
               Q::Errors::SPEC_ERROR);
  // Books without a single slot, and no stock move, leave the full table as the reason for this
  // refusal.
  ACCOUNTANT_RECORD full(0);
  EXPECT_THROW(Pay_And_File_Invoice(buy, File("billed.txt"), full, Stock_Move::NONE),
               Q::Errors::SPEC_ERROR);

  // Equality here covers the voice as the caller holds it, so a refused sale can be corrected and
  // booked again.
  EXPECT_EQ(sale, sale_before);
  EXPECT_EQ(Stocks::Hard_Stocks(), hard);
  EXPECT_FALSE(Exists("charged.txt"));
  EXPECT_FALSE(Exists("billed.txt"));
  EXPECT_FALSE(Exists("q.balance.invoice_num"));
  EXPECT_FALSE(Exists("q.balance.outvoice_num"));
  Q::Balance::Read_Balance();
  EXPECT_EQ(Q::Balance::Balance.Available, A("1000.00"));
  EXPECT_EQ(Q::Balance::Balance.Receivable, A("0.00"));
}

TEST_F(Accountant_Test, ACutAppendPaysNothingAndTheRetryPaysOnce) {
  Q::Balance::Balance.Available = A("500.00");
  Q::Balance::Write_Balance();
  INVOICE_RECORD first = Null_Invoice();
  first.Peer_Name = Nimb::Stock::Name_Field(L"Supplier");
  first.Add_Line(Line(1, L"Disk", "10.50", 3, "31.50", "6.20", "37.70"));
  ASSERT_TRUE(Pay_And_File_Invoice(first, File("billed.txt"), Accountant(), Stock_Move::HARD_IN));
  const std::string billed = Read("billed.txt");
  const std::string balance = Read("q.balance.balance");
  const std::string counter = Read("q.balance.invoice_num");
  const Stocks::STOCK_TABLE hard = Stocks::Hard_Stocks();

  INVOICE_RECORD v = Null_Invoice();
  v.Add_Line(Line(1, L"Disk", "10.50", 3, "31.50", "6.20", "37.70"));
  const INVOICE_RECORD page = v;
  // Both voices make a text of the same length: their numbers have one digit, their totals are
  // equal, and the name is padded to 32 characters. Every smaller budget therefore cuts the second
  // voice short.
  const std::size_t voice_bytes = Voice_Text(first).size();
  for (std::size_t budget = 0; budget < voice_bytes; ++budget) {
    platform::Failing_File_System failing(budget);
    // The failing file system is in place for one round and goes away with the scope, so the retry
    // after the loop writes normally. Within the round, a partly appended voice must be gone from
    // the file again.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Pay_And_File_Invoice(v, File("billed.txt"), Accountant(), Stock_Move::HARD_IN),
                 platform::Io_Error);
    EXPECT_EQ(Read("billed.txt"), billed) << budget;
    EXPECT_EQ(Read("q.balance.balance"), balance);
    EXPECT_EQ(Read("q.balance.invoice_num"), counter);
    EXPECT_EQ(Accountant().Invoice_Count, 1);
    EXPECT_EQ(Stocks::Hard_Stocks(), hard);
    EXPECT_EQ(v, page);
  }
  // The failed tries used up no number and no money: the voice is number 2, and 500.00 - 37.70 -
  // 37.70 = 424.60.
  ASSERT_TRUE(Pay_And_File_Invoice(v, File("billed.txt"), Accountant(), Stock_Move::HARD_IN));
  EXPECT_EQ(v.Voice_Num, 2);
  EXPECT_EQ(Read("billed.txt").size(), 2 * voice_bytes);
  Q::Balance::Read_Balance();
  EXPECT_EQ(Q::Balance::Balance.Available, A("424.60"));
  EXPECT_EQ(Stocks::Hard_Stocks().Stocks(1).Quantity, 6.0f);
}

TEST_F(Accountant_Test, ASetUpOutvoiceSettlesOnlyWhenSaved) {
  OUTVOICE_RECORD capital = Null_Outvoice();
  capital.Add_Line(Line(1, L"Capital", "10000.00", 1, "10000.00", "0.00", "10000.00", 10));
  {
    // Ten bytes are fewer than any voice text, so filing fails. Neither the balance file nor the
    // Balance in memory may show the capital by then.
    platform::Failing_File_System failing(10);
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Book_And_File_Outvoice(capital, File("charged.txt"), Accountant(),
                                        Stock_Move::SOFT_IN, true),
                 platform::Io_Error);
  }
  EXPECT_FALSE(Exists("q.balance.balance"));
  EXPECT_EQ(Q::Balance::Balance, BALANCE_RECORD{});
  // The last argument settles the voice at once, so the money lands in Available instead of
  // waiting in Receivable. 10000.00 is 1000000 hundredths, 0f4240 in hex, stored lowest byte
  // first; the other three amounts are zero.
  Book_And_File_Outvoice(capital, File("charged.txt"), Accountant(), Stock_Move::SOFT_IN, true);
  EXPECT_EQ(Hex("q.balance.balance"), "40420f0000000000" + std::string(48, '0'));
  EXPECT_EQ(Hex("q.balance.outvoice_num"), "01000000");
  // The voice started with account 707 and took over the 10 of its line.
  EXPECT_EQ(capital.Account_Num, 10);
  EXPECT_EQ(Stocks::Soft_Stocks().Stocks(1).Name, Nimb::Stock::Name_Field(L"Capital"));
  EXPECT_EQ(Stocks::Soft_Number, 1);
}

TEST_F(Accountant_Test, ThreadsBookingAtOnceNumberEachVoiceOnce) {
  constexpr int Threads = 6;
  constexpr int Each = 25;
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while the threads already run; the rest is
  // shared by reference.
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < Each; ++i) {
        OUTVOICE_RECORD v = Null_Outvoice();
        // The cents run from 10 to 34, so they have two digits, and the 150 prices all differ.
        std::string price = std::to_string(t + 1) + "." + std::to_string(10 + i);
        v.Add_Line(Line(1, L"Item", price.c_str(), 1, price.c_str(), "0.00", price.c_str(), 707));
        // Taking a number, appending the voice and updating the balance must happen as one step.
        // The guard is held to the end of the round; without it two threads could read the same
        // counter value.
        Q::Balance::Money_Guard guard;
        Book_And_File_Outvoice(v, File("charged.txt"), Accountant(), Stock_Move::NONE, false);
      }
    });
  for (auto& thread : threads) thread.join();

  // One slot more than needed, so a surplus voice shows up as a wrong count and not as a full
  // table.
  OUTVOICE_TABLE table(Threads * Each + 1);
  ASSERT_EQ(Restore_Outvoices(table, File("charged.txt")), Threads * Each);
  // The set drops duplicates. 150 different numbers of which the largest is 150 mean that none was
  // given twice and none skipped.
  std::set<std::int32_t> numbers;
  Amount sum;
  for (int i = 1; i <= Threads * Each; ++i) {
    numbers.insert(table(i).Voice_Num);
    sum += table(i).Total_TTC;
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(Threads * Each));
  EXPECT_EQ(*numbers.rbegin(), Threads * Each);
  Q::Balance::Read_Balance();
  // An update lost between threads would leave Receivable below the sum of the filed voices.
  EXPECT_EQ(Q::Balance::Balance.Receivable, sum);
  EXPECT_EQ(Accountant().Outvoice_Count, Threads * Each);
}

}  // namespace
