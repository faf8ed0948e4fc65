/*
 * Checks the conversion of 32-bit integers to text in a given base, filled to a minimum width, and
 * then the limits of base and width.
 */
#include "lib/grelm/grelm-images.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace Grelm::Images {
namespace {

// The width counts the sign and never cuts digits. Zeros go between sign and digits, blanks before
// the sign: -7 at width 4 gives -007 or two blanks and -7. The least value is included because its
// magnitude does not fit the type; at width 12 its sign and ten digits leave room for one zero.
TEST(Images, PaddingSignsAndBases) {
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t value;
    int width;
    bool zero_filled;
    int base;
    std::string image;
  };
  const Case cases[] = {
      {7, 2, true, 10, "07"},
      {7, 2, false, 10, " 7"},
      {-7, 4, true, 10, "-007"},
      {-7, 4, false, 10, "  -7"},
      {-7, 3, true, 10, "-07"},
      {-7, 2, true, 10, "-7"},  // the sign fills the one missing place
      {-7, 2, false, 10, "-7"},
      {-7, 0, true, 10, "-7"},
      {255, 0, false, 16, "FF"},
      {255, 4, true, 16, "00FF"},
      {-255, 0, false, 16, "-FF"},
      {-255, 5, false, 16, "  -FF"},
      {5, 8, true, 2, "00000101"},
      {35, 0, false, 7, "50"},
      {12345, 2, false, 10, "12345"},
      {0, 0, false, 10, "0"},
      {0, 3, true, 16, "000"},
      {kLeast, 0, false, 10, "-2147483648"},
      {kLeast, 12, true, 10, "-02147483648"},
      {kLeast, 0, false, 2, "-1" + std::string(31, '0')},
      {kMost, 0, false, 16, "7FFFFFFF"},
      {1, 255, false, 10, std::string(254, ' ') + "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Image(c.value, c.width, c.zero_filled, c.base), c.image)
        << c.value << " width " << c.width << " base " << c.base;
  }
}

// Bases 2 to 16 and widths 0 to 255 are accepted; these are the nearest values outside.
TEST(Images, BaseAndWidthOutsideTheirRanges) {
  EXPECT_THROW(Image(1, 0, false, 1), platform::Constraint_Error);
  EXPECT_THROW(Image(1, 0, false, 17), platform::Constraint_Error);
  EXPECT_THROW(Image(1, 256, false, 10), platform::Constraint_Error);
  EXPECT_THROW(Image(1, -1, false, 10), platform::Constraint_Error);
}

}  // namespace
}  // namespace Grelm::Images
