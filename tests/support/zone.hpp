// Puts a time zone (TZ) in force for the life of the object and restores the previous one.
#pragma once

#include <time.h>

#include <cstdlib>
#include <string>

namespace test_support {

class Zone {
 public:
  explicit Zone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Zone() {
    if (had_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace test_support
