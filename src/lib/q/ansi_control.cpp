#include "lib/q/ansi_control.hpp"

#include "platform/images.hpp"

namespace Ansi_Control {
namespace {

// The integer image with its leading blank, the blank filled with a zero.
std::string Zero_Filled(int n) {
  std::string image = platform::Image(static_cast<std::int64_t>(n));
  for (char& c : image) {
    if (c != ' ') break;
    c = '0';
  }
  return image;
}

}  // namespace

std::string Cursor_At(int line, int column) {
  return "\x1b[" + Zero_Filled(line) + ";" + Zero_Filled(column) + "H";
}

}  // namespace Ansi_Control
