// The price reply of the main server as Qodweb reads it, guarded and not.
#include "fuzz_support.hpp"
#include "platform/binary.hpp"
#include "platform/errors.hpp"
#include "web/qodweb/qodweb-client.hpp"

namespace {

// A socket cannot tell how much is left: the reader's own bound must hold.
class Stream_Source final : public platform::Byte_Source {
 public:
  explicit Stream_Source(std::string_view bytes) : source_(bytes) {}
  void Read_Exact(char* out, std::size_t count) override { source_.Read_Exact(out, count); }

 private:
  platform::Memory_Source source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool guarded : {false, true}) {
    Stream_Source source(Fuzz::View(data, size));
    platform::Binary_Reader in(source, 1 << 16);
    try {
      Qodweb::Client::Read_Price_Reply(in, guarded, [](Qod::Id_Range, Qod::PRICE_TYPE) {});
    } catch (const platform::Error&) {
    }
  }
  return 0;
}
