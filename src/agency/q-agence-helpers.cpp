/*
 * Gives agents common steps for paging text, loading lines, finding a project, totalling voices
 * and sorting. For a page, Print_Lines hands each drawable line to Rows, which breaks it by the
 * widths that Pieces measures. Sum_Voice_Totals stops early by date, so it needs the order that
 * Sort_Voices makes. Show_Too_Small words its message with Too_Small_Text, breaks it with
 * Wrap_Words and sends it in one Put.
 */
#include "agency/q-agence-helpers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Helpers {

namespace {

constexpr wchar_t ESC = 27;
constexpr wchar_t TAB = 9;

// One piece of a line: an escape sequence (up to and including the next "m", or to the end of
// the line) or a single character, with the columns it takes.
struct Piece {
  std::size_t Start;
  std::size_t Length;
  int Width;
};

// Splits text without gaps, so Rows can cut at the start of a piece. With x for a plain character,
// x, ESC[1m, x, TAB gives widths 1, 0, 1, 4. An ESC with no later "m" takes the rest of the line
// at width 0.
std::vector<Piece> Pieces(std::wstring_view text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ESC) {
      std::size_t end = text.find(L'm', i + 1);
      end = end == std::wstring_view::npos ? text.size() : end + 1;
      pieces.push_back({i, end - i, 0});
      i = end;
    } else {
      pieces.push_back({i, 1, text[i] == TAB ? 4 : 1});
      ++i;
    }
  }
  return pieces;
}

// Rows of at most `width` visible columns, covering the text in order; an escape sequence stays
// whole in the row it begins in.
std::vector<std::wstring_view> Rows(std::wstring_view text, int width) {
  std::vector<std::wstring_view> rows;
  std::size_t row_start = 0;
  int used = 0;
  for (const Piece& piece : Pieces(text)) {
    // A zero-width piece never opens a row, and `used > 0` keeps a TAB wider than the row from
    // pushing an empty one. With width 3, "ab", TAB, "c" gives three rows: "ab", the TAB alone (4
    // columns), then "c".
    if (piece.Width > 0 && used + piece.Width > width && used > 0) {
      rows.push_back(text.substr(row_start, piece.Start - row_start));
      row_start = piece.Start;
      used = 0;
    }
    used += piece.Width;
  }
  if (row_start < text.size()) rows.push_back(text.substr(row_start));
  return rows;
}

}  // namespace

Print_Result Print_Lines(const Q::Strings::WIDE_STRING_SET& Set,
                         const Q::Windows::WINDOW_RECORD& Window, int First) {
  const int H = Window.Win.Lines - 2;
  const int W = Window.Win.Columns - 3;
  if (H < 1 || W < 1 || First < 0) PLATFORM_RAISE(platform::Constraint_Error);
  Print_Result result;
  if (Set.Count == 0) return result;
  const std::size_t first = static_cast<std::size_t>(First);
  // Slots count from 1. With H = 10, Count = 25 and First = 20, the page is slots 21 to 25; with
  // First = 25 it is empty and Used stays 0.
  const std::size_t last = std::min(first + static_cast<std::size_t>(H), Set.Count);
  if (first + 1 > last) return result;

  for (std::size_t i = first + 1; i <= last; ++i) {
    const auto& handle = Set.Lines(i);
    if (!handle) PLATFORM_RAISE(platform::Constraint_Error);
    std::wstring_view line = *handle;
    const std::size_t end = line.find_last_not_of(L' ');
    line = end == std::wstring_view::npos ? std::wstring_view{} : line.substr(0, end + 1);
    const long long visible = line.empty() ? 0 : Q::Ansi::Windows::Visible_Length(line);
    // With H = 10 and W = 40, a line of 399 plain characters wraps into 10 rows, while one of 400
    // only uses up a line.
    if (visible == 0 || visible >= static_cast<long long>(H) * W) {
      ++result.Used;
    } else {
      for (std::wstring_view row : Rows(line, W)) {
        Window.Draw_Text(result.Used + 1, 1, Q::Windows::Color::WHITE, row);
        if (++result.Used >= H) return result;
      }
    }
    if (result.Used >= H) return result;
  }
  return result;
}

std::wstring Cut(const Q::Windows::WINDOW_RECORD& Window, std::wstring Text) {
  // The clamp to 0 matters because a negative width would become a huge size_t and cut nothing.
  // The count is of wchar_t elements, so an escape sequence uses up width here, unlike in
  // Print_Lines.
  const std::size_t width = static_cast<std::size_t>(std::max(Window.Win.Columns - 2, 0));
  if (Text.size() > width) Text.resize(width);
  return Text;
}

std::size_t Read_Wide_Text_File(Q::Strings::WIDE_STRING_SET& Set,
                                const std::filesystem::path& Name) {
  std::ifstream file(Name, std::ios::binary);
  if (!file) throw platform::Io_Error(Name.string() + ": " + std::strerror(errno));
  std::size_t count = 0;
  std::string bytes;
  while (std::getline(file, bytes)) {
    ++count;
    if (count > Set.Size() || count > Q::Strings::Count_Max)
      PLATFORM_RAISE(platform::Constraint_Error);
    Set.Lines(count) = std::make_shared<std::wstring>(platform::From_UTF8(bytes));
  }
  // getline stops the loop both at the end of the file and on a read error; only bad() tells them
  // apart. Testing it before Count is set keeps a partial read from passing as a whole file.
  if (file.bad()) throw platform::Io_Error(Name.string() + ": read failed");
  Set.Count = count;
  return count;
}

