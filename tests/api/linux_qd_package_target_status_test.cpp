/*
 * Tests SLinuxQdPackageTargetStatus and its list class: how field values are escaped when written,
 * how the readers treat extra and missing children, what read errors look like, and the ToString
 * log text.
 */
#include "api/linux_qd_package_target_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/what_of.h"

namespace {

// Each row holds a value, the attribute as it appears in the written text, and what it reads back
// as. A value containing a double quote is written in single quotes. Tab and line feed become
// numeric references, and the control byte 0x01, which XML cannot hold, becomes U+FFFD on writing.
// DEL and valid UTF-8 pass through unchanged, and each invalid byte (0xff, and 0xc3 followed by a
// space) becomes one U+FFFD.
TEST(LinuxQdPackageTargetStatus, ValuesArePrintedAsTheXmlLibraryWritesThemAndReadBackAsXmlCharacters) {
  struct Case {
    std::string value;
    std::string printed;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"a<b & \"c\"", "Description='a&lt;b &amp; &quot;c&quot;'", "a<b & \"c\""},
      {"it's", "Description=\"it&apos;s\"", "it's"},
      {"\t\n\x01", "Description=\"&#x09;&#x0A;\xEF\xBF\xBD\"", "\t\n\xEF\xBF\xBD"},
      {"\xc3\xa9\x7f", "Description=\"\xc3\xa9\x7f\"", "\xc3\xa9\x7f"},
      {"\xff\xc3 not UTF-8", "Description=\"\xEF\xBF\xBD\xEF\xBF\xBD not UTF-8\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD not UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string text =
        SLinuxQdPackageTargetStatus::Serialize(SLinuxQdPackageTargetStatus("p", c.value, "1.0", "", {}));
    // Requiring a space on both sides matches the whole attribute, not part of a longer one.
    EXPECT_NE(text.find(" " + c.printed + " "), std::string::npos) << text;
    EXPECT_EQ(SLinuxQdPackageTargetStatus::Deserialize(text),
              SLinuxQdPackageTargetStatus("p", c.read, "1.0", "", {}))
        << text;
  }

  // Conflict names are written as PackageName child elements under Conflicts, with their text
  // escaped the same way as attributes.
  const SLinuxQdPackageTargetStatus conflict("p", "", "1.0", "", {"x<y", "\xc3\xa9"});
  const std::string text = SLinuxQdPackageTargetStatus::Serialize(conflict);
  EXPECT_NE(
      text.find(
          "<Conflicts><PackageName>x&lt;y</PackageName><PackageName>\xc3\xa9</PackageName></Conflicts>"),
      std::string::npos)
      << text;
  EXPECT_EQ(SLinuxQdPackageTargetStatus::Deserialize(text), conflict);
}

// A status element without Conflicts reads as an empty list. Unknown elements between statuses or
// inside Conflicts are skipped. An empty PackageName gives an empty-string entry and keeps its
// place, so "b" gets {"", "c"}.
TEST(LinuxQdPackageTargetStatus, ReadersTakeConflictsAsOptionalAndSkipOtherChildren) {
  const std::vector<SLinuxQdPackageTargetStatus> read = SLinuxQdPackageTargetStatusVec::Deserialize(
      "<LinuxQdPackageTargetStatusVec>"
      "<LinuxQdPackageTargetStatus Name=\"a\" Description=\"\" VersionStr=\"1\" Release=\"\" />"
      "<Other Name=\"x\" />"
      "<LinuxQdPackageTargetStatus Name=\"b\" Description=\"\" VersionStr=\"2\" Release=\"r\">"
      "<Conflicts><PackageName /><Other>y</Other><PackageName>c</PackageName></Conflicts>"
      "</LinuxQdPackageTargetStatus>"
      "</LinuxQdPackageTargetStatusVec>");
  const std::vector<SLinuxQdPackageTargetStatus> expected = {
      SLinuxQdPackageTargetStatus("a", "", "1", "", {}),
      SLinuxQdPackageTargetStatus("b", "", "2", "r", {"", "c"}),
  };
  EXPECT_EQ(read, expected);
}

TEST(LinuxQdPackageTargetStatus, ReadFailuresComeFromTheXmlLayerUnchanged) {
  // The list is read before the attributes, and "Release" first among them.
  EXPECT_EQ(what_of([] {
              SLinuxQdPackageTargetStatus::Deserialize(
                  "<LinuxQdPackageTargetStatus><Conflicts><PackageName>a"
                  "</PackageName></Conflicts></LinuxQdPackageTargetStatus>");
            }),
            "Attribute value is not specified. Attribute: [Release].");
  // The list reader requires its own root name, so a single status document is rejected rather
  // than read as a one-entry list.
  EXPECT_EQ(what_of([] { SLinuxQdPackageTargetStatusVec::Deserialize("<LinuxQdPackageTargetStatus />"); }),
            "XML root node [LinuxQdPackageTargetStatusVec] was not found.");
}

// Conflict names are joined with ", ", and empty fields are shown as '' rather than left out.
TEST(LinuxQdPackageTargetStatus, LogTextNamesEveryField) {
  EXPECT_EQ(
      SLinuxQdPackageTargetStatus::ToString(SLinuxQdPackageTargetStatus("n", "d", "1.2", "r", {"a", "b"})),
      "Name 'n', Description 'd', Version '1.2', Release 'r', Conflicts 'a, b'");
  EXPECT_EQ(SLinuxQdPackageTargetStatus::ToString(SLinuxQdPackageTargetStatus("n", "", "", "", {})),
            "Name 'n', Description '', Version '', Release '', Conflicts ''");
}

}  // namespace
