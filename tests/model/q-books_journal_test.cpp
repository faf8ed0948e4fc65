/*
 * Drives the books journal through failures, crashes and damaged journals, and compares the books
 * read back afterwards with those of clean runs. Make_World lays out a small set of money files, a
 * Booking changes them, and Fresh_Start drops the memory, recovers and reloads, so that a
 * Books_State shows what the disk holds. The first two tests count the file steps of a clean
 * booking, then repeat it with a failure or a kill at each step and retry it. The later tests
 * write journals and money files by hand and check what the recovery finishes, undoes, drops or
 * refuses. The balance, counters, voices and stocks are global, so the memory must be cleared or
 * reloaded between one scenario and the next.
 */
#include "model/q-books_journal.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/q-accountant.hpp"
#include "money_test_support.hpp"
#include "platform/files.hpp"
#include "step_file_system.hpp"

namespace {

using namespace Q::Accountant;
using money_test::A;
using money_test::Line;
using money_test::Crash_At_Step;
using money_test::Crashed_At_Its_Step;
using money_test::Step_File_System;
namespace Stocks = Nimb::Stocks_Manager;
namespace Journal = Q::Books_Journal;

// What a fresh start knows of the books: every value that must agree with the voices on file.
struct Books_State {
  BALANCE_RECORD Balance;
  std::int32_t Invoice_Num = 0;
  std::int32_t Outvoice_Num = 0;
  std::vector<std::int32_t> Invoices;   // voice numbers, file order
  std::vector<std::int32_t> Outvoices;
  Stocks::STOCK_TABLE Hard{128};
  Stocks::STOCK_TABLE Soft{256};
  // Equality covers each field above, so one comparison catches a balance, counter, voice list or
  // stock table that moved without the others.
  friend bool operator==(const Books_State&, const Books_State&) = default;
};

// Text for failure messages only. It leaves out stock names and the software quantities, so two
// states can print alike and still compare unequal.
std::string Describe(const Books_State& s) {
  std::string text = "available" + s.Balance.Available.Image() + " receivable" +
                     s.Balance.Receivable.Image() + " counters " +
                     std::to_string(s.Invoice_Num) + "/" + std::to_string(s.Outvoice_Num) +
                     " voices";
  for (auto n : s.Invoices) text += " i" + std::to_string(n);
  for (auto n : s.Outvoices) text += " o" + std::to_string(n);
  text += " stocks " + std::to_string(s.Hard.Stock_Count()) + "/" +
          std::to_string(s.Soft.Stock_Count());
  for (int i = 1; i <= s.Hard.Stock_Count(); ++i)
    text += " " + std::to_string(s.Hard.Stocks(i).Quantity);
  return text;
}

// Copies the globals as they stand, without reading any file. Called straight after a failed
// booking it shows whether memory was left alone; called after a reload it shows the files.
Books_State In_Memory() {
  Books_State s;
  s.Balance = Q::Balance::Balance;
  s.Invoice_Num = Q::Balance::Invoice_Num;
  s.Outvoice_Num = Q::Balance::Outvoice_Num;
  // The voice and stock tables are indexed from 1 to their count, unlike the vectors they are
  // copied into.
  for (int i = 1; i <= Accountant().Invoice_Count; ++i)
    s.Invoices.push_back(Accountant().Invoices(i).Voice_Num);
  for (int i = 1; i <= Accountant().Outvoice_Count; ++i)
    s.Outvoices.push_back(Accountant().Outvoices(i).Voice_Num);
  s.Hard = Stocks::Hard_Stocks();
  s.Soft = Stocks::Soft_Stocks();
  return s;
}

void Clear_Memory() {
  Q::Balance::Reset();
  Accountant().Clear();
  Stocks::Reset();
}

// A fresh start on `folder`: memory dropped, the recovery, then every money file read back.
Books_State Fresh_Start(const std::filesystem::path& folder) {
  // The balance and counter reads below take no folder, so they use the one last given to
  // Set_Folder; it must be the same as the folder passed here.
  Clear_Memory();
  // The recovery has to come before the reads, since it may rewrite or cut the very files they
  // load. Reading first would put a half-made booking in memory.
  Recover_Books(folder);
  // A missing voice file is a normal state: the table then stays as Clear_Memory left it.
  if (std::filesystem::exists(folder / "billed.txt"))
    Accountant().Invoice_Count = Restore_Invoices(Accountant().Invoices, folder / "billed.txt");
  if (std::filesystem::exists(folder / "charged.txt"))
    Accountant().Outvoice_Count =
        Restore_Outvoices(Accountant().Outvoices, folder / "charged.txt");
  Q::Balance::Read_Balance();
  Q::Balance::Read_Invoice_Num();
  Q::Balance::Read_Outvoice_Num();
  Stocks::Load_Stocks(folder);
  return In_Memory();
}

Stocks::STOCK_RECORD Stock(std::int32_t number, const wchar_t* name, float quantity) {
  Stocks::STOCK_RECORD s;
  s.Number = number;
  s.Name = Nimb::Stock::Name_Field(name);
  s.Quantity = quantity;
  return s;
}

// The books before each booking: money at hand, one voice of each kind on file with its
// counter, two hardware stocks, no software stock file.
void Make_World(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Several worlds are built in one process, so the stocks and voices of the previous one must go
  // before new stocks are added.
  Clear_Memory();
  Q::Balance::Set_Folder(folder);
  Q::Balance::Balance.Available = A("1000.00");
  Q::Balance::Write_Balance();
  // The counters match the voices filed below, 5 for the invoice and 7 for the outvoice, so the
  // next bookings are expected to take 6 and 8.
  Q::Balance::Commit_Invoice_Num(5);
  Q::Balance::Commit_Outvoice_Num(7);
  INVOICE_RECORD old_invoice = Null_Invoice();
  old_invoice.Voice_Num = 5;
  // The voices go straight to the files, not to the tables in memory; the Fresh_Start at the end
  // brings them in.
  platform::Save_File(folder / "billed.txt", Voice_Text(old_invoice));
  OUTVOICE_RECORD old_outvoice = Null_Outvoice();
  old_outvoice.Voice_Num = 7;
  platform::Save_File(folder / "charged.txt", Voice_Text(old_outvoice));
  Stocks::Add_Stock(Stocks::Hard_Stocks(), Stock(1, L"Disk", 10));
  Stocks::Add_Stock(Stocks::Hard_Stocks(), Stock(2, L"NIMBTRADE", 4));
  Stocks::Save_Hard_Stocks(folder);
  // Leaves memory equal to the files, which the tests need when they take In_Memory as the state
  // before a booking.
  Fresh_Start(folder);
}

// One way of changing the books, run on a folder made by Make_World. Run must work twice in a row
// on the same folder, because each scenario ends with a retry, and it reports failure by throwing.
struct Booking {
  const char* Name;
  std::function<void(const std::filesystem::path&)> Run;
  // The recovery's line for a journal of it left whole, when it does not depend on the step.
  const char* Recovered = nullptr;
};

const std::vector<Booking>& Bookings() {
  static const std::vector<Booking> bookings = {
      {"invoice",
       [](const std::filesystem::path& folder) {
         INVOICE_RECORD v = Null_Invoice();
         // The two lines come to 121.20 with tax, well within the 1000.00 at hand, even when
         // booked twice.
         v.Add_Line(Line(1, L"Disk", "50.00", 2, "100.00", "20.00", "120.00"));
         v.Add_Line(Line(2, L"Cable", "1.00", 1, "1.00", "0.20", "1.20"));
         Q::Balance::Money_Guard money;
         // A refusal comes back as false, not as an exception. It is turned into a runtime_error,
         // which the handlers for Io_Error do not catch, so a refused invoice cannot pass for a
         // failed disk step.
         if (!Pay_And_File_Invoice(v, folder / "billed.txt", Accountant(), Stock_Move::HARD_IN))
           throw std::runtime_error("refused");
       }},
      {"outvoice",
       [](const std::filesystem::path& folder) {
         OUTVOICE_RECORD v = Null_Outvoice();
         // Two disks are sold out of the 10 in stock, so the booking and its retry both find
         // enough.
         v.Add_Line(Line(1, L"Disk", "60.00", 2, "120.00", "24.00", "144.00", 707));
         Q::Balance::Money_Guard money;
         Book_And_File_Outvoice(v, folder / "charged.txt", Accountant(), Stock_Move::HARD_OUT,
                                false);
       }},
      {"set-up outvoice",
       [](const std::filesystem::path& folder) {
         OUTVOICE_RECORD v = Null_Outvoice();
         v.Add_Line(Line(1, L"Capital", "300.00", 1, "300.00", "0.00", "300.00", 10));
         Q::Balance::Money_Guard money;
         // Moves software stock, for which Make_World leaves no file, so this booking starts from
         // a stock file that does not exist yet.
         Book_And_File_Outvoice(v, folder / "charged.txt", Accountant(), Stock_Move::SOFT_IN,
                                true);
       }},
      {"server payment",
       [](const std::filesystem::path& folder) {
         OUTVOICE_RECORD v = Null_Outvoice();
         // A payment has no lines here, so its totals are set by hand and must agree: 78.69 + 7.81
         // = 86.50.
         v.Total_HT = A("78.69");
         v.Total_TVA = A("7.81");
         v.Total_TTC = A("86.50");
         Q::Balance::Money_Guard money;
         Book_And_File_Payment(v, folder / "charged.txt", Accountant(), {L"NIMBTRADE"});
       }},
      // A change of files alone: no voice file is appended to, and a journal left whole is
      // always finished.
      {"voiceless change",
       [](const std::filesystem::path& folder) {
         // The new values are worked out on copies. The globals change only after Apply has
         // returned, so an exception from it leaves memory as it was.
         BALANCE_RECORD balance = Q::Balance::Balance;
         balance.Available = balance.Available + A("10.00");
         Stocks::STOCK_TABLE hard = Stocks::Hard_Stocks();
         Stocks::Add_To_Stock(hard, 1, 1.0f);
         Journal::Commit c;
         // The content before is left unset although both files exist. The failure test still
         // expects the old content back, so callers of Apply need not supply it.
         c.Files = {{Q::Balance::Balance_File, std::nullopt, Q::Balance::Balance_Image(balance)},
                    {Stocks::Hard_File, std::nullopt, Stocks::Table_Image(hard)}};
         Q::Balance::Money_Guard money;
         Journal::Apply(folder, c);
         Q::Balance::Balance = balance;
         Stocks::Hard_Stocks() = hard;
       },
       "q-books.journal: change of q.balance.balance, hardstock.txt finished"},
  };
  return bookings;
}

// Shared helpers for the step-by-step tests: the expected states, the number of steps and the
// check of a retry.
class Books_Journal_Test : public money_test::Money_Test {
 protected:
  // The states a clean run reaches: before, after one booking, after two.
  std::vector<Books_State> References(const Booking& booking) {
    std::vector<Books_State> states;
    const auto where = folder / (std::string("reference ") + booking.Name);
    // Each booking gets a folder of its own for its reference run, apart from the "run" folder
    // that the tests wipe for each step.
    Make_World(where);
    states.push_back(Fresh_Start(where));
    // Two bookings are needed because a crash may leave the first one standing; the retry then
    // makes the second, and its result must be known too.
    for (int i = 0; i < 2; ++i) {
      booking.Run(where);
      states.push_back(Fresh_Start(where));
    }
    // The oracle itself must hold: numbers distinct, counters at the highest.
    const Books_State& last = states.back();
    // Repeated voice numbers would show up as a set smaller than the list: 7, 8, 8 gives two
    // against three.
    for (const auto* numbers : {&last.Invoices, &last.Outvoices}) {
      std::set<std::int32_t> distinct(numbers->begin(), numbers->end());
      EXPECT_EQ(distinct.size(), numbers->size());
    }
    // The last voice in file order must carry the counter's number. Taking back() is sound because
    // Make_World files one voice of each kind.
    EXPECT_EQ(last.Invoice_Num, last.Invoices.back());
    EXPECT_EQ(last.Outvoice_Num, last.Outvoices.back());
    // A booking that changed nothing would make the states before and after the same, and the
    // later checks could not tell undone from finished.
    EXPECT_NE(states[0], states[1]);
    return states;
  }

