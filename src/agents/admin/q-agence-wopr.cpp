/*
 * Runs an administrator's menu on the terminal: character and key hooks move a selection, redraw
 * the screens and start commands that publish or delete products, switch the socket servers or
 * search the web with a crawler. Three flags steer it: one chooses the menu or the Administration
 * screen, one sends characters to the search results, and one lets the periodic delay poll the
 * crawler. A command may give up by throwing, and the character hook catches that and carries on.
 * The polled result stays in a field, so paging and the browser command use the last one received.
 */
#include "agents/admin/q-agence-wopr.hpp"

#include <algorithm>
#include <charconv>

#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-versions.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_scope.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Wopr {

namespace {

using Q::Windows::Color;
constexpr auto Poll_Period = std::chrono::milliseconds(50);
constexpr std::size_t Field_Length = 48;
constexpr std::wstring_view Administration_Title = L"Administration";
constexpr std::wstring_view Menu_Title = L"W. O. P. R. menu";

// A text moved into a 48-character field: blank padded; a longer one does not fit.
std::wstring Field(std::wstring_view text) {
  if (text.size() > Field_Length) throw platform::Constraint_Error("label longer than 48");
  std::wstring field(text);
  field.resize(Field_Length, L' ');
  return field;
}

bool Is_Line_Feed(wchar_t c) { return c == 10 || c == 13; }

std::wstring Trimmed(std::wstring_view text) {
  const auto first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  const auto last = text.find_last_not_of(L' ');
  return std::wstring(text.substr(first, last - first + 1));
}

}  // namespace

// settings_ takes over the argument first, and the initialisers after it read settings_, because
// the moved-from parameter may no longer hold the labels or the folder. That relies on settings_
// being declared before labels_ and items_.
WOPR_RECORD::WOPR_RECORD(AGENCE_RECORD& agence, Settings settings)
    : ALL_MODE(Q::Mode_Enum::ADMIN, agence),
      settings_(std::move(settings)),
      lines_(agence.Term_Lines),
      columns_(agence.Term_Columns),
      labels_(settings_.Labels),
      items_(settings_.Folder),
      menu_window_(agence.New_Window()),
      title_window_(agence.New_Window()),
      status_window_(agence.New_Window()),
      results_window_(agence.New_Window()),
      bottom_window_(agence.New_Window()) {
  if (Drawable()) {
    const int l = lines_, c = columns_;
    menu_window_.Initialize(1, 1, l, std::max(5, c / 2), Color::BLUE, Color::WHITE);
    title_window_.Initialize(1, 2, 3, c - 2, Color::YELLOW, Color::RED);
    status_window_.Initialize(4, 2, 5, c - 2, Color::YELLOW, Color::RED);
    results_window_.Initialize(9, 2, l - 14, c - 2, Color::YELLOW, Color::RED);
    bottom_window_.Initialize(l - 5, 2, 3, c - 2, Color::YELLOW, Color::RED);
  }
  try {
    items_.Init_Item_Table(settings_.Folder / Root());
  } catch (const std::exception&) {
    // The source or the count does not read: "Add product" and "Del product" say so when
    // chosen, and change nothing until it is mended; the rest of WOPR works.
  }
  // Last, since the agent's thread may call the hooks as soon as it runs, and they use the
  // windows, the labels and the item table.
  Start();
}

WOPR_RECORD::~WOPR_RECORD() {
  // Must come before any member goes: the agent's thread uses the crawler and the windows, so it
  // has to have ended before they are destroyed.
  End_Thread();
  crawler_.reset();  // asks it to stop and waits for it
}

void WOPR_RECORD::Put(std::string_view bytes) const { Agence->Put(bytes); }
void WOPR_RECORD::Put_Line(std::string_view text) const { Agence->Put_Line(text); }

wchar_t WOPR_RECORD::Key() {
  return settings_.Keys ? settings_.Keys() : platform::Read_Whole_Key();
}

std::string WOPR_RECORD::Root() const {
  return "main-" + Q::Versions::Version_IO::Image(Q::Versions::Version, '.');
}

// False both without a crawler and for one that takes no more calls. The crawler can end between
// this test and the call that follows, so callers still catch Tasking_Error.
bool WOPR_RECORD::Crawler_Callable() const { return crawler_ && crawler_->Callable(); }

