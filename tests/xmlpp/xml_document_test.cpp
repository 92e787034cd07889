/*
 * Exercises CXmlDocument as the owner of a TinyXML tree: building it with Create or
 * CreateWithDeclaration, parsing text or files, finding the root, printing compact or indented,
 * and saving. Nodes handed out by the document share the tree, so they stay usable after the
 * document object is destroyed. Failures are thrown as exc::exc_base_t, and their what() text is
 * compared through what_of, with each outer context line appended after "--tr:". Several tests pin
 * down round trips in which printing and then parsing must give the same values. In those, bytes
 * XML cannot hold read back as U+FFFD, and declaration values are escaped on writing.
 */
#include "xmlpp/xml_document.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "exc/exc_base.h"
#include "support/file_mode.h"
#include "support/memory_receiver.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/strict_xml.h"
#include "support/what_of.h"
#include "support/write_file.h"
#include "xmlpp/xml_node.h"

namespace {

TEST(XmlDocument, BuildsAndPrintsCompactAndFriendly) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("Root");
  root.SetAttribute("b", "1");
  root.SetAttribute("a", "x<&\"");
  // Setting an existing attribute replaces its value in place, so b stays first in the printed
  // order.
  root.SetAttribute("b", "2");
  root.AddChild("Child").AddChild("Leaf");

  // The value of a holds a double quote, which is why only that attribute is printed between
  // apostrophes.
  EXPECT_EQ(document.Serialize(false), "<Root b=\"2\" a='x&lt;&amp;&quot;'><Child><Leaf /></Child></Root>");
  // Friendly printing indents each level by four spaces and ends every line, the last included,
  // with a newline.
  EXPECT_EQ(document.Serialize(true),
            "<Root b=\"2\" a='x&lt;&amp;&quot;'>\n    <Child>\n        <Leaf />\n    </Child>\n</Root>\n");
}

TEST(XmlDocument, ParsedDocumentGivesBackRootChildrenAndAttributes) {
  const xmlpp::CXmlDocument document =
      xmlpp::CXmlDocument::Parse("<?xml version=\"1.0\"?><R k=\"v &amp; w\"><C/><D n=\"1\"/></R>");
  const xmlpp::CXmlNode root = document.GetRootNode("R");
  EXPECT_EQ(root.GetName(), "R");
  EXPECT_TRUE(root.HasAttribute("k"));
  // Attribute names are matched case-sensitively.
  EXPECT_FALSE(root.HasAttribute("K"));
  EXPECT_EQ(root.GetAttribute("k"), "v & w");
  EXPECT_EQ(root.GetChild("D").GetAttribute("n"), "1");
}

TEST(XmlDocument, FailuresNameWhatWasMissing) {
  const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse("<B><C/></B>");
  const xmlpp::CXmlNode root = document.GetRootNode("B");
  // A default-constructed node refers to no element; where a message names it, the name is empty.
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

  // The '<' plus 127 letters make 128 characters, which are quoted whole; one more character, 129
  // in all, is cut to the first 128 and followed by "..." and the full length.
  const std::string notXml = "<" + std::string(127, 'a');
  const std::string failure = "XML error: [Failed to read Element name]. Error code: [" +
                              std::to_string(TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME) + "].\n";
  EXPECT_EQ(what_of([&] { xmlpp::CXmlDocument::Parse(notXml); }),
            failure + "--tr:Failed to parse XML content. Source content: [" + notXml + "].");
  EXPECT_EQ(what_of([&] { xmlpp::CXmlDocument::Parse(notXml + "a"); }),
            failure + "--tr:Failed to parse XML content. Source content: [" + notXml + "..., length: 129].");
}

TEST(XmlDocument, RootLookupWithoutNameTakesTheFirstElement) {
  const xmlpp::CXmlDocument document =
      xmlpp::CXmlDocument::Parse("<?xml version=\"1.0\"?><!-- c --><B/><C/>");
  // Without a name the lookup skips the declaration and the comment and takes the first element,
  // even though a second top-level element follows.
  EXPECT_EQ(document.GetRootNode().GetName(), "B");

  // A document with no element, whether parsed or newly created, has no root, and the message then
  // carries no name.
  const xmlpp::CXmlDocument declarationOnly = xmlpp::CXmlDocument::Parse("<?xml version=\"1.0\"?>");
  EXPECT_EQ(what_of([&] { declarationOnly.GetRootNode(); }), "XML root node was not found.");
  EXPECT_EQ(what_of([] { xmlpp::CXmlDocument::Create().GetRootNode(); }), "XML root node was not found.");
}

