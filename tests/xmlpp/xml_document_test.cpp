#include "xmlpp/xml_document.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <string>

#include "exc/exc_base.h"
#include "support/what_of.h"
#include "xmlpp/xml_node.h"

namespace {

TEST(XmlDocument, BuildsAndPrintsCompactAndFriendly) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("Root");
  root.SetAttribute("b", "1");
  root.SetAttribute("a", "x<&\"");
  root.SetAttribute("b", "2");
  root.AddChild("Child").AddChild("Leaf");

  EXPECT_EQ(document.Serialize(false), "<Root b=\"2\" a='x&lt;&amp;&quot;'><Child><Leaf /></Child></Root>");
  EXPECT_EQ(document.Serialize(true),
            "<Root b=\"2\" a='x&lt;&amp;&quot;'>\n    <Child>\n        <Leaf />\n    </Child>\n</Root>\n");
}

TEST(XmlDocument, ParsedDocumentGivesBackRootChildrenAndAttributes) {
  const xmlpp::CXmlDocument document =
      xmlpp::CXmlDocument::Parse("<?xml version=\"1.0\"?><R k=\"v &amp; w\"><C/><D n=\"1\"/></R>");
  const xmlpp::CXmlNode root = document.GetRootNode("R");
  EXPECT_EQ(root.GetName(), "R");
  EXPECT_TRUE(root.HasAttribute("k"));
  EXPECT_FALSE(root.HasAttribute("K"));
  EXPECT_EQ(root.GetAttribute("k"), "v & w");
  EXPECT_EQ(root.GetChild("D").GetAttribute("n"), "1");
}

TEST(XmlDocument, FailuresNameWhatWasMissing) {
  const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse("<B><C/></B>");
  const xmlpp::CXmlNode root = document.GetRootNode("B");
  xmlpp::CXmlNode empty;

  EXPECT_EQ(what_of([&] { document.GetRootNode("A"); }), "XML root node [A] was not found.");
  EXPECT_EQ(what_of([&] { root.GetChild("X"); }), "No XML node with name [X] found inside node [B].");
  EXPECT_EQ(what_of([&] { root.GetAttribute("a"); }), "Attribute value is not specified. Attribute: [a].");
  EXPECT_EQ(what_of([&] { empty.AddChild("N"); }),
            "Failed to create XML element [N]. Parent node is not specified.");
  EXPECT_EQ(what_of([&] { empty.GetChild("N"); }), "No XML node with name [N] found inside node [].");
  EXPECT_EQ(what_of([&] { empty.GetName(); }), "Unable to retrieve name of the uninitialized node.");
}

TEST(XmlDocument, ParseFailureShowsTinyXmlErrorAndShortenedSource) {
  // The error numbers are those of the installed TinyXML.
  EXPECT_EQ(what_of([] { xmlpp::CXmlDocument::Parse(""); }),
            "XML error: [Error document empty.]. Error code: [" +
                std::to_string(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) +
                "].\n--tr:Failed to parse XML content. Source content: [].");

  const std::string notXml = "<" + std::string(127, 'a');
  const std::string failure = "XML error: [Failed to read Element name]. Error code: [" +
                              std::to_string(TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME) + "].\n";
  EXPECT_EQ(what_of([&] { xmlpp::CXmlDocument::Parse(notXml); }),
            failure + "--tr:Failed to parse XML content. Source content: [" + notXml + "].");
  EXPECT_EQ(what_of([&] { xmlpp::CXmlDocument::Parse(notXml + "a"); }),
            failure + "--tr:Failed to parse XML content. Source content: [" + notXml + "..., length: 129].");
}

}  // namespace
