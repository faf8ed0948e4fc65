/*
 * Checks that the seconds and percentage of each log kind survive a trip through the log file, and
 * that closed sessions are added to them correctly. The fixture gives each test an empty folder
 * and a log file path; Save or platform::Save_File fills that file, and Restore reads it into a
 * log_array. Statistic works on a log_array together with a session_array, adding closed durations
 * and recomputing the shares. Total() takes no argument, so the tests read it after the Restore or
 * Statistic whose sum they want to check.
 */
#include "lib/q/q-logs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Q::Logs;
using namespace std::chrono_literals;

// The process id and the test name both go into the folder name, so tests running in parallel
// processes do not touch each other's files.
class Q_Logs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone is pinned before a test builds a local time, so results do not depend on the
    // machine's setting. The C library takes up the new TZ value at tzset.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    dir_ = fs::temp_directory_path() /
           ("q-logs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id would add files to the count made
    // in InterruptedSaveKeepsThePreviousFile.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / log_filename;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Cuts the text at each line feed and drops it. Text after the last line feed is not returned
  // but reported: "a\nb" gives only "a", and the check fails because pos is 2 while the size is 3.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0, end;
    while ((end = text.find('\n', pos)) != std::string::npos) {
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    EXPECT_EQ(pos, text.size()) << "last line without its end";
    return lines;
  }

  fs::path dir_, file_;
};

TEST_F(Q_Logs, SaveWritesTwentyEightLinesThatRestoreReadsBack) {
  log_array logs;
  logs[log_enum::NONE].Seconds = 3600.0L;
  logs[log_enum::NONE].Percent = Percent_Type::Value("12.34");
  // This amount and 1.5 are exact in binary and fit the digits written, so the values read back
  // can be compared with plain equality.
  logs[log_enum::ORGANIZER].Seconds = 123456.25L;
  logs[log_enum::ORGANIZER].Percent = Percent_Type::Value("100.00");
  logs[log_enum::BANK].Seconds = 1.5L;
  Save(logs, file_);

  const std::vector<std::string> lines = Lines(platform::Read_File(file_));
  ASSERT_EQ(lines.size(), 28u);
  EXPECT_EQ(lines[0], " 3.60000000000000000E+03");
  EXPECT_EQ(lines[1], " 12.34");
  EXPECT_EQ(lines[3], " 100.00");
  EXPECT_EQ(lines[4], " 0.00000000000000000E+00");
  EXPECT_EQ(lines[5], " 0.00");
  EXPECT_EQ(lines[26], " 1.50000000000000000E+00");

  log_array back;
  back[log_enum::TEST].Seconds = 99.0L;  // replaced by the file's value
  Restore(back, file_);
  for (std::size_t k = 0; k < Kinds; ++k) {
    EXPECT_EQ(back.Items[k].Seconds, logs.Items[k].Seconds) << k;
    EXPECT_EQ(back.Items[k].Percent, logs.Items[k].Percent) << k;
  }
  // The sum is 127057.75. The 99 seconds preset for TEST were replaced by zero and must not appear
  // in it.
  EXPECT_EQ(Total(), 3600.0L + 123456.25L + 1.5L);
}

TEST_F(Q_Logs, ShortFileFillsTheFirstKindsOnly) {
  // Two pairs only, and "3.0" lacks the exponent that Save writes: Restore accepts plain decimals
  // as well.
  platform::Save_File(file_, " 1.00000000000000000E+01\n 25.00\n 3.0\n 75.00\n");
  log_array logs;
  logs[log_enum::COMPUTER].Seconds = 7.0L;
  Restore(logs, file_);
  EXPECT_EQ(logs[log_enum::NONE].Seconds, 10.0L);
  EXPECT_EQ(logs[log_enum::ORGANIZER].Percent.Image(), " 75.00");
  EXPECT_EQ(logs[log_enum::COMPUTER].Seconds, 7.0L);  // beyond the end: kept
  EXPECT_EQ(Total(), 13.0L);                            // and not counted

  // An empty file changes nothing and counts nothing.
  platform::Save_File(file_, "");
  Restore(logs, file_);
  EXPECT_EQ(logs[log_enum::NONE].Seconds, 10.0L);
  // The total falls from 13 to 0 although the records keep their seconds, so each Restore starts
  // its sum afresh.
  EXPECT_EQ(Total(), 0.0L);
}

