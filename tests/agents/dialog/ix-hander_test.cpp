#include "agents/dialog/ix-hander.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "dialog_fixture.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Ix::Hander;
using Ix::Lexics::LEXICON_RECORD;

// The codes of the 80 positions of a vector.
std::vector<int> Codes(const std::vector<long double>& v) {
  std::vector<int> codes;
  for (std::size_t p = 0; p < 80; ++p)
    codes.push_back(Decode(std::span<const long double>(v).subspan(p * 10, 10)));
  return codes;
}

class Hander : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::Write(glossary(), "one\ntwo\n");
    Ix::Lexics::Load_Glossary(lexicon, glossary(), {});
  }
  std::filesystem::path glossary() const { return dir / "data/glossary.txt"; }

  dialog_test::Scratch dir;
  LEXICON_RECORD lexicon;
  std::vector<long double> vector = std::vector<long double>(800, 0.5L);
};

TEST(Binary_Code, WritesTheMostSignificantBitFirst) {
  EXPECT_EQ(Bits(), 10);
  EXPECT_EQ(Vector_Length(), 800u);
  std::vector<long double> v(20, 9.0L);
  Encode(5, std::span<long double>(v).subspan(10, 10));
  const std::vector<long double> five = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<long double>(v.begin() + 10, v.end()), five);
  EXPECT_EQ(Decode(five), 5);
  std::vector<long double> almost = five;
  almost[9] = 0.9L;
  EXPECT_EQ(Decode(almost), 4);
  std::vector<long double> all(10, 1.0L);
  EXPECT_EQ(Decode(all), 1023);
}

TEST(Character_Classes, FollowTheUnicodeDatabase) {
  for (wchar_t c : {L'a', L'K', L'\u00e9', L'\u00ef', L'\u03b1'}) EXPECT_TRUE(Is_Letter(c)) << int(c);
  for (wchar_t c : {L' ', L'!', L',', L'<', L'"', L'.'}) EXPECT_TRUE(Is_Special(c)) << int(c);
  for (wchar_t c : {L'7', L'\t', L'\x1b', L'\x85'}) {
    EXPECT_FALSE(Is_Letter(c)) << int(c);
    EXPECT_FALSE(Is_Special(c)) << int(c);
  }
  EXPECT_TRUE(Is_Control(L'\x1b'));
  EXPECT_EQ(Hander_Append_Char(L"o", L'k'), L"ok");
}

// Every decimal digit counts as a digit, whatever its script: never a letter, never a mark.
TEST(Character_Classes, DigitsOfEveryScript) {
  const struct {
    wchar_t c;
    bool digit;
  } cases[] = {
      {L'0', true},       {L'7', true},       {L'9', true},
      {L'\u0660', true},  // Arabic-Indic zero
      {L'\u0663', true},  // Arabic-Indic three
      {L'\u06F5', true},  // extended Arabic-Indic five
      {L'\u0969', true},  // Devanagari three
      {L'\u0E53', true},  // Thai three
      {L'\u1813', true},  // Mongolian three
      {L'\uABF9', true},  // Meetei Mayek nine
      {L'\uFF10', true},  // fullwidth zero
      {L'\uFF13', true},  // fullwidth three
      {L'\uFF19', true},  // fullwidth nine
      {L'/', false},      {L':', false},      {L'a', false},
      {L'\u00B2', false},  // superscript two: a number, not a decimal digit
      {L'\u0665' + 5, false},  // Arabic-Indic digits end at nine
      {L'\u0968' - 3, false},  // before Devanagari zero
      {L'\uFF1A', false},  // fullwidth colon
      {L'\u2163', false},  // Roman numeral four
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(Is_Digit(c.c), c.digit);
    if (c.digit) {
      EXPECT_FALSE(Is_Letter(c.c));
      EXPECT_FALSE(Is_Special(c.c));
    }
  }
  EXPECT_TRUE(Is_Letter(L'\u0628'));  // an Arabic letter stays a letter
  EXPECT_TRUE(Is_Letter(L'\uFF41'));  // fullwidth a
}

