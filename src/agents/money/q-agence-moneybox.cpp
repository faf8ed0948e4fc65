/*
 * Edits two voices on the agent's own thread, with Deal choosing through Shown which of them the
 * keys, the table and the totals refer to. Characters go to Edit_Key, or to Line_Key while
 * Line_Mode is set. Add_Line turns the typed Form into a line of the shown voice, and Validate
 * pays or books that voice under the money lock. Layout builds the windows from the terminal size
 * and Offset, so it has to run before they are drawn. Error_Screen clears the whole terminal, and
 * its callers redraw the page afterwards.
 */
#include "agents/money/q-agence-moneybox.hpp"

#include <algorithm>
#include <string>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "lib/q/q-errors.hpp"
#include "model/q-balance.hpp"
#include "platform/files.hpp"
#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Moneybox {

namespace {

using Q::Windows::Color;
namespace Books = Q::Accountant;

// A Ctrl key sends its letter's place in the alphabet: A is 1, R is 18, T is 20. Tab is therefore
// the same code as Ctrl-I and Line_Feed the same as Ctrl-J, so neither combination is free for
// another command.
constexpr wchar_t Ctrl_A = 1, Bell_Char = 7, Tab = 9, Line_Feed = 10, Ctrl_R = 18, Ctrl_T = 20,
                  Del = 127;

using platform::Is_Control;

std::wstring Wide(const std::string& text) { return platform::From_Latin1(text); }

// The balance as the page shows it, read from its file under the money lock.
Q::Balance::BALANCE_RECORD Current_Balance() {
  // The guard lives until the return value has been copied, so the amounts come from one hold of
  // the lock, and the lock is free again before the caller draws.
  Q::Balance::Money_Guard money;
  Q::Balance::Read_Balance();
  return Q::Balance::Balance;
}

const wchar_t* const Prompts[7] = {L"Name      : ", L"Price HT  : ", L"Quantity  : ",
                                   L"TVA rate  : ", L"Total HT  : ", L"Total TVA : ",
                                   L"Total TTC : "};

}  // namespace

// The thread starts last, once the members and windows it works with exist. Offset is still 0
// here, so the first layout is for the left half.
MONEYBOX_RECORD::MONEYBOX_RECORD(AGENCE_RECORD& agence, std::function<wchar_t()> Read_Key)
    : ALL_MODE(Q::Mode_Enum::MONEYBOX, agence),
      read_key_(Read_Key ? std::move(Read_Key) : [] { return platform::Read_Whole_Key(); }) {
  Layout();
  Start();
}

// The thread has to end here: it uses members of this class, which are already destroyed when the
// base destructor runs.
MONEYBOX_RECORD::~MONEYBOX_RECORD() { End_Thread(); }

// ---- Geometry and drawing.

Books::ABSTRACTED_VOICE& MONEYBOX_RECORD::Shown() {
  if (Deal == deal_enum::DEAL_IN) return Invoice;
  return Outvoice;
}

// Rows of the line table shown at once: 1 on the smallest page of 35 lines, 16 on 50 lines. From
// 34 lines down the value is 0 or negative, so drawing checks Fits first.
int MONEYBOX_RECORD::Page() const { return Agence->Term_Lines - 34; }

// The last condition keeps the right edge inside the terminal: with 224 columns the half is 112
// wide, so an Offset of 112 fits and 113 does not.
bool MONEYBOX_RECORD::Fits() const {
  return Agence->Term_Lines >= Min_Lines && Agence->Term_Columns >= Min_Columns &&
         Offset + Agence->Term_Columns / 2 <= Agence->Term_Columns;
}