TEST_F(Q_Logs, RestoreFailures) {
  // Missing file.
  log_array logs;
  EXPECT_THROW(Restore(logs, dir_ / "missing.txt"), platform::Io_Error);
  // A folder of that name is no log file: refused with its name.
  fs::create_directory(dir_ / "folder.txt");
  try {
    Restore(logs, dir_ / "folder.txt");
    ADD_FAILURE() << "a folder restored";
  } catch (const platform::Io_Error& e) {
    // Only the end of the message is looked for, so a path in front of the folder name does no
    // harm.
    EXPECT_NE(std::string(e.what()).find("folder.txt: Is a directory"), std::string::npos)
        << e.what();
  }

  // The expected text is the file name followed by message. The number after the colon counts
  // lines from 1, so a bad second percentage is reported at 4.
  struct Row {
    const char* content;
    bool end_error;  // else Constraint_Error
    const char* message;
  };
  const std::string name = file_.filename().string();
  // The first row has an odd number of lines, which leaves the third without its percentage.
  // 100.01 and -1.00 lie on either side of the permitted range. The literal with \xcf is split
  // because a hex escape takes in all hex digits that follow, and the 0 would become part of it.
  const Row rows[] = {
      {" 5.0\n 1.00\n 7.0\n", true,
       ": ends after line 3, inside a pair (seconds, then a percentage)"},
      {" 5.0\n 1.00\n 7.0\n 100.01\n", false, ":4: not a percentage (0.00 .. 100.00)"},
      {" 5.0\n 1.00\n seven\n 1.00\n", false,
       ":3: not a number of seconds ( 3.60000000000000000E+03)"},
      {" 5.0\n 1.00\n 7.0\n -1.00\n", false, ":4: not a percentage (0.00 .. 100.00)"},
      // A flipped byte: the file is 8-bit text, so it is a character that is no digit.
      {" 5.0\n 1.00\n 7\xcf" "0\n 1.00\n", false,
       ":3: not a number of seconds ( 3.60000000000000000E+03)"},
  };
  for (const Row& r : rows) {
    platform::Save_File(file_, r.content);
    // A new array for each row, so the 5.0 and 1.00 checked at the end can only come from this
    // row's file.
    log_array l;
    try {
      Restore(l, file_);
      ADD_FAILURE() << "accepted: " << r.content;
    } catch (const platform::End_Error& e) {
      EXPECT_TRUE(r.end_error) << r.content;
      EXPECT_EQ(e.what(), name + r.message);
    } catch (const platform::Constraint_Error& e) {
      EXPECT_FALSE(r.end_error) << r.content;
      EXPECT_EQ(e.what(), name + r.message);
    }
    // What was read before the failure stays.
    EXPECT_EQ(l[log_enum::NONE].Seconds, 5.0L) << r.content;
    EXPECT_EQ(l[log_enum::NONE].Percent.Image(), " 1.00") << r.content;
  }
}

