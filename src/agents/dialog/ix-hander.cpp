/*
 * Turns a line of text into the 1.0 and 0.0 elements of a vector, and such a vector back into
 * text, with the lexicon as the table between words and codes. Hander_Split_Line zeroes the
 * vector, lets Check_Line judge the whole line, then hands each token to Hander_Word, which may
 * extend the glossary and the lexicon before it encodes. The check has to come first because those
 * additions are not undone. Decode_Output runs the other way and leaves the lexicon as it is.
 */
#include "agents/dialog/ix-hander.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <set>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Ix::Hander {

namespace {

// The classification of the C.UTF-8 locale, without touching the process's locale.
locale_t Unicode_Locale() {
  // Built on the first call and kept for the life of the process. When neither spelling of the
  // name is known, the throw leaves it unset and the next call tries again.
  static const locale_t locale = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr))
      l = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) throw platform::Error("no C.UTF-8 locale");
    return l;
  }();
  return locale;
}

wint_t Wide(wchar_t c) { return static_cast<wint_t>(static_cast<std::uint16_t>(c)); }

}  // namespace

int Bits() {
  static const int bits = Ix::Bit_Length(Lexics::Code_Max);
  return bits;
}

std::size_t Vector_Length() { return static_cast<std::size_t>(Positions * Bits()); }

// The decimal digits (category Nd) among the 16-bit characters, each range of ten. The C
// library's iswdigit knows only "0" .. "9" and counts the digits of other scripts as letters.
constexpr std::pair<std::uint16_t, std::uint16_t> Decimal_Digits[] = {
    {0x0030, 0x0039}, {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x07C0, 0x07C9}, {0x0966, 0x096F},
    {0x09E6, 0x09EF}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F}, {0x0BE6, 0x0BEF},
    {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0DE6, 0x0DEF}, {0x0E50, 0x0E59},
    {0x0ED0, 0x0ED9}, {0x0F20, 0x0F29}, {0x1040, 0x1049}, {0x1090, 0x1099}, {0x17E0, 0x17E9},
    {0x1810, 0x1819}, {0x1946, 0x194F}, {0x19D0, 0x19D9}, {0x1A80, 0x1A89}, {0x1A90, 0x1A99},
    {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49}, {0x1C50, 0x1C59}, {0xA620, 0xA629},
    {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xA9D0, 0xA9D9}, {0xA9F0, 0xA9F9}, {0xAA50, 0xAA59},
    {0xABF0, 0xABF9}, {0xFF10, 0xFF19}};

bool Is_Letter(wchar_t C) {
  return !Is_Digit(C) && ::iswalpha_l(Wide(C), Unicode_Locale()) != 0;
}
bool Is_Digit(wchar_t C) {
  const auto code = static_cast<std::uint16_t>(C);
  // The ranges are sorted and disjoint, so only the last one starting at or below the code can
  // hold it; a new range must keep that order. For 0x0665 the search stops at 0x06F0 and the range
  // before it, 0x0660 to 0x0669, matches; 0x0670 finds the same range but lies past its end.
  const auto after = std::upper_bound(
      std::begin(Decimal_Digits), std::end(Decimal_Digits), code,
      [](std::uint16_t c, const std::pair<std::uint16_t, std::uint16_t>& range) { return c < range.first; });
  return after != std::begin(Decimal_Digits) && code <= std::prev(after)->second;
}
bool Is_Control(wchar_t C) { return ::iswcntrl_l(Wide(C), Unicode_Locale()) != 0; }
// Excluding letters and digits keeps the three classes disjoint, so the order in which Tokens
// tests them does not matter.
bool Is_Special(wchar_t C) {
  return ::iswprint_l(Wide(C), Unicode_Locale()) != 0 && !Is_Letter(C) && !Is_Digit(C);
}

// Code 5 over 10 elements sets elements 8 and 10, of weights 4 and 1. Bits of Code above the
// length of the span are dropped without an error.
void Encode(int Code, std::span<long double> Elements) {
  const int n = static_cast<int>(Elements.size());
  for (int j = 1; j <= n; ++j)
    Elements[static_cast<std::size_t>(j - 1)] = ((Code >> (n - j)) & 1) != 0 ? 1.0L : 0.0L;
}

// Undoes Encode. The comparison has no tolerance, so an element of 0.999 adds nothing to the code.
int Decode(std::span<const long double> Elements) {
  const int n = static_cast<int>(Elements.size());
  long long sum = 0;
  for (int j = 1; j <= n; ++j) {
    const int weight = n - j;
    if (weight < 32 && Elements[static_cast<std::size_t>(j - 1)] == 1.0L) sum += 1LL << weight;
  }
  if (sum > (1LL << n) - 1) PLATFORM_RAISE(platform::Constraint_Error);
  return static_cast<int>(sum);
}