void MONEYBOX_RECORD::Layout() {
  if (!Fits()) return;
  const int c = Agence->Term_Columns / 2;
  const int l = Agence->Term_Lines;
  const int column = Offset + 1;
  auto place = [&](Q::Windows::WINDOW_RECORD& window, int line, int lines, Color frame,
                   Color mark) {
    window = Agence->New_Window(line, column, lines, c, frame, mark);
  };
  // Both forms take the same place, since only the one for the current Deal is drawn.
  place(Deal_In_Window, 1, 17, Color::RED, Color::WHITE);
  place(Deal_Out_Window, 1, 17, Color::GREEN, Color::WHITE);
  place(Table_Window, 18, l - 28, Color::BLUE, Color::WHITE);
  place(Totals_Window, l - 10, 5, Color::WHITE, Color::BLUE);
  place(Balance_Window, l - 5, 3, Color::YELLOW, Color::BLUE);
  place(Line_Window, l - 2, 3, Color::WHITE, Color::RED);
  // The column windows belong to the agency record and not to this object; each is reset before
  // the layout call places them for this Offset.
  for (auto& window : Agence->Moneybox_Windows) window = Agence->New_Window();
  Invoice_Window_Layout(Agence->Moneybox_Windows, l - 30, Offset);
}

void MONEYBOX_RECORD::Draw_Notice() {
  Helpers::Show_Too_Small(*Agence, "MONEYBOX", {Min_Lines, Min_Columns}, Offset);
}

// Steps 1 to 5 of the page: form, totals, table header, balance, column windows.
void MONEYBOX_RECORD::Draw_Frames(bool with_line_window) {
  const auto& form = Deal == deal_enum::DEAL_IN ? Deal_In_Window : Deal_Out_Window;
  form.Draw_Window();
  // The title starts ten columns left of the middle of the half, which is column 46 of 112 on the
  // narrowest page.
  form.Draw_Text(1, Agence->Term_Columns / 4 - 10, Color::WHITE,
                 Deal == deal_enum::DEAL_IN ? L"Moneybox DealIn" : L"Moneybox DealOut");
  for (int i = 0; i < 7; ++i) form.Draw_Text(3 + 2 * i, 1, Color::WHITE, Prompts[i]);

  const auto& voice = Shown();
  Totals_Window.Draw_Window();
  Totals_Window.Draw_Text(1, 1, Color::WHITE, L"Total HT  : " + Wide(voice.Total_HT.Image()));
  Totals_Window.Draw_Text(2, 1, Color::WHITE, L"Total TVA : " + Wide(voice.Total_TVA.Image()));
  Totals_Window.Draw_Text(3, 1, Color::WHITE, L"Total TTC : " + Wide(voice.Total_TTC.Image()));

  Table_Window.Draw_Window();
  Balance_Window.Draw_Window();
  if (with_line_window) Line_Window.Draw_Window();
  const Q::Balance::BALANCE_RECORD balance = Current_Balance();
  Balance_Window.Draw_Text(1, 1, Color::WHITE,
                           L" Capital : " + Wide(balance.Available.Image()) + L", Material :" +
                               Wide(balance.Receivable.Image()) + L", TVA In :" +
                               Wide(balance.TVA_Collected.Image()) + L", TVA Out :" +
                               Wide(balance.TVA_Deductible.Image()));
  Table_Window.Draw_Text(1, 1, Color::WHITE,
                         L"N     , Name            , Unit HT    , Quantity    , Total HT     , "
                         L"TVA %  , Total TVA       , Total Price TTC");
  // Two less than the half leaves a column for the frame on either side: 110 dashes on 224
  // columns.
  Table_Window.Draw_Text(2, 1, Color::BLUE,
                         std::wstring(static_cast<std::size_t>(Agence->Term_Columns / 2 - 2), L'-'));
  for (const auto& window : Agence->Moneybox_Windows) window.Draw_Window();
}

void MONEYBOX_RECORD::Draw_Fields() {
  const auto& form = Deal == deal_enum::DEAL_IN ? Deal_In_Window : Deal_Out_Window;
  // Fields are numbered from 1 to 7, like the prompts; Enter moves Current through the first four
  // only.
  for (int i = 1; i <= 7; ++i) {
    const auto& field = Form.Fields[static_cast<std::size_t>(i)];
    form.Draw_Text(field.Line, field.Column, Color::WHITE, Typed(field));
  }
}

