#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "xmlpp/xml_node.h"

class TiXmlDocument;

namespace xmlpp {

// An XML document over TinyXML. Copies share the document.
class CXmlDocument {
 public:
  // An empty document without a declaration.
  static CXmlDocument Create();
  static CXmlDocument Parse(const std::string& text);

  // Compact: one line without indentation or line breaks. Friendly: four blanks per depth and a line
  // feed after every line.
  std::string Serialize(bool friendly) const;

  CXmlNode GetDocumentNode() const;
  // Appends a top-level element.
  CXmlNode AddChild(const std::string& name);
  // The first top-level node (of any type) named `name`.
  CXmlNode GetRootNode(const std::string& name) const;

 private:
  explicit CXmlDocument(const boost::shared_ptr<TiXmlDocument>& document);

  boost::shared_ptr<TiXmlDocument> m_document;
  CXmlNode m_documentNode;
};

}  // namespace xmlpp
