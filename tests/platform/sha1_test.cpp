/*
 * Checks Sha1_Hex against known digests in lowercase hex, and that a NUL byte counts as data.
 */
#include "platform/sha1.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha1_Hex, MatchesTheStandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The 56-letter input cannot share its 64-byte block with the padding (56 + 1 + 8 = 65), so it
  // needs a second one.
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Sha1_Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha1_Hex, DigestsEveryByteIncludingNul) {
  // The length is given, since without it the string would end at the NUL.
  std::string with_nul("ab\0c", 4);
  EXPECT_NE(platform::Sha1_Hex(with_nul), platform::Sha1_Hex("ab"));
  EXPECT_NE(platform::Sha1_Hex(with_nul), platform::Sha1_Hex("abc"));
}

}  // namespace