TEST(XmlDocument, LoneEmptyRootPrintsAsOneEmptyElementTag) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  document.AddChild("R");
  // An element with no children and no attributes prints as a self-closing tag with a space before
  // the slash, and friendly mode adds only the final newline.
  EXPECT_EQ(document.Serialize(false), "<R />");
  EXPECT_EQ(document.Serialize(true), "<R />\n");
}

TEST(XmlDocument, DeclarationIsWrittenFromTheTextsAsGiven) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::CreateWithDeclaration("1.0", "UTF-8", "yes");
  document.AddChild("R");
  // The three texts appear in the order version, encoding, standalone, with a space before "?>".
  EXPECT_EQ(document.Serialize(false), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><R />");
}

TEST(XmlDocument, NodeHandlesKeepTheTreeAliveAfterTheDocumentIsGone) {
  // The handle is declared outside the scope, so it keeps the parsed tree after the document is
  // destroyed; reads, writes and printing through it still work.
  xmlpp::CXmlNode child;
  {
    xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse("<R><C a=\"1\"/></R>");
    child = document.GetRootNode("R").GetChild("C");
  }
  EXPECT_EQ(child.GetAttribute("a"), "1");
  child.SetAttribute("b", "2");
  child.AddChild("D");
  // GetOuterText prints only this node and its subtree, compactly, including the changes made
  // after the document was gone.
  EXPECT_EQ(child.GetOuterText(), "<C a=\"1\" b=\"2\"><D /></C>");
}

