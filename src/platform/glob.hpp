// Glob patterns matched against a whole text: "*" any run (the empty run included), "?" one
// character, "[...]" one character of a set, "{a,b}" one of the alternatives; every other
// character matches itself. "/" and a leading "." are ordinary characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Glob_Case { Sensitive, Insensitive };

// A compiled pattern. Texts and patterns are 8-bit; Insensitive folds ASCII letters.
//
// Readings chosen where the usual glob leaves room:
// - an empty pattern matches every text;
// - "[!...]" and "[^...]" negate a set, a "]" right after "[" (or after the negation) is a
//   member, and "a-z" is a range; a "[" with no closing "]" is an ordinary character;
// - braces nest; a "{" with no closing "}" is an ordinary character, and so are "," and "}"
//   outside braces;
// - there are no escapes: a backslash matches itself.
// Matching runs in time proportional to pattern length times text length.
class Glob {
 public:
  explicit Glob(std::string_view pattern, Glob_Case casing = Glob_Case::Sensitive);

  // True when the pattern matches all of `text`.
  bool Matches(std::string_view text) const;

 private:
  enum class Kind { Char, Any, Set, Star, Split, Match };
  struct State {
    Kind kind = Kind::Match;
    unsigned char ch = 0;
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;  // Set
    int out = -1;
    std::vector<int> outs;  // Split
  };
  struct Node;
  using Sequence = std::vector<Node>;

  static Sequence Parse(std::string_view pattern, std::size_t& pos, bool in_braces);
  int Build(const Sequence& seq, int next);
  bool Accepts(const State& s, unsigned char c) const;
  void Add(std::vector<int>& set, std::vector<unsigned>& mark, unsigned gen, int state) const;

  std::vector<State> states_;
  int start_ = -1;
  bool match_all_ = false;
  Glob_Case casing_;
};

// One-shot form of Glob(pattern, casing).Matches(text).
bool Glob_Match(std::string_view pattern, std::string_view text,
                Glob_Case casing = Glob_Case::Sensitive);

}  // namespace platform
