#include "lib/q/q-shared.hpp"

#include "platform/persistent.hpp"

namespace Q::Shared {

void SHARED_TOTAL::Read_Total_Sum() {
  // A missing file gives back the value already held.
  Total_Sum = platform::Persistent<Total_Sum_Type>(folder_, Total_Sum_Filename, Total_Sum).Get();
}

void SHARED_TOTAL::Write_Total_Sum() const {
  platform::Persistent<Total_Sum_Type>(folder_, Total_Sum_Filename).Set(Total_Sum);
}

}  // namespace Q::Shared