// Called after the rest of the form and the table, so that outside the line prompt the field being
// typed is the last text written.
void MONEYBOX_RECORD::Draw_Current_Field() {
  const auto& form = Deal == deal_enum::DEAL_IN ? Deal_In_Window : Deal_Out_Window;
  const auto& field = Form.Fields[Form.Current];
  form.Draw_Text(field.Line, field.Column, Color::WHITE, Typed(field));
}

void MONEYBOX_RECORD::Draw_Prompt(bool with_digits) {
  Line_Window.Draw_Window();
  std::wstring text = L"Line num : ";
  // Line_Digits is always four characters long and padded with blanks; only the first Digit_Count
  // of them are input.
  if (with_digits) text += Line_Digits.substr(0, static_cast<std::size_t>(Digit_Count));
  Line_Window.Draw_Text(1, 1, Color::WHITE, text);
}

// Steps 5 to 9: what paging redraws.
void MONEYBOX_RECORD::Draw_Table_Part() {
  if (!Fits()) return Draw_Notice();
  for (const auto& window : Agence->Moneybox_Windows) window.Draw_Window();
  Draw_Fields();
  Print_Voice_Lines(Shown(), Agence->Moneybox_Windows, Scroll, Page());
  Draw_Current_Field();
  if (Line_Mode) Draw_Prompt(false);
}

void MONEYBOX_RECORD::Draw_Full() {
  if (!Fits()) return Draw_Notice();
  Draw_Frames(false);
  Draw_Fields();
  Print_Voice_Lines(Shown(), Agence->Moneybox_Windows, Scroll, Page());
  Draw_Current_Field();
  if (Line_Mode) Draw_Prompt(false);
}

void MONEYBOX_RECORD::Draw_Wake() {
  if (!Fits()) return Draw_Notice();
  Draw_Frames(true);
  Print_Voice_Lines(Shown(), Agence->Moneybox_Windows, Scroll, Page());
  Draw_Current_Field();
}

void MONEYBOX_RECORD::Bell() { Agence->Put(std::string(1, static_cast<char>(Bell_Char))); }

// Blocks this thread until a key arrives, so it must not be called with the money lock held;
// Validate lets its guard go out of scope first.
void MONEYBOX_RECORD::Error_Screen(const std::string& reason) {
  Agence->Put("\x1b[;H\x1b[2J");
  Agence->Put_Line(Deal == deal_enum::DEAL_IN ? "Invoice error" : "Outvoice error");
  if (!reason.empty()) {
    Agence->Put_Line(reason);
    Bell();
  }
  Agence->Put_Line("Press any key to continue");
  read_key_();
}

// ---- Entries.

void MONEYBOX_RECORD::On_Wake(int offset, bool) {
  // The windows hold absolute columns, so a new Offset takes effect only through a new layout,
  // made before the drawing.
  Offset = offset;
  Layout();
  Draw_Wake();
}

// The refresh entry is open in both states, but On_Own_Entry acts on it only while suspended; when
// awake the call is accepted and draws nothing.
bool MONEYBOX_RECORD::Own_Entry_Open(int number, bool suspended) const {
  return number == Refresh_Entry || !suspended;
}

void MONEYBOX_RECORD::On_Own_Entry(int number) {
  if (number == Refresh_Entry && Is_Suspended()) Draw_Wake();
}

void MONEYBOX_RECORD::On_Key(Action_Enum action) {
  const int count = Shown().Line_Count;
  switch (action) {
    case Action_Enum::PAGE_DOWN:
      // The outer test keeps count - Page() from going below zero: with 3 lines and a page of 10
      // it would give -7. With 25 lines the first page down moves Scroll from 0 to 10.
      if (count >= Page()) Scroll = count > Scroll + Page() ? Scroll + Page() : count - Page();
      break;
    case Action_Enum::PAGE_UP:
      if (count >= Page()) Scroll = std::max(Scroll - Page(), 0);
      break;
    case Action_Enum::HOME:
      Scroll = 0;
      break;
    default:
      return;
  }
  Draw_Table_Part();
}

void MONEYBOX_RECORD::On_Character(wchar_t character) {
  if (Line_Mode)
    Line_Key(character);
  else
    Edit_Key(character);
}

