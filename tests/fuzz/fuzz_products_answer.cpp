// The products server's answer as Lumerin reads it and turns it into its page.
#include <sstream>

#include "fuzz_support.hpp"
#include "platform/binary.hpp"
#include "web/lumerin/lumerin-shop.hpp"

namespace {

class Stream_Source final : public platform::Byte_Source {
 public:
  explicit Stream_Source(std::string_view bytes) : source_(bytes) {}
  void Read_Exact(char* out, std::size_t count) override { source_.Read_Exact(out, count); }

 private:
  platform::Memory_Source source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stream_Source source(Fuzz::View(data, size));
  std::ostringstream page;
  // A web program must end its page whatever comes: nothing may escape.
  Lumerin::Shop::Answer(source, page);
  return 0;
}
