/*
 * Checks the text file of bank operations: one line each, with label, two dates and a sum between
 * TABs. Reading appends to a vector and adds to a running total, line by line, so the lines before
 * a bad one stay when it throws. Writing replaces the whole file and must leave the old one intact
 * if it fails. The last test covers the equality and bounds of the records themselves, without a
 * file.
 */
#include "model/q-bank_lines.hpp"

#include <gtest/gtest.h>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Bank_Lines;
using Q::Accounts_Manager::OPERATION_RECORD;
using Q::Accounts_Manager::Operation_Vectors;

class Bank_File : public ::testing::Test {
 protected:
  // Dates are UTC in the file whatever the zone of the process.
  void SetUp() override { model_test::Set_Time_Zone("America/New_York"); }

  std::filesystem::path File() const { return folder_ / "q-bank.txt"; }
  void Put(const std::string& content) { platform::Save_File(File(), content); }

  model_test::Scratch_Folder folder_;
};

TEST_F(Bank_File, LineIsReadAndRewrittenByteForByte) {
  // The three lines cover a negative and a positive sum, an empty label, and characters of two and
  // three bytes in UTF-8.
  const std::string content =
      "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n"
      "\t2024-03-01 10:00:00\t2024-03-03 10:00:00\t 1.50000E+02\n"
      "Caf\xC3\xA9 \xE4\xB8\xAD\t2024-03-02 00:00:00\t2024-03-02 00:00:00\t 1.23457E+06\n";
  Put(content);
  Operation_Vectors lines;
  float total = 0.0f;
  Read_Bank_Lines(File(), lines, total);

  ASSERT_EQ(lines.Length(), 3);
  const auto& rent = lines.Element(1);
  EXPECT_EQ(rent.LABEL, L"Rent");
  EXPECT_EQ(rent.SUM, -500.0f);
  // The step has no column in the file, so it keeps its default.
  EXPECT_EQ(rent.STEP, 0);
  EXPECT_EQ(rent.DATE_OP, platform::UTC_Time_Value("2024-01-31 09:30:00"));
  EXPECT_EQ(rent.DATE_VAL, platform::UTC_Time_Value("2024-02-01 00:00:00"));
  EXPECT_EQ(lines.Element(2).LABEL, L"");
  EXPECT_EQ(lines.Element(3).LABEL, L"Caf\u00E9 \u4E2D");
  EXPECT_EQ(total, -500.0f + 150.0f + 1234570.0f);

  // Other content is put in first; otherwise a write that did nothing would pass the comparison
  // below.
  platform::Save_File(File(), "changed\n");
  Write_Bank_Lines(File(), lines);
  EXPECT_EQ(platform::Read_File(File()), content);
}

TEST_F(Bank_File, SumsAreReadAsAnyRealAndKeptToSixDigits) {
  // Sums are written with a sign column, one digit, five decimals and an exponent, so 1234567
  // becomes 1.23457E+06 and loses its last digit. The limits of one thousand million are
  // themselves allowed, with either sign.
  const std::pair<const char*, const char*> cases[] = {
      {"150", " 1.50000E+02"},          {"150.0", " 1.50000E+02"},
      {"1.50000E+02", " 1.50000E+02"},  {"-4.5e1", "-4.50000E+01"},
      {"1234567", " 1.23457E+06"},      {"1.0E+09", " 1.00000E+09"},
      {"-1000000000", "-1.00000E+09"},  {"0", " 0.00000E+00"}};
  for (const auto& [field, image] : cases) {
    SCOPED_TRACE(field);
    auto op = Line_Operation(L"x\t2024-01-01 00:00:00\t2024-01-01 00:00:00\t" +
                             platform::From_Latin1(field));
    auto line = platform::To_UTF8(Operation_Line(op));
    // The sum is what follows the last TAB.
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), image);
    // The file keeps six digits: what was written reads back and writes again unchanged.
    EXPECT_EQ(platform::To_UTF8(Operation_Line(Line_Operation(platform::From_UTF8(line)))), line);
  }
  // The rounded value is the one that comes back: 1234570, not 1234567.
  auto rounded = Line_Operation(L"x\t2024-01-01 00:00:00\t2024-01-01 00:00:00\t 1.23457E+06");
  EXPECT_EQ(rounded.SUM, 1234570.0f);
}

