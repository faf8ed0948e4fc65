/*
 * Checks how balances, counters and flags pass between the variables in memory and one small
 * binary file for each. A read fills the variable from an image of exact size, leaves it alone
 * when the file is missing, and throws on a wrong size or value. New voice numbers take two steps:
 * a Next call rereads the counter and offers the number after it, and a Commit call stores it.
 */
#include "model/q-balance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "money_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Balance;
using money_test::A;

class Balance_Test : public money_test::Money_Test {};

TEST_F(Balance_Test, MissingFilesLeaveTheValuesAndTheFirstWriteMakesWholeImages) {
  Balance.Available = A("5.00");
  Invoice_Num = 7;
  Read_Balance();
  Read_Invoice_Num();
  Read_Initialized();
  EXPECT_EQ(Balance.Available, A("5.00"));
  EXPECT_EQ(Invoice_Num, 7);
  EXPECT_FALSE(Exists("q.balance.balance"));

  Balance = {};
  Balance.Available = A("12.34");
  Write_Balance();
  // 12.34 is 1234 hundredths, 04d2 in hex, stored lowest byte first. The image is always 32 bytes,
  // 64 hex digits, even when three of its four amounts are zero.
  EXPECT_EQ(Hex("q.balance.balance"), "d204" + std::string(60, '0'));
  Initialized = true;
  Write_Initialized();
  EXPECT_EQ(Hex("q.balance.initialized"), "01");

  // Clearing the memory first makes sure that the 12.34 comes from the file.
  Balance = {};
  Read_Balance();
  EXPECT_EQ(Balance.Available, A("12.34"));
}

TEST_F(Balance_Test, TwoInvoicesFromNoCounterAreOneAndTwo) {
  std::int32_t first = Next_Invoice_Num();
  // The number counts as used once it is committed, so a booking that fails between the two calls
  // leaves no gap.
  Commit_Invoice_Num(first);
  std::int32_t second = Next_Invoice_Num();
  Commit_Invoice_Num(second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(Hex("q.balance.invoice_num"), "02000000");
}

TEST_F(Balance_Test, TheCounterIsRereadBeforeEachNumber) {
  Write("q.balance.outvoice_num", std::string("\x29\0\0\0", 4));  // 41, written by another
  EXPECT_EQ(Next_Outvoice_Num(), 42);
  // This is 2147483647, the largest 32-bit value. There is no number after it, and wrapping round
  // would give a negative one.
  Write("q.balance.outvoice_num", std::string("\xff\xff\xff\x7f", 4));
  EXPECT_THROW(Next_Outvoice_Num(), platform::Constraint_Error);
}

TEST_F(Balance_Test, BadFilesRaiseAndKeepWhatWasReadBefore) {
  // Four ff bytes are -1 as a signed number, which no counter may be.
  Write("q.balance.invoice_num", std::string("\xff\xff\xff\xff", 4));
  EXPECT_THROW(Read_Invoice_Num(), platform::Constraint_Error);
  EXPECT_EQ(Invoice_Num, 0);

  Write("q.balance.outvoice_num", std::string("\x01\x00", 2));
  EXPECT_THROW(Read_Outvoice_Num(), platform::End_Error);

  // Available 1.00, then a Receivable beyond the range.
  std::string image("\x64\0\0\0\0\0\0\0", 8);
  image += std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8);
  image += std::string(16, '\0');
  Write("q.balance.balance", image);
  // The amounts are taken in file order, so Available is already stored when Receivable is
  // refused. After a failed read the balance can be partly new.
  EXPECT_THROW(Read_Balance(), platform::Constraint_Error);
  EXPECT_EQ(Balance.Available, A("1.00"));
  EXPECT_EQ(Balance.Receivable, A("0.00"));
}

// Each value file holds exactly its image: anything else stops the read with the file's name
// and what is wrong, and the value in memory keeps what it held.
TEST_F(Balance_Test, RefusalsNameTheFileAndWhatIsWrong) {
  enum class Kind { End, Constraint };
  struct Case {
    const char* file;
    std::string bytes;
    Kind kind;
    const char* message;
  };
  const std::string image = std::string("\x64\0\0\0\0\0\0\0", 8) + std::string(24, '\0');
  std::string flipped = image;
  // Receivable is bytes 8 to 15, lowest first, so this turns it into 7f followed by seven zero
  // bytes, the number in the message.
  flipped[15] = '\x7f';  // top byte of Receivable
  // A file that is too short raises End_Error; one that is too long, or has the right size but a
  // bad value, raises Constraint_Error.
  const Case cases[] = {
      {"q.balance.balance", image.substr(0, 16), Kind::End,
       "q.balance.balance: 16 bytes, 32 expected"},
      {"q.balance.main_balance", image + image, Kind::Constraint,
       "q.balance.main_balance: 64 bytes, 32 expected"},
      {"q.balance.balance", flipped, Kind::Constraint,
       "q.balance.balance: Receivable out of range (9151314442816847872 hundredths)"},
      {"q.balance.invoice_num", "", Kind::End, "q.balance.invoice_num: 0 bytes, 4 expected"},
      {"q.balance.outvoice_num", std::string("\x02\0\0\x80", 4), Kind::Constraint,
       "q.balance.outvoice_num: negative counter -2147483646"},
      {"q.balance.main_invoice_num", std::string(5, '\0'), Kind::Constraint,
       "q.balance.main_invoice_num: 5 bytes, 4 expected"},
      {"q.balance.initialized", "\xfe", Kind::Constraint,
       "q.balance.initialized: byte 254, 0 or 1 expected"},
      {"q.balance.created", "\x01\x01", Kind::Constraint,
       "q.balance.created: 2 bytes, 1 expected"},
  };
  const std::map<std::string, void (*)()> readers = {
      {"q.balance.balance", Read_Balance},
      {"q.balance.main_balance", Read_Main_Balance},
      {"q.balance.invoice_num", Read_Invoice_Num},
      {"q.balance.outvoice_num", Read_Outvoice_Num},
      {"q.balance.main_invoice_num", Read_Main_Invoice_Num},
      {"q.balance.initialized", Read_Initialized},
      {"q.balance.created", Read_Created},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The cases share the global values, so what an earlier one left must not decide the checks
    // below.
    Reset();
    Write(c.file, c.bytes);
    std::string message;
    try {
      readers.at(c.file)();
      ADD_FAILURE() << "accepted";
    } catch (const platform::End_Error& e) {
      EXPECT_EQ(c.kind, Kind::End);
      message = e.what();
    } catch (const platform::Constraint_Error& e) {
      EXPECT_EQ(c.kind, Kind::Constraint);
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
    // Available is not checked here, as the flipped image has already set it to 1.00 when
    // Receivable fails.
    EXPECT_EQ(Balance.Receivable, A("0.00"));
    EXPECT_EQ(Main_Balance, BALANCE_RECORD{});
    EXPECT_FALSE(Initialized || Created);
    // This also frees the name for the folder made after the loop.
    std::filesystem::remove(folder / c.file);
  }

  // Something other than a file of that name is no missing value: it is refused by name.
  std::filesystem::create_directory(folder / "q.balance.balance");
  try {
    Read_Balance();
    ADD_FAILURE() << "a folder read as a balance";
  } catch (const platform::Io_Error& e) {
    EXPECT_NE(std::string(e.what()).find("q.balance.balance: Is a directory"), std::string::npos)
        << e.what();
  }
}

}  // namespace
