#include "fs/posix_acl_value.h"

#include <gtest/gtest.h>

#include "exc/exc_base.h"
#include "base/byte_array.h"
#include "io/mem_stream.h"
#include "xmlpp/xml_document.h"

namespace {

typedef io::mem_stream_tt<cnt::array_t<char>> stream_t;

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
    CPosixAclValue().ToXml(xmlpp::CXmlNode());
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        "Failed to create XML element [PosixAclValue]. Parent node is not specified.\n"
        "--tr:CPosixAclValue: Failed to serialize to XML.",
        std::string(e.what()));
  }
}

TEST(PosixAclValue, BinaryFormStartsWithMagicAndSkipsAbsentTexts) {
  stream_t out;
  CPosixAclValue(optional_text_t(), std::string("ab")).Serialize(out);
  const cnt::array_t<char> expected = {'a', 'c', 'l', 'd', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(expected, *out.get_buffer());

  stream_t in(out.get_buffer());
  CPosixAclValue back(std::string("stale"), optional_text_t());
  back.DeSerialize(in);
  EXPECT_EQ(CPosixAclValue(optional_text_t(), std::string("ab")), back);
}

TEST(PosixAclValue, AnyNonZeroFlagMeansPresent) {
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
    EXPECT_EQ("Invalid ACL data.\n--tr:Failed to unserialize ACL data into stream.", std::string(e.what()));
  }
}

}  // namespace
