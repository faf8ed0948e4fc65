// Order pricing, the priced reply, and the order book of the main server: the servers console
// thread that alone keeps the orders of this run (one client, one order, one invoice each, all
// bearing the order's transaction number). The numbers go on from run to run: the last one
// given is kept in a file, so that a number from an earlier run never names another order.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/qod/qod.hpp"
#include "platform/binary.hpp"
#include "platform/persistent.hpp"
#include "platform/tasking.hpp"

namespace Q::Servers::Orders {

// Sets the product slot of every program item that names a product item (case and blanks
// around it ignored) to its unit price; a product named twice is priced once. Items that name
// no literal, NULL_ITEM or a literal that is no product add nothing.
void Price_Items(const Qod::PROGRAM_ARRAY& Programs, Qod::COMMAND_RECORD& Order);

// The order's one set of figures, in whole hundredths: HT is the sum of the slots as their
// lines show them (each to the nearest hundredth), TVA 10 % of that HT to the nearest
// hundredth (halves up), TTC = HT + TVA. Each total is stored as the amount nearest to its
// hundredths, so that the reply, the page and the booked outvoice (Cents()) all carry these
// three figures. Constraint_Error when a total leaves the money range.
void Compute_Totals(Qod::COMMAND_RECORD& Order);

// W = 1 + position of Formule + position of Method + True elements of Context + True
// elements of Interfaces other than NONE; at most 19.
std::int32_t Development_Weight(const Qod::SOLUTION_MODEL_TYPE& Model);
// The NULL_ITEM slot := W x 2_048_000 smalls (W x 16_000.00).
void Set_Development_Price(Qod::COMMAND_RECORD& Order, const Qod::SOLUTION_MODEL_TYPE& Model);

// The priced reply: the count of non-zero slots (4 bytes), then for each of them in slot order
// its Id_Range position (1 byte) and amount (8), then Total_HT, Total_TVA, Total_TTC (8 each).
void Write_Priced_Reply(platform::Binary_Writer& Out, const Qod::COMMAND_RECORD& Order);

// One line for each non-zero slot: its Id_Range image, " : ", the amount's image, " euro".
std::vector<std::string> Slot_Lines(const Qod::COMMAND_RECORD& Order);

// The file, in the folder `main` started in, holding the highest transaction number that may
// have been given (exactly its 4-byte image, as the voice counters). The book takes the numbers by
// blocks: it writes the top of a block before giving its first number and gives the rest
// from memory, so that a busy server writes and syncs the file once every Transaction_Block
// orders; the unused rest of a block is skipped at the next start.
inline constexpr const char* Transaction_Count_File = "q.servers.transaction_count";
inline constexpr std::int32_t Transaction_Block = 64;

// The highest transaction number that the order log Folder/"cmd.txt" shows as given: the
// numbers of its "Transaction No N" lines, but for the line that answers a payment's
// "Paiement: " line (that one names whatever number the paying client sent). 0 when the log
// is missing or names none. Io_Error when it cannot be read.
std::int32_t Highest_Logged_Transaction(const std::filesystem::path& Folder);

struct ORDER_BOOK_RECORD {
  std::int32_t Transaction_Count = 0;
  std::vector<Qod::COMMAND_RECORD> Commands;
  std::vector<Qod::FACTURE_RECORD> Factures;
  std::vector<Qod::CLIENT_RECORD> Clients;
};

struct New_Command_Result {
  bool Accepted = false;
  std::int32_t Id = 0;
};

// The servers console thread "servers_console": serves one call at a time, and when calls wait
// on several entries takes them in the order 4, 5, 3, 1, 2, 6, 7, 8. An error inside an entry
// reaches the caller and ends the thread (later calls raise platform::Tasking_Error).
class Order_Book_Task : public platform::Task {
 public:
  // 1: the next transaction number n goes into the Id of the three records (the caller's,
  // updated in place), which are appended; answers (True, n). n is the next of the block this
  // book wrote to the counter file; when the block is used up or the file no longer holds it,
  // n is one above the higher of the last given in this run and the file, and a new block
  // from n is written first. When the counter file cannot be read, or written when it must
  // be, the order gets no number: nothing changes, the answer is (False, 0) and Output is told
  // (at most a line a second). Once the number 2_147_483_647 has been given, every order is
  // answered (False, 0) and Output is told once.
  platform::Entry<New_Command_Result(Qod::CLIENT_RECORD*, Qod::COMMAND_RECORD*,
                                     Qod::FACTURE_RECORD*)>
      New_Command{*this};
  // 2: removes the invoices, orders and clients whose client part equals Client, when a
  // client does; answers whether one did.
  platform::Entry<bool(Qod::CLIENT_RECORD)> Remove_Client{*this};
  // 3: as 2, for the records bearing the number.
  platform::Entry<bool(std::int32_t)> Remove_Transaction{*this};
  // 4: a copy of the last invoice bearing the number, if any.
  platform::Entry<std::optional<Qod::FACTURE_RECORD>(std::int32_t)> Find_Facture{*this};
  // 5: Marked := True in every invoice, order and client bearing the number.
  platform::Entry<void(std::int32_t)> Mark_Transaction{*this};
  // 6: an empty line, Text, an empty line on the output.
  platform::Entry<void(std::string)> Show_Message{*this};
  // 7: nothing.
  platform::Entry<void()> Entry_7{*this};
  // 8: ends the thread.
  platform::Entry<void()> Halt{*this};
  // Raises the counter file to Highest_Logged_Transaction when that is higher, and answers
  // the counter. Called once at start-up; taken before any other waiting call. Its error (a
  // damaged counter, a log or counter that cannot be read or written) reaches the caller and
  // ends the thread.
  platform::Entry<std::int32_t()> Raise_Count{*this};

  using Output_Function = std::function<void(std::string_view)>;
  // `Folder` holds the counter file and the order log.
  Order_Book_Task(Output_Function Output, std::filesystem::path Folder);
  ~Order_Book_Task() override;

  // A copy of the book, for tests (taken through no entry: call only while nothing else
  // calls the thread, or after it ended).
  ORDER_BOOK_RECORD Book() const;

 private:
  void Body();
  bool Remove_Where(const std::function<bool(const Qod::CLIENT_RECORD&)>& Match);
  // The counter on file (0 when there is none); a file other than one 4-byte image, or a
  // negative value, is damage (End_Error, Constraint_Error), named in the message.
  std::int32_t Stored_Count() const;
  New_Command_Result Number_Order(Qod::CLIENT_RECORD& Client, Qod::COMMAND_RECORD& Command,
                                  Qod::FACTURE_RECORD& Facture);
  void Say_Unnumbered(const std::string& Reason);

  Output_Function output_;
  std::filesystem::path folder_;
  platform::Persistent<std::int32_t> counter_;
  std::int32_t reserved_ = 0;  // the top of the block this book last wrote; 0: none
  std::size_t unnumbered_ = 0;  // orders refused since the last line
  bool last_given_said_ = false;
  std::optional<std::chrono::steady_clock::time_point> unnumbered_said_;
  mutable std::mutex book_mutex_;  // only for Book(); the thread alone changes the book
  ORDER_BOOK_RECORD book_;
};

}  // namespace Q::Servers::Orders
