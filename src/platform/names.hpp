// The one rule for a name that becomes a file or directory name and a line of a list file.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The longest name accepted, in characters: a directory name made from it ("Name-1.0.0a",
// "Name-1.0.0a.tar.gz") must stay within the file system's 255 bytes even when every
// character takes two bytes in UTF-8.
inline constexpr std::size_t Longest_Name = 100;

// True when Name is one path component that every list file reads back as it was written:
// not empty, at most Longest_Name characters, no blank, no control character, no "/",
// not "." or "..", not starting with "." or "-", and only characters of Latin-1 (the list
// files narrow every other character to a blank, which would then split the line).
bool Is_Safe_Name(std::wstring_view Name);

// The same rule for a narrow name read as Latin-1 bytes.
bool Is_Safe_Name(std::string_view Name);

}  // namespace platform
