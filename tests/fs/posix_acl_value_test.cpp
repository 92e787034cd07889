/*
 * Checks the binary form of CPosixAclValue, the pair of access and default ACL texts, each of
 * which may be absent. The form is the four bytes "acld", then for each text a 32-bit
 * little-endian presence flag, followed by a 32-bit length and the bytes only when the flag is
 * set. The tests cover writing, reading back, a flag other than one, and a wrong magic.
 */
#include "fs/posix_acl_value.h"

#include <gtest/gtest.h>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "io/mem_stream.h"

namespace {

typedef io::mem_stream_tt<cnt::array_t<char>> stream_t;

TEST(PosixAclValue, BinaryFormStartsWithMagicAndSkipsAbsentTexts) {
  stream_t out;
  CPosixAclValue(optional_text_t(), std::string("ab")).Serialize(out);
  // The access text is absent, so its flag 0,0,0,0 stands alone. The default text "ab" gives flag
  // 1,0,0,0, then length 2,0,0,0, then 'a','b'.
  const cnt::array_t<char> expected = {'a', 'c', 'l', 'd', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(expected, *out.get_buffer());

  stream_t in(out.get_buffer());
  // Starting from a present access text shows that reading an absent flag clears what the object
  // held.
  CPosixAclValue back(std::string("stale"), optional_text_t());
  back.DeSerialize(in);
  EXPECT_EQ(CPosixAclValue(optional_text_t(), std::string("ab")), back);
}

TEST(PosixAclValue, AnyNonZeroFlagMeansPresent) {
  // A flag of 2 reads as present, followed by length 1, 'x', and an absent default flag.
  const cnt::array_t<char> bytes = {'a', 'c', 'l', 'd', 2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0};
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes));
  CPosixAclValue value;
  value.DeSerialize(in);
  ASSERT_TRUE(value.GetAccessAcl());
  EXPECT_EQ("x", *value.GetAccessAcl());
  EXPECT_FALSE(value.GetDefaultAcl());
}

TEST(PosixAclValue, WrongMagicIsInvalidData) {
  const cnt::array_t<char> bytes = {'a', 'c', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0};
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes));
  CPosixAclValue value;
  try {
    value.DeSerialize(in);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    // DeSerialize adds its own "--tr:" line under the reader's message.
    EXPECT_EQ("Invalid ACL data.\n--tr:Failed to unserialize ACL data into stream.", std::string(e.what()));
  }
}

}  // namespace
