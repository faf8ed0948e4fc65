/*
 * Checks the shell's line commands against tables of named entries: defining, listing, removing
 * and printing them, and finding or classifying the first word of a line. A test makes a table of
 * fixed capacity, feeds it command lines, then reads back the count, the names in slot order or
 * the text written to a string stream. Order matters within a test, because definitions pile up in
 * one table and later expectations rest on the slots that earlier lines filled.
 */
#include "lib/q/q-shell.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Q::Attributes::ATTRIBUT_SET;
using Q::Int_Cmd_Enum;

// The names of the entries in use, in slot order.
std::vector<std::string> Names(const ATTRIBUT_SET& t) {
  std::vector<std::string> names;
  // Slots count from 1 and Count is the number in use, so the loop includes Count itself.
  for (std::size_t i = 1; i <= t.Count; ++i) names.push_back(t.Attributs(i).Names());
  return names;
}

std::string Listing(ATTRIBUT_SET& t) {
  std::ostringstream out;
  // The bare command word, with no definition after it, makes Alias print the table.
  Q::Shell::Alias("alias", t, out);
  return out.str();
}

TEST(Q_Shell, AliasListsAndDefines) {
  ATTRIBUT_SET aliases(2048);
  EXPECT_EQ(Listing(aliases), "");

  // The shell's initial table.
  aliases.Attributs(1) = Q::Attributes::Make("ls", "ls --color");
  // The slot was written directly, so the count is raised by hand; the listing goes by it.
  aliases.Count = 1;
  EXPECT_EQ(Listing(aliases), "ls=ls --color\n");

  std::ostringstream out;
  Q::Shell::Alias("alias x=5", aliases, out);
  Q::Shell::Alias("alias ll=\"ls -l\"", aliases, out);  // quotes keep one word
  Q::Shell::Alias("alias x=6", aliases, out);           // added after the first x
  EXPECT_EQ(out.str(), "");
  // The value 5 is listed as " 5", a number with a leading blank, and the value with a blank
  // inside is listed in quotes. The second x gets a slot of its own instead of replacing the
  // first.
  EXPECT_EQ(Listing(aliases), "ls=ls --color\nx= 5\nll=\"ls -l\"\nx= 6\n");
}

TEST(Q_Shell, AliasIgnoresWhatItCannotDefine) {
  // Each line fails for its own reason: two definitions, no equals sign, an empty quoted word, and
  // an unquoted blank that splits the value in two.
  const char* lines[] = {"alias x=5 y=6", "alias x", "alias \"\"", "alias ll=ls -l"};
  for (const char* line : lines) {
    ATTRIBUT_SET t(4);
    std::ostringstream out;
    Q::Shell::Alias(line, t, out);
    EXPECT_EQ(t.Count, 0u) << line;
    EXPECT_EQ(out.str(), "") << line;
  }
  // A full table drops the definition silently.
  ATTRIBUT_SET full(2);
  std::ostringstream out;
  for (const char* line : {"alias a=1", "alias b=2", "alias c=3"}) Q::Shell::Alias(line, full, out);
  EXPECT_EQ(Names(full), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(out.str(), "");
}

TEST(Q_Shell, UnaliasRemovesTheFirstEntryOfTheName) {
  // Alias/Unalias and Set/Unset are the same commands on different tables.
  using Define = void (*)(std::string_view, ATTRIBUT_SET&, std::ostream&);
  using Remove = void (*)(std::string_view, ATTRIBUT_SET&);
  const std::pair<Define, Remove> pairs[] = {{Q::Shell::Alias, Q::Shell::Unalias},
                                              {Q::Shell::Set, Q::Shell::Unset}};
  for (auto [define, remove] : pairs) {
    ATTRIBUT_SET t(8);
    std::ostringstream out;
    // The first word is "x" here, so neither Alias nor Set depends on how the command word is
    // spelled.
    for (const char* line : {"x a=1", "x b=2", "x c=3", "x b=two"}) define(line, t, out);

    // No name, an unknown name, a name in the other letter case and two names at once: each leaves
    // all four entries in place.
    for (const char* line : {"unalias", "unalias zz", "unalias B", "unalias b c"}) {
      remove(line, t);
      EXPECT_EQ(t.Count, 4u) << line;
    }
    remove("unalias b", t);
    // The slots a, b, c, b become a, c, b: the entries after the removed one move down and keep
    // their order.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "c", "b"}));
    std::ostringstream value;
    Q::Shell::Put("b", t, value);
    EXPECT_EQ(value.str(), "two");  // the later definition is now the one found
    remove("unalias a", t);
    remove("unalias b", t);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"c"}));
  }
}

TEST(Q_Shell, PutWritesEveryImageOfTheName) {
  ATTRIBUT_SET vars(8);
  std::ostringstream ignored;
  for (const char* line : {"set x=5", "set y=TRUE", "set x=hello"})
    Q::Shell::Set(line, vars, ignored);

  struct Row {
    const char* name;
    bool line;
    const char* expected;
  };
  // x was set twice, so its images " 5" and "hello" come out in slot order with nothing between
  // them. An unknown name writes nothing, but Put_Line still ends the line.
  const Row rows[] = {
      {"x", false, " 5hello"}, {"y", false, "TRUE"},   {"z", false, ""},
      {"X", false, ""},        {"x", true, " 5hello\n"}, {"z", true, "\n"},
  };
  for (const Row& r : rows) {
    std::ostringstream out;
    if (r.line) Q::Shell::Put_Line(r.name, vars, out);
    else Q::Shell::Put(r.name, vars, out);
    EXPECT_EQ(out.str(), r.expected) << r.name;
  }
}

TEST(Q_Shell, InternalCommandOfALine) {
  struct Row {
    const char* line;
    Int_Cmd_Enum expected;
  };
  // The first word decides, in any letter case, and must start the line: a leading blank gives
  // NONE, and so does a longer word such as "aliasx".
  const Row rows[] = {
      {"alias x=5", Int_Cmd_Enum::ALIAS}, {"Alias", Int_Cmd_Enum::ALIAS},
      {"ALIAS", Int_Cmd_Enum::ALIAS},     {"put_line y", Int_Cmd_Enum::PUT_LINE},
      {"cd -", Int_Cmd_Enum::CD},         {"unset", Int_Cmd_Enum::UNSET},
      {"ls -l", Int_Cmd_Enum::NONE},      {"", Int_Cmd_Enum::NONE},
      {"   ", Int_Cmd_Enum::NONE},        {" alias x=5", Int_Cmd_Enum::NONE},
      {"none", Int_Cmd_Enum::NONE},       {"aliasx", Int_Cmd_Enum::NONE},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Q::Shell::Internal_Cmd_Value(r.line), r.expected) << '"' << r.line << '"';
}

TEST(Q_Shell, CommandNameOfALine) {
  // The name ends at the first blank. A line that starts with a blank but holds a word comes back
  // whole, while a line of blanks gives the empty string.
  const std::pair<const char*, const char*> rows[] = {
      {"ls -l", "ls"}, {"ls", "ls"}, {"  ls -l", "  ls -l"}, {"", ""}, {"   ", ""},
      {"make  all", "make"},
  };
  for (auto [line, expected] : rows)
    EXPECT_EQ(Q::Shell::Command_Name(line), expected) << '"' << line << '"';
}

}  // namespace
