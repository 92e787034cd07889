/*
 * Tests for CXmlData, an XML-backed IData tree. Create gives an empty root element named XmlData,
 * and attributes are set and read as text. ToString prints the whole document with four-space
 * indentation and a trailing newline, and Parse reads such text back. Round trips go through
 * ToString and then Parse, and the character cases also go through strict_xml::Read as a separate
 * reader. Every failure is expected to be a std::runtime_error with an exact message, and it must
 * leave the tree as it was.
 */
#include "apigen/xml_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "support/strict_xml.h"
#include "support/xml_character_cases.h"

namespace {

using apigen::CXmlData;
using apigen::IData;

// Setting an attribute again keeps its first position. Only the five markup characters, LF and tab
// become references; DEL and the UTF-8 bytes of é are printed as they are.
TEST(XmlData, PrintsAttributesInTheOrderFirstSetWithTheFiveEntitiesAndLineEndsAsReferences) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  EXPECT_EQ(CXmlData::ToString(*data), "<XmlData/>\n");

  data->SetAttribute("type", "Exception");
  data->SetAttribute("message", "a<b");
  EXPECT_EQ(CXmlData::ToString(*data), "<XmlData type=\"Exception\" message=\"a&lt;b\"/>\n");
  data->SetAttribute("type", "Other");
  EXPECT_EQ(CXmlData::ToString(*data), "<XmlData type=\"Other\" message=\"a&lt;b\"/>\n");

  data->SetAttribute("message", "<>&'\"\n\t\x7f\xc3\xa9");
  EXPECT_EQ(CXmlData::ToString(*data),
            "<XmlData type=\"Other\" message=\"&lt;&gt;&amp;&apos;&quot;&#xA;&#x9;\x7f\xc3\xa9\"/>\n");
  // The round trip needs LF and tab printed as references, because a parser normalizes a literal
  // newline or tab inside an attribute value to a space.
  EXPECT_EQ(CXmlData::Parse(CXmlData::ToString(*data))->GetAttribute("message"), "<>&'\"\n\t\x7f\xc3\xa9");
}

TEST(XmlData, AttributesHoldWhateverTextReachesThemAsXmlCharacters) {
  // Each case gives the input text, what the attribute holds after SetAttribute (held may differ
  // from text), and a label. The held value must survive the getter, the strict reader and Parse.
  for (const auto& c : xml_character_cases::Cases()) {
    const std::shared_ptr<CXmlData> data = CXmlData::Create();
    data->SetAttribute("v", c.text);
    EXPECT_EQ(data->GetAttribute("v"), c.held) << c.what;
    const std::string printed = CXmlData::ToString(*data);
    const strict_xml::document_t strict = strict_xml::Read(printed);
    EXPECT_EQ(strict.error, "") << c.what << ": " << printed;
    EXPECT_EQ(strict.root.Attribute("v"), c.held) << c.what;
    EXPECT_EQ(CXmlData::Parse(printed)->GetAttribute("v"), c.held) << c.what;
  }
}

TEST(XmlData, AChildKeepsTheDocumentAfterTheRootObjectIsReleased) {
  std::shared_ptr<IData> child;
  {
    const std::shared_ptr<CXmlData> root = CXmlData::Create();
    root->SetAttribute("type", "Exception");
    child = root->AddChild("c");
  }
  child->SetAttribute("k", "v");
  child->AddChild("d");
  // ToString on the child prints the whole document from its root, so the child alone is enough to
  // keep the released root's attributes reachable.
  EXPECT_EQ(CXmlData::ToString(dynamic_cast<const CXmlData&>(*child)),
            "<XmlData type=\"Exception\">\n    <c k=\"v\">\n        <d/>\n    </c>\n</XmlData>\n");
}

TEST(XmlData, ParseStandsOnTheFirstElementWhateverItsName) {
  const std::shared_ptr<CXmlData> data =
      CXmlData::Parse("<?xml version=\"1.0\"?>\r\n<Other x=\"1\r\n2\"/>\n\n");
  EXPECT_EQ(data->GetAttribute("x"), "1\n2");  // the parser turns CR LF into LF
  // The XML declaration is kept and printed back with LF line ends, and the blank lines after the
  // root are dropped.
  EXPECT_EQ(CXmlData::ToString(*data), "<?xml version=\"1.0\"?>\n<Other x=\"1&#xA;2\"/>\n");
}

TEST(XmlData, ChildrenAreTheDirectOnesOfThatNameInDocumentOrder) {
  const std::shared_ptr<CXmlData> data =
      CXmlData::Parse("<R><a n=\"1\"><a n=\"nested\"/></a><b/><a n=\"2\"/>text</R>");
  std::vector<std::string> found;
  for (const std::shared_ptr<IData>& child : data->GetChildren("a"))
    found.push_back(child->GetAttribute("n"));
  // The nested a and the text node are skipped, so only direct children with exactly this name
  // count.
  EXPECT_EQ(found, (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(data->GetChildren("c").empty());
  EXPECT_TRUE(data->HasChild("b"));
  EXPECT_FALSE(data->HasChild("B"));
  // HasChild and HasAttribute answer false for an empty name, while GetChild and GetAttribute
  // throw for it.
  EXPECT_FALSE(data->HasChild(""));
  EXPECT_FALSE(data->HasAttribute(""));
  EXPECT_NO_THROW(data->GetChild("b"));
}

TEST(XmlData, FailuresAreStandardRuntimeErrorsAndLeaveTheDocumentAlone) {
  const std::shared_ptr<CXmlData> data = CXmlData::Parse("<R n=\"1\"><two/><two/></R>");
  const std::string before = CXmlData::ToString(*data);
  struct Case {
    std::function<void()> action;
    std::string expected;
  };
  // Parse reads the full length of its string, so content after an embedded NUL still makes the
  // document invalid. GetChild needs exactly one match, which is why "none" and "two" both fail.
  const std::vector<Case> cases = {
      {[] { CXmlData::Parse(""); }, "Cannot get deserialize XML document from empty string."},
      {[] { CXmlData::Parse("not xml"); }, "Invalid XML document"},
      {[] { CXmlData::Parse("<a>"); }, "Invalid XML document"},
      {[] { CXmlData::Parse("<!-- c -->"); }, "Invalid XML document"},
      {[] { CXmlData::Parse(std::string("<a/>\0<b", 7)); }, "Invalid XML document"},
      {[&] { data->AddChild(""); }, "Cannot add child node: child node name cannot be empty."},
      {[&] { data->GetChildren(""); }, "Cannot get child node: child node name cannot be empty."},
      {[&] { data->GetChild(""); }, "Cannot get child node: child node name cannot be empty."},
      {[&] { data->SetAttribute("", "v"); }, "Cannot set attribute: attribute name cannot be empty."},
      {[&] { data->GetAttribute(""); }, "Cannot get attribute: attribute name cannot be empty."},
      {[&] { data->GetAttribute("x"); }, "Cannot get attribute: attribute with name \"x\" does not exist."},
      {[&] { data->GetChild("none"); }, "Invalid data"},
      {[&] { data->GetChild("two"); }, "Invalid data"},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << "no failure for " << c.expected;
    } catch (const exc::exc_base_t& e) {
      ADD_FAILURE() << "a library exception: " << e.what();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  // The failed calls, including the refused AddChild and SetAttribute, must have left the printed
  // document byte for byte unchanged.
  EXPECT_EQ(CXmlData::ToString(*data), before);
}

}  // namespace
