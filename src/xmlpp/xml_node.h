#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace xmlpp {

// A handle of one node of a TinyXML document. Every handle shares the document, so the whole tree
// lives as long as any handle of it; the node itself is owned by the document. A handle without a
// node is an empty node.
class CXmlNode {
 public:
  CXmlNode();
  CXmlNode(const boost::shared_ptr<TiXmlDocument>& document, TiXmlNode* node);

  bool IsNull() const;
  bool IsElement() const;

  // The node's TinyXML value: an element's name, a text node's text.
  std::string GetName() const;
  // GetName, or "" (with the failure logged as an error) when it cannot be read.
  std::string GetNameSafe() const;

  // The first child of any node type whose name equals `name`.
  CXmlNode GetChild(const std::string& name) const;
  // Appends a new element as the last child.
  CXmlNode AddChild(const std::string& name);

  // Attributes are meant for elements; on any other node they read as absent and cannot be set.
  bool HasAttribute(const std::string& name) const;
  std::string GetAttribute(const std::string& name) const;
  // Replaces the value of an existing attribute in place, else appends the attribute.
  void SetAttribute(const std::string& name, const std::string& value);

 private:
  boost::shared_ptr<TiXmlDocument> m_document;
  TiXmlNode* m_node;
};

}  // namespace xmlpp
