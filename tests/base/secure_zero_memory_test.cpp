/*
 * Checks that posix::secure_zero_memory clears exactly the requested number of leading bytes and
 * nothing more, including a zero length and a null pointer with zero length.
 */
#include "base/secure_zero_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(SecureZeroMemory, ZeroesExactlyTheGivenLength) {
  struct Case {
    std::size_t length;
    std::string expected;
  };
  // Each case starts from "secret", so length 4 clears "secr" and leaves "et"; the expected
  // strings are built with an explicit size of 6 so their embedded NULs are kept.
  const Case cases[] = {
      {0, "secret"},
      {1, std::string("\0ecret", 6)},
      {4, std::string("\0\0\0\0et", 6)},
      {6, std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    std::string buffer = "secret";
    posix::secure_zero_memory(&buffer[0], c.length);
    EXPECT_EQ(buffer, c.expected) << "length " << c.length;
  }
}

TEST(SecureZeroMemory, LengthZeroLeavesTheBufferUntouched) {
  unsigned char buffer[3] = {0xAA, 0xBB, 0xCC};
  posix::secure_zero_memory(buffer, 0);
  EXPECT_EQ(buffer[0], 0xAA);
  EXPECT_EQ(buffer[1], 0xBB);
  EXPECT_EQ(buffer[2], 0xCC);
  // A null pointer with length zero must return without touching memory; the test passes only if
  // this call does not crash.
  posix::secure_zero_memory(nullptr, 0);
}

}  // namespace
