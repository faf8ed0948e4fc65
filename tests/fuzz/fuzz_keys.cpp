// Both key decoders over a byte stream: the key loop of `main` with the LINUX and the FVWM
// decoder (each byte one key read, the mode as the console keeps it), and the console's own
// keystroke decoder (0 and 224 prefixes) over the same bytes.
#include "fuzz_support.hpp"
#include "lib/q/q-ansi-console.hpp"
#include "main/main-key_loop.hpp"
#include "platform/errors.hpp"

namespace {

class Quiet_Console final : public Main::Key_Loop::Console_Port {
 public:
  void Forward_Character(wchar_t) override {}
  void Halt_All_Agents() override {}
  Q::Mode_Enum Get_Mode() override { return mode_; }
  void Next_Agent() override {}
  void Switch_Mode(Q::Mode_Enum Mode) override { mode_ = Mode; }
  void Set_Escape(bool) override {}
  void Key(int) override {}

 private:
  Q::Mode_Enum mode_ = Q::Mode_Enum::NONE;
};

class Bytes_File final : public Q::Ansi::Console::Input_File {
 public:
  explicit Bytes_File(std::string_view bytes) : bytes_(bytes) {}
  wchar_t Get_Next() override {
    if (at_ >= bytes_.size()) throw platform::End_Error();
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::optional<wchar_t> Get_Next_Immediate() override { return Get_Next(); }
  std::size_t At() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view keys = Fuzz::View(data, size);
  for (Q::Term_Enum term : {Q::Term_Enum::LINUX, Q::Term_Enum::FVWM}) {
    Quiet_Console console;
    std::size_t next = 0;
    Main::Key_Loop::Loop_Parts parts{console,
                                     [&]() -> wchar_t {
                                       if (next >= keys.size()) throw platform::End_Error();
                                       return static_cast<unsigned char>(keys[next++]);
                                     },
                                     [](std::string_view) {},
                                     [term] { return term; },
                                     std::chrono::milliseconds(0)};
    Main::Key_Loop::Run(parts);
  }
  Bytes_File file(keys);
  try {
    // Every call takes at least one character until the input ends.
    for (std::size_t turn = 0; turn <= size; ++turn) Q::Ansi::Console::Get_Key(file);
  } catch (const platform::End_Error&) {
  }
  return 0;
}
