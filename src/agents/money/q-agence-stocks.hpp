// The STOCKS agent (mode STOCKS): one of the two stock tables as a list, software first, TAB
// switching to hardware. Name and Quantity typed into a small form (Enter on the quantity)
// add the quantity to the stock of that name; Ctrl-E opens the "Line num : " prompt, where a
// number and Enter remove that stock (Ctrl-R closes the prompt). Page down / up move by the
// rows of a page; entry 4 redraws.
//
// Every change of a table and every copy of it for drawing is made under the money lock; the
// drawing follows outside it. A changed table is saved to its file at once; when that save
// fails the table is put back as the file has it and BEL rings.
#pragma once

#include <functional>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "lib/q/q-windows.hpp"
#include "model/nimb-stocks_manager.hpp"

namespace Q::Agence::Stocks {

class STOCKS_RECORD final : public ALL_MODE {
 public:
  // Below its size it draws its own notice and keeps serving: the console never holds it back.
  Q::Agence::Screen_Size Minimum_Size() const override { return {}; }
  // Starts the thread; `agence` must outlive the record. `Read_Key` reads the key that closes
  // the error screen directly from the keyboard (default: platform::Read_Whole_Key on
  // standard input, so a function key's sequence goes with it).
  explicit STOCKS_RECORD(AGENCE_RECORD& agence, std::function<wchar_t()> Read_Key = {});
  ~STOCKS_RECORD() override;

  static constexpr int Redraw_Entry = 4;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Own_Entry(int number) override;

 private:
  enum class Title { WAKE, KEYS };  // the two spellings of the hardware title
  bool Fits() const;
  void Layout();
  Nimb::Stocks_Manager::STOCK_TABLE& Table();
  Nimb::Stocks_Manager::STOCK_TABLE Table_Copy();
  void Full_Redraw(Title title, bool prompt_with_input);
  void Page_Redraw(Title title, bool draw_columns);
  void Form_Key(wchar_t c);
  void Prompt_Key(wchar_t c);
  void Update();
  // Runs `change` on the shown table and saves that table to its file at once, under the
  // money lock. A failure of the change reaches the caller (the table unchanged); a failed
  // save puts the table back as its file has it and returns false.
  bool Change_And_Save(const std::function<void(Nimb::Stocks_Manager::STOCK_TABLE&)>& change);
  void Bell();

  std::function<wchar_t()> read_key_;
  bool Hardware = false;  // the page: software first
  int Offset = 0;
  int Row_Offset = 0;
  std::wstring Name_Field, Quantity_Field;
  bool Quantity_Current = false;
  bool Line_Mode = false;
  std::wstring Line_Input;
  Q::Windows::WINDOW_RECORD Soft_Window, Hard_Window, Table_Window, Prompt_Window;
};

}  // namespace Q::Agence::Stocks
