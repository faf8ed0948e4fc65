// The main server's session input (login, request code, records of the order model), fed
// through the session's own decoder from a byte buffer instead of a socket. The order book
// runs as in service; without an organizer tree a validation stops before touching any file.
// One book serves every input and is emptied after each: a thread started per input would
// grow the sanitizer's thread records without bound (hundreds of MB after a million inputs).
#include "fuzz_support.hpp"
#include "platform/binary.hpp"
#include "platform/errors.hpp"
#include "servers/q-servers-orders.hpp"
#include "servers/q-servers.hpp"

#include <cstring>
#include <memory>

namespace {

class Buffer_Session final : public Q::Servers::Session_Stream {
 public:
  explicit Buffer_Session(std::string_view input) : source_(input) {}
  void Read_Exact(char* out, std::size_t count) override { source_.Read_Exact(out, count); }
  std::size_t Remaining() const override { return SIZE_MAX; }  // as a socket: it cannot tell
  void Write(std::string_view bytes) override { written_ += bytes.size(); }

 private:
  platform::Memory_Source source_;
  std::size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool account_written = [] {
    // name "qod", the digest of the fuzz seeds' password
    Fuzz::Write(Fuzz::Scratch() / "qod-account.txt",
                "qod\n0123456789abcdef0123456789abcdef01234567\n");
    return true;
  }();
  (void)account_written;
  Q::Servers::Settings config;
  config.Folder = Fuzz::Scratch();
  config.Web_Root = Fuzz::Scratch();
  static auto book = std::make_unique<Q::Servers::Orders::Order_Book_Task>(nullptr, Fuzz::Scratch());
  Buffer_Session session(Fuzz::View(data, size));
  try {
    Q::Servers::Serve_Main_Session(session, config, *book);
  } catch (const platform::Error&) {
    // the session ends quietly on these, as the listening server does
  }
  try {
    for (const auto& command : book->Book().Commands) book->Remove_Transaction.Call(command.Id);
    book->Entry_7.Call();  // raises when an entry's error ended the thread
  } catch (const platform::Error&) {
    book = std::make_unique<Q::Servers::Orders::Order_Book_Task>(nullptr, Fuzz::Scratch());
  }
  return 0;
}