TEST_F(Bank_File, MalformedLineStopsTheReadWithAConstraintError) {
  const std::string good = "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n";
  const std::string form = "not a bank line (label, two dates and a sum between tabs)";
  struct Case {
    const char* line;
    std::string reason;  // after "q-bank.txt:2: "
  };
  // A line needs exactly three TABs before its fields are looked at. After that a date must exist
  // in the calendar and have two digits for the hour, which is why 30 February and 0:00:00 are
  // refused.
  const Case bad[] = {
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t2.0E+09",
       "not a bank line: the sum is outside -1.0E+09 .. 1.0E+09"},
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-1.1E9",
       "not a bank line: the sum is outside -1.0E+09 .. 1.0E+09"},
      {"Rent\t2024-02-30 09:30:00\t2024-02-01 00:00:00\t1.0",
       "not a bank line: the operation's date not a date (YYYY-MM-DD HH:MM:SS)"},
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 0:00:00\t1.0",
       "not a bank line: the value date not a date (YYYY-MM-DD HH:MM:SS)"},
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\tten",
       "not a bank line: the sum is not a number"},
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00", form},             // two TABs
      {"Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t1.0\textra", form},  // four TABs
      {"", form},                                                            // empty line
      {"Rent\t2024-01-31 09:3", form},                                     // cut short
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.line);
    // The bad line stands between two good ones: the first shows what is kept, and the third would
    // raise the count to 2 if reading went on after the error.
    Put(good + c.line + "\n" + good);
    Operation_Vectors lines;
    float total = 0.0f;
    try {
      Read_Bank_Lines(File(), lines, total);
      ADD_FAILURE() << "accepted";
    } catch (const platform::Constraint_Error& e) {
      EXPECT_EQ(e.what(), "q-bank.txt:2: " + c.reason);
    }
    EXPECT_EQ(lines.Length(), 1);  // the line before it is kept
    EXPECT_EQ(total, -500.0f);
  }
}

// Flipped bytes that leave no UTF-8, and anything but a file of that name, are refused with
// the file's name (and the line); only a missing file means no lines.
TEST_F(Bank_File, UnreadableFilesAreRefusedByName) {
  const std::string good = "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n";
  std::string flipped = good + good;
  flipped[good.size() + 1] = static_cast<char>(flipped[good.size() + 1] ^ 0xFF);
  Put(flipped);
  Operation_Vectors lines;
  float total = 0.0f;
  try {
    Read_Bank_Lines(File(), lines, total);
    ADD_FAILURE() << "accepted";
  } catch (const platform::Encoding_Error& e) {
    EXPECT_STREQ(e.what(), "q-bank.txt:2: not UTF-8 (byte 2)");
  }
  EXPECT_EQ(lines.Length(), 1);

  std::filesystem::remove(File());
  // A folder must not pass for a missing file, as that would read as no operations at all.
  std::filesystem::create_directory(File());
  Operation_Vectors none;
  try {
    Read_Bank_Lines(File(), none, total);
    ADD_FAILURE() << "a folder read as bank lines";
  } catch (const platform::Io_Error& e) {
    EXPECT_NE(std::string(e.what()).find("q-bank.txt: Is a directory"), std::string::npos)
        << e.what();
  }
}

TEST_F(Bank_File, LabelTabIsWrittenAsABlank) {
  Operation_Vectors lines;
  OPERATION_RECORD op;
  // Written as it is, this TAB would be a fourth one on the line, and the reader would refuse the
  // file. The label therefore does not come back unchanged.
  op.LABEL = L"Rent\tMay";
  op.SUM = 12.5f;
  lines.Append(op);
  Write_Bank_Lines(File(), lines);

  Operation_Vectors again;
  float total = 0.0f;
  Read_Bank_Lines(File(), again, total);
  ASSERT_EQ(again.Length(), 1);
  EXPECT_EQ(again.Element(1).LABEL, L"Rent May");
  EXPECT_EQ(again.Element(1).SUM, 12.5f);
}

