// Reads terminal output back as a terminal would and tells whether any of it lands outside a
// terminal of a given size: a cursor address, a character written past the last column (it
// would wrap) or a line feed on the last line (it would scroll).
#pragma once

#include <string>
#include <string_view>

namespace screen_test {

struct Bounds_Report {
  int Bells = 0;
  std::string First_Fault;  // empty when everything lay inside
};

inline Bounds_Report Check_Bounds(std::string_view bytes, int lines, int columns) {
  Bounds_Report report;
  int line = 1, column = 1;
  auto fault = [&](const std::string& what) {
    if (report.First_Fault.empty())
      report.First_Fault = what + " at " + std::to_string(line) + ";" + std::to_string(column);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 27) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && (bytes[j] == ';' || bytes[j] == '?' ||
                                    (bytes[j] >= '0' && bytes[j] <= '9')))
          params.push_back(bytes[j++]);
        if (j >= bytes.size()) break;
        if (bytes[j] == 'H' || bytes[j] == 'f') {
          const std::size_t semi = params.find(';');
          const std::string a = params.substr(0, semi);
          const std::string b = semi == std::string::npos ? "" : params.substr(semi + 1);
          line = a.empty() ? 1 : std::stoi(a);
          column = b.empty() ? 1 : std::stoi(b);
          if (line > lines || column > columns) fault("cursor address");
        }
        i = j;
      } else {
        ++i;  // a two-byte sequence
      }
    } else if (c == '\n') {
      if (line >= lines) fault("scroll");
      ++line;
      column = 1;  // the terminal's output processing adds the carriage return
    } else if (c == '\r') {
      column = 1;
    } else if (c == '\b') {
      if (column > 1) --column;
    } else if (c == 7) {
      ++report.Bells;
    } else if (c >= 32 && (c & 0xC0) != 0x80) {  // one character: its first byte
      if (column > columns || line > lines) fault("text");
      ++column;
    }
  }
  return report;
}

}  // namespace screen_test
