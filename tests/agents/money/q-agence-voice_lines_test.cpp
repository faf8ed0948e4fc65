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
      // A price and a rate round a third decimal as the quantity does, from the text.
      {L"1.005", L"1", L"0", " 1.01", " 0.00", " 1.01"},
      {L"-1.005", L"1", L"0", "-1.01", " 0.00", "-1.01"},
      {L"2.675", L"2", L"0", " 5.36", " 0.00", " 5.36"},
      {L"1.0049999", L"1", L"0", " 1.00", " 0.00", " 1.00"},
      {L"100.00", L"1", L"10.005", " 100.00", " 10.01", " 110.01"},
      {L"100.00", L"1", L"10.0049", " 100.00", " 10.00", " 110.00"},
      {L"100", L"1", L"1.005e1", " 100.00", " 10.05", " 110.05"},
      {L"99999.994", L"1", L"0", " 99999.99", " 0.00", " 99999.99"},
      {L"99999.995", L"1", L"0", nullptr, nullptr, nullptr},
      {L"-99999.995", L"1", L"0", nullptr, nullptr, nullptr},
      {L"10", L"1", L"1000.004", " 10.00", " 100.00", " 110.00"},
      {L"1", L"1", L"1000.005", nullptr, nullptr, nullptr},
      {L"1", L"1", L"-0.004", " 1.00", " 0.00", " 1.00"},
      {L"1", L"1", L"-0.005", nullptr, nullptr, nullptr},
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

// One text is one amount whichever money field it is typed into: the price and the rate as
// the line keeps them, and the quantity in hundredths as its totals use it (times a price of 1).
TEST(Value_Amount, OneTextGivesOneAmountInEveryField) {
  const struct {
    const wchar_t* text;
    const char* amount;
  } cases[] = {
      {L"1.005", " 1.01"},  {L"2.675", " 2.68"},     {L"0.125", " 0.13"},
      {L"1005e-3", " 1.01"}, {L"1.0049999", " 1.00"}, {L" 12.5 ", " 12.50"},
      {L"10.005", " 10.01"}, {L"0.004", " 0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::To_UTF8(c.text));
    const Q::Accountant::VOICE_LINE_RECORD line =
        Value_Amount(Form(L"x", c.text, c.text, c.text), 1, 607);
    EXPECT_EQ(line.Unit_HT.Image(), c.amount);
    EXPECT_EQ(line.TVA_Rate.Image(), c.amount);
    const Q::Accountant::VOICE_LINE_RECORD per_unit =
        Value_Amount(Form(L"x", L"1", c.text, L"0"), 1, 607);
    EXPECT_EQ(per_unit.Total_HT.Image(), c.amount);
  }
}

// The refusal names the first field that fails, in the form's order, with what was typed.
TEST(Value_Amount, ARefusalNamesTheFieldAndWhy) {
  const std::string amounts = ": out of range -9999999999.99 .. 9999999999.99";
  const struct {
    const wchar_t* unit;
    const wchar_t* quantity;
    const wchar_t* rate;
    std::string reason;
  } cases[] = {
      {L"1,5", L"abc", L"x", "Price HT \"1,5\": not a number"},
      {L"100000", L"1", L"0", "Price HT \"100000\": out of range -99999.99 .. 99999.99"},
      {L"-99999.995", L"1", L"0",
       "Price HT \"-99999.995\": out of range -99999.99 .. 99999.99"},
      {L"1", L" abc ", L"x", "Quantity \"abc\": not a number"},
      {L"1", L"99999.995", L"0", "Quantity \"99999.995\": out of range -99999.99 .. 99999.99"},
      {L"1", L"1e30", L"0", "Quantity \"1e30\": out of range -99999.99 .. 99999.99"},
      {L"1", L"1e-5000", L"0", "Quantity \"1e-5000\": out of range -99999.99 .. 99999.99"},
      {L"1", L"1", L"1000.005", "TVA rate \"1000.005\": out of range 0.00 .. 1000.00"},
      {L"1", L"1", L"-1", "TVA rate \"-1\": out of range 0.00 .. 1000.00"},
      {L"1", L"1", L"  ", "TVA rate \"\": not a number"},
      {L"99999.99", L"99999.99", L"1000", "Total TVA" + amounts},
      {L"99999.99", L"99999.99", L"1", "Total TTC" + amounts},
      // What was typed reaches the terminal in UTF-8, a control character as "?".
      {L"1\u00e9", L"1", L"0", "Price HT \"1\xc3\xa9\": not a number"},
      {L"1\x1b[2J\x9b", L"1", L"0", "Price HT \"1?[2J?\": not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      Value_Amount(Form(L"Disk", c.unit, c.quantity, c.rate), 1, 607);
      ADD_FAILURE() << "accepted";
    } catch (const Line_Refused& refusal) {
      EXPECT_EQ(std::string(refusal.what()), c.reason);
    }
  }
  VOICE_FORM_RECORD long_name = Form(L"", L"1", L"1", L"0");
  long_name.Fields[1].Text = std::wstring(45, L'n');
  long_name.Fields[1].Length = 33;
  EXPECT_THROW(Value_Amount(long_name, 1, 607), Line_Refused);
  // An account out of its range is the caller's fault, no field's.
  try {
    Value_Amount(Form(L"Disk", L"1", L"1", L"0"), 1, 9);
    ADD_FAILURE() << "accepted";
  } catch (const Line_Refused&) {
    ADD_FAILURE() << "named as a field";
  } catch (const Q::Errors::SPEC_ERROR&) {
  }
}

// A voice refuses a line it has no room for, or whose totals it cannot hold, and stays whole.
TEST(Append_Line, RefusesAFullVoiceOrATotalOutOfRangeAndKeepsTheVoice) {
  Q::Accountant::INVOICE_RECORD voice = Q::Accountant::Null_Invoice();
  const auto big = Value_Amount(Form(L"Big", L"99999.99", L"99999.99", L"0"), 1, 607);
  Append_Line(voice, big);
  try {
    Append_Line(voice, big);
    ADD_FAILURE() << "accepted";
  } catch (const Line_Refused& refusal) {
    EXPECT_EQ(std::string(refusal.what()),
              "Total HT of the voice: out of range -9999999999.99 .. 9999999999.99");
  }
  EXPECT_EQ(voice.Line_Count, 1);
  EXPECT_EQ(voice.Total_TTC.Image(), " 9999998000.00");

  Q::Accountant::OUTVOICE_RECORD full = Q::Accountant::Null_Outvoice();
  const auto small = Value_Amount(Form(L"S", L"1", L"1", L"0"), 1, 707);
  for (int i = 0; i < Q::Accountant::Voice_Lines_Max; ++i) Append_Line(full, small);
  try {
    Append_Line(full, small);
    ADD_FAILURE() << "accepted";
  } catch (const Line_Refused& refusal) {
    EXPECT_EQ(std::string(refusal.what()), "The voice already holds 256 lines");
  }
  EXPECT_EQ(full.Line_Count, 256);
  EXPECT_EQ(full.Total_HT.Image(), " 256.00");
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
