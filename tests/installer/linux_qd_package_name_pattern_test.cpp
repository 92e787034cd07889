/*
 * Checks that SLinuxQdPackageNamePattern serializes to one self-closing element with its attribute
 * escaped and reads that text back as an equal record. It also checks that every failed read ends
 * its error trace with a line naming the rejected input.
 */
#include "installer/linux_qd_package_name_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "support/what_of.h"

namespace {

TEST(LinuxQdPackageNamePattern, WritesOneCompactElementAndReadsItBack) {
  SLinuxQdPackageNamePattern record;
  record.PackagePattern = "Oskel<*>&";
  const std::string text = SLinuxQdPackageNamePattern::Serialize(record);
  // Each special character becomes an entity (< as &lt;, > as &gt;, & as &amp;), while the * stays
  // as written.
  EXPECT_EQ("<LinuxQdPackageNamePattern PackagePattern=\"Oskel&lt;*&gt;&amp;\" />", text);
  EXPECT_EQ(record, SLinuxQdPackageNamePattern::Deserialize(text));
}

TEST(LinuxQdPackageNamePattern, AFailedReadNamesTheInput) {
  // A wrong element name, a missing attribute and unclosed markup must each fail.
  for (const std::string text :
       {"<Other PackagePattern=\"x\" />", "<LinuxQdPackageNamePattern />", "<broken"}) {
    const std::string failure = what_of([&] { SLinuxQdPackageNamePattern::Deserialize(text); });
    const std::string tail = "\n--tr:Failed to parse SLinuxQdPackageNamePattern from string " + text;
    ASSERT_GE(failure.size(), tail.size()) << failure;
    EXPECT_EQ(tail, failure.substr(failure.size() - tail.size()));
  }
}

}  // namespace
