/*
 * Checks xmlpp::ToXmlCharacters and the document writer against the shared table from Cases().
 * Each case there pairs an input text with held, the text as an XML document can hold it. Each
 * text is placed in an attribute, an element text and a CDATA section, printed, and read back
 * twice: once by strict_xml as a conformance check and once by CXmlDocument::Parse. Every read
 * must give held.
 */
#include "xmlpp/xml_characters.h"

#include <gtest/gtest.h>

#include <string>

#include "support/strict_xml.h"
#include "support/xml_character_cases.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

using xml_character_cases::Cases;

TEST(XmlCharacters, ValidTextStaysAndEachBadByteOrForbiddenCharacterBecomesTheReplacement) {
  for (const auto& c : Cases()) EXPECT_EQ(xmlpp::ToXmlCharacters(c.text), c.held) << c.what;
}

TEST(XmlCharacters, DocumentsHoldWhateverTextReachesThemAsXmlCharacters) {
  for (const auto& c : Cases()) {
    xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
    xmlpp::CXmlNode root = document.AddChild("R");
    root.SetAttribute("v", c.text);
    root.AddChild("T", c.text);
    root.AddChild("C").AddCData(c.text);

    const std::string printed = document.Serialize(false);
    const strict_xml::document_t strict = strict_xml::Read(printed);
    ASSERT_EQ(strict.error, "") << c.what << ": " << printed;
    EXPECT_EQ(strict.root.Attribute("v"), c.held) << c.what;
    ASSERT_EQ(strict.root.children.size(), 2u) << c.what;
    EXPECT_EQ(strict.root.children[0].text, c.held) << c.what;
    // CR inside CDATA is not escaped, so the strict reader's line-end handling applies to it; the
    // attribute and the escaped text compare to held directly.
    EXPECT_EQ(strict.root.children[1].text, strict_xml::WithReadLineEnds(c.held)) << c.what;
    EXPECT_TRUE(strict_xml::IsWellFormed(document.Serialize(true))) << c.what;

    const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(printed).GetRootNode("R");
    EXPECT_EQ(read.GetAttribute("v"), c.held) << c.what;
    EXPECT_EQ(read.GetChild("T").GetText(), c.held) << c.what;
    EXPECT_EQ(read.GetChild("C").GetText(), c.held) << c.what;
  }
}

TEST(XmlCharacters, ValidTextIsPrintedWithTheEscapesAsBefore) {
  // The input covers the five escaped characters, a two-byte and a three-byte UTF-8 sequence, DEL,
  // which stays raw, and TAB, LF and CR, which are printed as hex character references.
  const std::string text = "a<b>&\"'\xC3\xA9\xE2\x82\xAC\x7F\t\n\r";
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.SetAttribute("v", text);
  root.AddChild("T", text);
  // The attribute is quoted with apostrophes because its value holds a double quote, yet the
  // apostrophe inside is still escaped.
  EXPECT_EQ(document.Serialize(false),
            "<R v='a&lt;b&gt;&amp;&quot;&apos;\xC3\xA9\xE2\x82\xAC\x7F&#x09;&#x0A;&#x0D;'>"
            "<T>a&lt;b&gt;&amp;&quot;&apos;\xC3\xA9\xE2\x82\xAC\x7F&#x09;&#x0A;&#x0D;</T></R>");
}

}  // namespace
