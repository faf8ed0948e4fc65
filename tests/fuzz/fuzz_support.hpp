// What the fuzz targets share: a scratch folder of their own, inputs written to files there for
// readers that open a file, and splitting one input into several files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Fuzz {

// A folder per process, removed at exit; in memory where the machine has /dev/shm, since a
// file rewritten on disk thousands of times a second waits for its write-back at each close.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::error_code no_shm;
    const auto base = std::filesystem::is_directory("/dev/shm", no_shm)
                          ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path();
    auto p = base / ("pelora-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch(), ignored);
    });
    return p;
  }();
  return dir;
}

inline std::filesystem::path Write(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();  // the scratch folder itself failing is no finding
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

inline std::string_view View(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parts of an input between "\n====\n" markers, at least `count` of them (missing parts
// empty), so that one input can be several files.
inline std::vector<std::string_view> Parts(std::string_view input, std::size_t count) {
  static constexpr std::string_view marker = "\n====\n";
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto at = input.find(marker);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + marker.size());
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

}  // namespace Fuzz
