/*
 * Round-trips CPosixAclValue through an XML document. ToXmlText writes the value under a "Meta"
 * root and prints it compactly, and FromXmlText parses that text and builds a value back from the
 * "Meta" node. The tests check that an absent ACL writes no attribute while a present empty one
 * writes an empty attribute. They also check that failing to find or create the "PosixAclValue"
 * element adds a trace line naming the class.
 */
#include "fs/posix_acl_value.h"

#include <gtest/gtest.h>

#include "exc/exc_base.h"
#include "xmlpp/xml_document.h"

namespace {

std::string ToXmlText(const CPosixAclValue& value) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  value.ToXml(document.AddChild("Meta"));
  return document.Serialize(false);
}

CPosixAclValue FromXmlText(const std::string& text) {
  return CPosixAclValue(xmlpp::CXmlDocument::Parse(text).GetRootNode("Meta"));
}

TEST(PosixAclValue, DefaultValueWritesAnElementWithoutAttributes) {
  const std::string text = ToXmlText(CPosixAclValue());
  EXPECT_NE(std::string::npos, text.find("<Meta><PosixAclValue /></Meta>")) << text;
  const CPosixAclValue back = FromXmlText(text);
  EXPECT_FALSE(back.GetAccessAcl());
  EXPECT_FALSE(back.GetDefaultAcl());
}

TEST(PosixAclValue, PresentEmptyTextStaysPresentThroughXml) {
  // An empty string here is a present access ACL, not an absent one, so the read-back value must
  // test true before it is dereferenced and compared to "".
  const CPosixAclValue value(std::string(), std::string("user::rwx"));
  const std::string text = ToXmlText(value);
  EXPECT_NE(std::string::npos, text.find("<PosixAclValue AccessAcl=\"\" DefaultAcl=\"user::rwx\" />"))
      << text;
  const CPosixAclValue back = FromXmlText(text);
  ASSERT_TRUE(back.GetAccessAcl());
  EXPECT_EQ("", *back.GetAccessAcl());
  EXPECT_EQ(value, back);
}

TEST(PosixAclValue, MissingChildFailsWithTheClassTrace) {
  try {
    FromXmlText("<Meta/>");
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        "No XML node with name [PosixAclValue] found inside node [Meta].\n"
        "--tr:CPosixAclValue: Failed to deserialize from XML.",
        std::string(e.what()));
  }
}

TEST(PosixAclValue, WritingToAnEmptyNodeFailsWithTheClassTrace) {
  try {
    // A default-constructed CXmlNode has no element behind it, so ToXml cannot add its child; the
    // node error comes first and the class line follows after "--tr:".
    CPosixAclValue().ToXml(xmlpp::CXmlNode());
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        "Failed to create XML element [PosixAclValue]. Parent node is not specified.\n"
        "--tr:CPosixAclValue: Failed to serialize to XML.",
        std::string(e.what()));
  }
}

}  // namespace