// The lock covers the walk only and is released on return. A null entry raises only when it stands
// before the match.
Q::Projects_Manager::Project_Access Find_Project(
    const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& List, int Number) {
  // The main server's validations append to the list from their own threads.
  std::lock_guard<Q::Projects_Manager::List_Lock> guard(List.Lock);
  for (const auto& project : List.Projects) {
    if (!project) PLATFORM_RAISE(platform::Constraint_Error);
    if (project->Project_Num == Number) return project;
  }
  return nullptr;
}

void Sum_Voice_Totals(const Q::Accountant::VOICE_VECTORS& Voices, platform::Time Until,
                      Voice_Totals& Totals) {
  for (const Q::Accountant::ABSTRACTED_VOICE& voice : Voices) {
    switch (voice.Account_Num) {
      case Q::Accountant::Account_Purchases:
        Totals.Deal_In_HT += voice.Total_HT;
        Totals.Deal_In_TTC += voice.Total_TTC;
        Totals.TVA_Out += voice.Total_TVA;
        break;
      case Q::Accountant::Account_Sales:
        Totals.Deal_Out_HT += voice.Total_HT;
        Totals.Deal_Out_TTC += voice.Total_TTC;
        Totals.TVA_In += voice.Total_TVA;
        break;
      case Q::Accountant::Account_Capital:
        Totals.Result += voice.Total_HT;
        break;
      default:
        if (voice.Account_Num < Q::Accountant::Account_First ||
            voice.Account_Num > Q::Accountant::Account_Last)
          PLATFORM_RAISE(platform::Constraint_Error);
    }
    // Tested after the switch, so the voice that passes Until is already added. In an unsorted
    // list, voices of the period standing after it would be lost.
    if (voice.Date > Until) break;
  }
  // Capital 100, purchases 60 TTC with 10 TVA and sales 120 TTC with 20 TVA give 100 - 60 + 120 -
  // 20 + 10 = 150. These lines use the whole sums in Totals, so a second call on the same Totals
  // would apply the first call's amounts again.
  Totals.Result -= Totals.Deal_In_TTC;
  Totals.Result += Totals.Deal_Out_TTC;
  Totals.Result -= Totals.TVA_In;
  Totals.Result += Totals.TVA_Out;
}

// The comparison must stay strict: std::sort has undefined behaviour with one that holds for equal
// dates.
bool Voice_Order(const Q::Accountant::ABSTRACTED_VOICE& Left,
                 const Q::Accountant::ABSTRACTED_VOICE& Right) {
  return Left.Date < Right.Date;
}

void Sort_Voices(Q::Accountant::VOICE_VECTORS& Voices) {
  std::sort(Voices.begin(), Voices.end(), Voice_Order);
}

bool Name_Order(const Q::Classes::Class_Access& Left, const Q::Classes::Class_Access& Right) {
  if (!Left || !Right || !Left->Data.Name || !Right->Data.Name)
    PLATFORM_RAISE(platform::Program_Error);
  return *Left->Data.Name < *Right->Data.Name;
}

void Sort_By_Name(Q::Classes::ABSTRACT_VECTORS& Objects) { Objects.Sort(Name_Order); }

std::string Too_Small_Text(std::string_view Name, Screen_Size Need) {
  return std::string(Name) + " needs a terminal of " + std::to_string(Need.Lines) + " lines and " +
         std::to_string(Need.Columns) + " columns";
}

std::vector<std::string> Wrap_Words(std::string_view Text, int Width) {
  std::vector<std::string> rows;
  if (Width < 1) return rows;
  const std::size_t width = static_cast<std::size_t>(Width);
  std::string row;
  std::size_t at = 0;
  while (at < Text.size()) {
    // The last word has no blank after it; the min turns npos into the text's end, so `at` then
    // passes the end and the loop stops.
    const std::size_t blank = std::min(Text.find(' ', at), Text.size());
    std::string_view word = Text.substr(at, blank - at);
    at = blank + 1;
    if (word.empty()) continue;
    if (!row.empty() && row.size() + 1 + word.size() <= width) {
      row += ' ';
      row += word;
      continue;
    }
    if (!row.empty()) rows.push_back(std::move(row));
    // A moved-from string has unspecified content, so it is emptied before reuse.
    row.clear();
    // Only a word wider than the whole row is broken.
    while (word.size() > width) {
      rows.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    // The remainder, 1 to `width` characters, opens a row that later words may join: "abcdefgh ij"
    // at width 6 gives "abcdef" and "gh ij".
    row = word;
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

void Show_Too_Small(const AGENCE_RECORD& Agence, std::string_view Name, Screen_Size Need,
                    int Offset) {
  if (Offset != 0) return;
  // Each row placed by the cursor, none ending a line: nothing scrolls, whatever the width.
  std::string screen = std::string(Ansi_Control::Home) + std::string(Ansi_Control::Clear_Screen);
  int line = 0;
  for (const std::string& row : Wrap_Words(Too_Small_Text(Name, Need), Agence.Term_Columns)) {
    if (++line > Agence.Term_Lines) break;
    // Terminal rows count from 1, so the second text row is sent to ESC[2;1H; the first follows
    // Home directly.
    if (line > 1) screen += "\x1b[" + std::to_string(line) + ";1H";
    screen += row;
  }
  Agence.Put(screen);
}

}  // namespace Q::Agence::Helpers
