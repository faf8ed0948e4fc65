// The dialog's lexicon: the two-way table between words and their codes, two unbalanced search
// trees (one by code, one by word) over copies of the same entries. The blank has code 0, each
// glossary line the code of its line number, and words met later in dialogs new codes.
//
// A lexicon belongs to one thread (the dialog agent's); nothing here locks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/ix/ix.hpp"

namespace Ix::Lexics {

// Codes fit the bits of one word position: 0 .. 1023.
inline constexpr int Code_Max = 1023;
// Longest word the word order accepts.
inline constexpr std::size_t Word_Max = 80;
// Characters taken by one read of a glossary line.
inline constexpr std::size_t Read_Buffer = 84;

struct LEXICON_ENTRY {
  int Code = 0;
  std::wstring Word;
};

// The word order: code unit by code unit, a proper prefix before the longer word. Either word
// longer than Word_Max raises platform::Constraint_Error (Left checked first).
bool Word_Less_Than(const LEXICON_ENTRY& Left, const LEXICON_ENTRY& Right);
bool Word_Greater_Than(const LEXICON_ENTRY& Left, const LEXICON_ENTRY& Right);

struct Lexicon_Node {
  LEXICON_ENTRY Entry;
  std::unique_ptr<Lexicon_Node> Left;
  std::unique_ptr<Lexicon_Node> Right;
};

// One search tree and the count of the nodes it inserted (duplicates excluded).
struct Lexicon_Tree {
  std::unique_ptr<Lexicon_Node> Root;
  int Entry_Count = 0;
};

struct LEXICON_RECORD {
  Lexicon_Tree Code_Tree;
  Lexicon_Tree Word_Tree;
  int Count = 0;  // Add_Word calls that completed, 0 .. Code_Max
};

// Inserts (Code, Word) into the word tree (an equal word keeps its first code), then into the
// code tree (a present code keeps its first word), then adds 1 to Count. Constraint_Error from
// the word order before anything is inserted (unless the word tree was empty); Constraint_Error
// after both insertions when Count would pass Code_Max.
void Add_Word(std::wstring_view Word, int Code, LEXICON_RECORD& Lexicon);

// The code of Word; SPECIFICATION_ERROR when absent.
int Code_Of(std::wstring_view Word, const LEXICON_RECORD& Lexicon);

// Whether Word is in the word tree (same walk, no error for an absent word).
bool Holds(std::wstring_view Word, const LEXICON_RECORD& Lexicon);

// The word of Code; SPECIFICATION_ERROR when absent.
const std::wstring& Word_Of(int Code, const LEXICON_RECORD& Lexicon);

// Fills Lexicon from the glossary File (UTF-8, one word a line): the blank as code 0, then the
// pieces of every line (at most Read_Buffer characters a piece) as codes 1, 2, ... Progress
// goes to Output, naming the file Shown (File itself when empty). platform::Io_Error when the
// file cannot be read; Constraint_Error for a piece longer than Word_Max or when the codes run
// out (a glossary of 1023 lines or more).
void Load_Glossary(LEXICON_RECORD& Lexicon, const std::filesystem::path& File,
                   const std::function<void(std::string_view)>& Output,
                   const std::string& Shown = {});

}  // namespace Ix::Lexics
