// The universal uniform generator of Marsaglia and Zaman: a lagged table of 97 reals and a
// running correction, every value a multiple of 2^-24. One per network; not shared.
#pragma once

#include <array>

#include "platform/time.hpp"

namespace Grelm::Universal_Random {

struct Seeds {
  int I = 12;
  int J = 34;
  int K = 56;
  int L = 78;
  friend bool operator==(const Seeds&, const Seeds&) = default;
};

class Generator {
 public:
  // Seeded with (12, 34, 56, 78).
  Generator() { Seed(Seeds{}); }

  // I, J, K in 1 .. 178 (not all 1), L in 0 .. 168.
  void Seed(Seeds seeds);

  // The next value, 0.0 <= r < 1.0.
  long double Random();

 private:
  std::array<long double, 98> U_{};  // U_(1 .. 97)
  long double C_ = 0.0L;
  int I_ = 97;
  int J_ = 33;
};

// The seeds of a clock time: max(hour, 2), max(minute, 2), max(whole seconds, 2) and the
// fraction of the second in hundredths, rounded to the nearest; in local time.
Seeds Clock_Seeds(platform::Time Now);

}  // namespace Grelm::Universal_Random
