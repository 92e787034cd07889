/*
 * Tests CXmlNode, the handle through which the tree of a CXmlDocument is read and changed. It
 * covers child lookup and navigation, texts and CDATA, plain and typed attributes, and lists of
 * values or texts under a container element. RootOf parses a text and hands back its first
 * element, and NamesOf maps nodes to their names so that one comparison checks a whole sequence.
 * Values are checked in memory, after printing and after parsing again, sometimes also through
 * strict_xml, and must come back the same each way. Failures are compared by their what() text,
 * with each outer step appended after "--tr:".
 */
#include "xmlpp/xml_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/strict_xml.h"
#include "support/what_of.h"
#include "text/date_time.h"
#include "text/guid.h"
#include "xmlpp/xml_document.h"

namespace {

// The document is a temporary; the returned node keeps the tree alive after it is destroyed.
xmlpp::CXmlNode RootOf(const std::string& text) { return xmlpp::CXmlDocument::Parse(text).GetRootNode(); }

std::vector<std::string> NamesOf(const std::vector<xmlpp::CXmlNode>& nodes) {
  std::vector<std::string> names;
  for (const xmlpp::CXmlNode& node : nodes) names.push_back(node.GetName());
  return names;
}

TEST(XmlNode, ChildLookupsSeeEveryNodeTypeInDocumentOrder) {
  const xmlpp::CXmlNode root = RootOf("<R><A/>text<B/><!--A--><A n=\"2\"/></R>");

  // Lookups by name see every node type: the text node's name is its text and the comment's name
  // is its content, so "A" matches two elements and one comment.
  EXPECT_EQ(NamesOf(root.GetChildren()), (std::vector<std::string>{"A", "text", "B", "A", "A"}));
  const std::vector<xmlpp::CXmlNode> named = root.GetChildren("A");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_FALSE(named[0].HasAttribute("n"));
  EXPECT_FALSE(named[1].IsElement());  // the comment whose text is "A"
  EXPECT_EQ(named[2].GetAttribute("n"), "2");

  EXPECT_TRUE(root.HasChild("text"));
  EXPECT_FALSE(root.HasChild("C"));
  // FindChild returns a null node where GetFirstChild and GetChildText throw.
  EXPECT_TRUE(root.FindChild("C").IsNull());
  EXPECT_EQ(what_of([&] { root.GetFirstChild("C"); }), "There is no node with the specified name: [C].");
  EXPECT_EQ(what_of([&] { root.GetChildText("C"); }), "There is no node with the specified name: [C].");

  // The element walk skips the text and the comment, so after A, B and the second A there is no
  // further element.
  const xmlpp::CXmlNode first = root.GetFirstChildElement();
  EXPECT_EQ(first.GetName(), "A");
  EXPECT_EQ(first.GetNextSiblingElement().GetName(), "B");
  EXPECT_TRUE(first.GetNextSiblingElement().GetNextSiblingElement().GetNextSiblingElement().IsNull());
  // A default node gives a null sibling and an empty child list rather than throwing.
  EXPECT_TRUE(xmlpp::CXmlNode().GetNextSiblingElement().IsNull());
  EXPECT_TRUE(xmlpp::CXmlNode().GetChildren().empty());
}

TEST(XmlNode, RemoveChildTakesOnlyTheFirstOfThatName) {
  xmlpp::CXmlNode root = RootOf("<R><A n=\"1\"/><B/><A n=\"2\"/></R>");
  root.RemoveChild("A");
  // Removing a name that is absent leaves the tree as it was and does not throw.
  root.RemoveChild("none");
  EXPECT_EQ(root.GetOuterText(), "<R><B /><A n=\"2\" /></R>");
}

TEST(XmlNode, TextsAndCData) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.AddChild("T", "a & b");
  xmlpp::CXmlNode mixed = root.AddChild("M");
  mixed.AddChild("E");
  // AddText appends after the existing child element, which makes mixed content.
  mixed.AddText("later");
  root.AddChild("C").AddCData(std::vector<char>{'x', '<', 'y'});