void WOPR_RECORD::Stop_Crawler() {
  if (!Crawler_Callable()) return;
  crawler_->Request_Stop();  // a fetch under way gives up at once
  try {
    // Unbounded, unlike the polls, so it relies on the request above to end a fetch. The crawler
    // object is kept, and a later search without a term still finds it.
    crawler_->Stop.Call();
  } catch (const platform::Tasking_Error&) {
    // It ended on the request before taking the call.
  }
}

// ---- Drawing.

void WOPR_RECORD::Draw_Wopr_Menu(int selected) {
  if (!Drawable()) return;
  // With 164 columns this gives 33, so a 48-character label covers 33 to 80 inside a window 82
  // wide.
  const int column = columns_ / 4 - 8;
  menu_window_.Draw_Window();
  menu_window_.Draw_Text(3, column, Color::WHITE, Field(Menu_Title));
  for (int i = 1; i <= Menu_Count; ++i) {
    const std::wstring label = Field(labels_[static_cast<std::size_t>(i - 1)]);
    if (i != selected) {
      menu_window_.Draw_Text(2 * i + 5, column, Color::WHITE, label);
    } else {
      menu_window_.Draw_Text_Bold(2 * i + 5, column, Color::WHITE, label);
      Put("\x1b[0m");
    }
  }
}

void WOPR_RECORD::Draw_Administration_Menu(int selected) {
  if (!Drawable()) return;
  const int column = columns_ / 4 - 8;
  menu_window_.Draw_Window();
  menu_window_.Draw_Text(3, column, Color::WHITE, Field(Administration_Title));
  for (int i = 1; i <= administration_count_; ++i) {
    // Item 1 is the way back to the menu; the screen lists no other.
    const std::wstring label = Field(i == 1 ? Menu_Title : std::wstring_view());
    if (2 * i + 5 > 82) throw platform::Constraint_Error("item line beyond 82");
    if (i != selected) {
      menu_window_.Draw_Text(2 * i + 5, column, Color::WHITE, label);
    } else {
      menu_window_.Draw_Text_Bold(2 * i + 5, column, Color::WHITE, label);
      Put("\x1b[0m");
    }
  }
}

void WOPR_RECORD::Paint() {
  if (administration_view_) {
    Draw_Administration_Menu(selected_);
  } else {
    Draw_Wopr_Menu(selected_);
  }
}

void WOPR_RECORD::Draw_Search_Status() {
  if (!Drawable()) return;
  const std::size_t room = static_cast<std::size_t>(std::max(0, columns_ - 5));
  const auto fit = [room](std::wstring text) {
    if (text.size() > room) text.resize(room);
    return text;
  };
  const std::wstring pattern = search_result_.Target ? *search_result_.Target : std::wstring();
  const std::string address = search_result_.Request ? *search_result_.Request : std::string();
  const std::wstring name = search_result_.Location ? *search_result_.Location : std::wstring();
  status_window_.Draw_Window();
  status_window_.Draw_Text(1, 2, Color::WHITE, fit(L"Search result for " + pattern));
  status_window_.Draw_Text(2, 2, Color::WHITE, fit(L"Address : " + platform::From_Latin1(address)));
  status_window_.Draw_Text(3, 2, Color::WHITE, fit(L"Document name : " + name));
}

void WOPR_RECORD::Print_Results() {
  if (!Drawable() || !search_result_.Lines) return;
  const auto lines = search_result_.Lines;  // never changed in place
  const Web_Search::Line_Pattern pattern(
      Web_Search::Narrow(search_result_.Target ? *search_result_.Target : std::wstring()));
  // r - 2 is the number of rows printed and w the characters in a row: 31 lines and 164 columns
  // give 13 rows of 157.
  const int r = lines_ - 16;
  const int w = columns_ - 7;
  const int count = static_cast<int>(lines->size());
  // first_result_line_ counts the lines skipped above the page, so printing starts at the one
  // after it. Each source line takes at least one row, so r - 2 lines are enough to fill the page.
  const int last = std::min(count, first_result_line_ + r - 2);
  int row = 0;
  for (int i = first_result_line_ + 1; i <= last && row < r - 2; ++i) {
    std::wstring t = (*lines)[static_cast<std::size_t>(i - 1)];
    if (!t.empty() && t.front() == 0xFEFF) t.erase(0, 1);
    const auto end = t.find_last_not_of(L' ');
    t.resize(end == std::wstring::npos ? 0 : end + 1);
    const int v = Q::Ansi::Windows::Visible_Length(t);
    // Empty lines and ones too long for the page keep a blank row. At w = 157 and r = 15 the limit
    // is 157 * 12 = 1884 characters.
    if (t.empty() || v == 0 || v >= w * (r - 3)) {
      ++row;
      continue;
    }
    const int n = std::min(r - 3, v / (columns_ - 6));
    const Color color = pattern.Matches(std::wstring_view(t)) ? Color::RED : Color::WHITE;
    if (v < w) {
      results_window_.Draw_Text(row + 1, 2, color, t);
      ++row;
      continue;
    }
    // A long line is cut into pieces of w: with w = 157 and 400 characters, n is 400 / 158 = 2,
    // giving 157, 157 and 86. A piece that would start past the text, or past the last row, ends
    // the line.
    for (int k = 0; k <= n && row < r - 2; ++k) {
      const std::size_t from = static_cast<std::size_t>(k) * static_cast<std::size_t>(w);
      if (from >= t.size()) break;
      const std::size_t to = std::min<std::size_t>(
          std::min<std::size_t>(static_cast<std::size_t>(v), t.size()),
          static_cast<std::size_t>(k + 1) * static_cast<std::size_t>(w));
      results_window_.Draw_Text(row + 1, 2, color, std::wstring_view(t).substr(from, to - from));
      ++row;
    }
  }
}

