/*
 * Keeps words and codes in two search trees, so that Code_Of and Holds walk by word and Word_Of
 * walks by code. Load_Glossary fills an empty lexicon with the blank and then the glossary lines,
 * and later words arrive through the same Add_Word. The trees hold separate copies of an entry and
 * may differ in size when a word repeats. Nodes are never removed or rebalanced, so the order of
 * insertion fixes their shape.
 */
#include "agents/dialog/ix-lexics.hpp"

#include <algorithm>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"

namespace Ix::Lexics {

namespace {

void Check_Length(const LEXICON_ENTRY& entry) {
  if (entry.Word.size() > Word_Max) PLATFORM_RAISE(platform::Constraint_Error);
}

// -1, 0 or 1 by the word order, after both limits are checked.
int Compare(const LEXICON_ENTRY& left, const LEXICON_ENTRY& right) {
  Check_Length(left);
  Check_Length(right);
  const std::size_t common = std::min(left.Word.size(), right.Word.size());
  for (std::size_t k = 0; k < common; ++k) {
    // Compared as unsigned 16-bit units, so the order does not depend on whether wchar_t is
    // signed.
    const auto a = static_cast<std::uint16_t>(left.Word[k]);
    const auto b = static_cast<std::uint16_t>(right.Word[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (left.Word.size() == right.Word.size()) return 0;
  return left.Word.size() < right.Word.size() ? -1 : 1;
}

template <class Less>
void Insert(Lexicon_Tree& tree, const LEXICON_ENTRY& entry, Less less) {
  // Points at the owning pointer rather than the node, so an empty tree and a missing child are
  // filled by the same assignment. A comparison that throws does so before anything is linked or
  // counted.
  std::unique_ptr<Lexicon_Node>* link = &tree.Root;
  while (*link) {
    Lexicon_Node& node = **link;
    if (less(entry, node.Entry)) {
      link = &node.Left;
    } else if (less(node.Entry, entry)) {
      link = &node.Right;
    } else {
      return;  // the first entry stays
    }
  }
  *link = std::make_unique<Lexicon_Node>(Lexicon_Node{entry, nullptr, nullptr});
  ++tree.Entry_Count;
}

// Raises Constraint_Error for a word over Word_Max, except in an empty tree, where no comparison
// takes place.
const Lexicon_Node* Find_Word(std::wstring_view word, const LEXICON_RECORD& lexicon) {
  const LEXICON_ENTRY key{0, std::wstring(word)};
  const Lexicon_Node* node = lexicon.Word_Tree.Root.get();
  while (node != nullptr) {
    const int order = Compare(key, node->Entry);
    if (order == 0) return node;
    node = order < 0 ? node->Left.get() : node->Right.get();
  }
  return nullptr;
}

}  // namespace

bool Word_Less_Than(const LEXICON_ENTRY& Left, const LEXICON_ENTRY& Right) {
  return Compare(Left, Right) < 0;
}

bool Word_Greater_Than(const LEXICON_ENTRY& Left, const LEXICON_ENTRY& Right) {
  return Compare(Left, Right) > 0;
}

// A repeated word still uses up a code. For glossary lines "cat", "dog", "cat", Code_Of gives 1
// for "cat" while Word_Of finds "cat" under both 1 and 3, and the next free code is 4.
void Add_Word(std::wstring_view Word, int Code, LEXICON_RECORD& Lexicon) {
  const LEXICON_ENTRY entry{Code, std::wstring(Word)};
  Insert(Lexicon.Word_Tree, entry, Word_Less_Than);
  Insert(Lexicon.Code_Tree, entry,
         [](const LEXICON_ENTRY& a, const LEXICON_ENTRY& b) { return a.Code < b.Code; });
  if (Lexicon.Count >= Code_Max) PLATFORM_RAISE(platform::Constraint_Error);
  ++Lexicon.Count;
}

int Code_Of(std::wstring_view Word, const LEXICON_RECORD& Lexicon) {
  const Lexicon_Node* node = Find_Word(Word, Lexicon);
  if (node == nullptr) PLATFORM_RAISE(SPECIFICATION_ERROR);
  return node->Entry.Code;
}

bool Holds(std::wstring_view Word, const LEXICON_RECORD& Lexicon) {
  return Find_Word(Word, Lexicon) != nullptr;
}

// Codes loaded in rising order form a chain to the right, so finding code c then takes c + 1
// steps.
const std::wstring& Word_Of(int Code, const LEXICON_RECORD& Lexicon) {
  const Lexicon_Node* node = Lexicon.Code_Tree.Root.get();
  while (node != nullptr) {
    if (Code == node->Entry.Code) return node->Entry.Word;
    node = Code < node->Entry.Code ? node->Left.get() : node->Right.get();
  }
  PLATFORM_RAISE(SPECIFICATION_ERROR);
}

void Load_Glossary(LEXICON_RECORD& Lexicon, const std::filesystem::path& File,
                   const std::function<void(std::string_view)>& Output,
                   const std::string& Shown) {
  auto put = [&](std::string_view text) {
    if (Output) Output(text);
  };
  put("Loading " + (Shown.empty() ? File.string() : Shown) + ", please wait...\n");
  // Read before the first Add_Word, so an unreadable file leaves the lexicon unchanged; an error
  // during the later loop keeps the words added up to then.
  const std::vector<std::wstring> lines = platform::Read_Wide_Lines(File);
  // The reads of the file: a line longer than the buffer is taken in several pieces.
  std::vector<std::wstring> pieces;
  for (const std::wstring& line : lines) {
    // The loop below yields nothing for an empty line. Its empty piece still takes a code, so in
    // "a", "", "b" the last line keeps code 3.
    if (line.empty()) pieces.emplace_back();
    for (std::size_t at = 0; at < line.size(); at += Read_Buffer)
      pieces.push_back(line.substr(at, Read_Buffer));
  }
  int counted = 0;
  std::string progress;
  for (const std::wstring& piece : pieces) {
    if (piece.empty()) continue;
    ++counted;
    // The carriage return lets each number overwrite the one before on a terminal.
    progress += platform::Image(static_cast<std::int64_t>(counted)) + "\r";
  }
  put(progress);
  put("Loading 1\n");
  Add_Word(L" ", 0, Lexicon);
  int k = 0;
  for (const std::wstring& piece : pieces) {
    ++k;
    if (k > Code_Max) PLATFORM_RAISE(platform::Constraint_Error);
    Add_Word(piece, k, Lexicon);
  }
  put("Please wait...Done.\n");
}

}  // namespace Ix::Lexics
