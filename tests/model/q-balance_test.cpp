#include "model/q-balance.hpp"

#include <gtest/gtest.h>

#include "money_test_support.hpp"
#include "platform/errors.hpp"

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
  EXPECT_EQ(Hex("q.balance.balance"), "d204" + std::string(60, '0'));
  Initialized = true;
  Write_Initialized();
  EXPECT_EQ(Hex("q.balance.initialized"), "01");

  Balance = {};
  Read_Balance();
  EXPECT_EQ(Balance.Available, A("12.34"));
}

TEST_F(Balance_Test, TwoInvoicesFromNoCounterAreOneAndTwo) {
  std::int32_t first = Next_Invoice_Num();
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
  Write("q.balance.outvoice_num", std::string("\xff\xff\xff\x7f", 4));
  EXPECT_THROW(Next_Outvoice_Num(), platform::Constraint_Error);
}

TEST_F(Balance_Test, BadFilesRaiseAndKeepWhatWasReadBefore) {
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
  EXPECT_THROW(Read_Balance(), platform::Constraint_Error);
  EXPECT_EQ(Balance.Available, A("1.00"));
  EXPECT_EQ(Balance.Receivable, A("0.00"));
}

}  // namespace
