// Word-by-word capitalisation of 8-bit (Latin-1) text.
#pragma once

#include <string>
#include <string_view>

namespace Grelm {

// Item with its first character and every character that directly follows "_" or "." in upper
// case, every other character in lower case; Latin-1 letters included, characters without case
// unchanged. Blanks do not start a word. Same length as Item. Any thread.
std::string Mixed_Case(std::string_view Item);

namespace detail {
// Latin-1 letter case; a letter whose other case lies outside Latin-1 (sharp s, y with
// diaeresis) and every other character is returned unchanged.
char Upper_Latin_1(char c);
char Lower_Latin_1(char c);
}  // namespace detail

}  // namespace Grelm
