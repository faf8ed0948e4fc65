// Text images of integers in any base from 2 to 16, padded to a width.
#pragma once

#include <cstdint>
#include <string>

namespace Grelm::Images {

// The digits of Value in Base (upper-case letters above 9), never a base marker, padded on the
// left to Width with zeros (after the "-" of a negative number) or blanks (before it). A number
// wider than Width is returned whole. Constraint_Error for a Base outside 2 .. 16 or a Width
// outside 0 .. 255. Any thread.
std::string Image(std::int32_t Value, int Width, bool Zero_Filled, int Base);

}  // namespace Grelm::Images