TEST_F(Q_Logs, InterruptedSaveKeepsThePreviousFile) {
  log_array logs;
  logs[log_enum::PROJECT].Seconds = 42.0L;
  Save(logs, file_);
  const std::string before = platform::Read_File(file_);

  logs[log_enum::PROJECT].Seconds = 4242.0L;
  // A pair takes 25 bytes for the seconds and 6 for " 0.00", line feeds included. Three pairs end
  // at byte 93 and the fourth at 124, so 100 falls inside it.
  platform::Failing_File_System failing(100);  // fails within the fourth pair
  {
    // The failing file system is in force for this block only; the comparison after it needs
    // normal reads.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Save(logs, file_), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(file_), before);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left

  // A file that can be neither opened nor created: the failure reaches the caller.
  EXPECT_THROW(Save(logs, dir_ / "missing" / log_filename), platform::Io_Error);
  // Save does not create the missing parent folder on its way to failing.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(Q_Logs, StatisticCountsClosedSessionsOnce) {
  session_array sessions;
  log_array logs;
  const platform::Time ten = platform::Time::Of_Local(2024, 1, 5, 10h);
  // Thirty minutes, hence the 1800 seconds expected below. As the only counted time it also makes
  // a share of 100.00.
  sessions[log_enum::MONEYBOX].Opened = ten;
  sessions[log_enum::MONEYBOX].Closed = ten + 30min;
  // Open but not closed: counts nothing yet.
  sessions[log_enum::BANK].Opened = ten + 1h;
  // Closed lies one hour before Opened, which is how a session that is still running looks to
  // Statistic.
  sessions[log_enum::BANK].Closed = ten;

  Statistic(sessions, logs);
  EXPECT_EQ(logs[log_enum::MONEYBOX].Seconds, 1800.0L);
  EXPECT_EQ(logs[log_enum::MONEYBOX].Percent.Image(), " 100.00");
  // Statistic marks a counted session by moving Opened to the far moment. This is what keeps the
  // second call from adding the same 1800 seconds again.
  EXPECT_EQ(sessions[log_enum::MONEYBOX].Opened, Never());
  EXPECT_EQ(logs[log_enum::BANK].Seconds, 0.0L);
  EXPECT_EQ(Total(), 1800.0L);

  Statistic(sessions, logs);  // no new open and close: nothing more
  EXPECT_EQ(logs[log_enum::MONEYBOX].Seconds, 1800.0L);

  // Closing a consumed session counts nothing either.
  Close(sessions[log_enum::MONEYBOX]);
  Statistic(sessions, logs);
  EXPECT_EQ(logs[log_enum::MONEYBOX].Seconds, 1800.0L);

  // A new open and close counts again.
  Open(sessions[log_enum::MONEYBOX]);
  // Closed is set by hand to get exactly 2.5 seconds rather than the real time elapsed: 1800 + 2.5
  // = 1802.5.
  sessions[log_enum::MONEYBOX].Closed = sessions[log_enum::MONEYBOX].Opened + 2500ms;
  Statistic(sessions, logs);
  EXPECT_EQ(logs[log_enum::MONEYBOX].Seconds, 1802.5L);
}

TEST_F(Q_Logs, SessionNeverOpenedCountsNothing) {
  session_array sessions;  // Opened is the far moment, Closed the clock
  log_array logs;
  logs[log_enum::TEST].Percent = Percent_Type::Value("12.00");
  Statistic(sessions, logs);
  for (const log_record& l : logs.Items) EXPECT_EQ(l.Seconds, 0.0L);
  EXPECT_EQ(logs[log_enum::TEST].Percent.Image(), " 12.00");  // total 0: shares unchanged
  EXPECT_EQ(Total(), 0.0L);
  EXPECT_EQ(platform::Image(Never()), "2399-12-31 23:59:59");
}

TEST_F(Q_Logs, SharesAreTruncatedToHundredths) {
  struct Row {
    std::vector<long double> seconds;  // for the first kinds
    std::vector<const char*> percents;
  };
  // Two thirds gives 66.66, not 66.67, so shares may add up to less than 100. 29 of 100 guards
  // against a binary quotient just below 0.29, which would truncate to 28.99. In the last row half
  // a second of 100 would be 0.50 percent, but a kind under one second gets 0.00.
  const Row rows[] = {
      {{1.0L, 2.0L}, {" 33.33", " 66.66"}},
      {{0.5L}, {" 0.00"}},                // under one second, even when alone
      {{29.0L, 71.0L}, {" 29.00", " 71.00"}},
      {{0.5L, 0.5L, 99.0L}, {" 0.00", " 0.00", " 99.00"}},
  };
  for (const Row& r : rows) {
    // Untouched sessions count nothing, so the shares come solely from the seconds placed in the
    // records.
    session_array sessions;
    log_array logs;
    for (std::size_t k = 0; k < r.seconds.size(); ++k) logs.Items[k].Seconds = r.seconds[k];
    Statistic(sessions, logs);
    for (std::size_t k = 0; k < r.percents.size(); ++k)
      EXPECT_EQ(logs.Items[k].Percent.Image(), r.percents[k]) << k;
  }
}

}  // namespace