  // Runs the booking once without faults and returns how many file steps it took. The later runs
  // start from the same world, so step n there is meant to be the same operation as step n here.
  int Count_Steps(const Booking& booking) {
    const auto where = folder / (std::string("count ") + booking.Name);
    Make_World(where);
    Step_File_System counting;
    {
      // The counting file system is in place only while the booking runs, so the steps of
      // Make_World do not shift the numbering.
      platform::Scoped_File_System scope(counting);
      booking.Run(where);
    }
    // Log entry step - 1 describes the given step. The next call overwrites last_log, so the tests
    // copy it first.
    last_log = counting.Log();
    return counting.Steps();
  }

  // The state after a retry from `now`: one booking more, whichever of the first two it was.
  void Expect_Retry_Books_Once(const Booking& booking, const std::filesystem::path& where,
                               const std::vector<Books_State>& ref, const Books_State& now,
                               const std::string& what) {
    // Any state other than the one before counts as booked once, so callers must have checked that
    // it is one of the two. From ref[0] the retry must reach ref[1], from ref[1] it must reach
    // ref[2]; a booking lost or made twice matches neither.
    const Books_State& next = now == ref[0] ? ref[1] : ref[2];
    // The faulty file system is out of scope by now, so the retry runs on a working disk.
    booking.Run(where);
    EXPECT_EQ(Fresh_Start(where), next) << what << ": after the retry "
                                        << Describe(Fresh_Start(where));
  }

