/*
 * Checks a money total that separate processes share through a four-byte file. A SHARED_TOTAL
 * works in one folder and keeps its own Total_Sum in memory; assigning it does not touch the file,
 * which changes only on Write_Total_Sum, and other objects see the new sum only after
 * Read_Total_Sum. A failed read must keep the value in memory, and a failed write must keep the
 * previous file.
 */
#include "lib/q/q-shared.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Q::Shared::SHARED_TOTAL;
using Q::Shared::Total_Sum_Type;

class Q_Shared : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "q_shared_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file name SHARED_TOTAL uses inside its folder. The tests need the same name to inspect the
  // file or plant a bad one.
  fs::path File() const { return dir_ / "q.shared.total_sum"; }

  fs::path dir_;
};

TEST_F(Q_Shared, WithoutTheFileAReadChangesNothing) {
  SHARED_TOTAL shared(dir_);
  shared.Read_Total_Sum();
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("0.00"));
  // With a value other than zero, the second read shows that a missing file keeps the sum rather
  // than resetting it.
  shared.Total_Sum = Total_Sum_Type::Value("3.25");
  shared.Read_Total_Sum();
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("3.25"));
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(Q_Shared, TheFileHoldsTheFourBytesOfTheHundredths) {
  struct Case {
    const char* amount;
    std::string bytes;
  };
  // The amount is a signed count of hundredths, low byte first: 1234.50 is 123450, or 0001E23A in
  // hex, stored as 3A E2 01 00. Negative amounts are in two's complement, so -0.01 is four FF
  // bytes. Both ends of the range are included.
  const Case cases[] = {
      {"1234.50", std::string("\x3a\xe2\x01\x00", 4)},
      {"123.45", std::string("\x39\x30\x00\x00", 4)},
      {"-0.01", std::string("\xff\xff\xff\xff", 4)},
      {"999999.99", std::string("\xff\xe0\xf5\x05", 4)},
      {"-999999.99", std::string("\x01\x1f\x0a\xfa", 4)},
      {"0", std::string("\x00\x00\x00\x00", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    SHARED_TOTAL writer(dir_);
    writer.Total_Sum = Total_Sum_Type::Value(c.amount);
    writer.Write_Total_Sum();
    EXPECT_EQ(platform::Read_File(File()), c.bytes);
    // A second object, so the sum compared can only have come from the file.
    SHARED_TOTAL reader(dir_);
    reader.Read_Total_Sum();
    EXPECT_EQ(reader.Total_Sum, writer.Total_Sum);
  }
}

TEST_F(Q_Shared, BadFilesAreRefusedAndTheValueKept) {
  // Bytes after the first four are not read.
  platform::Save_File(File(), std::string("\x64\x00\x00\x00\x07", 5));
  SHARED_TOTAL shared(dir_);
  shared.Read_Total_Sum();
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("1.00"));

  // This is 1000000.00, one hundredth above the largest amount.
  platform::Save_File(File(), std::string("\x00\xe1\xf5\x05", 4));  // 100000000
  EXPECT_THROW(shared.Read_Total_Sum(), platform::Constraint_Error);
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("1.00"));

  platform::Save_File(File(), std::string("\x01\x02\x03", 3));
  EXPECT_THROW(shared.Read_Total_Sum(), platform::End_Error);
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("1.00"));
}

TEST_F(Q_Shared, AnOutOfRangeChangeNeverReachesTheFile) {
  SHARED_TOTAL shared(dir_);
  shared.Total_Sum = Total_Sum_Type::Value("999999.00");
  shared.Write_Total_Sum();
  const std::string before = platform::Read_File(File());

  shared.Read_Total_Sum();
  // The result would be 1000000.00, above the limit of 999999.99. The sum keeps its old value, so
  // the write below stores the same bytes as before.
  EXPECT_THROW(shared.Total_Sum += Total_Sum_Type::Value("1.00"), platform::Constraint_Error);
  EXPECT_THROW(shared.Total_Sum = Total_Sum_Type::Value("1000000.00"), platform::Constraint_Error);
  EXPECT_EQ(shared.Total_Sum, Total_Sum_Type::Value("999999.00"));
  shared.Write_Total_Sum();
  EXPECT_EQ(platform::Read_File(File()), before);

  // A write that fails part way leaves the previous file whole.
  platform::Failing_File_System failing(2);
  {
    platform::Scoped_File_System scope(failing);
    // A valid amount that differs from the stored one, so even a partly written file would show in
    // the comparison below.
    shared.Total_Sum = Total_Sum_Type::Value("-5.00");
    EXPECT_THROW(shared.Write_Total_Sum(), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(File()), before);
}

TEST_F(Q_Shared, AnotherProcessSeesTheValue) {
  SHARED_TOTAL parent(dir_);
  parent.Total_Sum = Total_Sum_Type::Value("10.00");
  parent.Write_Total_Sum();

  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  // The child reports through its exit status, because a failed check there would not reach the
  // parent's test result: 0 is success, 1 a wrong value read, 2 an exception.
  if (child == 0) {
    // Read, add, write, as the command shell does.
    int status = 1;
    // No exception may leave this block, or the child would go on running the test framework. It
    // ends with _exit for the same reason: its own TearDown would delete the folder the parent
    // still uses.
    try {
      SHARED_TOTAL own(dir_);
      own.Read_Total_Sum();
      if (own.Total_Sum == Total_Sum_Type::Value("10.00")) {
        own.Total_Sum += Total_Sum_Type::Value("1224.50");
        own.Write_Total_Sum();
        status = 0;
      }
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  int status = 0;
  // Waiting first makes sure the child has finished writing before the parent reads. WEXITSTATUS
  // has a meaning only once WIFEXITED holds.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not read the parent's value";

  // The parent still holds 10.00 in memory until this read; the child's sum is 10.00 + 1224.50 =
  // 1234.50.
  parent.Read_Total_Sum();
  EXPECT_EQ(parent.Total_Sum, Total_Sum_Type::Value("1234.50"));
  EXPECT_EQ(platform::Read_File(File()), std::string("\x3a\xe2\x01\x00", 4));
}

}  // namespace
