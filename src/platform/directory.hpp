// Directories: the entries of one directory, existence tests and the working directory.
#pragma once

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

// The working directory of the process as an absolute path that always ends with "/"
// ("/home/user/", and "/" for the root). Raises Directory_Error when it cannot be found
// (for instance when it was removed).
std::string Current_Directory();

// Changes the working directory of the whole process (relative to the current one unless
// `path` begins with "/"). Raises Directory_Error and leaves the working directory as it was
// when the directory cannot be entered.
void Change_Directory(const std::string& path);

}  // namespace platform