// The real file system, counting the files it opens for writing.
class Counting_File_System : public platform::File_System {
 public:
  std::unique_ptr<platform::Output_File> Open(const std::filesystem::path& path,
                                              bool append) override {
    // Counted before the call is passed on, so an attempt that fails is counted too.
    ++Opened;
    return real_.Open(path, append);
  }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.Rename(from, to);
  }
  void Remove(const std::filesystem::path& path) override { real_.Remove(path); }

  int Opened = 0;

 private:
  // Taken when the object is made, so it must be made before a Scoped_File_System puts it in
  // place. Made inside that scope, it would pass its calls to itself.
  platform::File_System& real_ = platform::Current_File_System();
};

TEST_F(Bank_File, EmptyLinesEmptyAFileThatHeldOperationsAndTouchNothingElse) {
  Operation_Vectors none;
  float total = 0.0f;
  Read_Bank_Lines(File(), none, total);  // no file: nothing read
  EXPECT_TRUE(none.Is_Empty());
  EXPECT_EQ(total, 0.0f);

  Counting_File_System counting;
  {
    platform::Scoped_File_System scope(counting);
    Write_Bank_Lines(File(), none);  // no file and nothing to write: none is made
  }
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The count shows more than the missing file does: a file made and then removed again would also
  // leave nothing behind.
  EXPECT_EQ(counting.Opened, 0);

  Put("Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n");
  {
    platform::Scoped_File_System scope(counting);
    // An empty vector may not be taken as nothing to do here, or the deleted operations would be
    // back at the next read.
    Write_Bank_Lines(File(), none);  // every operation gone: they stay gone
  }
  EXPECT_EQ(counting.Opened, 1);
  EXPECT_EQ(platform::Read_File(File()), "");
  Read_Bank_Lines(File(), none, total);
  EXPECT_TRUE(none.Is_Empty());

  {
    platform::Scoped_File_System scope(counting);
    // Neither of the two calls in this scope may open a file for writing, so the count stays at
    // the 1 from before.
    Write_Bank_Lines(File(), none);  // an empty file with nothing to write is not touched
    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    Write_Bank_Lines(File(), none);  // nor is what the reader skipped
  }
  EXPECT_EQ(counting.Opened, 1);
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(Bank_File, InterruptedWriteLeavesThePreviousFile) {
  const std::string previous = "Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n";
  Put(previous);
  Operation_Vectors lines;
  for (int i = 0; i < 10; ++i) {
    OPERATION_RECORD op;
    op.LABEL = L"Operation " + std::to_wstring(i);
    lines.Append(op);
  }
  // Each line is 65 bytes: 11 for the label, 19 for each date, 12 for the sum, three TABs and the
  // line end. Ten make 650, so 200 bytes run out inside the fourth.
  platform::Failing_File_System failing(200);
  {
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Write_Bank_Lines(File(), lines), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(File()), previous);
  // A partly written helper file must not stay in the folder either.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"q-bank.txt"});
}

TEST(Operation_Record, EqualityIgnoresStepAndValueDate) {
  OPERATION_RECORD a;
  a.LABEL = L"Rent";
  a.SUM = 10.0f;
  OPERATION_RECORD b = a;
  // Step and value date are changed first and must not matter; the sum changed after them must.
  b.STEP = 5;
  b.DATE_VAL = a.DATE_VAL + std::chrono::hours(48);
  EXPECT_EQ(a, b);
  b.SUM = 11.0f;
  EXPECT_NE(a, b);
  Operation_Vectors v;
  v.Append(a);
  EXPECT_EQ(v.Element(1), a);
  // Elements count from 1, so with one element 2 is already past the end.
  EXPECT_THROW(v.Element(2), platform::Constraint_Error);
}

}  // namespace
