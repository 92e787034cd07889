#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CDateTime;
class GUID;
class TiXmlDocument;
class TiXmlNode;

namespace xmlpp {

// A handle of one node of a TinyXML document. Every handle shares the document, so the whole tree
// lives as long as any handle of it; the node itself is owned by the document. A handle without a
// node is an empty node.
//
// Names are byte strings, never converted. Attribute values and texts go into the document as the
// characters XML can hold (ToXmlCharacters), so that any XML reader accepts the printed document, and
// are read out of any document the same way (a parsed document holds what TinyXML decoded: NUL from
// "&#0;", controls, bytes of a text that was not UTF-8), so that a value read, written and read again
// comes back the same. Attribute and text operations are meant for elements: on any other node (and
// on an empty node) attributes read as absent and cannot be set. Lookups by name compare every node
// type, so a text or comment whose value equals the name is found as well.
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

  // Children of every node type, in document order; none for an empty node.
  std::vector<CXmlNode> GetChildren() const;
  std::vector<CXmlNode> GetChildren(const std::string& name) const;
  // The first child named `name`; throws when there is none.
  CXmlNode GetChild(const std::string& name) const;
  // The first child named `name`, or an empty node.
  CXmlNode FindChild(const std::string& name) const;
  bool HasChild(const std::string& name) const;
  // FindChild that throws when there is none.
  CXmlNode GetFirstChild(const std::string& name) const;
  // Element-only navigation; an empty node when there is none (an empty node stays empty).
  CXmlNode GetFirstChildElement() const;
  CXmlNode GetNextSiblingElement() const;

  // Appends a new element as the last child.
  CXmlNode AddChild(const std::string& name);
  // The same, holding `text` as its text.
  CXmlNode AddChild(const std::string& name, const std::string& text);
  // Removes the first child named `name`, if any.
  void RemoveChild(const std::string& name);

  // The first text child (CDATA included) among all children; "" when there is none. A CDATA text is
  // read together with the CDATA texts that follow it: a text holding "]]>" is printed as several
  // sections, and read back so as the one text.
  std::string GetText() const;
  // The first child's text when the first child is a text node, else "" (CDATA read as GetText
  // reads it).
  std::string GetElementText() const;
  // GetFirstChild(name).GetElementText().
  std::string GetChildText(const std::string& name) const;
  void AddText(const std::string& text);
  // One CDATA text, whatever it holds: a text holding "]]>", which would end the section, is printed
  // as several sections.
  void AddCData(const std::string& text);
  void AddCData(const std::vector<char>& bytes);
  std::vector<char> GetTextBytes() const;
  // The node and its subtree printed compact.
  std::string GetOuterText() const;

  // Text attributes.
  bool HasAttribute(const std::string& name) const;
  std::string GetAttribute(const std::string& name) const;
  // Absent: false and `out` untouched.
  bool TryGetAttribute(const std::string& name, std::string& out) const;
  // Absent: false and `out` = `defaultValue`.
  bool TryGetAttribute(const std::string& name, std::string& out, const std::string& defaultValue) const;
  // Replaces the value of an existing attribute in place, else appends the attribute.
  void SetAttribute(const std::string& name, const std::string& value);
  void RemoveAttribute(const std::string& name);
  // Every attribute by name; empty for a node that is not an element.
  std::map<std::string, std::string> GetAttributes() const;

  // Typed attributes, the family the records use: the value's type picks the text form. Unsigned
  // integers are written in decimal and read leniently (0 for a text without a leading number);
  // signed ones in decimal, refusing only the empty text; booleans as "true"/"false", read as true
  // unless "false" or "0" in any letter case; GUIDs within braces, read with or without them; dates
  // with the caller's strftime format; byte blobs in base64.
  void SetAttribute(const std::string& name, const char* value);
  void SetAttribute(const std::string& name, std::uint16_t value);
  void SetAttribute(const std::string& name, std::uint32_t value);
  void SetAttribute(const std::string& name, std::uint64_t value);
  void SetAttribute(const std::string& name, std::int64_t value);
  void SetAttribute(const std::string& name, bool value);
  void SetAttribute(const std::string& name, const GUID& value);
  void SetAttribute(const std::string& name, const std::vector<unsigned char>& value);
  void SetAttribute(const std::string& name, const CDateTime& value, const std::string& format);
  // Instantiated for std::string, std::uint64_t, std::int64_t, bool, GUID and
  // std::vector<unsigned char>.
  template <class T>
  T GetAttribute(const std::string& name) const;
  CDateTime GetDateTimeAttribute(const std::string& name, const std::string& format, bool utc) const;

