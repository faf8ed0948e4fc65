// The MONEYBOX agent's line editor: the four-field form a voice line is typed into, the line
// it makes (with its HT, TVA and TTC totals in exact fixed point), and the rows of the line
// table. Nothing here keeps state; each runs in the caller's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lib/q/q-errors.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accountant.hpp"

namespace Q::Agence::Moneybox {

inline constexpr std::int32_t Field_Size = 45;    // characters a field holds
inline constexpr std::int32_t Field_Typed = 32;   // characters the editor lets one type

struct FORM_FIELD_RECORD {
  std::uint8_t Id = 0;
  std::wstring Text = std::wstring(Field_Size, L' ');  // always 45 characters, blank-padded
  std::int32_t Length = 0;                              // characters typed
  std::int32_t Line = 1;                                // in the form window
  std::int32_t Column = 1;
  friend bool operator==(const FORM_FIELD_RECORD&, const FORM_FIELD_RECORD&) = default;
};

// Fields 1 .. 4 are typed (name, unit price HT, quantity, VAT rate), 5 .. 7 stand under the
// three totals and stay empty, 0 and 8 are spare.
struct VOICE_FORM_RECORD {
  std::array<FORM_FIELD_RECORD, 9> Fields{};
  std::uint8_t Current = 1;
  friend bool operator==(const VOICE_FORM_RECORD&, const VOICE_FORM_RECORD&) = default;
};

// The empty form: fields 1 .. 7 at lines 3, 5, .. 15, column 13; Current 1.
VOICE_FORM_RECORD Voice_Form_Layout();

// The typed text of a field: its first Length characters.
std::wstring Typed(const FORM_FIELD_RECORD& Field);

// Why a line was not added, as the error screen says it under "Invoice error": the field and
// what is wrong with it ("Price HT \"1,5\": not a number", "TVA rate \"1000.01\": out of range
// 0.00 .. 1000.00"). A SPEC_ERROR whose message is that line (UTF-8, no control character).
class Line_Refused : public Q::Errors::SPEC_ERROR {
 public:
  explicit Line_Refused(const std::string& reason) : SPEC_ERROR(reason) {}
};

// The line the form describes, numbered Number, with account Account (10 .. 899_999):
// Name from field 1. Unit_HT (field 2, -99_999.99 .. 99_999.99), Quantity (field 3,
// -99_999.99 .. 99_999.99 once rounded) and TVA_Rate (field 4, 0.00 .. 1_000.00) are read
// alike from the typed text: a decimal, maybe with an exponent ("1e3"), taken to the thousandth
// and rounded to hundredths, a half away from zero (1.005 is 1.01 in every field). The line's
// Quantity is the typed text rounded to 32 bits; Q is the quantity in hundredths.
// Total_HT = Unit_HT x Q rounded to the cent; Total_TVA = Total_HT x rate rounded to the cent;
// Total_TTC = HT + TVA; every rounding takes a half away from zero, and each total must lie
// within +-999_999_999_999 hundredths. The other fields are Null_Line's.
// Line_Refused, nothing built, on a field that does not read or a value out of its range;
// Q::Errors::SPEC_ERROR on an account out of its range.
Q::Accountant::VOICE_LINE_RECORD Value_Amount(const VOICE_FORM_RECORD& Form, std::int32_t Number,
                                              std::int32_t Account);

// Voice.Add_Line (Line), or Line_Refused, the voice unchanged, when it already holds its
// Max_Lines lines or one of its three totals would leave +-999_999_999_999 hundredths.
void Append_Line(Q::Accountant::ABSTRACTED_VOICE& Voice,
                 const Q::Accountant::VOICE_LINE_RECORD& Line);

using Column_Windows = std::array<Q::Windows::WINDOW_RECORD, 8>;

// Initialises the 8 column windows of the line table on terminal line 21, Lines - 2 high,
// frames CYAN and marks RED, at columns Offset + 2, 10, 28, 40, 54, 70, 80, 96 with widths
// 8, 18, 12, 14, 16, 10, 16, 16. Constraint_Error, nothing set, when Lines is outside 3 .. 84
// or Offset + 1 outside 1 .. 320. Nothing is drawn.
void Invoice_Window_Layout(Column_Windows& Windows, int Lines, int Offset);

// The line's row at interior line Row (1 .. 82) of the column windows: number, the first 16
// characters of the name, unit HT, quantity (" 3.00000E+00"), total HT, VAT rate, total TVA,
// total TTC, each in WHITE at column 1 of its window.
void Print_Voice_Line_Row(const Column_Windows& Windows, int Row,
                          const Q::Accountant::VOICE_LINE_RECORD& Line);

// Rows 1 .. for the voice's lines Scroll + 1 .. min(Line_Count, Scroll + Count).
void Print_Voice_Lines(const Q::Accountant::ABSTRACTED_VOICE& Voice, const Column_Windows& Windows,
                       int Scroll, int Count);

}  // namespace Q::Agence::Moneybox
