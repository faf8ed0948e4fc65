/*
 * Draws uniform reals by combining a lagged difference over 97 table values with a correction that
 * steps down and wraps. Seed rebuilds the table and resets the correction and both indices, so
 * equal seeds repeat the same sequence; Random advances that state on each call.
 */
#include "agents/dialog/grelm-universal_random.hpp"

#include <algorithm>
#include <chrono>

#include "lib/grelm/grelm-date_handler.hpp"

namespace Grelm::Universal_Random {

namespace {
constexpr long double CD = 7654321.0L / 16777216.0L;
constexpr long double CM = 16777213.0L / 16777216.0L;
constexpr long double C_Initial = 362436.0L / 16777216.0L;
}  // namespace

void Generator::Seed(Seeds seeds) {
  int i = seeds.I, j = seeds.J, k = seeds.K, l = seeds.L;
  for (int m = 1; m <= 97; ++m) {
    long double s = 0.0L;
    long double t = 0.5L;
    for (int n = 0; n < 24; ++n) {
      // With the default seeds the first round gives 12 x 34 mod 179 = 50, then 50 x 56 mod 179 =
      // 115; l becomes 79, and 79 x 115 mod 64 = 61 sets the top bit, 0.5.
      const int x = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = x;
      l = (53 * l + 1) % 169;
      if ((l * x) % 64 >= 32) s = s + t;
      t = t * 0.5L;
    }
    U_[static_cast<std::size_t>(m)] = s;
  }
  C_ = C_Initial;
  I_ = 97;
  J_ = 33;
}

long double Generator::Random() {
  long double u = U_[static_cast<std::size_t>(I_)] - U_[static_cast<std::size_t>(J_)];
  if (u < 0.0L) u = u + 1.0L;
  U_[static_cast<std::size_t>(I_)] = u;
  if (--I_ == 0) I_ = 97;
  if (--J_ == 0) J_ = 97;
  C_ = C_ - CD;
  if (C_ < 0.0L) C_ = C_ + CM;
  u = u - C_;
  if (u < 0.0L) u = u + 1.0L;
  return u;
}

Seeds Clock_Seeds(platform::Time Now) {
  const Date_Handler::Time_Fields fields = Date_Handler::Split_Time(Now);
  const auto micro =
      std::chrono::duration_cast<std::chrono::microseconds>(fields.Seconds).count();
  const long long whole = micro / 1'000'000;
  const long long fraction = micro % 1'000'000;  // microseconds
  // Hundredths, rounded half up: 0 .. 100.
  const int hundredths = static_cast<int>((fraction + 5'000) / 10'000);
  // The floor of 2 matters at midnight: a single 0 among I, J and K would soon turn every later
  // product in Seed into 0.
  return Seeds{std::max(fields.Hour, 2), std::max(fields.Minute, 2),
               std::max(static_cast<int>(whole), 2), hundredths};
}

}  // namespace Grelm::Universal_Random
