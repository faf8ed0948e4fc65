#include "agents/money/q-agence-voice_lines.hpp"

#include <string>
#include <string_view>

#include "lib/q/q-errors.hpp"
#include "platform/fixed.hpp"
#include "platform/images.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Moneybox {

namespace {

using Q::Accountant::Amount;
using Q::Windows::Color;

constexpr std::int64_t Unit_Limit = 9'999'999;        // hundredths of a unit price
constexpr std::int64_t Rate_Limit = 100'000;          // hundredths of a rate
constexpr std::int64_t Quantity_Limit = 9'999'999;    // hundredths of a quantity
constexpr std::int64_t Amount_Limit = 999'999'999'999;

// A typed amount read to the thousandth (the digits beyond it truncated).
using Thousandths = platform::Fixed<std::int64_t, 1000, 3, -9'000'000'000'000'000'000,
                                    9'000'000'000'000'000'000>;

// A field's typed text in Latin-1, with a blank for every wider character.
std::string Narrow(const FORM_FIELD_RECORD& field) { return platform::To_Latin1(Typed(field)); }

// "first .. last" in hundredths, as the amounts show.
std::string Range(std::int64_t first, std::int64_t last) {
  auto image = [](std::int64_t count) {
    std::string text = Amount::From_Count(count).Image();
    return text.front() == ' ' ? text.substr(1) : text;
  };
  return image(first) + " .. " + image(last);
}

// The field's name and what was typed, for the error screen; the typed text goes to the
// terminal, so a control character in it shows as "?".
std::string Named(const char* label, std::string_view typed) {
  std::string shown(typed);
  for (char& c : shown)
    if (platform::Is_Control(static_cast<unsigned char>(c))) c = '?';
  return std::string(label) + " \"" + platform::Latin1_To_UTF8(shown) + "\"";
}

// n / d rounded to the nearest integer, a half away from zero (d > 0).
std::int64_t Divide_Rounded(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (2 * (r < 0 ? -r : r) >= d) q += n < 0 ? -1 : 1;
  return q;
}

// The one reader of every amount typed into the form. The hundredths come from the text, never
// from a binary real: 1.005 as a float lies below it and would round the wrong way, while
// thousandths, truncated, decide a half hundredth exactly.
std::int64_t Hundredths(const FORM_FIELD_RECORD& field, const char* label, std::int64_t first,
                        std::int64_t last) {
  const std::string text = Narrow(field);
  const std::string_view typed = platform::Trim_Blanks(text);
  if (!platform::Is_Decimal_Literal(typed))
    throw Line_Refused(Named(label, typed) + ": not a number");
  std::int64_t count = 0;
  bool within = true;
  try {
    count = Divide_Rounded(Thousandths::Field_Value(typed).Count(), 10);
  } catch (const platform::Constraint_Error&) {
    within = false;  // a number, too large even for the thousandths
  }
  if (!within || count < first || count > last)
    throw Line_Refused(Named(label, typed) + ": out of range " + Range(first, last));
  return count;
}

void Check_Total(const char* label, std::int64_t count) {
  if (count < -Amount_Limit || count > Amount_Limit)
    throw Line_Refused(std::string(label) + ": out of range " +
                       Range(-Amount_Limit, Amount_Limit));
}

}  // namespace

VOICE_FORM_RECORD Voice_Form_Layout() {
  VOICE_FORM_RECORD form;
  for (std::uint8_t i = 1; i <= 7; ++i) {
    form.Fields[i].Id = i;
    form.Fields[i].Line = 1 + 2 * i;
    form.Fields[i].Column = 13;
  }
  form.Current = 1;
  return form;
}

std::wstring Typed(const FORM_FIELD_RECORD& Field) {
  std::size_t length = static_cast<std::size_t>(std::clamp(Field.Length, 0, Field_Size));
  return Field.Text.substr(0, std::min(length, Field.Text.size()));
}

