#include "agents/money/q-agence-voice_lines.hpp"

#include <gtest/gtest.h>

#include "lib/q/q-errors.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Q::Agence::Moneybox;

VOICE_FORM_RECORD Form(const std::wstring& name, const std::wstring& unit,
                       const std::wstring& quantity, const std::wstring& rate) {
  VOICE_FORM_RECORD form = Voice_Form_Layout();
  const std::wstring* texts[4] = {&name, &unit, &quantity, &rate};
  for (int i = 0; i < 4; ++i) {
    auto& field = form.Fields[static_cast<std::size_t>(i + 1)];
    field.Text.replace(0, texts[i]->size(), *texts[i]);
    field.Length = static_cast<std::int32_t>(texts[i]->size());
  }
  return form;
}

TEST(Value_Amount, Cases) {
  struct Case {
    const wchar_t* unit;
    const wchar_t* quantity;
    const wchar_t* rate;
    const char* ht;  // nullptr: SPEC_ERROR
    const char* tva;
    const char* ttc;
  };
  const Case cases[] = {
      {L"10.50", L"3", L"20", " 31.50", " 6.30", " 37.80"},  // the VAT on the whole HT
      {L"0.99", L"1", L"20", " 0.99", " 0.20", " 1.19"},     // cents carry VAT too
      {L"1.99", L"7", L"20", " 13.93", " 2.79", " 16.72"},
      {L"-10.50", L"3", L"20", "-31.50", "-6.30", "-37.80"},
      {L"100", L"0.29", L"0", " 29.00", " 0.00", " 29.00"},  // 0.29 as float is below 0.29
      {L"100", L"-0.29", L"0", "-29.00", " 0.00", "-29.00"},
      // Half a cent, or half a hundredth of a quantity, goes away from zero.
      {L"0.01", L"0.5", L"0", " 0.01", " 0.00", " 0.01"},
      {L"0.01", L"-0.5", L"0", "-0.01", " 0.00", "-0.01"},
      {L"0.01", L"0.49", L"0", " 0.00", " 0.00", " 0.00"},
      {L"0.25", L"1", L"10", " 0.25", " 0.03", " 0.28"},
      {L"-0.25", L"1", L"10", "-0.25", "-0.03", "-0.28"},
      {L"0.24", L"1", L"10", " 0.24", " 0.02", " 0.26"},
      {L"1", L"0.125", L"0", " 0.13", " 0.00", " 0.13"},
      {L"1", L"-0.125", L"0", "-0.13", " 0.00", "-0.13"},
      // A half hundredth typed with more decimals: Q is read from the text, not the float
      // (1.005 and 2.675 as floats lie below them, -1.005 above).
      {L"1.00", L"1.005", L"0", " 1.01", " 0.00", " 1.01"},
      {L"1.00", L"2.675", L"0", " 2.68", " 0.00", " 2.68"},
      {L"1.00", L"-1.005", L"0", "-1.01", " 0.00", "-1.01"},
      {L"1.00", L"1.0049999", L"0", " 1.00", " 0.00", " 1.00"},
      {L"1.00", L"-2.6749", L"0", "-2.67", " 0.00", "-2.67"},
      {L"1.00", L"1005e-3", L"0", " 1.01", " 0.00", " 1.01"},
      {L"100", L"1.005", L"20", " 101.00", " 20.20", " 121.20"},
      {L"1", L"99999.995", L"0", nullptr, nullptr, nullptr},  // Q would be 10000000
      {L"1", L"-99999.995", L"0", nullptr, nullptr, nullptr},
      {L"1", L"99999.9949", L"0", " 99999.99", " 0.00", " 99999.99"},
      {L"1", L"1e30", L"0", nullptr, nullptr, nullptr},
      // Range limits.
      {L"1", L"100000", L"0", nullptr, nullptr, nullptr},
      {L"1", L"-100000", L"0", nullptr, nullptr, nullptr},
      {L"1", L"99999.99", L"0", " 99999.99", " 0.00", " 99999.99"},
      {L"1", L"1", L"1000.01", nullptr, nullptr, nullptr},
      {L"1", L"1", L"-1", nullptr, nullptr, nullptr},
      {L"10", L"1", L"1000", " 10.00", " 100.00", " 110.00"},
      {L"99999.99", L"1", L"0", " 99999.99", " 0.00", " 99999.99"},
      {L"-99999.99", L"1", L"0", "-99999.99", " 0.00", "-99999.99"},
      {L"100000", L"1", L"0", nullptr, nullptr, nullptr},
      {L"99999.99", L"99999.99", L"0", " 9999998000.00", " 0.00", " 9999998000.00"},
      {L"99999.99", L"99999.99", L"1", nullptr, nullptr, nullptr},  // TTC out of range
      {L"99999.99", L"99999.99", L"1000", nullptr, nullptr, nullptr},  // TVA out of range
      // Unreadable fields.
      {L"1,5", L"1", L"0", nullptr, nullptr, nullptr},
      {L" 12.5 ", L"1", L"0", " 12.50", " 0.00", " 12.50"},
      {L"1", L"abc", L"0", nullptr, nullptr, nullptr},
      {L"", L"1", L"0", nullptr, nullptr, nullptr},
      {L"1", L"1", L"x", nullptr, nullptr, nullptr},
      {L"1", L"1e2", L"0", " 100.00", " 0.00", " 100.00"},
      // Price and rate read what the quantity and the organizer's period read.
      {L"1e3", L"1", L"0", " 1000.00", " 0.00", " 1000.00"},
      {L"1.05E1", L"2", L"2e1", " 21.00", " 4.20", " 25.20"},
      {L"1e5", L"1", L"0", nullptr, nullptr, nullptr},
      {L"1", L"1", L"1.00001e3", nullptr, nullptr, nullptr},
      {L"1e", L"1", L"0", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << platform::To_UTF8(c.unit) << " quantity "
                                    << platform::To_UTF8(c.quantity));
    VOICE_FORM_RECORD form = Form(L"Disk", c.unit, c.quantity, c.rate);
    if (c.ht == nullptr) {
      EXPECT_THROW(Value_Amount(form, 1, 607), Q::Errors::SPEC_ERROR);
      continue;
    }
    Q::Accountant::VOICE_LINE_RECORD line = Value_Amount(form, 7, 607);
    EXPECT_EQ(line.Total_HT.Image(), c.ht);
    EXPECT_EQ(line.Total_TVA.Image(), c.tva);
    EXPECT_EQ(line.Total_TTC.Image(), c.ttc);
    EXPECT_EQ(line.Number, 7);
    EXPECT_EQ(line.Account_Num, 607);
    EXPECT_EQ(line.Name, L"Disk" + std::wstring(28, L' '));
    EXPECT_EQ(line.First_Date, Q::Accountant::Null_Line().First_Date);
  }
  EXPECT_EQ(Value_Amount(Form(L"x", L"100", L"0.29", L"0"), 1, 10).Quantity, 0.29f);
  // The line keeps the quantity as typed; only its totals use the rounded hundredths.
  EXPECT_EQ(Value_Amount(Form(L"x", L"1", L"1.005", L"0"), 1, 10).Quantity, 1.005f);
}

TEST(Invoice_Window_Layout, PlacesTheEightColumnsAndChecksItsArguments) {
  Q::Ansi::Windows::Ansi_Windows windows({67, 240, Q::Style_Enum::COLOR_AND_COLOR, [](auto) {}});
  Column_Windows columns;
  for (auto& w : columns) w = Q::Windows::WINDOW_RECORD(windows);
  Invoice_Window_Layout(columns, 37, 120);
  EXPECT_EQ(columns[0].Win.Column, 122);
  EXPECT_EQ(columns[7].Win.Column, 216);
  EXPECT_EQ(columns[7].Win.Columns, 16);
  EXPECT_EQ(columns[3].Win.Line, 21);
  EXPECT_EQ(columns[3].Win.Lines, 35);
  EXPECT_THROW(Invoice_Window_Layout(columns, 2, 0), platform::Constraint_Error);
  EXPECT_THROW(Invoice_Window_Layout(columns, 85, 0), platform::Constraint_Error);
  EXPECT_THROW(Invoice_Window_Layout(columns, 37, 320), platform::Constraint_Error);
}

}  // namespace
