#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "xmlpp/xml_node.h"

class TiXmlDocument;

namespace xmlpp {

// An XML document over TinyXML. Copies, and every node handle taken from it, share the document.
//
// Printed text escapes & < > " ' as entities and control characters below 0x20 as "&#xNN;" (text set
// through CXmlNode holds none but TAB, LF and CR), in the declaration's values as well; every other
// byte is written as it is, and Parse decodes it all again. An attribute value holding '"' is written
// between single quotes. Parsing condenses runs of blanks in texts; attribute values come back exactly.
//
// Parse reads UTF-8 (character references above U+007F become their UTF-8 sequences) unless the text
// starts with a declaration naming another encoding, which is then read byte by byte, as is text that
// is not valid UTF-8. TinyXML reads no document type declaration, and takes a processing instruction
// whose target begins with "xml" (in any case) for a declaration.
class CXmlDocument {
 public:
  // An empty document without a declaration.
  static CXmlDocument Create();
  // A document whose first child is a declaration built from the three texts as given; they are printed
  // escaped, so that the printed text reads back to them.
  static CXmlDocument CreateWithDeclaration(const std::string& version, const std::string& encoding,
                                            const std::string& standalone);
  // Any parse error throws "XML error: [<TinyXML's description>]. Error code: [<TinyXML's id>]." with
  // the source, cut to 128 bytes, in a trace entry. A text holding a NUL byte is refused with
  // TinyXML's embedded-null error rather than read only up to it.
  static CXmlDocument Parse(const std::string& text);
  static CXmlDocument LoadFromFile(const std::string& path);

  // Writes Serialize(friendly) over the file from its start and cuts it to that length. A new file is
  // created with mode 0644 (less the creation mask); an existing file keeps its mode.
  void SaveToFile(const std::string& path, bool friendly) const;

  // Compact: one line without indentation or line breaks. Friendly: four blanks per depth and a line
  // feed after every line.
  std::string Serialize(bool friendly) const;

  CXmlNode GetDocumentNode() const;
  // Appends a top-level element.
  CXmlNode AddChild(const std::string& name);
  // The first top-level element.
  CXmlNode GetRootNode() const;
  // The first top-level node (of any type) named `name`.
  CXmlNode GetRootNode(const std::string& name) const;

 private:
  explicit CXmlDocument(const boost::shared_ptr<TiXmlDocument>& document);

  boost::shared_ptr<TiXmlDocument> m_document;
  CXmlNode m_documentNode;
};

// Parses the text as CXmlDocument::Parse does, but fails only when TinyXML reports its general error,
// a file that could not be opened or an empty document; every other parse error passes silently.
void CheckXmlContent(const std::string& text);

}  // namespace xmlpp