// ---- The poll of a running search.

void WOPR_RECORD::Poll() {
  // Offers the crawler a Proceed and gives up after one period if it is busy. The Callable test is
  // repeated because the crawler may have ended since the last call.
  const auto proceed = [this] {
    if (!Crawler_Callable()) return;
    try {
      crawler_->Proceed.Timed_Call(Poll_Period);
    } catch (const platform::Tasking_Error&) {
    }
  };
  if (Crawler_Callable()) {
    try {
      // Bounded: a crawler busy fetching is asked again at the next poll.
      crawler_->Get_Result.Timed_Call(Poll_Period, &search_result_);
    } catch (const platform::Tasking_Error&) {
    }
    proceed();
  }
  Draw_Search_Status();
  try {
    Print_Results();
  } catch (const std::exception&) {
    // This poll's printing ends; the next one tries again.
  }
  // A second offer in the same poll. With Get_Result that makes three bounded calls, so a busy
  // crawler can cost a poll about 150 ms of waiting.
  proceed();
}

// ---- Commands.

void WOPR_RECORD::Del_Product() {
  const Publish::Key_Reader keys = [this] { return Key(); };
  const Publish::Output_Function out = [this](std::string_view s) { Put(s); };
  for (;;) {
    // The list is the source's as it is now: one that does not read is said, and stays on
    // screen until a key, rather than a list that would delete the wrong line.
    try {
      items_.Init_Item_Table(settings_.Folder / Root());
    } catch (const platform::Error& e) {
      Put_Line(std::string("Nothing deleted: ") + e.what());
      Put("Press any key to continue");
      Key();
      Put_Line("");
      return;
    }
    const std::int32_t count = items_.Id_Count();
    // Products take the item numbers from 5 up: a count of 3 lists 5, 6 and 7, and the same range
    // is accepted below.
    for (std::int32_t p = 5; p <= 4 + count; ++p) {
      Put_Line(" " + std::to_string(p) + " " + items_.Item_Name(p));
    }
    Put("Enter numb : ");
    std::string text;
    try {
      text = Web_Search::Narrow(Trimmed(Publish::Read_Line(keys, out, 256)));
    } catch (const platform::End_Error&) {
      return;
    }
    std::int32_t n = 0;
    // from_chars stops at the first character it cannot use, so the end is compared as well: 6x
    // parses as 6 yet is refused, and the list is shown again.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) continue;
    // Only a listed product slot: 4 (PHONE) or more than the products lists again.
    if (n < 5 || n > 4 + count) continue;
    try {
      Publish::Delete_Product_Item(items_, settings_.Folder, Root(), n);
    } catch (const std::exception& e) {
      Put_Line(std::string("Item not deleted: ") + e.what());
    }
  }
}

