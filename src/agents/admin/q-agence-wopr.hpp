// The WOPR administration agent, mode ADMIN: the "W. O. P. R. menu" of twelve commands and
// the "Administration" screen; publishes a project as a product, deletes product items of the
// order model's source, stops and restarts the socket servers, and runs the web link crawler,
// whose results it polls and shows every 0.05 s, the lines matching the search in RED, with
// "lynx" on the last address fetched.
//
// Threads: the agent's thread owns every field here; the crawler is a second thread that it
// calls (Get_Result, Proceed, Stop) with a bounded wait, so a crawler busy fetching never holds
// the agent. The prompts ("Enter name : ", "Version : ", "Enter numb : ", "Web search : ")
// read keys themselves while the console waits in the character call. The servers flag of the
// agency is shared with the main procedure, which sets it before the agents exist.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "agents/admin/q-agence-publish.hpp"
#include "agents/admin/q-agence-web_search.hpp"
#include "lib/q/q-windows.hpp"
#include "model/qod/qod-editting.hpp"
#include "platform/process.hpp"
#include "servers/q-servers.hpp"

namespace Q::Agence {
class AGENCE_RECORD;
}

namespace Q::Agence::Wopr {

inline constexpr int Menu_Count = 12;
inline constexpr std::string_view Clear_Screen = "\x1b[;H\x1b[2J";

struct Settings {
  std::filesystem::path Folder;  // where `main` started
  Q::Servers::Server_Controller* Server = nullptr;  // null: the server items do nothing
  Q::Servers::Catalogue* Catalogue = nullptr;
  std::array<std::wstring, Menu_Count> Labels{
      L"Administration", L"Add product",          L"Del product",         L"Set product",
      L"Web search",     L"Procuct server start", L"Product server stop", L"Upgrade version",
      L"Make all",       L"Make clean",           L"Make arch",           L"Restart"};
  // The prompts' keys; empty: the keyboard (platform::Read_Key).
  Publish::Key_Reader Keys;
  // What the crawler is given (its status window and output are the agent's).
  Web_Search::Settings Crawl;
  // Runs "lynx" with the address; empty: platform::Run_Program.
  std::function<void(const std::vector<std::string>&)> Run;
  std::wstring Author{Publish::Default_Author};
};

class WOPR_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. Its menu: 12 items on every other line from line 7, 48 columns from column
  // Term_Columns / 4 - 8 inside the left half.
  Q::Agence::Screen_Size Minimum_Size() const override { return {31, 164}; }
  WOPR_RECORD(AGENCE_RECORD& agence, Settings settings);
  ~WOPR_RECORD() override;

  // For tests: the labels as shown, the last paid flag, the crawler (null before a search).
  const std::array<std::wstring, Menu_Count>& Labels() const { return labels_; }
  bool Paid() const { return paid_; }
  Web_Search::Crawler* Current_Crawler() const { return crawler_.get(); }

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Halt() override;
  std::optional<platform::Duration> Running_Delay() const override;
  void On_Delay() override;

 private:
  bool Drawable() const { return lines_ >= 17 && columns_ >= 13; }
  void Draw_Wopr_Menu(int selected);
  void Draw_Administration_Menu(int selected);
  void Paint();
  void Draw_Search_Status();
  void Print_Results();
  void Poll();
  void Wopr_Command();
  void Del_Product();
  void Web_Search_Command();
  void Results_Key(wchar_t c);
  void Back_To_Menu(int selected);
  bool Crawler_Callable() const;
  void Stop_Crawler();
  std::string Root() const;
  wchar_t Key();
  void Put(std::string_view bytes) const;
  void Put_Line(std::string_view text) const;

  Settings settings_;
  std::int32_t lines_;
  std::int32_t columns_;
  std::array<std::wstring, Menu_Count> labels_;
  Qod::Editting::Item_Table items_;
  int selected_ = 1;
  int administration_count_ = 0;
  bool administration_view_ = false;
  bool results_view_ = false;
  bool search_running_ = false;
  bool paid_ = false;
  std::wstring search_line_;
  std::unique_ptr<Web_Search::Crawler> crawler_;
  int first_result_line_ = 0;
  float rate_ = 160.0f;
  Tovan::Results::SEARCH_RESULT_TYPE search_result_;
  Q::Windows::WINDOW_RECORD menu_window_;
  Q::Windows::WINDOW_RECORD title_window_;
  Q::Windows::WINDOW_RECORD status_window_;
  Q::Windows::WINDOW_RECORD results_window_;
  Q::Windows::WINDOW_RECORD bottom_window_;
};

}  // namespace Q::Agence::Wopr
