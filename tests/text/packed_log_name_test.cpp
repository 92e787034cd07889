#include "text/packed_log_name.h"

#include <gtest/gtest.h>

#include <string>

#include "exc/exc_base.h"

namespace {

std::string unpack_failure(const std::string& packed) {
  try {
    util::unpack_log_name(packed);
  } catch (const exc::exc_base_t& e) {
    return e.what();
  }
  return "no exception";
}

TEST(UnpackLogName, DecodesEveryEscape) {
  struct Case {
    std::string packed;
    std::string expected;
  };
  const Case cases[] = {
      {"/var/log/a_Bb_Ac_Cd__e", "/var/log/a-b,c+d_e"},
      {"_A_B_C_D_E_F_G_H_I__", ",-+@&{}'\"_"},
      {"_Xffc3_Xffa9", "\xC3\xA9"},
      {"_X00e9", "\xE9"},
      {"a__b", "a_b"},
      {"plain.log", "plain.log"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::unpack_log_name(c.packed)) << c.packed;
  }
}

TEST(UnpackLogName, RefusesBrokenEscapes) {
  struct Case {
    std::string packed;
    std::string expected;
  };
  const Case cases[] = {
      {"abc_", "Failed to unpack log name string: Unexpected end of sequence"},
      {"_Xff", "Failed to unpack log char value: Unexpected end of sequence"},
      {"_Z", "Failed to unpack log name string: Incorrect sequence: [Z]."},
      {"_a", "Failed to unpack log name string: Incorrect sequence: [a]."},
      {"_Xzzzz", "Cannot convert string value to signed integer. Given string: [zzzz]."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, unpack_failure(c.packed)) << c.packed;
  }
}

}  // namespace