  std::vector<std::string> last_log;
};

TEST_F(Books_Journal_Test, EveryFailedStepLeavesTheBooksAsBeforeAndTheRetryBooksOnce) {
  for (const Booking& booking : Bookings()) {
    const std::vector<Books_State> ref = References(booking);
    const int steps = Count_Steps(booking);
    const std::vector<std::string> log = last_log;
    // Guards against a loop that tests next to nothing, as would happen if the booking's file
    // operations bypassed the step counter.
    ASSERT_GT(steps, 10) << booking.Name;
    if (booking.Recovered) {  // voiceless: no voice file is opened, appended to or cut
      for (const std::string& step : log)
        EXPECT_TRUE(step.find("billed.txt") == std::string::npos &&
                    step.find("charged.txt") == std::string::npos)
            << booking.Name << ": " << step;
    }
    // FAIL_ONCE lets the operations after the failed one succeed, so the booking can undo its work
    // at once. FAIL_FROM keeps failing, so the undo fails as well and is left for later.
    for (auto mode : {Step_File_System::Mode::FAIL_ONCE, Step_File_System::Mode::FAIL_FROM}) {
      for (int step = 1; step <= steps; ++step) {
        const std::string what = std::string(booking.Name) + " failing " +
                                 (mode == Step_File_System::Mode::FAIL_ONCE ? "once" : "on") +
                                 " at step " + std::to_string(step) + " (" + log[step - 1] +
                                 ")";
        const auto where = folder / "run";
        std::filesystem::remove_all(where);
        Make_World(where);
        // Taken from memory after Make_World has reloaded it, for comparison with memory once the
        // booking has failed.
        const Books_State before = In_Memory();
        bool failed = false;
        {
          Step_File_System faulty(mode, step);
          platform::Scoped_File_System scope(faulty);
          try {
            booking.Run(where);
          } catch (const platform::Io_Error&) {
            failed = true;
          }
        }
        // Only the last step, emptying the journal once every file is written, may fail
        // without failing the booking.
        EXPECT_EQ(failed, step < steps) << what;
        if (failed) {
          EXPECT_EQ(In_Memory(), before) << what;
        }
        if (mode == Step_File_System::Mode::FAIL_FROM) {
          // The disk refused the undo too: the next booking, on a sound disk, first puts the
          // books back, then books once.
          Expect_Retry_Books_Once(booking, where, ref, failed ? ref[0] : ref[1], what);
          continue;
        }
        // After a single fault the files must already read back as before. If only the last step
        // failed, the journal may still be full and this start has to settle it without booking
        // again.
        const Books_State restored = Fresh_Start(where);
        EXPECT_EQ(restored, failed ? ref[0] : ref[1]) << what << ": " << Describe(restored);
        Expect_Retry_Books_Once(booking, where, ref, restored, what);
      }
    }
  }
}

TEST_F(Books_Journal_Test, ACrashAfterAnyStepIsFinishedOrUndoneAtTheNextStart) {
  for (const Booking& booking : Bookings()) {
    const std::vector<Books_State> ref = References(booking);
    const int steps = Count_Steps(booking);
    const std::vector<std::string> log = last_log;
    int finished = 0, undone = 0;
    for (int step = 1; step <= steps; ++step) {
      const std::string what = std::string(booking.Name) + " killed at step " +
                               std::to_string(step) + " (" + log[step - 1] + ")";
      const auto where = folder / "run";
      std::filesystem::remove_all(where);
      Make_World(where);
      // The booking is killed at the given step, so no handler of its own gets to tidy up; the
      // folder is left as the operations so far made it.
      const int status = Crash_At_Step(step, [&] {
        booking.Run(where);
      });
      // A booking that ended in another way would leave a state this step says nothing about, so
      // the test stops there.
      ASSERT_TRUE(Crashed_At_Its_Step(status)) << what << " status " << status;

      Clear_Memory();
      // Called on its own to keep the line it returns. The recovery inside Fresh_Start then meets
      // a settled journal and must change nothing more.
      const std::string line = Recover_Books(where);
      const Books_State restored = Fresh_Start(where);
      EXPECT_TRUE(restored == ref[0] || restored == ref[1]) << what << ": " << Describe(restored);
      // A crash before the voice is whole on file undoes; from then on, the booking stands.
      // The line says which.
      if (line.find("finished") != std::string::npos) {
        ++finished;
        EXPECT_EQ(restored, ref[1]) << what << ": " << line;
      } else if (!line.empty()) {
        // A torn journal that was dropped also lands here and must leave the books as before, but
        // it is not counted as an undo.
        undone += line.find("undone") != std::string::npos;
        EXPECT_EQ(restored, ref[0]) << what << ": " << line;
      }
      if (booking.Recovered && !line.empty() && line.find("dropped") == std::string::npos) {
        EXPECT_EQ(line, booking.Recovered) << what;
      }
      // Settled means absent or empty: both read as "" here.
      EXPECT_EQ(platform::Read_File_If_Exists(where / Journal::Journal_File).value_or(""), "")
          << what;
      Expect_Retry_Books_Once(booking, where, ref, restored, what);
    }
    // Shows that the kills really reached the stage where a booking is carried forward, not only
    // the early one where nothing is on file.
    EXPECT_GT(finished, 0) << booking.Name;
    // Without a voice nothing can be cut short: a journal left whole is always finished.
    if (booking.Recovered) {
      EXPECT_EQ(undone, 0) << booking.Name;
    } else {
      EXPECT_GT(undone, 0) << booking.Name;
    }
  }
}

TEST_F(Books_Journal_Test, ATornOrDamagedJournalIsDiscardedWithoutTouchingTheBooks) {
  Journal::Commit c;
  c.Voice_File = "charged.txt";
  c.Voice_Size = 7;
  c.Voice_Text = "voice";
  c.Files = {{"q.balance.balance", std::string("old"), "new"}, {"softstock.txt", {}, "s"}};
  // Encode gives the journal's bytes and Decode must return an equal commit or throw
  // Constraint_Error. The first eight bytes name the format.
  const std::string bytes = Journal::Encode(c);
  EXPECT_EQ(bytes.substr(0, 8), "QBOOKS01");
  // The second format: where each file was reached, recorded by the writer.
  Journal::Commit reached = c;
  // Recording the folder reached for a single file is enough to move the whole journal to the
  // second format.
  reached.Files[0].Reached = Journal::Folder_Identity{0x0102030405060708ull, 42};
  EXPECT_EQ(Journal::Encode(reached).substr(0, 8), "QBOOKS02");
  // No voice, in either format: no voice file, size or text.
  Journal::Commit voiceless = c, voiceless_reached = reached;
  for (Journal::Commit* v : {&voiceless, &voiceless_reached}) {
    v->Voice_File.clear();
    v->Voice_Size.reset();
    v->Voice_Text.clear();
  }
  EXPECT_EQ(Journal::Encode(voiceless).substr(0, 8), "QBOOKS01");
  EXPECT_EQ(Journal::Encode(voiceless_reached).substr(0, 8), "QBOOKS02");
  for (const Journal::Commit& each : {c, reached, voiceless, voiceless_reached}) {
    const std::string all = Journal::Encode(each);
    EXPECT_EQ(Journal::Decode(all), each);
    // Each shorter prefix must be rejected, including the empty one at cut 0 and the one lacking
    // just the last byte.
    for (std::size_t cut = 0; cut < all.size(); ++cut)
      EXPECT_THROW(Journal::Decode(all.substr(0, cut)), platform::Constraint_Error) << cut;
    for (std::size_t at = 0; at < all.size(); ++at) {
      std::string damaged = all;
      // Flipping one bit always yields a different byte, so this damages each position in turn,
      // header and contents alike.
      damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
      EXPECT_THROW(Journal::Decode(damaged), platform::Constraint_Error) << at;
    }
  }
  // A voice size or text without a voice file is no commit this program writes.
  for (const Journal::Commit& v : {voiceless, voiceless_reached}) {
    Journal::Commit sized = v, spoken = v;
    // Zero is not the same as unset: a size of 0 still claims that there is a voice file, so it is
    // refused when no file is named.
    sized.Voice_Size = 0;
    spoken.Voice_Text = "voice";
    EXPECT_THROW(Journal::Decode(Journal::Encode(sized)), platform::Constraint_Error);
    EXPECT_THROW(Journal::Decode(Journal::Encode(spoken)), platform::Constraint_Error);
  }
  // A journal naming a path outside the money folder is refused, however well formed.
  Journal::Commit outside = c;
  outside.Files[0].Name = "../q.balance.balance";
  EXPECT_THROW(Journal::Decode(Journal::Encode(outside)), platform::Constraint_Error);

  // The files look like a booking almost done: 7 bytes, the whole voice, and the new balance. An
  // intact journal would go on to make softstock.txt with "s", so its absence below shows that
  // nothing was applied.
  Write("charged.txt", "0123456voice");
  Write("q.balance.balance", "new");
  // Three bytes short, hence torn. It is emptied afterwards, and the second recovery reports
  // NOTHING instead of discarding it again.
  Write(Journal::Journal_File, bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(Journal::Recover(folder_path), Journal::Outcome::DISCARDED);
  EXPECT_EQ(Read("charged.txt"), "0123456voice");
  EXPECT_EQ(Read("q.balance.balance"), "new");
  EXPECT_FALSE(Exists("softstock.txt"));
  EXPECT_EQ(Read(Journal::Journal_File), "");
  EXPECT_EQ(Journal::Recover(folder_path), Journal::Outcome::NOTHING);
}

TEST_F(Books_Journal_Test, AChangedFileMayLieBelowTheFolderButNeverOutsideIt) {
  Journal::Commit c;
  c.Voice_File = "billed.txt";
  c.Voice_Text = "voice";
  c.Files = {{"main_game.txt", std::nullopt, "Shop\n"}, {"main/src/lib/qod.ads", "old", "new"}};
  EXPECT_EQ(Journal::Decode(Journal::Encode(c)), c);
  // Refused are parent steps, absolute paths, empty parts, a trailing slash, parts starting with a
  // dot or a dash, and spaces. Each name stands second in the list, after a valid one, so checking
  // the first file alone would not do.
  for (const char* name : {"../x", "main/../../x", "/etc/x", "main//x", "main/", "main/.x",
                           "main/./x", "main/-x", "main/a b"}) {
    Journal::Commit refused = c;
    refused.Files[1].Name = name;
    EXPECT_THROW(Journal::Decode(Journal::Encode(refused)), platform::Constraint_Error) << name;
  }

  // Finished at a start like any other file of the commit.
  std::filesystem::create_directories(folder_path / "main/src/lib");
  Write("billed.txt", "voice");
  Write("main/src/lib/qod.ads", "old");
  // The voice starts at byte 0 and billed.txt holds exactly its five bytes, so the voice counts as
  // whole and the recovery goes forward.
  c.Voice_Size = 0;
  Write(Journal::Journal_File, Journal::Encode(c));
  EXPECT_EQ(Journal::Recover(folder_path), Journal::Outcome::FINISHED);
  EXPECT_EQ(Read("main/src/lib/qod.ads"), "new");
  EXPECT_EQ(Read("main_game.txt"), "Shop\n");
}

TEST_F(Books_Journal_Test, ARecoveredJournalWritesOnlyWhatItHasNotWritten) {
  Journal::Commit c;
  c.Voice_File = "charged.txt";
  c.Voice_Size = 3;
  c.Voice_Text = "voice";
  c.Files = {{"q.balance.outvoice_num", std::string("c1"), "c2"},
             {"q.balance.balance", std::string("b1"), "b2"},
             {"hardstock.txt", std::string("h1"), "h2"}};
  // Whole voice, counter written, balance not yet, stocks not yet.
  Write("charged.txt", "oldvoice");
  Write("q.balance.outvoice_num", "c2");
  Write("q.balance.balance", "b1");
  Write("hardstock.txt", "h1");
  Write(Journal::Journal_File, Journal::Encode(c));
  EXPECT_EQ(Journal::Recover(folder_path), Journal::Outcome::FINISHED);
  EXPECT_EQ(Read("charged.txt"), "oldvoice");
  EXPECT_EQ(Read("q.balance.outvoice_num"), "c2");
  EXPECT_EQ(Read("q.balance.balance"), "b2");
  EXPECT_EQ(Read("hardstock.txt"), "h2");

  // Half a voice: it is cut off, and only files holding their image after are put back.
  Write("charged.txt", "oldvo");
  Write("q.balance.outvoice_num", "c2");
  Write("q.balance.balance", "b1");
  Write("hardstock.txt", "h1");
  Write(Journal::Journal_File, Journal::Encode(c));
  EXPECT_EQ(Journal::Recover(folder_path), Journal::Outcome::ROLLED_BACK);
  EXPECT_EQ(Read("charged.txt"), "old");
  EXPECT_EQ(Read("q.balance.outvoice_num"), "c1");
  EXPECT_EQ(Read("q.balance.balance"), "b1");
  EXPECT_EQ(Read("hardstock.txt"), "h1");
}

// Every file of the money folder with its content.
std::map<std::string, std::string> Folder_Files(const std::filesystem::path& folder) {
  // Looks at the top level only. A subfolder or a link to one shows as "<not a file>", while a
  // link to a file shows the content of its target, so changes behind a linked folder have to be
  // checked there.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? platform::Read_File(entry.path()) : "<not a file>";
  return files;
}

// A whole journal is applied only to the files it was written for. One that does not match
// them (a folder copied back from a backup, a voice file restored beside it), or that would
// change a file outside the folder (a subfolder linked to elsewhere, a second name of a voice
// file), stops the recovery naming the journal and what is wrong, and no file changes, inside
// or outside; a matching one is finished or undone and says so in one line.
TEST_F(Books_Journal_Test, AJournalIsAppliedOnlyToTheFilesItWasWrittenFor) {
  OUTVOICE_RECORD old_voice = Null_Outvoice();
  old_voice.Voice_Num = 232;
  const std::string old_text = Voice_Text(old_voice);
  OUTVOICE_RECORD voice = Null_Outvoice();
  voice.Voice_Num = 233;
  voice.Total_TTC = A("86.50");
  Journal::Commit c;
  c.Voice_File = "charged.txt";
  c.Voice_Size = old_text.size();
  c.Voice_Text = Voice_Text(voice);
  // An unset content before means that the file did not exist: finishing makes hardstock.txt and
  // undoing removes it.
  c.Files = {{"q.balance.balance", std::string("b1"), "b2"}, {"hardstock.txt", {}, "h2"}};
  OUTVOICE_RECORD other = voice;
  other.Total_TTC = A("12.00");
  const std::string journal = (folder / Journal::Journal_File).string();

  // One state of the folder with the journal above, and the recovery's expected answer. The first
  // fields are what the files hold when the recovery starts.
  struct Case {
    const char* what;
    std::optional<std::string> charged;  // nothing: no voice file
    std::optional<std::string> hardstock;
    std::string balance;
    std::string outcome;  // the recovery's line, or the end of its refusal
    // Files the journal changes besides, and links made once the files are in place, with
    // the folder outside.
    std::vector<Journal::File_Change> more = {};
    std::function<void(const std::filesystem::path&)> link = {};
    bool voiceless = false;  // the journal names no voice file: "charged.txt" is not its own
  };
  // A voice cut in the middle, which must lead to an undo and never to a finish.
  const std::string half = c.Voice_Text.substr(0, c.Voice_Text.size() / 2);
  model_test::Scratch_Folder outside_scratch;
  // Resolved to its real path because the refusal quotes the folder behind the link, and the two
  // texts are compared in full.
  const std::filesystem::path outside = std::filesystem::canonical((outside_scratch / "x").parent_path());
  const auto linked_folder = [&](const std::filesystem::path&) {
    std::filesystem::create_directory_symlink(outside, folder_path / "linked");
  };
  const std::string through_link =
      " is reached through a link to outside the folder (" + outside.string() + ")";
  // The journal expects old_text followed by the voice, balance b1 or b2, and hardstock.txt absent
  // or h2. Anything else, such as b3 or h9, belongs to neither side of the booking. Between the
  // two sides, the voice decides: whole finishes, partial or absent undoes.
  const Case cases[] = {
      {"the voice file missing", std::nullopt, std::nullopt, "b1",
       "does not match the files: charged.txt is missing"},
      {"other bytes at the recorded size", old_text + Voice_Text(other), std::nullopt, "b1",
       "does not match the files: charged.txt holds other bytes than the voice from byte " +
           std::to_string(old_text.size())},
      {"a voice file older than the journal", old_text.substr(0, 10), std::nullopt, "b1",
       "does not match the files: charged.txt is shorter than its " +
           std::to_string(old_text.size()) + " bytes before"},
      {"a voice after the journal's", old_text + c.Voice_Text + old_text, std::string("h2"), "b2",
       "does not match the files: charged.txt holds other bytes than the voice from byte " +
           std::to_string(old_text.size())},
      {"a changed file with neither image", old_text + c.Voice_Text, std::nullopt, "b3",
       "does not match the files: q.balance.balance holds neither its content before nor after "
       "the booking"},
      {"a file made since", old_text, std::string("h9"), "b1",
       "does not match the files: hardstock.txt holds neither its content before nor after "
       "the booking"},
      {"the voice whole", old_text + c.Voice_Text, std::nullopt, "b1",
       "q-books.journal: outvoice 233 finished in charged.txt"},
      {"the voice cut short", old_text + half, std::string("h2"), "b2",
       "q-books.journal: outvoice 233 undone in charged.txt"},
      {"the voice not written", old_text, std::nullopt, "b1",
       "q-books.journal: outvoice 233 undone in charged.txt"},
      // Finishing would make a file outside, or empty one; undoing would remove one.
      {"a file to make through a linked subfolder", old_text + c.Voice_Text, std::nullopt, "b1",
       "linked/made.txt" + through_link, {{"linked/made.txt", std::nullopt, "x"}}, linked_folder},
      {"a file to empty through a linked subfolder", old_text + c.Voice_Text, std::nullopt, "b1",
       "linked/kept.txt" + through_link, {{"linked/kept.txt", std::string("kept"), ""}},
       linked_folder},
      {"a file to remove through a linked subfolder", old_text, std::nullopt, "b1",
       "linked/gone.txt" + through_link, {{"linked/gone.txt", std::nullopt, "gone"}},
       linked_folder},
      {"a linked subfolder other than the one recorded", old_text + c.Voice_Text, std::nullopt,
       "b1", "linked/kept.txt" + through_link + ", not the folder the journal was written for",
       {{"linked/kept.txt", std::string("kept"), "", Journal::Folder_Identity{1, 2}}},
       linked_folder},
      // Cutting the voice would cut the file outside too.
      {"a voice file with a second name outside", old_text + half, std::nullopt, "b1",
       "charged.txt has 2 names (hard links)", {},
       [&](const std::filesystem::path& out) {
         // A hard link cannot cross file systems, so the folder and the one outside must lie on
         // the same one.
         std::filesystem::create_hard_link(folder_path / "charged.txt", out / "charged.txt");
       }},
      {"a voice file linked to one outside", old_text + half, std::nullopt, "b1",
       "charged.txt is a symbolic link", {},
       [&](const std::filesystem::path& out) {
         // The content moves outside and a link takes its place, so reading charged.txt still
         // gives the expected bytes. Only a look at the link itself can tell the difference.
         std::filesystem::rename(folder_path / "charged.txt", out / "charged.txt");
         std::filesystem::create_symlink(out / "charged.txt", folder_path / "charged.txt");
       }},
      {"a changed file with a second name outside", old_text + c.Voice_Text, std::nullopt, "b1",
       "q.balance.balance has 2 names (hard links)", {},
       [&](const std::filesystem::path& out) {
         std::filesystem::create_hard_link(folder_path / "q.balance.balance", out / "balance");
       }},
      // Without a voice, finished from either image; "charged.txt", whatever it holds or is,
      // is neither read nor touched.
      {"no voice, each file before", old_text + half, std::nullopt, "b1",
       "q-books.journal: change of q.balance.balance, hardstock.txt finished", {}, {}, true},
      {"no voice, each file after", std::nullopt, std::string("h2"), "b2",
       "q-books.journal: change of q.balance.balance, hardstock.txt finished", {}, {}, true},
      {"no voice, a voice file with a second name outside", old_text + half, std::nullopt, "b1",
       "q-books.journal: change of q.balance.balance, hardstock.txt finished", {},
       [&](const std::filesystem::path& out) {
         // The same second name that stops a journal with a voice must not matter here, because
         // this journal does not name charged.txt.
         std::filesystem::create_hard_link(folder_path / "charged.txt", out / "charged.txt");
       },
       true},
      {"no voice, a changed file with neither image", old_text, std::nullopt, "b3",
       "does not match the files: q.balance.balance holds neither its content before nor after "
       "the booking", {}, {}, true},
      {"no voice, a file made since", old_text, std::string("h9"), "b1",
       "does not match the files: hardstock.txt holds neither its content before nor after "
       "the booking", {}, {}, true},
      {"no voice, a changed file with a second name outside", old_text, std::nullopt, "b1",
       "q.balance.balance has 2 names (hard links)", {},
       [&](const std::filesystem::path& out) {
         std::filesystem::create_hard_link(folder_path / "q.balance.balance", out / "balance");
       },
       true},
  };
  for (const Case& k : cases) {
    // Removing the folder takes the links of the previous case with it, not what they point to;
    // the folder outside is rebuilt separately.
    std::filesystem::remove_all(folder_path);
    std::filesystem::create_directories(folder_path);
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside);
    platform::Save_File(outside / "kept.txt", "kept");
    platform::Save_File(outside / "gone.txt", "gone");
    if (k.charged) Write("charged.txt", *k.charged);
    if (k.hardstock) Write("hardstock.txt", *k.hardstock);
    Write("q.balance.balance", k.balance);
    Journal::Commit written = c;
    written.Files.insert(written.Files.end(), k.more.begin(), k.more.end());
    // Keeps the changed files, with any extra ones already added, and drops the voice file, size
    // and text together, since a journal with only some of them is refused.
    if (k.voiceless) written = {"", std::nullopt, "", written.Files};
    Write(Journal::Journal_File, Journal::Encode(written));
    // Links come after the files because some cases move or link charged.txt or the balance file,
    // which must exist by then.
    if (k.link) k.link(outside);
    // Taken once the journal and links are in place, so even emptying the journal would show as a
    // change in a refused case.
    const auto before = Folder_Files(folder_path);
    const auto outside_before = Folder_Files(outside);
    Clear_Memory();
    // An expected text starting with the journal's own line prefix means that the recovery goes
    // through; other texts are the end of an error message.
    if (k.outcome.rfind("q-books.journal: ", 0) != 0) {
      try {
        Recover_Books(folder_path);
        ADD_FAILURE() << k.what << ": applied";
      } catch (const platform::Io_Error& error) {
        // The whole message is compared: the journal's full path, a colon and the reason.
        EXPECT_EQ(std::string(error.what()), journal + ": " + k.outcome) << k.what;
      }
      EXPECT_EQ(Folder_Files(folder_path), before) << k.what;
      EXPECT_EQ(Folder_Files(outside), outside_before) << k.what;
      continue;
    }
    EXPECT_EQ(Recover_Books(folder_path), k.outcome) << k.what;
    const bool finished = k.outcome.find("finished") != std::string::npos;
    if (k.voiceless) {
      // The file must be exactly as it was laid out, half a voice or missing altogether, because
      // it is not this journal's business.
      EXPECT_EQ(platform::Read_File_If_Exists(folder_path / "charged.txt"), k.charged) << k.what;
    } else {
      EXPECT_EQ(Read("charged.txt"), finished ? old_text + c.Voice_Text : old_text) << k.what;
    }
    EXPECT_EQ(Read("q.balance.balance"), finished ? "b2" : "b1") << k.what;
    // It did not exist before the booking, so after an undo it must be gone, even in the case
    // where h2 had already been written.
    EXPECT_EQ(Exists("hardstock.txt"), finished) << k.what;
    EXPECT_EQ(Read(Journal::Journal_File), "") << k.what;
    // A settled journal leaves nothing to report, so repeating the recovery is harmless.
    EXPECT_EQ(Recover_Books(folder_path), "") << k.what;
  }
}

// The order-model tree may be a link to a tree elsewhere: a booking that changes a file in it,
// killed at any step, is recovered through the same link, since its journal recorded the folder
// it reached. The same journal in the first format, which records nothing, is refused.
TEST_F(Books_Journal_Test, AJournalWrittenThroughALinkedTreeIsRecoveredThroughIt) {
  model_test::Scratch_Folder tree_scratch;
  const std::filesystem::path tree = (tree_scratch / "x").parent_path();
  // The source file named below is reached through this link, so its bytes really lie in the other
  // scratch folder.
  std::filesystem::create_directory_symlink(tree, folder_path / "main-0.25.0a");
  Journal::Commit c;
  c.Voice_File = "billed.txt";
  c.Voice_Text = "voice\n";
  c.Files = {{"main_game.txt", std::nullopt, "Shop\n"},
             {"main-0.25.0a/src/lib/qod.ads", std::nullopt, "new"}};
  // Puts both trees back to the state before the booking. The journal is removed too, or the next
  // run would first have to settle the previous one.
  const auto reset = [&] {
    std::filesystem::create_directories(tree / "src/lib");
    platform::Save_File(tree / "src/lib/qod.ads", "old");
    Write("billed.txt", "old\n");
    std::filesystem::remove(folder_path / "main_game.txt");
    std::filesystem::remove(folder_path / Journal::Journal_File);
  };
  reset();
  // A clean run first, to count and log the steps that the loop then kills one by one.
  Step_File_System counting;
  {
    platform::Scoped_File_System scope(counting);
    Q::Balance::Money_Guard money;
    Journal::Apply(folder_path, c);
  }
  ASSERT_EQ(platform::Read_File(tree / "src/lib/qod.ads"), "new");
  const std::vector<std::string> log = counting.Log();
  int finished = 0;
  for (int step = 1; step <= counting.Steps(); ++step) {
    const std::string what = "killed at step " + std::to_string(step) + " (" + log[step - 1] + ")";
    reset();
    const int status = Crash_At_Step(step, [&] {
      Q::Balance::Money_Guard money;
      Journal::Apply(folder_path, c);
    });
    ASSERT_TRUE(Crashed_At_Its_Step(status)) << what << " status " << status;

    // Kept byte for byte, because the trial with the first format below replaces the journal and
    // the true one must be put back.
    const std::string left = platform::Read_File_If_Exists(folder / Journal::Journal_File).value_or("");
    std::optional<Journal::Commit> pending;
    try {
      // A journal that is empty or torn does not decode. That is expected at some steps and leaves
      // pending unset, so the trial below is skipped.
      pending = Journal::Decode(left);
    } catch (const platform::Constraint_Error&) {
    }
    if (pending) {
      Journal::Commit first_format = *pending;
      // Without the recorded folders the commit is encoded in the first format. Everything else is
      // the same, so the refusal can only come from the missing record of where the link led.
      for (auto& f : first_format.Files) f.Reached.reset();
      Write(Journal::Journal_File, Journal::Encode(first_format));
      const auto before = Folder_Files(folder_path);
      const std::string source = platform::Read_File(tree / "src/lib/qod.ads");
      EXPECT_THROW(Journal::Recover(folder_path), platform::Io_Error) << what;
      EXPECT_EQ(Folder_Files(folder_path), before) << what;
      EXPECT_EQ(platform::Read_File(tree / "src/lib/qod.ads"), source) << what;
      // The refused attempt must have changed nothing, so the original journal can be restored and
      // recovered as if the trial had not happened.
      Write(Journal::Journal_File, left);
    }
    Journal::Outcome outcome = Journal::Outcome::NOTHING;
    ASSERT_NO_THROW(outcome = Journal::Recover(folder_path)) << what;
    finished += outcome == Journal::Outcome::FINISHED;
    // The voice file tells which side the recovery took, and the other files must agree with it:
    // new source and main_game.txt made, or old source and no main_game.txt.
    const bool booked = Read("billed.txt") == "old\nvoice\n";
    EXPECT_TRUE(booked || Read("billed.txt") == "old\n") << what;
    EXPECT_EQ(platform::Read_File(tree / "src/lib/qod.ads"), booked ? "new" : "old") << what;
    EXPECT_EQ(platform::Read_File_If_Exists(folder / "main_game.txt"),
              booked ? std::optional<std::string>("Shop\n") : std::nullopt)
        << what;
    EXPECT_EQ(platform::Read_File_If_Exists(folder / Journal::Journal_File).value_or(""), "") << what;
  }
  EXPECT_GT(finished, 0);
}

// Only a journal torn while written is dropped; one that cannot be read, or whole yet more
// than one booking, may hold a booking half made: the recovery stops naming it.
TEST_F(Books_Journal_Test, AJournalThatCannotBeReadStopsTheRecovery) {
  Journal::Commit c;
  c.Voice_File = "charged.txt";
  c.Voice_Text = "voice";
  const std::string bytes = Journal::Encode(c);
  // One byte short is enough to count as torn; the line says so and the journal is emptied.
  Write(Journal::Journal_File, bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(Recover_Books(folder_path), "q-books.journal: torn before any file changed, dropped");
  EXPECT_EQ(Read(Journal::Journal_File), "");

  // Two whole journals end to end are not a torn one. Dropping them could lose a booking half
  // made, so the recovery throws and keeps the bytes.
  Write(Journal::Journal_File, bytes + bytes);
  EXPECT_THROW(Recover_Books(folder_path), platform::Io_Error);
  EXPECT_EQ(Read(Journal::Journal_File), bytes + bytes);

  std::filesystem::remove(folder / Journal::Journal_File);
  // A folder under the journal's name exists but cannot be read as a file. It must raise an error
  // that names it, not pass for an absent journal.
  std::filesystem::create_directory(folder / Journal::Journal_File);
  try {
    Recover_Books(folder_path);
    ADD_FAILURE() << "a folder in place of the journal was taken as no journal";
  } catch (const platform::Io_Error& error) {
    EXPECT_NE(std::string(error.what()).find(Journal::Journal_File), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / Journal::Journal_File));
  // None of the three journals may have caused the voice to be written.
  EXPECT_FALSE(Exists("charged.txt"));
}

TEST_F(Books_Journal_Test, CountersStartAtLeastAtTheHighestNumberOnFile) {
  std::string charged;
  // The highest number stands in the middle, so taking the first or the last voice on file would
  // give a wrong counter.
  for (int n : {3, 9, 4}) {
    OUTVOICE_RECORD v = Null_Outvoice();
    v.Voice_Num = n;
    charged += Voice_Text(v);
  }
  Write("charged.txt", charged);
  // Below the 9 on file, so the recovery must raise it; left at 2, the next outvoice would get 3,
  // a number already used.
  Q::Balance::Commit_Outvoice_Num(2);
  Q::Balance::Commit_Invoice_Num(12);  // above every invoice on file (none): kept
  Clear_Memory();
  Recover_Books(folder_path);
  // The counter is stored as four bytes, lowest first: 9 reads as 09000000 and 12 as 0c000000.
  EXPECT_EQ(Hex("q.balance.outvoice_num"), "09000000");
  EXPECT_EQ(Hex("q.balance.invoice_num"), "0c000000");

  OUTVOICE_RECORD next = Null_Outvoice();
  Book_And_File_Outvoice(next, folder / "charged.txt", Accountant(), Stock_Move::NONE, false);
  // The booking writes the number it took back into the record: one above the recovered 9.
  EXPECT_EQ(next.Voice_Num, 10);
}

TEST_F(Books_Journal_Test, APaymentIsFiledOnSalesAndOneWithAMissingStockIsNotBookedAtAll) {
  Stocks::Add_Stock(Stocks::Hard_Stocks(), Stock(1, L"NIMBTRADE", 4));
  Stocks::Add_Stock(Stocks::Hard_Stocks(), Stock(2, L"NIMBHOST", 4));
  Stocks::Save_Hard_Stocks(folder_path);
  OUTVOICE_RECORD paid = Null_Outvoice();
  paid.Total_TTC = A("86.50");
  // One payment for two stocks, each of which drops by one, from 4 to 3.
  Book_And_File_Payment(paid, folder / "charged.txt", Accountant(), {L"NIMBTRADE", L"NIMBHOST"});
  EXPECT_EQ(model_test::Split_Lines(Read("charged.txt"))[1], " 707");
  // Reloading leaves memory equal to the files, so this one state serves for both checks after the
  // refused payment.
  const Books_State before = Fresh_Start(folder_path);
  EXPECT_EQ(before.Outvoices, std::vector<std::int32_t>{1});
  EXPECT_EQ(before.Balance.Receivable, A("86.50"));
  EXPECT_EQ(before.Hard.Stocks(1).Quantity, 3.0f);
  EXPECT_EQ(before.Hard.Stocks(2).Quantity, 3.0f);
  // The missing stock stands between two that exist: neither the voice nor any move is made.
  OUTVOICE_RECORD refused = Null_Outvoice();
  refused.Total_TTC = A("86.50");
  // Moving the stocks one by one until the unknown name turned up would already have taken one
  // NIMBTRADE. Each name must be found before anything moves.
  EXPECT_THROW(Book_And_File_Payment(refused, folder / "charged.txt", Accountant(),
                                     {L"NIMBTRADE", L"NIMBRUNNER", L"NIMBHOST"}),
               Stocks::NOT_AN_STOCK);
  EXPECT_EQ(In_Memory(), before) << Describe(In_Memory());
  // Memory was checked above; this reload checks that no voice, balance or stock reached the disk
  // either.
  const Books_State after = Fresh_Start(folder_path);
  EXPECT_EQ(after, before) << Describe(after);
}

}  // namespace
