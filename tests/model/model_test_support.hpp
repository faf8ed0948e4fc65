// Fixtures shared by the model tests: a scratch folder, the time zone, and windows whose
// drawings are kept as (terminal line, column, colour, text).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/q/q-ansi-windows.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace model_test {

inline void Set_Time_Zone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// A fresh folder, removed with everything in it at the end of the test.
class Scratch_Folder {
 public:
  Scratch_Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "model_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Scratch_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Names of the entries of the folder, hidden ones included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Splits UTF-8 text at each LF, the LF dropped (text is expected to end with one).
inline std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One Draw_Text as it reached the terminal.
struct Drawn {
  int Line = 0;
  int Column = 0;
  int Color = -1;  // 30 + colour position
  std::wstring Text;
  bool operator==(const Drawn&) const = default;
};

inline void PrintTo(const Drawn& d, std::ostream* os) {
  *os << "(" << d.Line << "," << d.Column << ",c" << d.Color << ",\""
      << platform::To_UTF8(d.Text) << "\")";
}

// Windows of a 67 x 240 terminal whose every write is decoded into a Drawn.
class Recording_Windows {
 public:
  Recording_Windows()
      : windows_(Q::Ansi::Windows::Configuration{
            67, 240, Q::Style_Enum::COLOR_AND_COLOR,
            [this](std::string_view bytes) { drawn_.push_back(Decode(bytes)); }}) {}
  Recording_Windows(const Recording_Windows&) = delete;
  Recording_Windows& operator=(const Recording_Windows&) = delete;

  const Q::Ansi::Windows::Ansi_Windows& Windows() const { return windows_; }
  const std::vector<Drawn>& Drawings() const { return drawn_; }
  void Clear() { drawn_.clear(); }

 private:
  static Drawn Decode(std::string_view bytes) {
    Drawn d;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == '\x1b') {
      auto end = bytes.find_first_of("Hm", i);
      std::string body(bytes.substr(i + 2, end - i - 2));
      if (bytes[end] == 'H') {
        auto semi = body.find(';');
        d.Line = std::stoi(body.substr(0, semi));
        d.Column = std::stoi(body.substr(semi + 1));
      } else {
        auto semi = body.rfind(';');
        int code = std::stoi(semi == std::string::npos ? body : body.substr(semi + 1));
        if (code >= 30 && code <= 37) d.Color = code;
      }
      i = end + 1;
    }
    d.Text = platform::From_UTF8(bytes.substr(i));
    return d;
  }

  std::vector<Drawn> drawn_;
  Q::Ansi::Windows::Ansi_Windows windows_;
};

inline constexpr int White = 37;
inline constexpr int Red = 31;

}  // namespace model_test
