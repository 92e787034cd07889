/*
 * Checks COsType in both directions. ToString has a fixed text for each of the values 0 to 15 and
 * throws for any other. FromId matches identifiers without regard to case, maps several onto one
 * value, and falls back to Unknown with a warning.
 */
#include "posixsysteminfolib/os_type.h"

#include <gtest/gtest.h>

#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using posixsysteminfolib::system::COsType;
using posixsysteminfolib::system::EOsType;

TEST(OsType, EveryValueHasItsText) {
  // Indexed by numeric value, so this order is EOsType's order.
  const char* const texts[] = {
      "unknown",       "rhel",   "centos", "ol",    "debian",    "ubuntu", "sles", "opensuse-tumbleweed",
      "opensuse-leap", "fedora", "amzn",   "rocky", "almalinux", "macOS",  "sun",  "aix"};
  for (int value = 0; value < 16; ++value) {
    EXPECT_EQ(COsType::ToString(static_cast<EOsType>(value)), texts[value]) << value;
  }
}

TEST(OsType, UnknownValueFails) {
  EXPECT_EQ(what_of([] { COsType::ToString(static_cast<EOsType>(16)); }),
            "Unknown os type: 16\n--tr:EOsType: Failed to convert os type(16) to str.");
  // A negative value is rejected in the same way and printed with its sign.
  EXPECT_EQ(what_of([] { COsType::ToString(static_cast<EOsType>(-1)); }),
            "Unknown os type: -1\n--tr:EOsType: Failed to convert os type(-1) to str.");
}

TEST(OsType, IdentifiersAreReadWithoutRegardToCase) {
  struct Case {
    const char* id;
    EOsType expected;
  } cases[] = {
      {"rhel", EOsType::Rhel},     {"CentOS", EOsType::Centos}, {"ol", EOsType::Ol},
      {"SLES_SAP", EOsType::Sles}, {"sled", EOsType::Sles},     {"opensuse-leap", EOsType::OpensuseLeap},
      {"AIX", EOsType::Aix},       {"sun", EOsType::Sun},       {"almalinux", EOsType::AlmaLinux}};
  for (const Case& c : cases) EXPECT_EQ(COsType::FromId(c.id), c.expected) << c.id;
  // SLES_SAP and sled both land on Sles, numeric value 6.
  EXPECT_EQ(static_cast<int>(COsType::FromId("SLES_SAP")), 6);
}

TEST(OsType, UnrecognisedTextReadsAsUnknownWithAWarning) {
  log_lines_t log;
  // FromString logs the same warning; texts that ToString produces, such as macOS and unknown, do
  // not read back.
  EXPECT_EQ(COsType::FromString("macOS"), EOsType::Unknown);
  EXPECT_EQ(COsType::FromId("unknown"), EOsType::Unknown);
  EXPECT_EQ(log.With("Unable to recognize"),
            (std::vector<std::string>{
                "posix_sys| WARN|Unable to recognize linux OS type by ID [macOS].",
                "posix_sys| WARN|Unable to recognize linux OS type by ID [unknown].",
            }));
}

}  // namespace
