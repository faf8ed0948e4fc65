// The shared total: one persistent amount kept in the file "q.shared.total_sum" of the agency's
// directory, read before each use and rewritten after each change, so that every process
// working in that directory sees one value.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/fixed.hpp"

namespace Q::Shared {

// -999999.99 .. 999999.99, held as a 32-bit count of hundredths; a store outside the range
// raises platform::Constraint_Error, so an out-of-range change never reaches the file.
using Total_Sum_Type = platform::Fixed<std::int32_t, 100, 2, -99999999, 99999999>;

inline constexpr const char* Total_Sum_Filename = "q.shared.total_sum";

// The in-memory value and its file. The file holds exactly the 4 bytes of the count of
// hundredths, little-endian two's complement. No lock: a read, a change and a write are three
// separate steps of the caller.
class SHARED_TOTAL {
 public:
  // `folder` is the agency's directory, captured at start-up.
  explicit SHARED_TOTAL(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // When the file exists, reads its first 4 bytes into Total_Sum; otherwise leaves Total_Sum
  // unchanged. A stored count outside the range raises platform::Constraint_Error, a file
  // shorter than 4 bytes platform::End_Error; Total_Sum then keeps its value.
  void Read_Total_Sum();

  // Creates or replaces the file with the 4 bytes of Total_Sum (through a temporary file and a
  // rename: a failed write leaves the previous file). Raises platform::Io_Error on failure.
  void Write_Total_Sum() const;

  std::filesystem::path Path() const { return folder_ / Total_Sum_Filename; }

  Total_Sum_Type Total_Sum;  // 0.00 before any read

 private:
  std::filesystem::path folder_;
};

}  // namespace Q::Shared