Q::Accountant::VOICE_LINE_RECORD Value_Amount(const VOICE_FORM_RECORD& Form, std::int32_t Number,
                                              std::int32_t Account) {
  try {
    Q::Accountant::VOICE_LINE_RECORD line = Q::Accountant::Null_Line();
    if (Account < Q::Accountant::Account_First || Account > Q::Accountant::Account_Last)
      throw platform::Constraint_Error();
    line.Number = Number;
    line.Account_Num = Account;
    std::wstring name = Typed(Form.Fields[1]);
    if (name.size() > Q::Accountant::Name_Length)
      throw Line_Refused("Name: more than " + std::to_string(Q::Accountant::Name_Length) +
                         " characters");
    line.Name = name + std::wstring(Q::Accountant::Name_Length - name.size(), L' ');

    std::int64_t unit = Hundredths(Form.Fields[2], "Price HT", -Unit_Limit, Unit_Limit);
    std::int64_t q = Hundredths(Form.Fields[3], "Quantity", -Quantity_Limit, Quantity_Limit);
    std::int64_t rate = Hundredths(Form.Fields[4], "TVA rate", 0, Rate_Limit);
    // The line keeps the quantity as typed; only its totals use the rounded hundredths.
    float quantity = 0;
    try {
      quantity = static_cast<float>(platform::Real_Value(Narrow(Form.Fields[3])));
    } catch (const platform::Constraint_Error&) {
      // Beyond what a real holds ("1e-5000"), though its hundredths read.
      throw Line_Refused(Named("Quantity", platform::Trim_Blanks(Narrow(Form.Fields[3]))) +
                         ": out of range " + Range(-Quantity_Limit, Quantity_Limit));
    }

    std::int64_t ht = Divide_Rounded(unit * q, 100);  // unit x q: ten-thousandths, |.| < 1e14
    Check_Total("Total HT", ht);
    // The VAT is taken on the whole HT amount: hundredths x hundredths of a percent.
    std::int64_t tva = Divide_Rounded(ht * rate, 10'000);  // |ht x rate| < 1e17
    Check_Total("Total TVA", tva);
    Check_Total("Total TTC", ht + tva);
    line.Unit_HT = Q::Accountant::Price::From_Count(unit);
    line.TVA_Rate = Q::Accountant::Rate::From_Count(rate);
    line.Quantity = quantity;
    line.Total_HT = Amount::From_Count(ht);
    line.Total_TVA = Amount::From_Count(tva);
    line.Total_TTC = Amount::From_Count(ht + tva);
    return line;
  } catch (const Q::Errors::SPEC_ERROR&) {
    throw;
  } catch (const platform::Error&) {
    throw Q::Errors::SPEC_ERROR(PLATFORM_UNIT_LINE());
  }
}

void Append_Line(Q::Accountant::ABSTRACTED_VOICE& Voice,
                 const Q::Accountant::VOICE_LINE_RECORD& Line) {
  if (Voice.Line_Count >= Voice.Max_Lines)
    throw Line_Refused("The voice already holds " + std::to_string(Voice.Max_Lines) + " lines");
  Check_Total("Total HT of the voice", Voice.Total_HT.Count() + Line.Total_HT.Count());
  Check_Total("Total TVA of the voice", Voice.Total_TVA.Count() + Line.Total_TVA.Count());
  Check_Total("Total TTC of the voice", Voice.Total_TTC.Count() + Line.Total_TTC.Count());
  Voice.Add_Line(Line);
}

void Invoice_Window_Layout(Column_Windows& Windows, int Lines, int Offset) {
  if (Lines < 3 || Lines > 84 || Offset + 1 < 1 || Offset + 1 > 320)
    throw platform::Constraint_Error();
  static constexpr std::array<int, 8> Columns = {2, 10, 28, 40, 54, 70, 80, 96};
  static constexpr std::array<int, 8> Widths = {8, 18, 12, 14, 16, 10, 16, 16};
  for (std::size_t k = 0; k < Windows.size(); ++k)
    Windows[k].Initialize(21, Offset + Columns[k], Lines - 2, Widths[k], Color::CYAN, Color::RED);
}

void Print_Voice_Line_Row(const Column_Windows& Windows, int Row,
                          const Q::Accountant::VOICE_LINE_RECORD& Line) {
  if (Row < 1 || Row > 82) throw platform::Constraint_Error();
  auto wide = [](const std::string& text) { return platform::From_Latin1(text); };
  const std::wstring texts[8] = {
      wide(platform::Image(std::int64_t{Line.Number})),
      Line.Name.substr(0, 16),
      wide(Line.Unit_HT.Image()),
      wide(platform::Image_Float(Line.Quantity)),
      wide(Line.Total_HT.Image()),
      wide(Line.TVA_Rate.Image()),
      wide(Line.Total_TVA.Image()),
      wide(Line.Total_TTC.Image()),
  };
  for (std::size_t k = 0; k < 8; ++k) Windows[k].Draw_Text(Row, 1, Color::WHITE, texts[k]);
}

void Print_Voice_Lines(const Q::Accountant::ABSTRACTED_VOICE& Voice, const Column_Windows& Windows,
                       int Scroll, int Count) {
  if (Voice.Line_Count == 0) return;
  int last = std::min(Voice.Line_Count, Scroll + Count);
  for (int k = Scroll + 1; k <= last; ++k) Print_Voice_Line_Row(Windows, k - Scroll, Voice.Voice_Lines(k));
}

}  // namespace Q::Agence::Moneybox
