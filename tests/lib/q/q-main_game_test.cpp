/*
 * Checks the binary image of a product, byte for byte and back, and the bounded catalogue that
 * holds products. Example() builds the sample record, example_image is the 72 bytes it must
 * produce, and Read_Back turns bytes into a record. The range tests overwrite bytes of that image
 * at fixed offsets, so a change to Example() means changing the image and the offsets as well.
 */
#include "lib/q/q-main_game.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Q::Main_Game;

// The four amounts all differ, so two fields exchanged in the image would show.
PRODUCT_CLASS Example() {
  PRODUCT_CLASS p;
  p.Product_Name = "Foo";
  p.Product_Description = L"X";
  p.Product_Page = "Foo.html";
  p.Unit_HT = Unit_HT_Type::Value("12.50");
  p.TVA_Rate = TVA_Rate_Type::Value("10.00");
  p.Total_TVA = Total_TVA_Type::Value("1.20");
  p.Total_TTC = Total_TTC_Type::Value("13.70");
  return p;
}

// Errors from Read pass straight through, which the range tests rely on. Bytes left over after the
// record are not checked here.
PRODUCT_CLASS Read_Back(const std::string& bytes) {
  platform::Memory_Source source(bytes);
  platform::Binary_Reader reader(source);
  return Read(reader);
}

// The image of the example, assembled by hand.
const std::string example_image(
    "\x01\0\0\0\x03\0\0\0F\0o\0o\0"
    "\x01\0\0\0\x01\0\0\0X\0"
    "\x01\0\0\0\x08\0\0\0F\0o\0o\0.\0h\0t\0m\0l\0"
    "\xE2\x04\0\0"
    "\xE8\x03\0\0"
    "\x78\0\0\0\0\0\0\0"
    "\x5A\x05\0\0\0\0\0\0",
    72);

TEST(Q_Main_Game, NewProductHasNoTextsAndZeroAmounts) {
  PRODUCT_CLASS p;
  // Absent is not the same as empty: Write refuses an absent text but accepts an empty name.
  EXPECT_FALSE(p.Product_Name || p.Product_Description || p.Product_Page);
  EXPECT_EQ(p.Unit_HT.Count() + p.TVA_Rate.Count() + p.Total_TVA.Count() + p.Total_TTC.Count(),
            0);
}

TEST(Q_Main_Game, TransferImageOfTheExample) {
  platform::Binary_Writer w;
  Write(w, Example());
  // A text takes two four-byte bounds and two bytes per character: 14 + 10 + 24 = 48. The amounts
  // take 4 + 4 + 8 + 8 = 24. They are stored as hundredths, low byte first, so 12.50 is 1250, or
  // E2 04 00 00.
  ASSERT_EQ(w.Bytes().size(), 72u);
  EXPECT_EQ(w.Bytes(), example_image);

  // Reads the image assembled by hand, not the writer's output, so a mistake shared by Write and
  // Read cannot cancel out.
  PRODUCT_CLASS back = Read_Back(example_image);
  EXPECT_EQ(*back.Product_Name, "Foo");
  EXPECT_EQ(*back.Product_Description, L"X");
  EXPECT_EQ(*back.Product_Page, "Foo.html");
  EXPECT_EQ(back.Unit_HT.Image(), " 12.50");
  EXPECT_EQ(back.TVA_Rate.Count(), 1000);
  EXPECT_EQ(back.Total_TVA.Count(), 120);
  EXPECT_EQ(back.Total_TTC.Count(), 1370);
}

TEST(Q_Main_Game, EmptyAndEightBitNames) {
  PRODUCT_CLASS p = Example();
  p.Product_Name = "";
  p.Product_Page = "caf\xE9";
  platform::Binary_Writer w;
  Write(w, p);
  // An empty name: bounds 1 and 0, no character.
  EXPECT_EQ(w.Bytes().substr(0, 8), std::string("\x01\0\0\0\0\0\0\0", 8));
  // Character 233 crosses as the 16-bit unit 233.
  EXPECT_NE(w.Bytes().find(std::string("f\0\xE9\0", 4)), std::string::npos);
  PRODUCT_CLASS back = Read_Back(w.Bytes());
  EXPECT_EQ(*back.Product_Name, "");
  EXPECT_EQ(*back.Product_Page, "caf\xE9");
}

TEST(Q_Main_Game, AbsentTextIsNotWritten) {
  PRODUCT_CLASS p = Example();
  p.Product_Description.reset();
  platform::Binary_Writer w;
  // A byte already in the writer shows that a refused Write leaves earlier output alone. The name
  // comes before the missing description and is present, so Write must check the texts before it
  // puts the first one.
  w.Put_U8(7);
  EXPECT_THROW(Write(w, p), platform::Constraint_Error);
  EXPECT_EQ(w.Bytes(), "\x07");  // nothing half-written
}

TEST(Q_Main_Game, ReaderChecksRanges) {
  // Twenty bytes from the end: its own four and the two eight-byte totals after it. Unit_HT sits
  // just before, at 48.
  const std::size_t tva_at = 72 - 20;  // TVA_Rate's four bytes
  std::string image = example_image;
  image.replace(tva_at, 4, std::string("\xA0\x86\x01\x00", 4));  // 100000: 1000.00
  EXPECT_EQ(Read_Back(image).TVA_Rate.Image(), " 1000.00");
  image.replace(tva_at, 4, std::string("\xA1\x86\x01\x00", 4));  // 100001: 1000.01
  EXPECT_THROW(Read_Back(image), platform::Constraint_Error);

  // Starts again from the good image; otherwise the bad rate would cause the exception expected
  // for the price.
  image = example_image;
  image.replace(tva_at - 4, 4, std::string("\x80\x96\x98\x00", 4));  // Unit_HT 100000.00
  EXPECT_THROW(Read_Back(image), platform::Constraint_Error);

  // One byte short, so the last total is cut. This is an End_Error, unlike a value out of range.
  EXPECT_THROW(Read_Back(example_image.substr(0, 71)), platform::End_Error);

  // A name whose bounds announce more characters than the image holds, or a negative length.
  for (const char* last : {"\x40\x42\x0F\x00", "\xFB\xFF\xFF\xFF"}) {  // 1000000, -5
    image = example_image;
    // Offset 4 is the upper bound of the name, whose lower bound is 1. The error must be
    // Constraint_Error and not End_Error, so the length is refused before the characters run out.
    // The length 4 is given because the first literal contains a zero byte.
    image.replace(4, 4, std::string(last, 4));
    EXPECT_THROW(Read_Back(image), platform::Constraint_Error);
  }
}

TEST(Q_Main_Game, CatalogueHoldsAtMostItsCapacity) {
  main_game catalogue(Catalogue_Capacity);
  for (int i = 1; i <= 10; ++i) {
    auto p = std::make_shared<PRODUCT_CLASS>(Example());
    p->Product_Name = "P" + std::to_string(i);
    catalogue.Append(p);
  }
  EXPECT_THROW(catalogue.Append(std::make_shared<PRODUCT_CLASS>()), platform::Constraint_Error);
  // The refused eleventh product leaves the count at ten. Positions start at 1, so 0 and 11 are
  // both outside.
  EXPECT_EQ(catalogue.Last(), 10u);
  EXPECT_EQ(*catalogue.Product(1)->Product_Name, "P1");
  EXPECT_EQ(*catalogue.Product(10)->Product_Name, "P10");
  EXPECT_THROW(catalogue.Product(0), platform::Constraint_Error);
  EXPECT_THROW(catalogue.Product(11), platform::Constraint_Error);
}

}  // namespace