TEST(XmlDocument, AttributeValueComesBackAfterPrintingAndParsingAsTheCharactersXmlCanHold) {
  // Each byte that is no XML character on its own (C0 controls but TAB, LF and CR; every byte from
  // 0x80, none of which starts a valid sequence here) comes back as U+FFFD, every other byte as it was.
  std::string value;
  std::string held;
  for (int c = 1; c < 256; ++c) {
    value += static_cast<char>(c);
    // Bytes from 0x20 are kept only below 0x80; below 0x20 only TAB, LF and CR are kept. The loop
    // starts at 1, so NUL is never part of the value.
    const bool character = c >= 0x20 ? c < 0x80 : c == '\t' || c == '\n' || c == '\r';
    held += character ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
  }
  // The runs of two blanks check that attribute whitespace is not collapsed on the way back.
  value += "  two  blanks  ";
  held += "  two  blanks  ";
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  document.AddChild("R").SetAttribute("v", value);

  const std::string printed = document.Serialize(false);
  // This covers bytes 8 to 14: TAB, LF and CR are escaped, while the backspace, VT, FF and SO each
  // become the replacement sequence.
  EXPECT_NE(printed.find("\xEF\xBF\xBD&#x09;&#x0A;\xEF\xBF\xBD\xEF\xBF\xBD&#x0D;\xEF\xBF\xBD"),
            std::string::npos);
  // Byte 0x1F is replaced, then 0x20 to 0x27 follow, with the quote, ampersand and apostrophe
  // escaped.
  EXPECT_NE(printed.find("\xEF\xBF\xBD !&quot;#$%&amp;&apos;"), std::string::npos);
  // The tilde and DEL, 0x7E and 0x7F, stay raw, and byte 0x80 becomes the replacement.
  EXPECT_NE(printed.find("~\x7f\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(xmlpp::CXmlDocument::Parse(printed).GetRootNode("R").GetAttribute("v"), held);
}

TEST(XmlDocument, TextWithANulByteIsRefusedInsteadOfCutShort) {
  // The explicit length 13 keeps the NUL and the two characters after it in the string, so Parse
  // sees the whole input and must reject it rather than read only up to the NUL.
  const std::string text("<R a=\"1\"/>\0<S/>", 13);
  EXPECT_EQ(
      what_of([&] { xmlpp::CXmlDocument::Parse(text); }),
      "XML error: [Error null (0) or unexpected EOF found in input stream.]. Error code: [" +
          std::to_string(TiXmlBase::TIXML_ERROR_EMBEDDED_NULL) +
          "].\n--tr:Failed to parse XML content. Source content: [<R a=\"1\"/>");  // what() ends at the NUL
}

TEST(XmlDocument, DeclarationValuesAreWrittenEscapedSoThatTheyReadBackTheSame) {
  // TinyXML decodes the entities of quoted declaration values and takes unquoted ones as they are.
  // Written as they were decoded, "&amp;quot;" came back as a quote, which could not be written again,
  // and "&amp;" lost a step each round.
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"&amp;quot;\"?><a/>",
       "<?xml version=\"1.0\" encoding=\"&amp;quot;\" ?><a />"},
      {"<?xml version=\"&amp;amp;\"?><a/>", "<?xml version=\"&amp;amp;\" ?><a />"},
      {"<?xml version=&amp; standalone=&quot; ?><a/>",
       "<?xml version=\"&amp;amp;\" standalone=\"&amp;quot;\" ?><a />"},
      {"<?xml version=\"1.0\" encoding='a\"b'?><R/>", "<?xml version=\"1.0\" encoding=\"a&quot;b\" ?><R />"},
      // A quote left open takes the rest of the text.
      {"<?xml version='1.0\"?><R a=\"1\"/>", "<?xml version=\"1.0&quot;?&gt;&lt;R a=&quot;1&quot;/&gt;\" ?>"},
      {"<?xml version='1.0' encoding='UTF-8'?><R/>", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><R />"},
  };
  for (const Case& c : cases) {
    const std::string written = xmlpp::CXmlDocument::Parse(c.text).Serialize(false);
    EXPECT_EQ(written, c.written) << c.text;
    // Parsing and printing the written form again must give it unchanged, so repeated saves do not
    // drift.
    EXPECT_EQ(xmlpp::CXmlDocument::Parse(written).Serialize(false), c.written) << c.text;
  }

  // Texts given to CreateWithDeclaration are escaped on writing too, the apostrophe included, and
  // the written form parses back to itself.
  xmlpp::CXmlDocument built = xmlpp::CXmlDocument::CreateWithDeclaration("1.0", "a&b<\"", "'");
  built.AddChild("R");
  const std::string written =
      "<?xml version=\"1.0\" encoding=\"a&amp;b&lt;&quot;\" standalone=\"&apos;\" ?><R />";
  EXPECT_EQ(built.Serialize(false), written);
  EXPECT_EQ(built.Serialize(true),
            "<?xml version=\"1.0\" encoding=\"a&amp;b&lt;&quot;\" standalone=\"&apos;\" ?>\n<R />\n");
  EXPECT_EQ(xmlpp::CXmlDocument::Parse(written).Serialize(false), written);
}

TEST(XmlDocument, CharacterReferencesReadAsUtf8UnlessTheDeclarationNamesAnotherEncoding) {
  // Without a declaration TinyXML took each reference as one byte, cut to its low eight bits.
  struct Case {
    std::string text;
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"<a v=\"&#xE9;\">&#x4E2D;</a>", "\xC3\xA9|\xE4\xB8\xAD", "<a v=\"\xC3\xA9\">\xE4\xB8\xAD</a>"},
      {" <a v=\"&#645;\">&#x94;</a>", "\xCA\x85|\xC2\x94", "<a v=\"\xCA\x85\">\xC2\x94</a>"},
      {"<!-- c --><a v=\"&#x10FFFF;\">&#x80;</a>", "\xF4\x8F\xBF\xBF|\xC2\x80",
       "<!-- c --><a v=\"\xF4\x8F\xBF\xBF\">\xC2\x80</a>"},
      {"<?xml version=\"1.0\"?><a v=\"&#xE9;\">&#x4E2D;</a>", "\xC3\xA9|\xE4\xB8\xAD",
       "<?xml version=\"1.0\" ?><a v=\"\xC3\xA9\">\xE4\xB8\xAD</a>"},
      // Read byte by byte as the declaration says: the byte is written back under it, and no UTF-8
      // sequence, it reads as U+FFFD.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"&#xE9;\">x</a>", "\xEF\xBF\xBD|x",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><a v=\"\xE9\">x</a>"},
  };
  for (const Case& c : cases) {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(c.text);
    const xmlpp::CXmlNode root = document.GetRootNode("a");
    // Attribute and text are joined with '|' so that one comparison checks both.
    EXPECT_EQ(root.GetAttribute("v") + "|" + root.GetText(), c.value) << c.text;
    const std::string written = document.Serialize(false);
    EXPECT_EQ(written, c.written) << c.text;
    EXPECT_TRUE(strict_xml::IsWellFormed(written)) << c.text;
  }
  // The strict reader decodes the raw byte by the declared encoding and gives its two-byte UTF-8
  // form, unlike the replacement that CXmlDocument hands back.
  EXPECT_EQ(strict_xml::Read(cases[4].written).root.Attribute("v"), "\xC3\xA9");
}