void MONEYBOX_RECORD::Edit_Key(wchar_t c) {
  auto& field = Form.Fields[Form.Current];
  if (!Is_Control(c)) {
    // A full field turns the character away before Text is written, so Length never passes
    // Field_Typed.
    if (field.Length >= Field_Typed) return Bell();
    field.Text[static_cast<std::size_t>(field.Length)] = c;
    field.Length += 1;
    if (!Fits()) return Draw_Notice();
    Draw_Fields();
    Draw_Current_Field();
    return;
  }
  switch (c) {
    case Del:
      if (field.Length > 0) {
        field.Length -= 1;
        // The freed place becomes a blank again, because Text keeps its size and Length alone
        // marks the end of the input.
        field.Text[static_cast<std::size_t>(field.Length)] = L' ';
      }
      break;
    case Line_Feed:
      if (field.Length == 0) {
        Bell();
      } else if (Form.Current == 4) {
        // Add_Line resets Form and redraws the page itself, so returning here avoids a second
        // drawing below. Validate is left the same way.
        return Add_Line();
      } else {
        Form.Current += 1;
      }
      break;
    case Tab:
      // Only Deal changes. Each page keeps its own voice, but Form and Scroll are shared, so
      // half-typed fields and the table position carry over.
      Deal = Deal == deal_enum::DEAL_IN ? deal_enum::DEAL_OUT : deal_enum::DEAL_IN;
      break;
    case Ctrl_A:
      Reset_All();
      break;
    case Ctrl_R:
      Line_Mode = true;
      break;
    case Ctrl_T:
      return Validate();
    default:
      break;
  }
  Draw_Full();
}

void MONEYBOX_RECORD::Line_Key(wchar_t c) {
  if (c >= L'0' && c <= L'9') {
    // Four digits fill Line_Digits, and the limit also keeps std::stoi below in range, as 9999 is
    // the largest number it can meet.
    if (Digit_Count >= 4) return Bell();
    Line_Digits[static_cast<std::size_t>(Digit_Count)] = c;
    Digit_Count += 1;
    if (!Fits()) return Draw_Notice();
    return Draw_Prompt(true);
  }
  if (!Is_Control(c)) return Bell();
  switch (c) {
    case Del:
      if (Digit_Count > 0) {
        Digit_Count -= 1;
        Line_Digits[static_cast<std::size_t>(Digit_Count)] = L' ';
      }
      break;
    case Line_Feed:
      if (Digit_Count > 0) {
        int n = std::stoi(platform::To_Latin1(Line_Digits.substr(0, Digit_Count)));
        // An input of 0 or 0000 removes nothing and just closes the prompt, as Enter without
        // digits does.
        if (n != 0) {
          try {
            Shown().Remove_Line(n);
          } catch (const Q::Errors::SPEC_ERROR&) {
            Error_Screen();
          }
        }
      }
      // Reached whether or not the removal succeeded. Enter is the one key that leaves the prompt;
      // Tab and Ctrl-A act on the page and keep it open.
      Line_Digits = std::wstring(4, L' ');
      Digit_Count = 0;
      Line_Mode = false;
      break;
    case Tab:
      Deal = Deal == deal_enum::DEAL_IN ? deal_enum::DEAL_OUT : deal_enum::DEAL_IN;
      break;
    case Ctrl_A:
      Reset_All();
      break;
    default:
      break;
  }
  Draw_Full();
}

void MONEYBOX_RECORD::Reset_All() {
  Form = Voice_Form_Layout();
  Books::Copy_Voice(Invoice, Books::Null_Invoice());
  Books::Copy_Voice(Outvoice, Books::Null_Outvoice());
}

