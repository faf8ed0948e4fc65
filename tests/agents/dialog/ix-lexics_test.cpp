/*
 * Checks the lexicon that pairs words with integer codes: the order of its entries, adding and
 * looking up, and filling it from a glossary file. A lexicon keeps one tree by word and one by
 * code, so the tests add through Add_Word and read back through both Code_Of and Word_Of. The
 * loading tests write a glossary into a scratch directory and check that line numbers become
 * codes, with code 0 taken by a single blank.
 */
#include "agents/dialog/ix-lexics.hpp"

#include <gtest/gtest.h>

#include "dialog_fixture.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Ix::Lexics;

// Both sides of a comparison get code 0, so only the word can decide the order.
LEXICON_ENTRY E(std::wstring word) { return LEXICON_ENTRY{0, std::move(word)}; }

TEST(Word_Order, ComparesByCodeUnitWithThePrefixFirst) {
  struct Case {
    std::wstring left, right;
    bool less, greater;
  } cases[] = {
      {L"abc", L"abd", true, false},  {L"abc", L"abcd", true, false},
      {L"Abc", L"abc", true, false},  {L"abc", L"abc", false, false},
      {L"", L"a", true, false},       {L"abd", L"abc", false, true},
      {L"\u00e9", L"z", false, true}, {L"", L"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Word_Less_Than(E(c.left), E(c.right)), c.less) << c.left.size();
    EXPECT_EQ(Word_Greater_Than(E(c.left), E(c.right)), c.greater);
  }
  // The limit of 80 characters holds for either operand, even where the first character would
  // settle the order; exactly 80 still passes.
  EXPECT_THROW(Word_Less_Than(E(std::wstring(81, L'a')), E(L"b")), platform::Constraint_Error);
  EXPECT_THROW(Word_Greater_Than(E(L"b"), E(std::wstring(81, L'a'))), platform::Constraint_Error);
  EXPECT_TRUE(Word_Less_Than(E(std::wstring(80, L'a')), E(L"b")));
}

TEST(Lexicon, KeepsTheFirstCodeOfAWordAndTheFirstWordOfACode) {
  LEXICON_RECORD lexicon;
  EXPECT_THROW(Code_Of(L"one", lexicon), Ix::SPECIFICATION_ERROR);
  EXPECT_THROW(Word_Of(0, lexicon), Ix::SPECIFICATION_ERROR);
  Add_Word(L" ", 0, lexicon);
  Add_Word(L"one", 1, lexicon);
  Add_Word(L"two", 2, lexicon);
  // The word tree keeps "one" with code 1 while the code tree takes the new code 3, so the two
  // lookups are not inverses after a repeat.
  Add_Word(L"one", 3, lexicon);  // a repeated line
  Add_Word(L"three", 2, lexicon);  // a repeated code
  // Count rises with each accepted Add_Word, while each tree turned away one duplicate and holds
  // four entries.
  EXPECT_EQ(lexicon.Count, 5);
  EXPECT_EQ(lexicon.Word_Tree.Entry_Count, 4);
  EXPECT_EQ(lexicon.Code_Tree.Entry_Count, 4);
  EXPECT_EQ(Code_Of(L"one", lexicon), 1);
  EXPECT_EQ(Word_Of(3, lexicon), L"one");
  EXPECT_EQ(Word_Of(2, lexicon), L"two");
  EXPECT_EQ(Code_Of(L"three", lexicon), 2);
  EXPECT_THROW(Code_Of(L"on", lexicon), Ix::SPECIFICATION_ERROR);
  EXPECT_THROW(Word_Of(9, lexicon), Ix::SPECIFICATION_ERROR);
  // A word too long for the order fails before either tree takes it.
  EXPECT_THROW(Add_Word(std::wstring(81, L'x'), 7, lexicon), platform::Constraint_Error);
  EXPECT_THROW(Word_Of(7, lexicon), Ix::SPECIFICATION_ERROR);
  EXPECT_EQ(lexicon.Count, 5);
}

std::string Glossary_Of(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "w" + std::to_string(n) + "\n";
  return text;
}

TEST(Load_Glossary, GivesEachLineTheCodeOfItsNumber) {
  dialog_test::Scratch dir;
  dialog_test::Write(dir / "data/glossary.txt", "one\ntwo\n\none\n\xc3\xa9t\xc3\xa9\n");
  LEXICON_RECORD lexicon;
  std::string out;
  Load_Glossary(lexicon, dir / "data/glossary.txt", [&](std::string_view s) { out += s; });
  EXPECT_EQ(lexicon.Count, 6);  // n lines give n + 1
  EXPECT_EQ(lexicon.Code_Tree.Entry_Count, 6);
  EXPECT_EQ(Word_Of(0, lexicon), L" ");
  EXPECT_EQ(Code_Of(L" ", lexicon), 0);
  EXPECT_EQ(Code_Of(L"one", lexicon), 1);  // the repeat at line 4 keeps code 1
  EXPECT_EQ(Word_Of(4, lexicon), L"one");
  EXPECT_EQ(Word_Of(3, lexicon), L"");  // an empty line takes a code
  EXPECT_EQ(Code_Of(L"\u00e9t\u00e9", lexicon), 5);
  // The counting pass skips the empty line.
  EXPECT_EQ(out, "Loading " + (dir / "data/glossary.txt").string() +
                     ", please wait...\n 1\r 2\r 3\r 4\rLoading 1\nPlease wait...Done.\n");
}

TEST(Load_Glossary, Takes1022LinesAndRefuses1023) {
  dialog_test::Scratch dir;
  // 1022 lines plus the blank use codes 0 to 1022, which makes a Count of 1023; one more line
  // would need code 1023 and is refused.
  dialog_test::Write(dir / "g1022", Glossary_Of(1022));
  LEXICON_RECORD full;
  Load_Glossary(full, dir / "g1022", {});
  EXPECT_EQ(full.Count, 1023);
  EXPECT_EQ(Word_Of(1022, full), L"w1022");

  dialog_test::Write(dir / "g1023", Glossary_Of(1023));
  LEXICON_RECORD over;
  EXPECT_THROW(Load_Glossary(over, dir / "g1023", {}), platform::Constraint_Error);

  LEXICON_RECORD missing;
  EXPECT_THROW(Load_Glossary(missing, dir / "none.txt", {}), platform::Error);
  // The blank is not entered ahead of a failed open, so the lexicon stays empty.
  EXPECT_EQ(missing.Count, 0);
}

TEST(Load_Glossary, RefusesALineLongerThanAWord) {
  dialog_test::Scratch dir;
  dialog_test::Write(dir / "g", "ok\n" + std::string(81, 'a') + "\n");
  LEXICON_RECORD lexicon;
  EXPECT_THROW(Load_Glossary(lexicon, dir / "g", {}), platform::Constraint_Error);
}

}  // namespace
