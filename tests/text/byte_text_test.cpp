/*
 * Tests util::array_to_string, which reads a shared char array as text up to its first NUL and
 * treats an empty or null array as empty text, and util::bytes_to_string, which copies every byte,
 * NULs included.
 */
#include "text/byte_text.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {

// Built from iterators of a length-carrying std::string, so embedded NUL bytes reach the array.
boost::shared_ptr<cnt::array_t<char>> array_of(const std::string& bytes) {
  return boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end());
}

TEST(ByteText, ArrayToStringStopsAtTheFirstNul) {
  EXPECT_EQ(util::array_to_string(array_of(std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(util::array_to_string(array_of("abc")), "abc");
  EXPECT_EQ(util::array_to_string(array_of(std::string("\0x", 2))), "");
}

TEST(ByteText, ArrayToStringOfAnEmptyArrayIsEmptyText) {
  EXPECT_EQ(util::array_to_string(boost::make_shared<cnt::array_t<char>>()), "");
  // A null pointer gives empty text rather than failing.
  EXPECT_EQ(util::array_to_string(boost::shared_ptr<cnt::array_t<char>>()), "");
}

TEST(ByteText, BytesToStringKeepsNulBytes) {
  const std::vector<unsigned char> bytes = {'a', 0, 0xFF, 'b'};
  // The literal is split so that "\xFF" is not read together with the following 'b' as one hex
  // escape, and the length 4 keeps the NUL.
  EXPECT_EQ(util::bytes_to_string(bytes), std::string("a\0\xFF"
                                                      "b",
                                                      4));
  EXPECT_EQ(util::bytes_to_string({}), "");
}

}  // namespace
