#include "lib/q/q-versions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Q::Versions::version_type;
namespace IO = Q::Versions::Version_IO;

std::string Show(const version_type& v) { return IO::Image(v, '.'); }

TEST(Q_Versions, ImageOfRecords) {
  EXPECT_EQ(IO::Image(Q::Versions::Version, '.'), "0.25.0a");
  EXPECT_EQ(IO::Image(Q::Versions::Null_Version, '.'), "0.0.0a");
  EXPECT_EQ(IO::Image(version_type{2024, 3, 117, 'b'}, '.'), "2024.3.117b");
  EXPECT_EQ(IO::Image(version_type{1, 2, 3, 'c'}, '-'), "1-2-3c");
  EXPECT_EQ(IO::Image(version_type{2399, 255, 1023, 'z'}, '.'), "2399.255.1023z");
}

TEST(Q_Versions, ValueAndItsFallbacks) {
  struct Row {
    const char* text;
    version_type expected;
  };
  const Row rows[] = {
      {"0.25.0a", {0, 25, 0, 'a'}},
      {"2024.3.117b", {2024, 3, 117, 'b'}},
      {"12", {0, 0, 0, 'a'}},            // no dot
      {"", {0, 0, 0, 'a'}},
      {"7.5", {7, 0, 0, 'a'}},           // one dot
      {"3000.5", {0, 0, 0, 'a'}},        // major out of range
      {"1.2.3", {0, 0, 0, 'a'}},         // "3" is the release, the revision is empty
      {"1.2.3B", {1, 2, 3, 'a'}},        // upper-case release out of range
      {"1.300.4a", {1, 0, 0, 'a'}},      // minor out of range
      {"1.2.2000a", {1, 2, 0, 'a'}},     // revision out of range
      {"3000.2.3a", {0, 0, 0, 'a'}},     // major out of range stops at once
      {"1.2.3.4a", {0, 0, 0, 'a'}},      // revision "3.4" is no integer
      {" 1. 2. 3a", {1, 2, 3, 'a'}},     // blanks before the numbers
      {"1 .2 .3 a", {1, 2, 3, 'a'}},     // and after
      {"-1.2.3a", {0, 0, 0, 'a'}},       // negative
      {"1.-2.3a", {0, 0, 0, 'a'}},
      {"x.2.3a", {0, 0, 0, 'a'}},
      {"1.2.", {0, 0, 0, 'a'}},
      {"1.99999999999.3a", {0, 0, 0, 'a'}},  // beyond the integer range
      {"0.0.0a", {0, 0, 0, 'a'}},
  };
  for (const Row& r : rows) EXPECT_EQ(Show(IO::Value(r.text)), Show(r.expected)) << r.text;
}

TEST(Q_Versions, FieldsRefuseValuesOutOfRange) {
  version_type v{1, 2, 3, 'b'};
  EXPECT_THROW(v.Major = 2400, platform::Constraint_Error);
  EXPECT_THROW(v.Minor = -1, platform::Constraint_Error);
  EXPECT_THROW(v.Revision = 1024, platform::Constraint_Error);
  EXPECT_THROW(v.Release = 'A', platform::Constraint_Error);
  EXPECT_THROW(static_cast<void>(version_type{0, 256, 0, 'a'}), platform::Constraint_Error);
  EXPECT_EQ(Show(v), "1.2.3b");  // the failed assignments kept the fields
  EXPECT_EQ(version_type{}, Q::Versions::Null_Version);
}

}  // namespace