  // Typed attributes, the named family.
  void SetBoolAttribute(const std::string& name, bool value);
  // Written by TinyXML itself.
  void SetIntAttribute(const std::string& name, int value);
  void SetInt32Attribute(const std::string& name, std::int32_t value);
  void SetInt64Attribute(const std::string& name, std::int64_t value);
  void SetUInt64Attribute(const std::string& name, std::uint64_t value);
  void SetGuidAttribute(const std::string& name, const GUID& value);
  GUID GetGuidAttribute(const std::string& name) const;
  // Read as a signed decimal that must hold a digit; the value above the signed range saturates.
  std::uint64_t GetUInt64Attribute(const std::string& name) const;
  bool TryGetUInt64Attribute(const std::string& name, std::uint64_t& out) const;
  // Lenient: 0 for a text without a leading number.
  std::int64_t GetInt64Attribute(const std::string& name) const;
  std::int32_t GetInt32Attribute(const std::string& name) const;
  // TinyXML's integer query: a text that does not start with an integer is refused.
  int GetIntAttribute(const std::string& name) const;
  bool TryGetIntAttribute(const std::string& name, int& out) const;
  bool TryGetIntAttribute(const std::string& name, int& out, int defaultValue) const;
  bool GetBoolAttribute(const std::string& name) const;
  bool TryGetBoolAttribute(const std::string& name, bool& out) const;

  // Lists of strings in a child element named `listName`, one item element per string, in order.
  // Value lists keep each string in an attribute of its item, text lists as the item's text. Items
  // with other names are skipped on reading; the optional forms read a missing list as empty.
  void AddValueList(const std::string& listName, const std::string& itemName, const std::string& valueName,
                    const std::vector<std::string>& values);
  // Items "String" with the attribute "value".
  void AddValueList(const std::string& listName, const std::vector<std::string>& values);
  void AddTextList(const std::string& listName, const std::string& itemName,
                   const std::vector<std::string>& values);
  std::vector<std::string> GetValueList(const std::string& listName, const std::string& itemName,
                                        const std::string& valueName) const;
  std::vector<std::string> GetValueList(const std::string& listName) const;
  std::vector<std::string> GetOptionalValueList(const std::string& listName, const std::string& itemName,
                                                const std::string& valueName) const;
  std::vector<std::string> GetOptionalValueList(const std::string& listName) const;
  std::vector<std::string> GetTextList(const std::string& listName, const std::string& itemName) const;
  std::vector<std::string> GetOptionalTextList(const std::string& listName,
                                               const std::string& itemName) const;

 private:
  // The node, or "Not an XML node." when the handle is empty.
  TiXmlNode& RequireNode() const;
  // Appends a text node, CDATA or not, of text that holds only XML characters.
  void InsertText(const std::string& held, bool cdata);

  boost::shared_ptr<TiXmlDocument> m_document;
  TiXmlNode* m_node;
};

template <>
std::string CXmlNode::GetAttribute<std::string>(const std::string& name) const;
template <>
std::uint64_t CXmlNode::GetAttribute<std::uint64_t>(const std::string& name) const;
template <>
std::int64_t CXmlNode::GetAttribute<std::int64_t>(const std::string& name) const;
template <>
bool CXmlNode::GetAttribute<bool>(const std::string& name) const;
template <>
GUID CXmlNode::GetAttribute<GUID>(const std::string& name) const;
template <>
std::vector<unsigned char> CXmlNode::GetAttribute<std::vector<unsigned char>>(const std::string& name) const;

}  // namespace xmlpp
