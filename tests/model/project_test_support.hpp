// Project trees on disk for the project tests: a scratch folder and a project directory with
// its three files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace project_test {

// A fresh folder, removed with everything in it at the end of the test.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "project_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `directory` (made as needed) with "Versions.lst" holding the version line,
// "Project.lst" the name twice then the components, and "Copyright" the author line.
inline void Make_Project(const std::filesystem::path& directory, const std::string& name,
                         const std::string& version_line,
                         const std::vector<std::string>& components = {},
                         const std::string& author = "nobody") {
  std::filesystem::create_directories(directory);
  platform::Save_File(directory / "Versions.lst", version_line + "\n");
  std::string list = name + "\n" + name + "\n";
  for (const auto& component : components) list += component + "\n";
  platform::Save_File(directory / "Project.lst", list);
  platform::Save_File(directory / "Copyright", author + "\n");
}

}  // namespace project_test
