/*
 * Runs one table of names through both forms of Is_Safe_Name, wide and narrow, and expects the
 * same answer from each wherever the name can be written in Latin-1.
 */
#include "platform/names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::wstring name;
  bool safe;
};

TEST(Names, OneRuleForEveryNameThatBecomesAPath) {
  const Case cases[] = {
      {L"Ledger", true},
      {L"Ledger_2.x", true},
      {L"caf\u00e9", true},            // Latin-1 is kept
      {L"\u00ff", true},
      {L"", false},
      {L"My Proj", false},             // a blank splits a list line
      {L"a\tb", false},
      {L"a\nb", false},
      {L"a\x7f", false},
      {L"a\u0085", false},             // C1 control
      {L"\u2713", false},              // outside Latin-1: refused, never narrowed
      {L"x\u2713", false},
      {L".x", false},
      {L".", false},
      {L"..", false},
      {L"-x", false},
      {L"a/b", false},
      {L"/", false},
      {L"x-", true},
      {L"a..b", true},
      {std::wstring(platform::Longest_Name, L'a'), true},
      {std::wstring(platform::Longest_Name + 1, L'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Is_Safe_Name(std::wstring_view(c.name)), c.safe)
        << "wide name of " << c.name.size() << " characters, first " << int(c.name.empty() ? 0 : c.name[0]);
    // Cleared by a character above 255. The cast below would cut such a character to its low byte,
    // turning U+2713 into 0x13, so the narrow string would be another name and is not compared.
    bool latin1 = true;
    std::string narrow;
    for (wchar_t w : c.name) {
      if (w > 255) latin1 = false;
      narrow.push_back(static_cast<char>(w));
    }
    if (latin1) {
      EXPECT_EQ(platform::Is_Safe_Name(std::string_view(narrow)), c.safe) << "narrow " << narrow;
    }
  }
}

}  // namespace
