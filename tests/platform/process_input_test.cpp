/*
 * Feeds a child process its standard input through the Input option and checks, by what cat and wc
 * report back, that every byte arrives and the input then ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/process.hpp"

namespace platform {
namespace {

TEST(Process_Input, Child_Reads_The_Given_Bytes_Then_End_Of_File) {
  Run_Options options;
  options.Capture = true;
  // The NUL is appended as a string of its own: inside the literal it would end the conversion
  // there.
  options.Input = std::string("a b \"c\" $(x)\n") + std::string(1, '\0') + "tail";
  Run_Result r = Run_Program({"cat"}, options);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Output, *options.Input);

  options.Input = std::string(Input_Limit, 'x');
  r = Run_Program({"wc", "-c"}, options);
  EXPECT_EQ(r.Output, std::to_string(Input_Limit) + "\n");

  options.Input = "";
  r = Run_Program({"wc", "-c"}, options);  // an empty input ends at once
  EXPECT_EQ(r.Output, "0\n");

  options.Input = std::string(Input_Limit + 1, 'x');
  EXPECT_THROW(Run_Program({"wc", "-c"}, options), Constraint_Error);
}

}  // namespace
}  // namespace platform