  EXPECT_EQ(document.Serialize(false), "<R><T>a &amp; b</T><M><E />later</M><C><![CDATA[x<y]]></C></R>");
  const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(document.Serialize(false)).GetRootNode("R");
  EXPECT_EQ(read.GetChildText("T"), "a & b");
  // GetText looks past the leading element to reach "later".
  EXPECT_EQ(read.GetChild("M").GetText(), "later");
  EXPECT_EQ(read.GetChild("M").GetElementText(), "");  // its first child is an element
  EXPECT_EQ(read.GetChild("C").GetText(), "x<y");
  // GetTextBytes returns the same content as a vector of char, the form that AddCData also
  // accepts.
  EXPECT_EQ(read.GetChild("C").GetTextBytes(), (std::vector<char>{'x', '<', 'y'}));
  EXPECT_EQ(read.GetChild("M").GetChild("E").GetText(), "");

  xmlpp::CXmlNode empty;
  // An empty handle fails with the same message when reading its outer text and when adding text.
  EXPECT_EQ(what_of([&] { empty.GetOuterText(); }), "Not an XML node.");
  EXPECT_EQ(what_of([&] { empty.AddText("x"); }), "Not an XML node.");
}

// A CDATA section ends at the first "]]>": a text holding one is one node, printed as adjacent sections
// split between its "]]" and its ">", which read back as the one text.
TEST(XmlNode, CDataHoldingTheSectionEndIsOneTextInMemoryAndAfterPrintingAndParsing) {
  struct Case {
    std::string text;
    std::string printed;
  };
  // In the first case the print splits right after "]]": the first section holds "]]" and the
  // second starts with ">".
  const Case cases[] = {
      {"]]>payload", "<![CDATA[]]]]><![CDATA[>payload]]>"},
      {"payload]]>more", "<![CDATA[payload]]]]><![CDATA[>more]]>"},
      {"payload]]>", "<![CDATA[payload]]]]><![CDATA[>]]>"},
      {"a]]>b]]>c", "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>c]]>"},
      {"]]]>]]>", "<![CDATA[]]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {"]]<>", "<![CDATA[]]<>]]>"},
  };
  for (const Case& c : cases) {
    xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
    xmlpp::CXmlNode element = document.AddChild("C");
    element.AddCData(c.text);
    // Splitting happens only on printing; in memory the text stays a single CDATA node.
    EXPECT_EQ(element.GetChildren().size(), 1u) << c.text;
    EXPECT_EQ(element.GetText(), c.text) << c.text;
    EXPECT_EQ(element.GetTextBytes(), std::vector<char>(c.text.begin(), c.text.end())) << c.text;

    const std::string printed = document.Serialize(false);
    EXPECT_EQ(printed, "<C>" + c.printed + "</C>") << c.text;
    // The document holds nothing but this element, so its outer text equals the full document
    // print.
    EXPECT_EQ(element.GetOuterText(), printed) << c.text;
    const strict_xml::document_t strict = strict_xml::Read(printed);
    EXPECT_EQ(strict.error, "") << printed;
    EXPECT_EQ(strict.root.text, c.text) << printed;
    // Both print modes must read back as one text, so the indentation of friendly mode must not
    // put anything between the sections.
    for (const bool friendly : {false, true}) {
      const std::string written = document.Serialize(friendly);
      EXPECT_TRUE(strict_xml::IsWellFormed(written));
      const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(written).GetRootNode("C");
      EXPECT_EQ(read.GetText(), c.text) << written;
      EXPECT_EQ(read.GetTextBytes(), std::vector<char>(c.text.begin(), c.text.end())) << written;
      EXPECT_EQ(read.GetElementText(), c.text) << written;
    }
  }
}

// Only CDATA sections that follow one another make one text: a plain text, an element or a comment
// between them ends it.
TEST(XmlNode, AdjacentCDataSectionsReadAsOneText) {
  struct Case {
    std::string document;
    std::string text;
  };
  const Case cases[] = {
      {"<C><![CDATA[a]]><![CDATA[b]]></C>", "ab"},
      {"<C><E/><![CDATA[a]]><![CDATA[]]><![CDATA[b]]>tail</C>", "ab"},
      {"<C><![CDATA[a]]><!--x--><![CDATA[b]]></C>", "a"},
      {"<C>plain<![CDATA[a]]></C>", "plain"},
  };
  // In the second case the leading element is skipped, the empty section adds nothing, and "tail"
  // after the run is left out; in the last case only the plain text is returned.
  for (const Case& c : cases) EXPECT_EQ(RootOf(c.document).GetText(), c.text) << c.document;

  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode element = document.AddChild("C");
  element.AddCData("a]]");
  // Sections added one after another join as "a]]>b" in memory, and the printed document still
  // reads back as that one text.
  element.AddCData(std::vector<char>{'>', 'b'});
  EXPECT_EQ(element.GetText(), "a]]>b");
  EXPECT_EQ(xmlpp::CXmlDocument::Parse(document.Serialize(false)).GetRootNode("C").GetText(), "a]]>b");
}

