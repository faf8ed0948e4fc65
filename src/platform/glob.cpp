/*
 * Matches a whole text, byte by byte, against a pattern of stars, question marks, bracket sets and
 * brace alternatives. The constructor parses the pattern and builds states_, which Matches only
 * reads while it carries the set of states reachable after each byte. An opening bracket or brace
 * is special only when its closing partner is found beforehand; otherwise it stands for itself, so
 * no pattern is rejected.
 */
#include "platform/glob.hpp"

#include <algorithm>

namespace platform {

// The pattern is parsed into a tree (braces hold sequences) and then compiled into a small
// automaton, so that stars never backtrack.
struct Glob::Node {
  Kind kind = Kind::Char;
  unsigned char ch = 0;
  bool negated = false;
  // Inclusive bounds, lower first; a single member c is held as (c, c).
  std::vector<std::pair<unsigned char, unsigned char>> ranges;
  std::vector<Sequence> alternatives;  // Split: one sequence per alternative
};

namespace {

// Position just past the "]" that closes the set opening at `open`, or npos.
std::size_t Set_End(std::string_view p, std::size_t open) {
  std::size_t i = open + 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  // So "[]a]" holds "]" and "a", while "[]" has no end and is read as two plain characters.
  if (i < p.size() && p[i] == ']') ++i;  // a leading "]" is a member
  while (i < p.size() && p[i] != ']') ++i;
  return i < p.size() ? i + 1 : std::string_view::npos;
}

// Position of the "}" that closes the brace opening at `open` (nested braces and sets
// skipped), or npos.
std::size_t Brace_End(std::string_view p, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < p.size(); ++i) {
    if (p[i] == '[') {
      std::size_t end = Set_End(p, i);
      // One short of the end, since the loop's own ++i follows. Commas and braces inside a set
      // must not count, just as Parse takes them as members.
      if (end != std::string_view::npos) i = end - 1;
    } else if (p[i] == '{') {
      ++depth;
    } else if (p[i] == '}') {
      if (--depth == 0) return i;
    }
  }
  return std::string_view::npos;
}

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

Glob::Sequence Glob::Parse(std::string_view p, std::size_t& pos, bool in_braces) {
  Sequence seq;
  while (pos < p.size()) {
    char c = p[pos];
    if (in_braces && (c == ',' || c == '}')) break;
    Node n;
    if (c == '*') {
      n.kind = Kind::Star;
      ++pos;
    } else if (c == '?') {
      n.kind = Kind::Any;
      ++pos;
    } else if (c == '[' && Set_End(p, pos) != std::string_view::npos) {
      std::size_t end = Set_End(p, pos);
      std::size_t i = pos + 1;
      n.kind = Kind::Set;
      if (p[i] == '!' || p[i] == '^') {
        n.negated = true;
        ++i;
      }
      std::size_t last = end - 1;  // the closing "]"
      while (i < last) {
        unsigned char lo = static_cast<unsigned char>(p[i]);
        // A "-" makes a range only with a member on both sides: "[a-]" holds "a" and "-".
        if (i + 2 < last && p[i + 1] == '-') {
          unsigned char hi = static_cast<unsigned char>(p[i + 2]);
          n.ranges.emplace_back(std::min(lo, hi), std::max(lo, hi));
          i += 3;
        } else {
          n.ranges.emplace_back(lo, lo);
          ++i;
        }
      }
      pos = end;
    } else if (c == '{' && Brace_End(p, pos) != std::string_view::npos) {
      n.kind = Kind::Split;
      ++pos;
      // Brace_End has found the closing brace, so each inner Parse stops at a "," or "}" and
      // p[pos] stays in bounds. "{a,}" yields an empty second alternative.
      for (;;) {
        n.alternatives.push_back(Parse(p, pos, true));
        if (p[pos] == '}') break;
        ++pos;  // the ","
      }
      ++pos;  // the "}"
    } else {
      n.kind = Kind::Char;
      n.ch = static_cast<unsigned char>(c);
      ++pos;
    }
    seq.push_back(std::move(n));
  }
  return seq;
}

// Builds the states of `seq` backwards so that each one knows its successor; returns the
// first state of the sequence (`next` itself for an empty one).
int Glob::Build(const Sequence& seq, int next) {
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
    State s;
    s.kind = it->kind;
    s.ch = it->ch;
    s.negated = it->negated;
    s.ranges = it->ranges;
    s.out = next;
    // Every alternative continues at the same successor; an empty one is that successor itself.
    if (it->kind == Kind::Split)
      for (const Sequence& alt : it->alternatives) s.outs.push_back(Build(alt, next));
    states_.push_back(std::move(s));
    next = static_cast<int>(states_.size()) - 1;
  }
  return next;
}

Glob::Glob(std::string_view pattern, Glob_Case casing) : casing_(casing) {
  // Matches returns before it touches the empty states_ in this case.
  if (pattern.empty()) {
    match_all_ = true;
    return;
  }
  std::size_t pos = 0;
  Sequence seq = Parse(pattern, pos, false);
  states_.push_back(State{});  // state 0: Match
  start_ = Build(seq, 0);
}

bool Glob::Accepts(const State& s, unsigned char c) const {
  bool fold = casing_ == Glob_Case::Insensitive;
  switch (s.kind) {
    case Kind::Char:
      return fold ? Fold(s.ch) == Fold(c) : s.ch == c;
    case Kind::Any:
      return true;
    case Kind::Set: {
      bool in = false;
      for (auto [lo, hi] : s.ranges) {
        if (c >= lo && c <= hi) in = true;
        if (fold) {
          // The text's byte is tried in both cases and the bounds stay as written, since folding
          // them would change what a range such as "[Z-a]" spans.
          unsigned char other = (c >= 'a' && c <= 'z')   ? c - 'a' + 'A'
                                : (c >= 'A' && c <= 'Z') ? c - 'A' + 'a'
                                                         : c;
          if (other >= lo && other <= hi) in = true;
        }
      }
      return in != s.negated;
    }
    default:
      return false;
  }
}

// Adds a state with all that is reachable from it without consuming a byte. The mark keeps a state
// from entering one set twice, so a set never outgrows states_; raising gen empties the marks
// without a pass over them.
void Glob::Add(std::vector<int>& set, std::vector<unsigned>& mark, unsigned gen,
               int state) const {
  if (mark[state] == gen) return;
  mark[state] = gen;
  const State& s = states_[state];
  if (s.kind == Kind::Split) {
    for (int o : s.outs) Add(set, mark, gen, o);
    return;
  }
  set.push_back(state);
  if (s.kind == Kind::Star) Add(set, mark, gen, s.out);  // the empty run
}

bool Glob::Matches(std::string_view text) const {
  if (match_all_) return true;
  std::vector<unsigned> mark(states_.size(), 0);
  unsigned gen = 1;
  std::vector<int> current, next;
  Add(current, mark, gen, start_);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    ++gen;
    next.clear();
    for (int st : current) {
      const State& s = states_[st];
      // A star takes the byte and stays, and Add brings its successor along. For "a*b" on "axb"
      // the set goes from "a" to star and "b", stays so on "x", and gains state 0 on the last
      // byte.
      if (s.kind == Kind::Star) Add(next, mark, gen, st);
      else if (Accepts(s, c)) Add(next, mark, gen, s.out);
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  // State 0 accepts no byte, so it is present here only if the match ended exactly with the text.
  return std::find(current.begin(), current.end(), 0) != current.end();
}

bool Glob_Match(std::string_view pattern, std::string_view text, Glob_Case casing) {
  return Glob(pattern, casing).Matches(text);
}

}  // namespace platform
