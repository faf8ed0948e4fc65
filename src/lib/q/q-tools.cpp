/*
 * Turns typed lines into words, expanded commands and completed names, and changes the working
 * directory. Wildcards are resolved by mutual recursion: Split_Step cuts one level off the
 * pattern, Read_Step lists that directory and hands the remainder back for each match, and the
 * action receives the path once no level is left. Line expansion and name completion both rest on
 * this walk and filter its names with a glob of their own. No state is kept here between calls;
 * the environment and the working directory belong to the process.
 */
#include "lib/q/q-tools.hpp"

#include <cstdlib>
#include <iostream>

#include "platform/directory.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace Q::Tools {

namespace {

using Action_Type = std::function<void(const std::string&)>;

// Declared ahead because Read_Step and Split_Step call each other.
void Split_Step(const std::string& prefix, std::string_view rest, const Action_Type& action);

// One level of the walk: the entries of X that match P, then the rest S below each of them.
void Read_Step(const std::string& x, std::string_view p, std::string_view s,
               const Action_Type& action) {
  // An empty x makes this "/", which is how an absolute path starts at the root.
  const std::string dir = x + "/";
  // A plain file that matched a middle level of the pattern ends its branch here without an error.
  if (!platform::Is_Directory(dir)) return;
  std::vector<std::string> entries;
  try {
    entries = platform::Entry_Names(dir);
  } catch (const platform::Directory_Error&) {
    return;  // an unreadable level yields nothing
  }
  const platform::Glob level(p);
  for (const std::string& e : entries) {
    // Without these two tests "*" could lead the walk back into the same directory or up into its
    // parent.
    if (e == "." && p != ".") continue;
    if (e == ".." && p != "..") continue;
    if (!level.Matches(e)) continue;
    std::string n = dir + e;
    // The remainder begins with "/", so Split_Step goes on below n through Slash_Level.
    if (s.empty()) action(n);
    else Split_Step(n, s, action);
  }
}

// Cuts the next level off `rest` (which begins with "/") and reads it in directory x.
void Slash_Level(const std::string& x, std::string_view rest, const Action_Type& action) {
  // Searching from index 1 skips the leading slash: "/usr/l*" gives the level "usr" and the
  // remainder "/l*".
  std::size_t d = rest.find('/', 1);
  if (d == std::string_view::npos) Read_Step(x, rest.substr(1), {}, action);
  else Read_Step(x, rest.substr(1, d - 1), rest.substr(d), action);
}

void Split_Step(const std::string& c, std::string_view r, const Action_Type& action) {
  if (r.size() > 2 && r.starts_with("./")) {
    std::size_t d = r.find('/', 2);
    if (d == std::string_view::npos) Read_Step(c + ".", "*", {}, action);
    else Read_Step(c + ".", r.substr(2, d - 2), r.substr(d), action);
  } else if (r.size() > 3 && r.starts_with("../")) {
    std::size_t d = r.find('/', 3);
    if (d == std::string_view::npos) Read_Step(c + "..", r.substr(3), {}, action);
    else Read_Step(c + "..", r.substr(3, d - 3), r.substr(d), action);
  } else if (c.empty() && r.size() >= 2 && r[1] == ':' &&
             ((r[0] >= 'a' && r[0] <= 'z') || (r[0] >= 'A' && r[0] <= 'Z'))) {
    // A drive letter: "c:/dir/..." walks from "c:/", "c:name" is read as a directory itself.
    if (r.size() >= 3 && r[2] == '/') {
      Slash_Level(std::string(r.substr(0, 3)), r.substr(2), action);
    } else {
      std::size_t d = r.find('/', 2);
      if (d == std::string_view::npos) Read_Step(std::string(r), "", {}, action);
      else Read_Step(std::string(r.substr(0, d)), "", r.substr(d), action);
    }
  } else if (r.starts_with("/")) {
    Slash_Level(c, r, action);
  } else {
    std::size_t d = r.find('/');
    if (d == std::string_view::npos) Read_Step(c + ".", r, {}, action);
    else Read_Step(c + ".", r.substr(0, d), r.substr(d), action);
  }
}

bool Is_Name_Start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool Is_Name_Char(char c) { return Is_Name_Start(c) || (c >= '0' && c <= '9'); }

// The name with a double quote opened before its first component that holds a blank and
// closed at its end, so that the shell reads it as one word.
std::string Quoted(const std::string& n) {
  // One pair of quotes covers all later components: ./a b/c d becomes ./"a b/c d". Once open is
  // set, no second quote is started.
  if (n.find(' ') == std::string::npos) return n;
  std::string out;
  bool open = false;
  for (std::size_t i = 0; i < n.size(); ++i) {
    out.push_back(n[i]);
    if (n[i] == '/' && i + 1 < n.size() && !open) {
      std::size_t end = n.find('/', i + 1);
      std::string_view component = std::string_view(n).substr(
          i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      if (component.find(' ') != std::string_view::npos) {
        out.push_back('"');
        open = true;
      }
    }
  }
  if (open) out.push_back('"');
  return out;
}

}  // namespace

std::string Without_Dot_Slash(std::string_view Path) {
  // The length test keeps "./" itself from becoming an empty path.
  if (Path.size() >= 3 && Path.starts_with("./")) return std::string(Path.substr(2));
  return std::string(Path);
}

std::string Remove_Quotes(std::string_view Text) {
  std::string out;
  for (char c : Text)
    if (c != '"') out.push_back(c);
  // A text made only of quotes is returned unchanged, so a non-empty text never becomes empty.
  return out.empty() ? std::string(Text) : out;
}

std::vector<std::string> Split_Words(std::string_view Line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : Line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even with nothing inside, so "" yields an empty word. Quotes may
      // also sit within a word: a" "b is the single word a b. An unclosed quote runs to the end of
      // the line.
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(std::move(word));
      // The moved-from string has an unspecified value, so it is cleared before the next word.
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// The result is what the caller should pass as Previous next time: the directory just left, or the
// old value when nothing was changed.
std::string Change_Directory(std::string_view Line, const std::string& Previous,
                             std::ostream& Out) {
  const std::vector<std::string> words = Split_Words(Line);
  if (words.size() >= 3) return Previous;
  std::string target;
  if (words.size() <= 1) {
    const char* home = std::getenv("HOME");
    if (home == nullptr) throw platform::Directory_Error("HOME is not set");
    target = home;
  } else if (words[1] == "-") {
    if (Previous.empty()) {
      Out << "no old_pwd." << std::endl;
      return Previous;
    }
    target = Previous;
  } else {
    target = words[1];
  }
  // A working directory that was removed has no name to come back to, but must not keep the
  // user from leaving it.
  std::string left;
  // The name must be read before the change, since afterwards it would be that of the target. If
  // it cannot be read, left stays empty, and a following "cd -" that receives it reports that
  // there is no old directory.
  try {
    left = platform::Current_Directory();
  } catch (const platform::Directory_Error&) {
  }
  platform::Change_Directory(target);
  return left;
}

std::string Change_Directory(std::string_view Line, const std::string& Previous) {
  return Change_Directory(Line, Previous, std::cout);
}

void Wildcard_Walk(std::string_view Path, const Action_Type& Action) {
  if (Path.empty()) return;
  // The empty prefix marks the start of the walk; Split_Step looks for a drive letter only then.
  Split_Step("", Path, Action);
}

void Collect_Matches(std::string_view Directory, std::string_view Pattern,
                     Results::RESULT_RECORD& Result) {
  const platform::Glob glob(Pattern);
  // An empty directory returns before the list is checked, so it does not raise even on a record
  // without lines.
  if (Directory.empty()) return;
  if (!Result.Lines) throw platform::Constraint_Error();
  // The pattern is matched against the entry's own name: matched against the whole path, it
  // would also match every entry of a directory whose path happens to hold the typed word.
  std::vector<std::string> found;
  Wildcard_Walk(Directory, [&](const std::string& n) {
    std::size_t slash = n.rfind('/');
    if (glob.Matches(slash == std::string::npos ? n : n.substr(slash + 1))) found.push_back(n);
  });
  // One new list for all the matches, rather than a copy per match.
  if (found.empty()) return;
  auto lines = std::make_shared<Results::WIDE_LINES>(*Result.Lines);
  for (const std::string& n : found) lines->push_back(platform::From_Latin1(n));
  Result.Lines = std::move(lines);
}

Search_Result Search(std::string_view Line, const std::optional<std::wstring>& Given) {
  Search_Result r;
  r.Matches = std::make_unique<Results::SPAWN_RESULT_RECORD>();
  // The list starts with one empty line, so a size of 2 further down means exactly one match.
  r.Matches->Lines = std::make_shared<const Results::WIDE_LINES>(1, std::wstring());

  const std::size_t first = Line.find_first_not_of(' ');
  std::optional<std::size_t> blank;  // the last blank between the first and last non-blank
  if (first == std::string_view::npos) {
    Collect_Matches(platform::Current_Directory(), "*", *r.Matches);
  } else {
    const std::size_t last = Line.find_last_not_of(' ');
    // For "ls src/q" the last blank is at 2, the word is "src/q", and its slash splits it into the
    // directory "src/" and the pattern "*q*".
    std::size_t b = Line.rfind(' ', last);
    if (b != std::string_view::npos && b > first) blank = b;
    const std::size_t start = blank ? *blank + 1 : 0;
    const std::string w(Line.substr(start, last - start + 1));
    const std::size_t slash = w.rfind('/');
    if (slash == std::string::npos)
      Collect_Matches(platform::Current_Directory(), "*" + w + "*", *r.Matches);
    else if (slash + 1 == w.size())
      Collect_Matches(w, "*", *r.Matches);
    else
      Collect_Matches(w.substr(0, slash + 1), "*" + w.substr(slash + 1) + "*", *r.Matches);
  }

  const Results::WIDE_LINES& lines = *r.Matches->Lines;
  if (lines.size() == 2) {
    // The text up to and including the blank is kept and only the last word replaced, so a single
    // match ./src/q.cpp turns "ls src/q" into "ls src/q.cpp". With no match or several, the
    // caller's text is handed back.
    std::string completed(blank ? Line.substr(0, *blank + 1) : std::string_view());
    completed += Without_Dot_Slash(platform::To_Latin1(lines[1]));
    r.Completed = platform::From_Latin1(completed);
  } else {
    r.Completed = Given;
  }
  return r;
}

std::string Expand_Environment(std::string_view Word) {
  std::string out;
  std::size_t i = 0;
  while (i < Word.size()) {
    // A dollar sign at the very end has no name after it and is copied.
    if (Word[i] != '$' || i + 1 >= Word.size()) {
      out.push_back(Word[i++]);
      continue;
    }
    std::size_t name_start, name_end, next;
    if (Word[i + 1] == '{') {
      name_start = i + 2;
      name_end = Word.find('}', name_start);
      if (name_end == std::string_view::npos) {
        out.push_back(Word[i++]);  // unclosed: kept as typed
        continue;
      }
      next = name_end + 1;
    } else {
      name_start = name_end = i + 1;
      while (name_end < Word.size() && Is_Name_Char(Word[name_end])) ++name_end;
      next = name_end;
    }
    std::string name(Word.substr(name_start, name_end - name_start));
    bool valid = !name.empty() && Is_Name_Start(name[0]);
    for (char c : name) valid = valid && Is_Name_Char(c);
    // Only the dollar sign is copied and the scan resumes right behind it, so "$5" and "${a-b}"
    // come out as typed.
    if (!valid) {
      out.push_back(Word[i++]);
      continue;
    }
    // An unset variable adds nothing. The value goes straight to the output and is not scanned
    // again, so a dollar sign inside it stays.
    if (const char* value = std::getenv(name.c_str())) out += value;
    i = next;
  }
  return out;
}

std::string Expand_Line(std::string_view Text, platform::Glob_Case Casing) {
  const std::string_view trimmed = platform::Trim_Blanks(Text);
  if (trimmed.empty()) return {};
  // Expand_Words puts a blank before each word, the first included, hence the second trim.
  return std::string(platform::Trim_Blanks(Expand_Words(trimmed, "", Casing)));
}

std::string Expand_Words(std::string_view Text, std::string_view Accumulated,
                         platform::Glob_Case Casing) {
  std::string acc(Accumulated);
  for (;;) {
    // Words are cut at blanks without regard to quotes. Each pass drops the word and one blank
    // from Text, so the loop ends when no further blank is found.
    std::size_t b = Text.size() >= 2 ? Text.find(' ', 1) : std::string_view::npos;
    std::string_view word = b == std::string_view::npos ? Text : Text.substr(0, b);
    acc += ' ';
    acc += Expand_Word(Expand_Environment(word), word, Casing);
    if (b == std::string_view::npos) return acc;
    Text = Text.substr(b + 1);
  }
}

std::string Expand_Word(std::string_view Path, std::string_view Word,
                        platform::Glob_Case Casing) {
  const std::string env = Expand_Environment(Word);
  std::string result;
  if (!env.empty()) {
    // The leading "*" absorbs the "./" that the walk puts before relative names: "*.cpp" has to
    // accept "./a.cpp".
    const platform::Glob glob("*" + std::string(Word), Casing);
    // Quoted must run before the "./" is removed, because it opens a quote only after a slash; a
    // bare name with a blank would stay unquoted.
    Wildcard_Walk(Path, [&](const std::string& n) {
      if (!glob.Matches(n)) return;
      if (!result.empty()) result += ' ';
      result += Without_Dot_Slash(Quoted(n));
    });
  }
  // A word that matches no file, such as an option, passes through with just its variables
  // replaced.
  return result.empty() ? env : result;
}

}  // namespace Q::Tools