void WOPR_RECORD::Web_Search_Command() {
  Put_Line(Clear_Screen);
  Put("Web search : ");
  const std::wstring typed = Publish::Read_Line([this] { return Key(); },
                                                [this](std::string_view s) { Put(s); }, 256);
  // Cleared before the crawler is touched, so that a failed start leaves polling off and the menu
  // is painted instead.
  search_running_ = false;
  search_line_ = Trimmed(typed);
  // The first word is dropped and the rest is the search term: "find linux kernel" searches for
  // "linux kernel", while "linux" alone leaves the term empty and brings back the earlier search.
  const auto blank = search_line_.find(L' ');
  const std::wstring tail = blank == std::wstring::npos ? std::wstring()
                                                        : Trimmed(search_line_.substr(blank + 1));
  if (tail.empty()) {
    if (!crawler_) return;  // nothing to show again: back to the menu
    search_running_ = true;
  } else {
    Stop_Crawler();
    crawler_.reset();
    Put(Clear_Screen);
    if (Drawable()) title_window_.Draw_Window();
    Web_Search::Settings crawl = settings_.Crawl;
    if (Drawable()) crawl.Window = status_window_;
    AGENCE_RECORD* agence = Agence;
    crawl.Output = [agence](std::string_view bytes) { agence->Put(bytes); };
    crawler_ = std::make_unique<Web_Search::Crawler>(tail, std::move(crawl));
    crawler_->Start.Call();
    // The page offset and the stored result belong to the old search; without the reset its lines
    // would be shown until the first answer.
    first_result_line_ = 0;
    search_result_ = Tovan::Results::SEARCH_RESULT_TYPE();
    search_running_ = true;
  }
  results_view_ = true;
  Put_Line(Clear_Screen);
}

void WOPR_RECORD::Wopr_Command() {
  switch (selected_) {
    case 1:
      administration_count_ = 1;
      administration_view_ = true;
      selected_ = 1;
      break;
    case 2: {
      Publish::Context context;
      context.Folder = settings_.Folder;
      context.Root = Root();
      context.Rate = rate_;
      context.Projects = &Agence->Projects;
      context.Catalogue = settings_.Catalogue;
      context.Items = &items_;
      context.Keys = [this] { return Key(); };
      context.Output = [this](std::string_view s) { Put(s); };
      context.Author = settings_.Author;
      paid_ = Publish::Publish_Product(context);
      break;
    }
    case 3:
      Del_Product();
      break;
    case 5:
      Web_Search_Command();
      break;
    case 6:
      // Start is called only while the shared flag says stopped, and the flag and labels change
      // after it returns. A throw from a null controller or from the call thus leaves them as they
      // were.
      if (!Agence->Products_Server_Started) {
        if (settings_.Server == nullptr) throw platform::Constraint_Error("no server controller");
        settings_.Server->Start.Call();
      }
      Agence->Products_Server_Started = true;
      labels_[5] = L"Procuct server started";
      labels_[6] = L"Procuct server stop";
      break;
    case 7:
      if (Agence->Products_Server_Started) {
        if (settings_.Server == nullptr) throw platform::Constraint_Error("no server controller");
        settings_.Server->Stop.Call();
      }
      Agence->Products_Server_Started = false;
      labels_[5] = L"Procuct server start";
      labels_[6] = L"Procuct server stopped";
      break;
    default:
      break;  // 4, 8 .. 12: nothing
  }
}

void WOPR_RECORD::Back_To_Menu(int selected) {
  Put_Line(Clear_Screen);
  administration_count_ = 1;
  selected_ = selected;
  administration_view_ = false;
  Draw_Wopr_Menu(selected);
  // Stops the polling; otherwise the next delay would draw the search over the menu.
  search_running_ = false;
}

void WOPR_RECORD::Results_Key(wchar_t c) {
  // Every character leaves the results view. Enter does not stop the crawler, so a search without
  // a term can resume polling it; 127 (delete) and 18 (Ctrl-R) stop it first, then return to item
  // 5 and item 1.
  results_view_ = false;
  if (Is_Line_Feed(c)) {
    const std::string address = search_result_.Request ? *search_result_.Request : std::string();
    // Only an address the crawler made (its scheme first) reaches the browser's argument.
    if (crawler_ && address.rfind("http", 0) == 0) {
      try {
        if (settings_.Run) {
          settings_.Run({"lynx", address});
        } else {
          platform::Cooked_Terminal cooked;
          platform::Run_Program({"lynx", address});
        }
      } catch (const platform::Error&) {
        // No browser on the PATH: nothing started.
      }
    }
    Back_To_Menu(5);
  } else if (c == 127) {
    Stop_Crawler();
    Back_To_Menu(5);
  } else if (c == 18) {
    Stop_Crawler();
    Back_To_Menu(1);
  }
}

// ---- Protocol hooks.

