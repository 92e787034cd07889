/*
 * Checks util::FromString<GUID>, which reads the first three groups as numbers stored in host byte
 * order and the last two groups as plain bytes, with or without braces. Bytes it cannot read stay
 * zero.
 */
#include "text/from_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "text/guid.h"

namespace {

// Puts bytes 0 to 15 in order, so each group's byte layout is easy to see.
GUID Counting() {
  GUID guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i);
  return guid;
}

TEST(FromStringGuid, FirstThreeGroupsAreNumbersInHostByteOrder) {
  const uint32_t one = 1;
  // Detects host byte order from the first byte of the integer 1.
  const bool little = *reinterpret_cast<const unsigned char*>(&one) == 1;
  const char* text =
      little ? "{03020100-0504-0706-0809-0a0b0c0d0e0f}" : "{00010203-0405-0607-0809-0a0b0c0d0e0f}";
  EXPECT_EQ(util::FromString<GUID>(text), Counting());
  // Taking 36 characters gives the unbraced form; 37 keeps only the opening brace.
  EXPECT_EQ(util::FromString<GUID>(std::string(text).substr(1, 36)), Counting());
  EXPECT_EQ(util::FromString<GUID>(std::string(text).substr(0, 37)), Counting());
}

TEST(FromStringGuid, WhatCannotBeReadStaysZero) {
  EXPECT_EQ(util::FromString<GUID>(""), GUID());
  EXPECT_EQ(util::FromString<GUID>("{"), GUID());
  EXPECT_EQ(util::FromString<GUID>("not a guid"), GUID());
  // Only the first group can be read: it lands as a number in the first four bytes, and the rest
  // stay zero.
  const GUID partial = util::FromString<GUID>("{000000ff-");
  uint32_t first = 0;
  std::memcpy(&first, partial.bytes, sizeof first);
  EXPECT_EQ(first, 0xffu);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(partial.bytes[i], 0) << i;
}

}  // namespace