TEST(XmlDocument, TextThatIsNotUtf8KeepsItsEntitiesThroughEverySave) {
  // A stray four-byte lead byte used to swallow the '&' of the entity after it, so each save added
  // one "amp;". Valid UTF-8 around it still reads as UTF-8; the stray byte reads as U+FFFD and is
  // written back as it was.
  const std::string text = "<R a=\"\xc3\xa9\">x\xf0&amp;&lt;y</R>";
  std::string printed = text;
  // Three rounds of parse and print show the text is stable: each round must read the same values,
  // and the final text must equal the input.
  for (int save = 0; save < 3; ++save) {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(printed);
    EXPECT_EQ(document.GetRootNode("R").GetText(), "x\xEF\xBF\xBD&<y") << save;
    EXPECT_EQ(document.GetRootNode("R").GetAttribute("a"), "\xc3\xa9") << save;
    printed = document.Serialize(false);
  }
  EXPECT_EQ(printed, "<R a=\"\xc3\xa9\">x\xf0&amp;&lt;y</R>");
}

TEST(XmlDocument, ContentCheckFailsOnlyForTheGeneralErrorsAndAnEmptyDocument) {
  EXPECT_EQ(what_of([] { xmlpp::CheckXmlContent(""); }),
            "XML error: [Error document empty.]. Error code: [" +
                std::to_string(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) +
                "].\n--tr:Failed to parse XML content. Source content: [].");
  // Only errors that stop the parse as a whole make the check fail; a mismatched end tag or an
  // unclosed tag passes.
  EXPECT_NO_THROW(xmlpp::CheckXmlContent("<a><b></a>"));
  EXPECT_NO_THROW(xmlpp::CheckXmlContent("<a"));
  EXPECT_NO_THROW(xmlpp::CheckXmlContent("<a/>"));
}

TEST(XmlDocument, SaveToFileLeavesExactlyTheNewTextAndCreatesFilesWith0644) {
  scoped_temp_dir_t dir;
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  document.AddChild("R").SetAttribute("a", "1");

  const std::string existing = dir.file("existing.xml");
  // The 200-byte old content is longer than the new text, so any leftover tail would show in the
  // read-back comparison.
  write_file(existing, std::string(200, 'x'));
  ::chmod(existing.c_str(), 0600);
  document.SaveToFile(existing, false);
  EXPECT_EQ(read_file(existing), "<R a=\"1\" />");
  // Saving over an existing file keeps its 0600 mode.
  EXPECT_EQ(mode_of(existing), 0600u);

  const std::string created = dir.file("created.xml");
  {
    // With umask 0 the created mode is exactly what SaveToFile asks for, so 0644 is checked free
    // of the process mask.
    scoped_umask_t mask(0);
    document.SaveToFile(created, true);
  }
  // Friendly mode adds the trailing newline, and the saved file loads back with the same
  // attribute.
  EXPECT_EQ(read_file(created), "<R a=\"1\" />\n");
  EXPECT_EQ(mode_of(created), 0644u);
  EXPECT_EQ(xmlpp::CXmlDocument::LoadFromFile(created).GetRootNode("R").GetAttribute("a"), "1");
}

TEST(XmlDocument, FileFailuresNameTheFile) {
  scoped_temp_dir_t dir;
  const std::string missing = dir.file("missing.xml");
  // Each file failure keeps the low-level POSIX message and adds a trace naming the operation and
  // the path.
  const std::string loadFailure = what_of([&] { xmlpp::CXmlDocument::LoadFromFile(missing); });
  EXPECT_NE(loadFailure.find("POSIX: Failed to open file [" + missing + "]."), std::string::npos)
      << loadFailure;
  EXPECT_NE(loadFailure.find("\n--tr:CXmlDocument: Failed to load from file [" + missing + "]."),
            std::string::npos)
      << loadFailure;

  const std::string broken = dir.file("broken.xml");
  write_file(broken, "<a>");
  // A parse failure while loading keeps the parse trace with the file's text and then adds the
  // load trace.
  EXPECT_NE(
      what_of([&] { xmlpp::CXmlDocument::LoadFromFile(broken); })
          .find("--tr:Failed to parse XML content. Source content: [<a>].\n--tr:CXmlDocument: Failed to "
                "load from file [" +
                broken + "]."),
      std::string::npos);

  // The folder "none" does not exist inside the temporary directory, so opening the file for
  // writing fails.
  const std::string noFolder = dir.file("none/x.xml");
  const std::string saveFailure = what_of([&] { xmlpp::CXmlDocument::Create().SaveToFile(noFolder, false); });
  EXPECT_NE(saveFailure.find("POSIX: Failed to create or open file [" + noFolder + "]."), std::string::npos)
      << saveFailure;
  EXPECT_NE(saveFailure.find("\n--tr:CXmlDocument: Failed to save to file [" + noFolder + "]."),
            std::string::npos)
      << saveFailure;
}

}  // namespace