void MONEYBOX_RECORD::Add_Line() {
  auto& voice = Shown();
  // DEAL_IN lines go to the purchases account in both states. DEAL_OUT lines go to sales once the
  // agency is Initialized and to capital before that.
  std::int32_t account = Deal == deal_enum::DEAL_IN ? Books::Account_Purchases
                         : Agence->Initialized      ? Books::Account_Sales
                                                    : Books::Account_Capital;
  try {
    // The number is used up only when the line is accepted: with Last_Number 3 the line gets 4,
    // and after a refusal the next try gets 4 again.
    Append_Line(voice, Value_Amount(Form, voice.Last_Number + 1, account));
    voice.Last_Number += 1;
    // Once the voice fills a page, the table moves down one row with each accepted line.
    if (voice.Line_Count >= Page()) Scroll += 1;
  } catch (const Line_Refused& refusal) {
    Error_Screen(refusal.what());  // the typed fields are lost: the user reads which and why
  } catch (const platform::Error&) {
    Error_Screen();
  }
  Form = Voice_Form_Layout();
  Draw_Full();
}

// ---- Validation.

void MONEYBOX_RECORD::Show_Previous() {
  // The offset of half the columns makes the earlier page draw itself in the right half. There may
  // be no previous agent, and other modes are left alone.
  ALL_MODE* previous = Agence->Previous_Agent;
  if (previous != nullptr &&
      (previous->Mode == Q::Mode_Enum::ACTIVITY || previous->Mode == Q::Mode_Enum::STOCKS))
    previous->Wake.Call(Agence->Term_Columns / 2);
}

void MONEYBOX_RECORD::Validate() {
  // Taken once at the start: a successful booking sets Initialized further down, while the stock
  // move and the choice to redraw the previous page depend on the state before it.
  const bool set_up = !Agence->Initialized;
  bool failed = false;
  bool show_previous = true;
  std::string refusal;
  // The file that could not be written and why, as the file seam says it: nothing was booked,
  // and the user can free room and validate again.
  std::string write_error;
  if (Deal == deal_enum::DEAL_IN) {
    bool paid = false;
    try {
      Q::Balance::Money_Guard money;
      paid = Books::Pay_And_File_Invoice(Invoice, Q::Balance::Folder() / "billed.txt",
                                         Books::Accountant(),
                                         set_up ? Books::Stock_Move::NONE
                                                : Books::Stock_Move::HARD_IN);
      // The refusal's own line (money at hand < TTC) stays readable on the error screen.
      if (!paid)
        refusal = Q::Balance::Balance.Available.Image() + "<" + Invoice.Total_TTC.Image();
    } catch (const platform::Io_Error& error) {
      // Only an I/O failure passes its text on to the error screen; the general handler below
      // reports a failure without a reason.
      write_error = error.what();
      failed = true;
    } catch (const std::exception&) {
      failed = true;
    }
    // A refused invoice stays on its page in both states, as one that failed: the user sees
    // why and can change it; dropping it would lose the typed lines without a word.
    if (paid) Books::Copy_Voice(Invoice, Books::Null_Invoice());
  } else if (set_up && Outvoice.Line_Count == 0) {
    // Nothing to bring in: the state stays.
  } else {
    try {
      Q::Balance::Money_Guard money;
      // The stock move is SOFT_IN during set-up and HARD_OUT afterwards. The voice is emptied and
      // Initialized set only after this call returns, so a throw keeps both the typed lines and
      // the set-up state for another try.
      Books::Book_And_File_Outvoice(Outvoice, Q::Balance::Folder() / "charged.txt",
                                    Books::Accountant(),
                                    set_up ? Books::Stock_Move::SOFT_IN
                                           : Books::Stock_Move::HARD_OUT,
                                    set_up);
      Books::Copy_Voice(Outvoice, Books::Null_Outvoice());
      if (set_up) Agence->Initialized = true;
    } catch (const platform::Io_Error& error) {
      write_error = error.what();
      failed = true;
    } catch (const std::exception&) {
      failed = true;
    }
    // An ordinary DEAL_OUT voice leaves the previous page alone. A set-up voice redraws it, as
    // DEAL_IN does whether or not the invoice was paid.
    show_previous = set_up;
  }
  // At most one of these two screens appears, because refusal is filled only when the payment
  // returned false without throwing. They come before the redraws since they clear the whole
  // terminal.
  if (failed) Error_Screen(write_error);
  if (!refusal.empty()) Error_Screen(refusal);
  if (show_previous) Show_Previous();
  Draw_Full();
}

}  // namespace Q::Agence::Moneybox