void WOPR_RECORD::On_Character(wchar_t c) {
  // Characters go to one of three places: the results first, then the menu, and last the
  // Administration screen, where only Enter on item 1 does something.
  if (results_view_ && !administration_view_) {
    Results_Key(c);
    return;
  }
  if (!administration_view_) {
    if (Is_Line_Feed(c)) {
      try {
        Wopr_Command();
      } catch (const std::exception&) {
        // The command ends; the menu is repainted below.
      }
    }
    if (search_running_) {
      if (Crawler_Callable()) {
        try {
          // The result first: a crawler that ends at this Proceed (a hit on its start page)
          // would otherwise never show what it found.
          crawler_->Get_Result.Timed_Call(Poll_Period, &search_result_);
          crawler_->Proceed.Timed_Call(Poll_Period);
        } catch (const platform::Tasking_Error&) {
        }
      }
    } else {
      Paint();
    }
    return;
  }
  if (Is_Line_Feed(c) && selected_ == 1) {
    administration_view_ = false;
    selected_ = 1;
    Draw_Wopr_Menu(1);
  }
}

void WOPR_RECORD::On_Key(Action_Enum action) {
  const int r = lines_ - 16;
  switch (action) {
    case Action_Enum::PAGE_DOWN:
    case Action_Enum::PAGE_UP: {
      if (action == Action_Enum::PAGE_DOWN) {
        if (search_result_.Lines && !search_result_.Lines->empty()) {
          // A page moves by r / 4 - 1 lines: with 31 lines r is 15 and the step 2. A step that
          // would pass the last line is ignored. Paging up uses the same step and stops at 0.
          const int next = first_result_line_ + r / 4 - 1;
          if (next < static_cast<int>(search_result_.Lines->size())) first_result_line_ = next;
        }
      } else if (r / 4 <= first_result_line_) {
        first_result_line_ -= r / 4 - 1;
      } else {
        first_result_line_ = 0;
      }
      // Clears the screen and draws the frames only; the result lines are printed by the next poll
      // of a running search.
      Put_Line(Clear_Screen);
      if (Drawable()) {
        title_window_.Draw_Window();
        bottom_window_.Draw_Window();
        Agence->Drawing().Draw_Centered_Text(bottom_window_.Win,
                                             L"press two Escape character to Quit !");
        Draw_Search_Status();
      }
      break;
    }
    case Action_Enum::LINE_UP:
      if (selected_ > 1) --selected_;
      Paint();
      break;
    case Action_Enum::LINE_DOWN:
      if (selected_ < (administration_view_ ? administration_count_ : Menu_Count)) ++selected_;
      Paint();
      break;
    default:
      break;
  }
}

void WOPR_RECORD::On_Wake(int, bool) {
  // Each wake starts at item 1 of the menu with polling off. The label follows the shared flag,
  // which the main procedure may have set without passing through items 6 and 7.
  if (Agence->Products_Server_Started) {
    labels_[5] = L"Procuct server started";
  } else {
    labels_[6] = L"Procuct server stopped";
  }
  search_running_ = false;
  administration_count_ = 1;
  selected_ = 1;
  administration_view_ = false;
  results_view_ = false;
  Draw_Wopr_Menu(1);
}

void WOPR_RECORD::On_Suspend(bool was_suspended) {
  Put_Line(Clear_Screen);
  search_running_ = false;
  // When already suspended it just stops a crawler that still takes calls, without the progress
  // lines.
  if (was_suspended) {
    if (Crawler_Callable()) {
      Stop_Crawler();
      results_view_ = false;
    }
    return;
  }
  Put_Line("Suspend");
  if (crawler_) {
    Put_Line("Suspend 1");
    if (Crawler_Callable()) {
      Put_Line("Suspend 2");
      Stop_Crawler();
      Put_Line("Suspend 16");
      results_view_ = false;
    }
  }
  Put_Line("Suspend 18");
}

void WOPR_RECORD::On_Halt() {
  if (Is_Suspended()) Put_Line("Halting WOPR...");
  Stop_Crawler();
  Put_Line("WOPR process halted");
}

// Works with On_Delay: the period is the same whether or not a search runs, and On_Delay does
// nothing without one.
std::optional<platform::Duration> WOPR_RECORD::Running_Delay() const { return Poll_Period; }

void WOPR_RECORD::On_Delay() {
  if (search_running_) Poll();
}

}  // namespace Q::Agence::Wopr
