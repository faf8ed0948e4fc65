// Directories: the entries of one directory, existence tests and the working directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.hpp"

namespace platform {

// A directory that cannot be read or entered. The message names the path and the reason.
PLATFORM_DECLARE_ERROR(Directory_Error, "DIRECTORY_ERROR");

// The entry names of `directory` in the order the directory yields them, unsorted, "." and
// ".." included when the system reports them. Raises Directory_Error when the directory
// cannot be opened or read.
std::vector<std::string> Entry_Names(const std::string& directory);

// True when `path` names an existing directory (symbolic links followed).
bool Is_Directory(const std::string& path);

// A directory's identity on this machine: its device and inode. It stays with the directory
// whatever it is renamed to, and no other directory has it while it exists.
struct Directory_Id {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  friend bool operator==(const Directory_Id&, const Directory_Id&) = default;
};

// The identity of the directory at `path`, or nothing when there is none (missing, not a
// directory). Follow_Links: a symbolic link stands for the directory it leads to; otherwise a
// link is no directory.
std::optional<Directory_Id> Identity_Of_Directory(const std::filesystem::path& path,
                                                  bool Follow_Links);

// The working directory of the process as an absolute path that always ends with "/"
// ("/home/user/", and "/" for the root). Raises Directory_Error when it cannot be found
// (for instance when it was removed).
std::string Current_Directory();

// Changes the working directory of the whole process (relative to the current one unless
// `path` begins with "/"). Raises Directory_Error and leaves the working directory as it was
// when the directory cannot be entered.
void Change_Directory(const std::string& path);

}  // namespace platform