TEST(XmlNode, ValuesReadAreTheCharactersXmlCanHoldSoTheyWriteAndReadBackTheSame) {
  // TinyXML hands out what it decoded: NUL from "&#;", controls, surrogates and the bytes of a text
  // that is not UTF-8, none of which a document can hold.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string value;
  };
  const Case cases[] = {
      {"<R a=\"&#;\">&#;</R>", r},
      {"<R a=\"x&#1;&#x1F;y\">x&#1;&#x1F;y</R>", "x" + r + r + "y"},
      {"<R a=\"&#xD800;&#xFFFE;\">&#xD800;&#xFFFE;</R>", r + r + r + r},
      {"<?xml version=\"1.0\" ?><R a=\"\xF1SKEL*\">\xF1SKEL*</R>", r + "SKEL*"},
      {"<R a=\"\xC3\xA9\t&#xA;\">\xC3\xA9</R>", "\xC3\xA9\t\n"},
  };
  for (const Case& c : cases) {
    const xmlpp::CXmlNode root = RootOf(c.text);
    std::string value;
    EXPECT_TRUE(root.TryGetAttribute("a", value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(root.GetAttribute("a"), c.value) << c.text;
    EXPECT_EQ(root.GetAttributes().at("a"), c.value) << c.text;
    // The last case's element text holds only the two-byte sequence, while its attribute adds TAB
    // and LF, so the expected text is cut at the tab; in the other cases find gives npos and the
    // whole value is kept.
    const std::string text = c.value.substr(0, c.value.find('\t'));
    EXPECT_EQ(root.GetText(), text) << c.text;
    EXPECT_EQ(root.GetElementText(), text) << c.text;

    xmlpp::CXmlDocument written = xmlpp::CXmlDocument::Create();
    // Writing the read values into a new document and parsing again must give the same values, so
    // the replacement is stable across saves.
    written.GetDocumentNode().AddChild("R", root.GetText()).SetAttribute("a", value);
    const xmlpp::CXmlNode reread = xmlpp::CXmlDocument::Parse(written.Serialize(false)).GetRootNode("R");
    EXPECT_EQ(reread.GetAttribute("a"), c.value) << c.text;
    EXPECT_EQ(reread.GetText(), text) << c.text;
  }
}

TEST(XmlNode, TextAttributes) {
  xmlpp::CXmlNode root = RootOf("<R b=\"2\" a=\"1\" c=\"\"/>");
  std::string out = "untouched";
  EXPECT_FALSE(root.TryGetAttribute("x", out));
  EXPECT_EQ(out, "untouched");
  // With a default, a missing attribute writes the default yet still returns false; without one,
  // out is left untouched.
  EXPECT_FALSE(root.TryGetAttribute("x", out, "default"));
  EXPECT_EQ(out, "default");
  // An attribute that is present but empty counts as found and overrides the default.
  EXPECT_TRUE(root.TryGetAttribute("c", out, "default"));
  EXPECT_EQ(out, "");

  root.RemoveAttribute("b");
  root.RemoveAttribute("none");
  // Removing b leaves a and c, and removing an absent name is ignored.
  EXPECT_EQ(root.GetAttributes(), (std::map<std::string, std::string>{{"a", "1"}, {"c", ""}}));
  EXPECT_TRUE(xmlpp::CXmlNode().GetAttributes().empty());

  // The only child of this R is its text node, which cannot hold attributes.
  xmlpp::CXmlNode text = RootOf("<R>t</R>").GetChildren()[0];
  // The failure joins two lines with a newline and no "--tr:" prefix, and the attribute is not
  // set.
  EXPECT_EQ(what_of([&] { text.SetAttribute("a", "v"); }),
            "The node is not an XML element.\nFailed to set attribute value. Attribute: [a]. Value: [v].");
  EXPECT_FALSE(text.HasAttribute("a"));
}

TEST(XmlNode, TypedAttributesOfTheValueTypeFamilyComeBackEqual) {
  GUID guid;
  // i * 17 gives the bytes 0x00, 0x11 and so on up to 0xFF, so each byte of the printed GUID is a
  // repeated hex digit.
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i * 17);
  // The blob includes 0x00 and 0xFF bytes, and it is printed in base64.
  const std::vector<unsigned char> blob{0, 1, 0xFE, 0xFF};

  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.SetAttribute("u16", std::uint16_t{65535});
  root.SetAttribute("u32", std::uint32_t{4294967295u});
  root.SetAttribute("u64", std::numeric_limits<std::uint64_t>::max());
  root.SetAttribute("i64", std::int64_t{-5});
  root.SetAttribute("b", true);
  root.SetAttribute("g", guid);
  root.SetAttribute("blob", blob);
  root.SetAttribute("date", CDateTime(1700000000, true), "%Y-%m-%d %H:%M:%S");
  EXPECT_EQ(document.Serialize(false),
            "<R u16=\"65535\" u32=\"4294967295\" u64=\"18446744073709551615\" i64=\"-5\" b=\"true\" "
            "g=\"{00112233-4455-6677-8899-aabbccddeeff}\" blob=\"AAH+/w==\" date=\"2023-11-14 22:13:20\" />");

  const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(document.Serialize(false)).GetRootNode("R");
  // The 16-bit value reads back through the 64-bit unsigned reader.
  EXPECT_EQ(read.GetAttribute<std::uint64_t>("u16"), 65535u);
  EXPECT_EQ(read.GetAttribute<std::uint64_t>("u64"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read.GetAttribute<std::int64_t>("i64"), -5);
  EXPECT_TRUE(read.GetAttribute<bool>("b"));
  EXPECT_EQ(read.GetAttribute<GUID>("g"), guid);
  EXPECT_EQ(read.GetAttribute<std::vector<unsigned char>>("blob"), blob);
  EXPECT_EQ(read.GetDateTimeAttribute("date", "%Y-%m-%d %H:%M:%S", true), CDateTime(1700000000, true));
  // Reading as std::string returns the raw attribute text.
  EXPECT_EQ(read.GetAttribute<std::string>("i64"), "-5");
}

TEST(XmlNode, TypedReadsOfTheValueTypeFamilyConvertLikeTheTextReaders) {
  const xmlpp::CXmlNode root = RootOf(
      "<R x=\"x\" n=\"12ab\" e=\"\" g=\"00112233-4455-6677-8899-aabbccddeeff\" bad=\"{1}\" d=\"May\"/>");
  // Text with no leading digits reads as 0, and "12ab" reads as its leading 12; the empty value
  // makes the signed read fail.
  EXPECT_EQ(root.GetAttribute<std::uint64_t>("x"), 0u);
  EXPECT_EQ(root.GetAttribute<std::uint64_t>("n"), 12u);
  EXPECT_EQ(root.GetAttribute<std::int64_t>("x"), 0);
  EXPECT_EQ(what_of([&] { root.GetAttribute<std::int64_t>("e"); }),
            "Cannot convert string value to signed integer. Given string: [].");
  // The GUID reader accepts the unbraced form.
  EXPECT_EQ(util::guid_to_string(root.GetAttribute<GUID>("g")), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_NE(what_of([&] { root.GetAttribute<GUID>("bad"); }).find("Failed to convert [{1}] to UUID."),
            std::string::npos);
  EXPECT_EQ(what_of([&] { root.GetAttribute<bool>("none"); }),
            "Attribute value is not specified. Attribute: [none].");
  const std::string dateFailure = what_of([&] { root.GetDateTimeAttribute("d", "%Y-%m-%d", true); });
  EXPECT_NE(dateFailure.find("\n--tr:Failed to parse attribute value(May) to date time: May in node: d"),
            std::string::npos)
      << dateFailure;
}

TEST(XmlNode, BooleansReadTrueUnlessFalseOrZeroInAnyCase) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Only "false" and "0", in any letter case, read as false; anything else, even the empty string,
  // reads as true.
  const Case cases[] = {{"true", true}, {"TRUE", true},   {"", true},       {"yes", true},
                        {"1", true},    {"false", false}, {"FALSE", false}, {"0", false}};
  for (const Case& c : cases) {
    xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
    xmlpp::CXmlNode root = document.AddChild("R");
    root.SetAttribute("b", c.text);
    // out starts opposite to the expected value, so the check proves that TryGetBoolAttribute
    // wrote it.
    bool out = !c.expected;
    EXPECT_EQ(root.GetAttribute<bool>("b"), c.expected) << c.text;
    EXPECT_EQ(root.GetBoolAttribute("b"), c.expected) << c.text;
    EXPECT_TRUE(root.TryGetBoolAttribute("b", out));
    EXPECT_EQ(out, c.expected) << c.text;
  }
  const xmlpp::CXmlNode root = RootOf("<R/>");
  bool out = true;
  // A missing attribute returns false and leaves out unchanged, while GetBoolAttribute throws.
  EXPECT_FALSE(root.TryGetBoolAttribute("b", out));
  EXPECT_TRUE(out);
  EXPECT_EQ(what_of([&] { root.GetBoolAttribute("b"); }), "Value of the XML attribute 'b' is not defined.");
}

TEST(XmlNode, NamedIntegerAttributes) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.SetIntAttribute("i", -7);
  // Written as -2147483647 - 1 so the expression stays of type int.
  root.SetInt32Attribute("i32", -2147483647 - 1);
  root.SetInt64Attribute("i64", std::numeric_limits<std::int64_t>::min());
  root.SetUInt64Attribute("u64", std::numeric_limits<std::uint64_t>::max());
  root.SetBoolAttribute("b", false);
  root.SetAttribute("n", "x");
  root.SetAttribute("m", "12ab");
  EXPECT_EQ(document.Serialize(false),
            "<R i=\"-7\" i32=\"-2147483648\" i64=\"-9223372036854775808\" u64=\"18446744073709551615\" "
            "b=\"false\" n=\"x\" m=\"12ab\" />");

  EXPECT_EQ(root.GetIntAttribute("i"), -7);
  // GetIntAttribute takes the leading digits of "12ab" but throws when the text does not start
  // with a digit.
  EXPECT_EQ(root.GetIntAttribute("m"), 12);
  EXPECT_EQ(what_of([&] { root.GetIntAttribute("n"); }), "Unexpected type of the attribute. Attribute: [n].");
  EXPECT_EQ(what_of([&] { root.GetIntAttribute("none"); }),
            "Attribute value is not specified. Attribute: [none].");
  int out = 5;
  // TryGetIntAttribute returns false on text it cannot read and leaves out as it was; with a
  // default, a missing attribute gets the default.
  EXPECT_FALSE(root.TryGetIntAttribute("n", out));
  EXPECT_EQ(out, 5);
  EXPECT_FALSE(root.TryGetIntAttribute("none", out, 9));
  EXPECT_EQ(out, 9);
  EXPECT_TRUE(root.TryGetIntAttribute("i", out, 9));
  EXPECT_EQ(out, -7);

  EXPECT_EQ(root.GetInt32Attribute("i32"), -2147483647 - 1);
  // The 32- and 64-bit named readers give 0 for "x" instead of throwing.
  EXPECT_EQ(root.GetInt32Attribute("n"), 0);
  EXPECT_EQ(root.GetInt64Attribute("i64"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(root.GetInt64Attribute("n"), 0);

  // The named unsigned read goes through the signed reader, which saturates; the value-type family
  // reads the largest value exactly.
  EXPECT_EQ(root.GetUInt64Attribute("u64"),
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(root.GetAttribute<std::uint64_t>("u64"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(root.GetUInt64Attribute("m"), 12u);
  EXPECT_EQ(what_of([&] { root.GetUInt64Attribute("n"); }),
            "Cannot convert string value to signed integer. Given string: [x].\n"
            "--tr:Failed to retrieve value of the UInt64 attribute 'n'.");
  std::uint64_t u = 1;
  EXPECT_FALSE(root.TryGetUInt64Attribute("none", u));
  EXPECT_EQ(u, 1u);
  EXPECT_TRUE(root.TryGetUInt64Attribute("i", u));
  // A negative value read as unsigned wraps around, so -7 becomes 2^64 - 7.
  EXPECT_EQ(u, static_cast<std::uint64_t>(-7));
  // The Try form still throws on text it cannot convert, but without the trace line that the Get
  // form adds.
  EXPECT_EQ(what_of([&] { root.TryGetUInt64Attribute("n", u); }),
            "Cannot convert string value to signed integer. Given string: [x].");
}

TEST(XmlNode, GuidAttributesAreWrittenBracedAndReadEitherWay) {
  GUID guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i);
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.SetGuidAttribute("g", guid);
  root.SetAttribute("bare", "00010203-0405-0607-0809-0a0b0c0d0e0f");
  root.SetAttribute("bad", "0001");

  // SetGuidAttribute writes the braced form, and the reads that follow accept braced and bare text
  // alike.
  EXPECT_EQ(root.GetAttribute("g"), "{00010203-0405-0607-0809-0a0b0c0d0e0f}");
  EXPECT_EQ(root.GetGuidAttribute("g"), guid);
  EXPECT_EQ(root.GetGuidAttribute("bare"), guid);
  const std::string failure = what_of([&] { root.GetGuidAttribute("bad"); });
  // The conversion error comes first, and the GUID trace is appended after it.
  EXPECT_EQ(failure.find("Failed to convert [0001] to UUID."), 0u) << failure;
  EXPECT_NE(failure.find("\n--tr:Failed to retrieve value of the GUID attribute 'bad'."), std::string::npos)
      << failure;
  EXPECT_EQ(what_of([&] { root.GetGuidAttribute("none"); }),
            "Attribute value is not specified. Attribute: [none].\n"
            "--tr:Failed to retrieve value of the GUID attribute 'none'.");
}

TEST(XmlNode, ValueAndTextListsKeepTheirOrder) {
  const std::vector<std::string> values{"b", "a & <c>", ""};
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  // Without names, items are String elements with a value attribute; the four-argument form sets
  // the item and attribute names.
  root.AddValueList("Values", values);
  root.AddValueList("Named", "Item", "v", {"x"});
  root.AddTextList("Texts", "T", values);
  // An empty list still writes its container, as an empty element.
  root.AddValueList("Empty", {});
  EXPECT_EQ(
      document.Serialize(false),
      "<R><Values><String value=\"b\" /><String value=\"a &amp; &lt;c&gt;\" /><String value=\"\" /></Values>"
      "<Named><Item v=\"x\" /></Named>"
      "<Texts><T>b</T><T>a &amp; &lt;c&gt;</T><T></T></Texts><Empty /></R>");

  const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(document.Serialize(false)).GetRootNode("R");
  EXPECT_EQ(read.GetValueList("Values"), values);
  EXPECT_EQ(read.GetValueList("Named", "Item", "v"), std::vector<std::string>{"x"});
  EXPECT_EQ(read.GetTextList("Texts", "T"), values);
  EXPECT_TRUE(read.GetValueList("Empty").empty());
  // The optional readers return an empty list for a missing container, while the required ones
  // throw, naming the container and its parent.
  EXPECT_TRUE(read.GetOptionalValueList("None").empty());
  EXPECT_TRUE(read.GetOptionalTextList("None", "T").empty());
  EXPECT_EQ(what_of([&] { read.GetValueList("None"); }),
            "No XML node with name [None] found inside node [R].");
  EXPECT_EQ(what_of([&] { read.GetTextList("None", "T"); }),
            "No XML node with name [None] found inside node [R].");
}

TEST(XmlNode, ListReadersSkipOtherItemsAndRequireTheValue) {
  const xmlpp::CXmlNode root = RootOf(
      "<R><L><String value=\"a\"/><Other value=\"x\"/>text<String value=\"b\"/></L>"
      "<M><String/></M></R>");
  // Only elements named String are taken: other elements and text between them are skipped, and a
  // String without a value attribute makes the read fail.
  EXPECT_EQ(root.GetOptionalValueList("L"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(what_of([&] { root.GetValueList("M"); }),
            "Attribute value is not specified. Attribute: [value].");
}

}  // namespace
