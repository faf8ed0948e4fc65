// The hander: a line of text into the network's input vector and an answer vector back into
// text. A line is cut into tokens (words of letters, and each special character alone); every
// token's code is written as Bits() elements (1.0 or 0.0, most significant first) into its word
// position; tokens new to the lexicon get the next free code and a line of the glossary file.
//
// Called by the dialog agent's thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agents/dialog/ix-lexics.hpp"

namespace Ix::Hander {

// Word positions of a vector.
inline constexpr int Positions = 80;

// Bits of a word position: the bit length of the largest code (10).
int Bits();
// Elements of a vector: Positions x Bits() (800).
std::size_t Vector_Length();

// The character classes of the line coder and the sentence editor, by the Unicode character
// database (letters of every script, accented ones included; the decimal digits of every
// script, "0" .. "9", "٣" or "３" alike, are digits and never letters).
bool Is_Letter(wchar_t C);
bool Is_Digit(wchar_t C);
bool Is_Control(wchar_t C);
// A graphic character that is neither a letter nor a digit: the blank and punctuation.
bool Is_Special(wchar_t C);

// Generic_Extended_Binary_Code: element j (1 .. Bits) is 1.0 when bit Bits - j of Code is set.
void Encode(int Code, std::span<long double> Elements);
// The sum of 2^(Bits - j) over the elements that equal 1.0 exactly.
int Decode(std::span<const long double> Elements);

// The pending word with one more character.
std::wstring Hander_Append_Char(std::wstring Word, wchar_t C);

// The tokens of Line in position order, as Hander_Split_Line hands them over: letters after the
// last special character are dropped, digits and control characters skipped, and a special
// character with no pending word before it takes one position alone.
std::vector<std::wstring> Tokens(std::wstring_view Line);

// Refuses (platform::Constraint_Error) a line that Hander_Split_Line could not encode whole:
// more than Positions tokens, a token longer than Lexics::Word_Max, or more new words than the
// lexicon has codes left. Changes nothing.
void Check_Line(std::wstring_view Line, const Lexics::LEXICON_RECORD& Lexicon);

// Writes the code of Word at Position (1 .. Positions) of Vector. A word the lexicon lacks is
// first appended to Glossary as one line, then added to the lexicon with the code tree's count
// as its code. platform::Io_Error when the glossary cannot be appended (the lexicon is then
// unchanged); Constraint_Error for a full lexicon or a position outside the vector.
void Hander_Word(const std::wstring& Word, std::span<long double> Vector, int Position,
                 Lexics::LEXICON_RECORD& Lexicon, const std::filesystem::path& Glossary);

// Vector := all 0.0, then the tokens of Line at positions 1, 2, ... A line without a non-blank
// character touches nothing else. The line is checked whole first (Check_Line): a refused line
// raises Constraint_Error with the vector zeroed and lexicon and glossary untouched.
void Hander_Split_Line(std::span<long double> Vector, std::wstring_view Line,
                       Lexics::LEXICON_RECORD& Lexicon, const std::filesystem::path& Glossary);

// The words of the codes of the Positions positions of Output, joined with no separator; stops
// at the first code the lexicon lacks.
std::wstring Decode_Output(std::span<const long double> Output,
                           const Lexics::LEXICON_RECORD& Lexicon);

}  // namespace Ix::Hander