std::wstring Hander_Append_Char(std::wstring Word, wchar_t C) {
  Word.push_back(C);
  return Word;
}

// A skipped digit does not end a word: "ab1c, d" gives "abc", "," and " ", and the final "d" is
// lost because no mark follows it.
std::vector<std::wstring> Tokens(std::wstring_view Line) {
  std::vector<std::wstring> tokens;
  std::wstring pending;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    const wchar_t c = Line[i];
    if (Is_Letter(c)) {
      pending = Hander_Append_Char(std::move(pending), c);
    } else if (Is_Special(c)) {
      const bool last = i + 1 == Line.size();
      // Digits alone between two marks leave no word: the mark takes one position.
      if (!pending.empty()) {
        tokens.push_back(pending);
        tokens.push_back(last ? pending + c : std::wstring(1, c));
      } else {
        tokens.emplace_back(1, c);
      }
      pending.clear();
    }
  }
  return tokens;
}

void Check_Line(std::wstring_view Line, const Lexics::LEXICON_RECORD& Lexicon) {
  const std::vector<std::wstring> tokens = Tokens(Line);
  if (tokens.size() > static_cast<std::size_t>(Positions))
    PLATFORM_RAISE(platform::Constraint_Error);
  // A set, because a new word repeated in the line takes only one code: Hander_Word finds it in
  // the lexicon the second time. With Count at 1021, two different new words still fit and three
  // are refused.
  std::set<std::wstring> fresh;
  for (const std::wstring& token : tokens) {
    // Tested before the lookup, since an empty word tree compares nothing and would let a long
    // token through.
    if (token.size() > Lexics::Word_Max) PLATFORM_RAISE(platform::Constraint_Error);
    if (!Lexics::Holds(token, Lexicon)) fresh.insert(token);
  }
  if (static_cast<std::size_t>(Lexicon.Count) + fresh.size() >
      static_cast<std::size_t>(Lexics::Code_Max))
    PLATFORM_RAISE(platform::Constraint_Error);
}

void Hander_Word(const std::wstring& Word, std::span<long double> Vector, int Position,
                 Lexics::LEXICON_RECORD& Lexicon, const std::filesystem::path& Glossary) {
  int code = 0;
  if (Lexics::Holds(Word, Lexicon)) {
    code = Lexics::Code_Of(Word, Lexicon);
  } else {
    // Refused before the glossary is touched: Add_Word reports a full lexicon only after it has
    // inserted, and the file would already hold the extra line.
    if (Lexicon.Count >= Lexics::Code_Max) PLATFORM_RAISE(platform::Constraint_Error);
    // The glossary first: a word enters the lexicon only once its line is written, so the
    // codes of the next start-up stay those of this run.
    platform::Append_File(Glossary, platform::To_UTF8(Word) + "\n");
    // Codes run from 0 without gaps, so the number of entries in the code tree is the next free
    // code: the blank and 20 glossary lines make 21 entries, and the new word gets 21. Count is
    // not used for this.
    Lexics::Add_Word(Word, Lexicon.Code_Tree.Entry_Count, Lexicon);
    code = Lexics::Code_Of(Word, Lexicon);
  }
  const auto bits = static_cast<std::size_t>(Bits());
  if (Position < 1 || static_cast<std::size_t>(Position) * bits > Vector.size())
    PLATFORM_RAISE(platform::Constraint_Error);
  Encode(code, Vector.subspan((static_cast<std::size_t>(Position) - 1) * bits, bits));
}

void Hander_Split_Line(std::span<long double> Vector, std::wstring_view Line,
                       Lexics::LEXICON_RECORD& Lexicon, const std::filesystem::path& Glossary) {
  // Zeros also stand for code 0, so positions after the last token read back as the blank once the
  // glossary is loaded.
  std::fill(Vector.begin(), Vector.end(), 0.0L);
  if (std::all_of(Line.begin(), Line.end(), [](wchar_t c) { return c == L' '; })) return;
  Check_Line(Line, Lexicon);
  int position = 1;
  for (const std::wstring& token : Tokens(Line)) Hander_Word(token, Vector, position++, Lexicon, Glossary);
}

std::wstring Decode_Output(std::span<const long double> Output,
                           const Lexics::LEXICON_RECORD& Lexicon) {
  std::wstring text;
  const auto bits = static_cast<std::size_t>(Bits());
  for (std::size_t p = 0; p < static_cast<std::size_t>(Positions); ++p) {
    // A vector shorter than Positions words ends the text here instead of asking for a subspan
    // past its end.
    if ((p + 1) * bits > Output.size()) break;
    const int code = Decode(Output.subspan(p * bits, bits));
    try {
      text += Lexics::Word_Of(code, Lexicon);
    } catch (const SPECIFICATION_ERROR&) {
      break;
    }
  }
  return text;
}

}  // namespace Ix::Hander
