/*
 * Pins the wire layout, price arithmetic and enumeration parsing of the order-model records.
 * Image_Of turns a record into its bytes and Record_Of reads them back, so the tests compare
 * sizes, look at chosen offsets and check that a round trip gives an equal record. Prices are held
 * as a count of 1/128 units, and many expected values follow from that step. A value out of range
 * raises Constraint_Error, an image that is too short End_Error.
 */
#include "model/qod/qod.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.hpp"
#include "support/hex.hpp"

namespace {

using namespace Qod;

using test_support::Hex;

// The sizes add up: 373 bytes of client data, six prices of 8, a total of 8 and 256 of coordinates
// make 685. The registration is 2536 bytes followed by the 8279 of the solution model.
TEST(Qod_Images, EveryRecordHasItsWireSize) {
  EXPECT_EQ(Image_Of(COORDONATES_TYPE{}).size(), 256u);
  EXPECT_EQ(Image_Of(CLIENT_RECORD{}).size(), 373u);
  EXPECT_EQ(Image_Of(COMMAND_RECORD{}).size(), 685u);
  EXPECT_EQ(Image_Of(FACTURE_RECORD{}).size(), 685u);
  EXPECT_EQ(Image_Of(LOGICIEL_TYPE{}).size(), 2040u);
  EXPECT_EQ(Image_Of(SOLUTION_MODEL_TYPE{}).size(), 8279u);
  EXPECT_EQ(Image_Of(ENREGISTREMENT_RECORD{}).size(), 10815u);
}

TEST(Qod_Images, PriceBytesAndImage) {
  const PRICE_TYPE p = PRICE_TYPE::From_Count(22'753);
  platform::Binary_Writer out;
  Write(out, p);
  EXPECT_EQ(Hex(out.Bytes()), "E1 58 00 00 00 00 00 00");
  EXPECT_EQ(p.Image(), " 177.76");
  // 22753 / 128 is 177.7578125: Image rounds it to 177.76, while Hundredths drops the remainder
  // and gives 17775.
  EXPECT_EQ(p.Hundredths(), 17'775);
  struct Case {
    std::int64_t smalls;
    const char* image;
  };
  for (const Case c : {Case{0, " 0.00"}, Case{10'073, " 78.70"}, Case{27'138, " 212.02"},
                       Case{2'048'000, " 16000.00"}, Case{6'399'999'999, " 49999999.99"}})
    EXPECT_EQ(PRICE_TYPE::From_Count(c.smalls).Image(), c.image);
  EXPECT_THROW(PRICE_TYPE::From_Count(6'400'000'000), platform::Constraint_Error);
  EXPECT_THROW(PRICE_TYPE::From_Count(-1), platform::Constraint_Error);
  // A count above the range read from the wire is refused.
  std::string big("\x00\x00\x00\x7f\x01\x00\x00\x00", 8);
  // Low byte first, the eight bytes make 6425673728, past the last valid count 6399999999. The
  // image still has its 685 bytes, so the refusal comes from the price at 373 and not from a short
  // read.
  EXPECT_THROW(Record_Of<COMMAND_RECORD>(std::string(405, '\0').replace(373, 8, big) +
                                         std::string(280, '\0')),
               platform::Constraint_Error);
}

// Whole hundredths and amounts go both ways: every hundredth comes back from its nearest count
// of smalls, which shows it; the conversion of a count rounds halves up.
TEST(Qod_Images, CentsBothWays) {
  EXPECT_EQ(PRICE_TYPE::From_Count(22'753).Cents(), 17'776);
  EXPECT_EQ(PRICE_TYPE::From_Count(10'073).Cents(), 7'870);
  EXPECT_EQ(PRICE_TYPE::From_Count(1).Cents(), 1);   // 0.0078125
  EXPECT_EQ(PRICE_TYPE::From_Count(64).Cents(), 50);
  EXPECT_EQ(PRICE_TYPE::From_Count(16).Cents(), 13);  // 0.125: the half goes up
  // The nearest count is at most 1/256, about 0.0039, away from the amount. That is under half a
  // hundredth, so rounding finds the same cents again: 1 cent is 1.28 units, stored as 1, which is
  // 0.78 cent and rounds to 1.
  for (std::int64_t cents = 0; cents < 20'000; ++cents) {
    const PRICE_TYPE p = PRICE_TYPE::From_Cents(cents);
    ASSERT_EQ(p.Cents(), cents);
    ASSERT_EQ(p.Image(), " " + std::to_string(cents / 100) + "." +
                             (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100));
  }
  // 4999999999 * 1.28 is 6399999998.72, whose nearest count is the last one allowed.
  EXPECT_EQ(PRICE_TYPE::From_Cents(4'999'999'999).Cents(), 4'999'999'999);
  EXPECT_THROW(PRICE_TYPE::From_Cents(5'000'000'000), platform::Constraint_Error);
  EXPECT_THROW(PRICE_TYPE::From_Cents(-1), platform::Constraint_Error);
}

TEST(Qod_Images, CommandFieldsAtTheirOffsets) {
  COMMAND_RECORD order;
  order.Name = Fixed(L"Ana", Name_Width);
  order.Id = 0x01020304;
  order.Marked = true;
  order.Prices[0] = my_prices[0];
  order.Total_TTC = PRICE_TYPE::From_Count(54'871);
  order.Coordonates.Phone = Fixed("0123", Phone_Width);
  const std::string image = Image_Of(order);
  ASSERT_EQ(image.size(), 685u);
  // Name characters take two bytes, low byte first.
  EXPECT_EQ(image.substr(0, 6), std::string("A\0n\0a\0", 6));
  EXPECT_EQ(Hex(image.substr(368, 5)), "04 03 02 01 01");
  EXPECT_EQ(Hex(image.substr(373, 8)), "E1 58 00 00 00 00 00 00");  // right after Marked
  EXPECT_EQ(Hex(image.substr(421, 8)), "57 D6 00 00 00 00 00 00");
  EXPECT_EQ(image.substr(429 + 240, 4), "0123");
  EXPECT_EQ(Record_Of<COMMAND_RECORD>(image), order);
  EXPECT_THROW(Record_Of<COMMAND_RECORD>(image.substr(0, 684)), platform::End_Error);
}

TEST(Qod_Images, DefaultRegistrationRoundTripsWithAdaContext) {
  ENREGISTREMENT_RECORD r;
  EXPECT_EQ(r.Solution_Model.Context, (CONTEXT_TYPE{true, false, false, false}));
  const std::string image = Image_Of(r);
  EXPECT_EQ(Record_Of<ENREGISTREMENT_RECORD>(image), r);
  // Offsets: programs at 256, logiciel at 496, the solution model's enumerations and flags.
  EXPECT_EQ(image.substr(256, 24), std::string(24, ' '));
  // These 23 bytes end the image. The single 01 is at index 13, after 1 + 11 + 1 bytes: the first
  // of the four context flags, true by default.
  EXPECT_EQ(Hex(image.substr(2536 + 8256, 1 + 11 + 1 + 4 + 1 + 5)),
            "00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00");
  // A short program item is padded; the image never shrinks.
  r.Programs[0] = "NIMBHOST";
  r.Solution_Model.Formule = solution_enum::SYSTEM;
  const std::string changed = Image_Of(r);
  ASSERT_EQ(changed.size(), 10815u);
  EXPECT_EQ(changed.substr(256, 24), "NIMBHOST                ");
  EXPECT_EQ(static_cast<unsigned char>(changed[2536 + 8256]), 5);
  // An enumeration byte beyond its literals is refused.
  std::string bad = changed;
  bad[2536 + 8256] = 6;
  EXPECT_THROW(Record_Of<ENREGISTREMENT_RECORD>(bad), platform::Constraint_Error);
}

TEST(Qod_Enumerations, ImagesAndParsing) {
  // Padded to 24 characters, the width of a program item in the image; blanks on both sides are
  // ignored.
  EXPECT_EQ(platform::Value<Id_Range>(std::string(9, ' ') + "NULL_ITEM" + std::string(6, ' ')),
            Id_Range::NULL_ITEM);
  EXPECT_EQ(platform::Value<Id_Range>("nimbtrade"), Id_Range::NIMBTRADE);
  EXPECT_EQ(platform::Value<Id_Range>("NIMBTRADE   "), Id_Range::NIMBTRADE);
  EXPECT_EQ(platform::Pos(platform::Value<Id_Range>("PHONE")), 3);
  EXPECT_FALSE(Is_Product(Id_Range::PHONE));
  EXPECT_FALSE(Is_Product(Id_Range::NULL_ITEM));
  EXPECT_TRUE(Is_Product(Id_Range::NIMBHOST));
  EXPECT_THROW(platform::Value<Id_Range>("NIMBUS"), platform::Constraint_Error);
  EXPECT_EQ(platform::Image(forfait_enum::INFORMATISATION), "INFORMATISATION");
  // The three products take slots 0 to 2, so Null_Item's price comes right after them; other
  // non-products such as OBJET have no slot.
  EXPECT_EQ(Price_Slot(Id_Range::NULL_ITEM), 3u);
  EXPECT_THROW(Price_Slot(Id_Range::OBJET), platform::Constraint_Error);
}

}  // namespace
