#include "agents/dialog/ix-hander.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <set>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Ix::Hander {

namespace {

// The classification of the C.UTF-8 locale, without touching the process's locale.
locale_t Unicode_Locale() {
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

bool Is_Letter(wchar_t C) { return ::iswalpha_l(Wide(C), Unicode_Locale()) != 0; }
bool Is_Digit(wchar_t C) { return ::iswdigit_l(Wide(C), Unicode_Locale()) != 0; }
bool Is_Control(wchar_t C) { return ::iswcntrl_l(Wide(C), Unicode_Locale()) != 0; }
bool Is_Special(wchar_t C) {
  return ::iswprint_l(Wide(C), Unicode_Locale()) != 0 && !Is_Letter(C) && !Is_Digit(C);
}

void Encode(int Code, std::span<long double> Elements) {
  const int n = static_cast<int>(Elements.size());
  for (int j = 1; j <= n; ++j)
    Elements[static_cast<std::size_t>(j - 1)] = ((Code >> (n - j)) & 1) != 0 ? 1.0L : 0.0L;
}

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
  std::set<std::wstring> fresh;
  for (const std::wstring& token : tokens) {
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
    if (Lexicon.Count >= Lexics::Code_Max) PLATFORM_RAISE(platform::Constraint_Error);
    // The glossary first: a word enters the lexicon only once its line is written, so the
    // codes of the next start-up stay those of this run.
    platform::Append_File(Glossary, platform::To_UTF8(Word) + "\n");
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
