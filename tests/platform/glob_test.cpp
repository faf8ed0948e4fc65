#include "platform/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Glob;
using platform::Glob_Case;

struct Glob_Case_Row {
  const char* pattern;
  std::string text;
  bool sensitive;    // expected with Glob_Case::Sensitive
  bool insensitive;  // expected with Glob_Case::Insensitive
};

TEST(Glob, MatchesWholeText) {
  const Glob_Case_Row rows[] = {
      {"*", "", true, true},
      {"*", "abc", true, true},
      {"*.txt", "a.txt", true, true},
      {"*.txt", "a.txt.bak", false, false},
      {"*", "/a/.b", true, true},  // "/" and a leading "." are ordinary
      {"*b", "./dir/b", true, true},
      {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "aXbY", false, false},
      {"?", "a", true, true},
      {"?", "", false, false},
      {"??", "a", false, false},
      {"abc", "ab", false, false},
      {"[abc]x", "bx", true, true},
      {"[a-c]x", "dx", false, false},
      {"[!a-c]x", "dx", true, true},
      {"[^a-c]x", "ax", false, false},
      {"[]]", "]", true, true},
      {"[a-]", "-", true, true},
      {"caf[\xe0-\xe9]", "caf\xe9", true, true},  // 8-bit ranges
      {"{foo,bar}.c", "bar.c", true, true},
      {"{foo,bar}.c", "baz.c", false, false},
      {"x{,y}", "x", true, true},
      {"{a,b{c,d}}e", "bde", true, true},
      {"{a,b{c,d}}e", "be", false, false},
      {"{*.c,*.h}", "m.h", true, true},
      {"{[,]x,y}", ",x", true, true},  // a "," inside a set is a member
      {"", "anything", true, true},    // an empty pattern matches every text
      {"[abc", "[abc", true, true},    // unclosed set: ordinary characters
      {"{a,b", "{a,b", true, true},    // unclosed brace: ordinary characters
      {"a}", "a}", true, true},
      {"a\\b", "a\\b", true, true},  // no escapes
      {"*.TXT", "a.txt", false, true},
      {"[A-C]x", "bX", false, true},
      {"README.*", "readme.md", false, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Glob(r.pattern).Matches(r.text), r.sensitive) << r.pattern << " ~ " << r.text;
    EXPECT_EQ(Glob(r.pattern, Glob_Case::Insensitive).Matches(r.text), r.insensitive)
        << r.pattern << " ~i " << r.text;
    EXPECT_EQ(platform::Glob_Match(r.pattern, r.text), r.sensitive) << r.pattern;
  }
}

TEST(Glob, ManyStarsDoNotBacktrack) {
  // A backtracking matcher takes exponential time on this one.
  const std::string text(20000, 'a');
  EXPECT_FALSE(Glob("*a*a*a*a*a*a*a*a*a*a*a*a*b").Matches(text));
  EXPECT_TRUE(Glob("*a*a*a*a*a*a*a*a*a*a*a*a*").Matches(text));
}

}  // namespace