TEST(Tokens, CutALineAsTheCoderDoes) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> tokens;
  } cases[] = {
      {L"one two.", {L"one", L" ", L"two", L"two."}},
      {L"ok", {}},
      {L"ok!", {L"ok", L"ok!"}},
      {L"ok ! ", {L"ok", L" ", L"!", L" "}},
      {L"ab12cd.", {L"abcd", L"abcd."}},
      {L"ab\u0663\u0969\uFF13cd.", {L"abcd", L"abcd."}},  // digits of other scripts too
      {L"a  b.", {L"a", L" ", L" ", L"b", L"b."}},
      {L"a 12 b.", {L"a", L" ", L" ", L"b", L"b."}},  // digits alone leave no word
      {L"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line.size();
}

TEST_F(Hander, EncodesKnownAndNewWordsAtTheirPositions) {
  Hander_Split_Line(vector, L"one two.", lexicon, glossary());
  std::vector<int> expected(80, 0);
  expected[0] = 1;
  expected[1] = 0;
  expected[2] = 2;
  expected[3] = 3;  // "two." is new: code n + 1
  EXPECT_EQ(Codes(vector), expected);
  EXPECT_EQ(dialog_test::Read(glossary()), "one\ntwo\ntwo.\n");
  EXPECT_EQ(Ix::Lexics::Code_Of(L"two.", lexicon), 3);
  for (long double v : vector) EXPECT_TRUE(v == 0.0L || v == 1.0L);

  // A new word twice in one line: one glossary line, one code.
  Hander_Split_Line(vector, L"zz zz.", lexicon, glossary());
  EXPECT_EQ(Codes(vector)[0], 4);
  EXPECT_EQ(Codes(vector)[2], 4);
  EXPECT_EQ(Codes(vector)[3], 5);
  EXPECT_EQ(dialog_test::Read(glossary()), "one\ntwo\ntwo.\nzz\nzz.\n");
}

TEST_F(Hander, LeavesLinesWithoutTokensAllZero) {
  for (const wchar_t* line : {L"", L"   ", L"ok"}) {
    std::fill(vector.begin(), vector.end(), 0.5L);
    Hander_Split_Line(vector, line, lexicon, glossary());
    EXPECT_EQ(Codes(vector), std::vector<int>(80, 0));
    for (long double v : vector) ASSERT_EQ(v, 0.0L);
  }
  EXPECT_EQ(lexicon.Count, 3);
  EXPECT_EQ(dialog_test::Read(glossary()), "one\ntwo\n");
}

TEST_F(Hander, WritesCodeFiveAtPositionTwo) {
  std::fill(vector.begin(), vector.end(), 0.0L);
  Ix::Lexics::Add_Word(L"five", 5, lexicon);
  Hander_Word(L"five", vector, 2, lexicon, glossary());
  const std::vector<long double> five = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<long double>(vector.begin() + 10, vector.begin() + 20), five);
  EXPECT_THROW(Hander_Word(L"five", vector, 81, lexicon, glossary()), platform::Constraint_Error);
}

TEST_F(Hander, RefusesALineWholeBeforeAnyChange) {
  std::wstring eighty_one;
  for (int n = 0; n < 41; ++n) eighty_one += L"q ";  // 82 tokens, ends with a blank
  const std::wstring cases[] = {
      eighty_one,
      L"new " + std::wstring(81, L'a') + L" x.",
      L"new " + std::wstring(80, L'a') + L".",  // the word and its mark make 81
  };
  for (const std::wstring& line : cases) {
    EXPECT_THROW(Hander_Split_Line(vector, line, lexicon, glossary()), platform::Constraint_Error);
    for (long double v : vector) ASSERT_EQ(v, 0.0L);
    EXPECT_EQ(lexicon.Count, 3);
    EXPECT_EQ(dialog_test::Read(glossary()), "one\ntwo\n");
  }
  std::wstring eighty;
  for (int n = 0; n < 40; ++n) eighty += L"q ";
  Hander_Split_Line(vector, eighty, lexicon, glossary());
  EXPECT_EQ(Codes(vector)[78], 3);
}

TEST_F(Hander, KeepsTheLexiconWhenItIsFullOrTheGlossaryFails) {
  // A lexicon with every code used refuses a new word, and takes known ones.
  auto letters = [](int code) {  // a word of letters only per code
    std::wstring word = L"w";
    for (; code > 0; code /= 26) word += static_cast<wchar_t>(L'a' + code % 26);
    return word;
  };
  LEXICON_RECORD full;
  Ix::Lexics::Add_Word(L" ", 0, full);
  for (int code = 1; code < 1023; ++code) Ix::Lexics::Add_Word(letters(code), code, full);
  ASSERT_EQ(full.Count, 1023);
  EXPECT_THROW(Hander_Split_Line(vector, letters(1) + L" fresh.", full, glossary()),
               platform::Constraint_Error);
  Hander_Split_Line(vector, letters(1) + L" " + letters(2) + L"  ", full, glossary());
  EXPECT_EQ(Codes(vector)[2], 2);
  EXPECT_EQ(dialog_test::Read(glossary()), "one\ntwo\n");

  // A glossary that cannot be appended keeps the word out of the lexicon.
  EXPECT_THROW(Hander_Split_Line(vector, L"fresh.", lexicon, dir / "missing/glossary.txt"),
               platform::Error);
  EXPECT_FALSE(Ix::Lexics::Holds(L"fresh", lexicon));
  EXPECT_EQ(lexicon.Count, 3);
}

TEST_F(Hander, DecodesUntilACodeTheLexiconLacks) {
  std::vector<long double> out(800, 0.0L);
  EXPECT_EQ(Decode_Output(out, lexicon), std::wstring(80, L' '));
  auto put = [&](int p, int code) {
    Encode(code, std::span<long double>(out).subspan(static_cast<std::size_t>(p - 1) * 10, 10));
  };
  put(1, 1);
  put(2, 0);
  put(3, 2);
  put(4, 1000);
  EXPECT_EQ(Decode_Output(out, lexicon), L"one two");
  put(4, 0);
  EXPECT_EQ(Decode_Output(out, lexicon), L"one two" + std::wstring(77, L' '));
  put(1, 999);
  EXPECT_EQ(Decode_Output(out, lexicon), L"");
}

}  // namespace
