/*
 * Implements the CXmlNode handle over a TinyXML tree. Each method first checks the held node
 * pointer, then navigates, reads or edits the tree through TinyXML calls. Every handle it returns
 * carries the same shared document pointer, so child handles keep the tree alive. Texts and
 * attribute values pass through ToXmlCharacters both when written and when read. The typed
 * attribute methods format or parse their values with util helpers and then go through the string
 * SetAttribute or GetAttribute, so they share its character handling and its missing-attribute
 * error. The list helpers build and read one child element that holds one item element per string.
 */
#include "xmlpp/xml_node.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/report_helpers.h"
#include "text/base64.h"
#include "text/date_time.h"
#include "text/guid.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/value_conversions.h"
#include "xmlpp/tinyxml_include.h"
#include "xmlpp/xml_characters.h"
#include "xmlpp/xml_printer.h"

namespace xmlpp {

namespace {

// The item name used by the short AddValueList, GetValueList and GetOptionalValueList overloads;
// writer and reader must agree on it, since items with any other name are skipped on reading.
const char kDefaultItemName[] = "String";
const char kDefaultValueName[] = "value";

// Yields nullptr both for an empty handle and for a non-element node, so the attribute methods
// treat the two cases alike.
TiXmlElement* AsElement(TiXmlNode* node) { return node != nullptr ? node->ToElement() : nullptr; }

// The text of a text node; for a CDATA section, joined with the CDATA sections that follow it: a text
// holding "]]>" is printed as several, and reads back as the one text.
std::string TextFrom(const TiXmlText& first) {
  std::string text = first.ValueStr();
  // Only a CDATA text gathers its followers; a plain text node is returned alone even when CDATA
  // sections follow it.
  if (first.CDATA()) {
    // Stops at the first sibling that is not a CDATA text. Example: the printer writes "a]]>b" as
    // the sections "a]]" and ">b", and this loop joins them back into "a]]>b".
    for (const TiXmlNode* next = first.NextSibling();
         next != nullptr && next->ToText() != nullptr && next->ToText()->CDATA();
         next = next->NextSibling()) {
      text += next->ValueStr();
    }
  }
  // The conversion runs after joining, the same one AddText and AddCData apply before storing, so
  // a value read, written and read again comes back unchanged.
  return ToXmlCharacters(text);
}

// Marked noreturn so that callers such as GetAttribute need no value after the call.
[[noreturn]] void ThrowAttributeNotSpecified(const std::string& name) {
  throw exc::runtime_exc_t("Attribute value is not specified. Attribute: [%1].", name);
}

}  // namespace

// An empty handle has no document and a null node; every accessor tests m_node before use.
CXmlNode::CXmlNode() : m_node(nullptr) {}

// The node may be nullptr: FindChild and the element navigation pass TinyXML's null results
// straight in to make empty handles.
CXmlNode::CXmlNode(const boost::shared_ptr<TiXmlDocument>& document, TiXmlNode* node)
    : m_document(document), m_node(node) {}

// Throws for callers that cannot act on an empty handle: InsertText and GetOuterText.
TiXmlNode& CXmlNode::RequireNode() const {
  if (m_node == nullptr) throw exc::runtime_exc_t("Not an XML node.");
  return *m_node;
}

bool CXmlNode::IsNull() const { return m_node == nullptr; }

// Tests the node type directly, so an empty handle reads as not an element instead of throwing.
bool CXmlNode::IsElement() const { return m_node != nullptr && m_node->Type() == TiXmlNode::TINYXML_ELEMENT; }

std::string CXmlNode::GetName() const {
  if (m_node == nullptr) throw exc::runtime_exc_t("Unable to retrieve name of the uninitialized node.");
  return m_node->ValueStr();
}

// Used to build error messages, as in GetChild, so that naming the parent cannot raise a second
// exception when the handle is empty.
std::string CXmlNode::GetNameSafe() const {
  try {
    return GetName();
  } catch (const std::exception& e) {
    logging::log_error_with_exception("Failed to get XML node name safe.", e);
    return std::string();
  }
}

// ---- Structure -------------------------------------------------------------------------------------

std::vector<CXmlNode> CXmlNode::GetChildren() const {
  std::vector<CXmlNode> children;
  if (m_node == nullptr) return children;
  // Walks every sibling, including text and comment nodes, wrapping each with the shared document.
  for (TiXmlNode* child = m_node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    children.push_back(CXmlNode(m_document, child));
  }
  return children;
}

std::vector<CXmlNode> CXmlNode::GetChildren(const std::string& name) const {
  std::vector<CXmlNode> children;
  if (m_node == nullptr) return children;
  for (TiXmlNode* child = m_node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ValueStr() == name) children.push_back(CXmlNode(m_document, child));
  }
  return children;
}

CXmlNode CXmlNode::GetChild(const std::string& name) const {
  if (m_node != nullptr) {
    for (TiXmlNode* child = m_node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (child->ValueStr() == name) return CXmlNode(m_document, child);
    }
  }
  // Also reached for an empty handle; GetNameSafe then logs an error and puts "" in the message.
  throw exc::runtime_exc_t("No XML node with name [%1] found inside node [%2].", name, GetNameSafe());
}

CXmlNode CXmlNode::FindChild(const std::string& name) const {
  if (m_node == nullptr) return CXmlNode();
  // FirstChild returns nullptr when nothing matches, and that becomes an empty handle.
  return CXmlNode(m_document, m_node->FirstChild(name));
}

bool CXmlNode::HasChild(const std::string& name) const { return !FindChild(name).IsNull(); }

CXmlNode CXmlNode::GetFirstChild(const std::string& name) const {
  CXmlNode child = FindChild(name);
  if (child.IsNull()) throw exc::runtime_exc_t("There is no node with the specified name: [%1].", name);
  return child;
}

CXmlNode CXmlNode::GetFirstChildElement() const {
  if (m_node == nullptr) return CXmlNode();
  return CXmlNode(m_document, m_node->FirstChildElement());
}

CXmlNode CXmlNode::GetNextSiblingElement() const {
  if (m_node == nullptr) return CXmlNode();
  return CXmlNode(m_document, m_node->NextSiblingElement());
}

CXmlNode CXmlNode::AddChild(const std::string& name) {
  if (m_node == nullptr) {
    throw exc::runtime_exc_t("Failed to create XML element [%1]. Parent node is not specified.", name);
  }
  // TinyXML's InsertEndChild stores a copy of the temporary element, and the returned handle wraps
  // that copy.
  return CXmlNode(m_document, m_node->InsertEndChild(TiXmlElement(name)));
}

CXmlNode CXmlNode::AddChild(const std::string& name, const std::string& text) {
  CXmlNode child = AddChild(name);
  // Called on the new child, which has no children yet, so the text becomes its first child.
  child.AddText(text);
  return child;
}

void CXmlNode::RemoveChild(const std::string& name) {
  if (m_node == nullptr) return;
  // Only the first match is removed; a caller must call again to remove later children with the
  // same name.
  TiXmlNode* child = m_node->FirstChild(name);
  // TinyXML deletes the removed node, so any handle still pointing at it must not be used
  // afterwards.
  if (child != nullptr) m_node->RemoveChild(child);
}

// ---- Text ------------------------------------------------------------------------------------------

std::string CXmlNode::GetText() const {
  if (m_node == nullptr) return std::string();
  // Skips elements and comments until it reaches a text. Example: for <a><b/>hi</a> this returns
  // "hi", while GetElementText returns "".
  for (const TiXmlNode* child = m_node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ToText() != nullptr) return TextFrom(*child->ToText());
  }
  return std::string();
}

std::string CXmlNode::GetElementText() const {
  // Looks only at the very first child, whatever its type.
  const TiXmlNode* child = m_node != nullptr ? m_node->FirstChild() : nullptr;
  return child != nullptr && child->ToText() != nullptr ? TextFrom(*child->ToText()) : std::string();
}

std::string CXmlNode::GetChildText(const std::string& name) const {
  // Throws through GetFirstChild when no child has that name.
  return GetFirstChild(name).GetElementText();
}

// The text is converted before storing. A "]]>" inside CDATA is left whole here and split only
// when PrintXml writes the node.
void CXmlNode::AddText(const std::string& text) { InsertText(ToXmlCharacters(text), false); }

void CXmlNode::AddCData(const std::string& text) { InsertText(ToXmlCharacters(text), true); }

// Copies the bytes one for one into a string, which then goes through the same conversion as any
// text.
void CXmlNode::AddCData(const std::vector<char>& bytes) { AddCData(std::string(bytes.begin(), bytes.end())); }

void CXmlNode::InsertText(const std::string& held, bool cdata) {
  // Builds a temporary that InsertEndChild copies. RequireNode throws on an empty handle before
  // anything is inserted.
  TiXmlText node(held);
  node.SetCDATA(cdata);
  RequireNode().InsertEndChild(node);
}

// Returns the bytes of GetText's result, so only the first text child counts, already converted.
std::vector<char> CXmlNode::GetTextBytes() const {
  const std::string text = GetText();
  return std::vector<char>(text.begin(), text.end());
}

std::string CXmlNode::GetOuterText() const {
  const TiXmlNode& node = RequireNode();
  try {
    // false selects the compact form, with no indentation and no line breaks.
    return PrintXml(node, false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get XML node outer text.", e);
  }
}

// ---- Text attributes -------------------------------------------------------------------------------

bool CXmlNode::HasAttribute(const std::string& name) const {
  const TiXmlElement* element = AsElement(m_node);
  // TinyXML's std::string Attribute overload returns a pointer to the value, or null when the
  // attribute is absent.
  return element != nullptr && element->Attribute(name) != nullptr;
}

std::string CXmlNode::GetAttribute(const std::string& name) const {
  std::string value;
  if (!TryGetAttribute(name, value)) ThrowAttributeNotSpecified(name);
  return value;
}

bool CXmlNode::TryGetAttribute(const std::string& name, std::string& out) const {
  const TiXmlElement* element = AsElement(m_node);
  const std::string* value = element != nullptr ? element->Attribute(name) : nullptr;
  if (value == nullptr) return false;
  // `out` is written only once the attribute has been found.
  out = ToXmlCharacters(*value);
  return true;
}

bool CXmlNode::TryGetAttribute(const std::string& name, std::string& out,
                               const std::string& defaultValue) const {
  if (TryGetAttribute(name, out)) return true;
  out = defaultValue;
  return false;
}

void CXmlNode::SetAttribute(const std::string& name, const std::string& value) {
  try {
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr) throw exc::runtime_exc_t("The node is not an XML element.");
    // TinyXML replaces an existing value in place. The catch wraps both the not-an-element error
    // and any TinyXML failure with the attribute's name and value.
    element->SetAttribute(name, ToXmlCharacters(value));
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to set attribute value. Attribute: [%1]. Value: [%2].", name,
                                   value, e);
  }
}

void CXmlNode::RemoveAttribute(const std::string& name) {
  try {
    TiXmlElement* element = AsElement(m_node);
    // On an empty handle or a non-element node this does nothing, and throws nothing.
    if (element != nullptr) element->RemoveAttribute(name);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Failed to remove attribute. Attribute: [%1].", name, e);
  }
}

std::map<std::string, std::string> CXmlNode::GetAttributes() const {
  try {
    std::map<std::string, std::string> attributes;
    const TiXmlElement* element = AsElement(m_node);
    if (element == nullptr) return attributes;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
      // std::map orders the result by name, not by document order.
      attributes[attribute->NameTStr()] = ToXmlCharacters(attribute->ValueStr());
    }
    return attributes;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get all attributes for element.", e);
  }
}

// ---- Typed attributes: the value's type picks the form ---------------------------------------------

void CXmlNode::SetAttribute(const std::string& name, const char* value) {
  // A null C string is stored as an empty value rather than dereferenced.
  SetAttribute(name, std::string(value != nullptr ? value : ""));
}

void CXmlNode::SetAttribute(const std::string& name, std::uint16_t value) {
  // Widened so that every unsigned width goes through the single uint64 formatting.
  SetAttribute(name, static_cast<std::uint64_t>(value));
}

void CXmlNode::SetAttribute(const std::string& name, std::uint32_t value) {
  SetAttribute(name, static_cast<std::uint64_t>(value));
}

void CXmlNode::SetAttribute(const std::string& name, std::uint64_t value) {
  SetAttribute(name, util::ulong_to_string(value));
}

void CXmlNode::SetAttribute(const std::string& name, std::int64_t value) {
  // Formatted through long.
  SetAttribute(name, util::to_string(static_cast<long>(value)));
}

void CXmlNode::SetAttribute(const std::string& name, bool value) {
  SetAttribute(name, util::to_string(value));
}

void CXmlNode::SetAttribute(const std::string& name, const GUID& value) {
  SetAttribute(name, util::guid_to_braced_string(value));
}

void CXmlNode::SetAttribute(const std::string& name, const std::vector<unsigned char>& value) {
  SetAttribute(name, util::base64_encode(value));
}

// The same format must later be passed to GetDateTimeAttribute to read the value back.
void CXmlNode::SetAttribute(const std::string& name, const CDateTime& value, const std::string& format) {
  SetAttribute(name, value.ToString(format));
}

template <>
std::string CXmlNode::GetAttribute<std::string>(const std::string& name) const {
  return GetAttribute(name);
}

template <>
std::uint64_t CXmlNode::GetAttribute<std::uint64_t>(const std::string& name) const {
  std::uint64_t value = 0;
  util::convert_from_string(GetAttribute(name), value);
  return value;
}

template <>
std::int64_t CXmlNode::GetAttribute<std::int64_t>(const std::string& name) const {
  std::int64_t value = 0;
  util::convert_from_string(GetAttribute(name), value);
  return value;
}

template <>
bool CXmlNode::GetAttribute<bool>(const std::string& name) const {
  return util::string_to_bool(GetAttribute(name));
}

template <>
GUID CXmlNode::GetAttribute<GUID>(const std::string& name) const {
  // Parses with GUID's string constructor, a different path from GetGuidAttribute's
  // util::guid_from_string.
  return GUID(GetAttribute(name));
}

template <>
std::vector<unsigned char> CXmlNode::GetAttribute<std::vector<unsigned char>>(const std::string& name) const {
  return util::base64_decode(GetAttribute(name));
}

CDateTime CXmlNode::GetDateTimeAttribute(const std::string& name, const std::string& format, bool utc) const {
  // Read outside the try, so a missing attribute raises the plain "not specified" error; only
  // parse failures get the date context.
  const std::string text = GetAttribute(name);
  try {
    return CDateTime::FromString(text, format, utc);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("Failed to parse attribute value(%1) to date time: %1 in node: %2", text,
                                 name, e);
  }
}

// ---- Typed attributes: the named family ------------------------------------------------------------

void CXmlNode::SetBoolAttribute(const std::string& name, bool value) { SetAttribute(name, value); }

void CXmlNode::SetIntAttribute(const std::string& name, int value) {
  try {
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr) throw exc::runtime_exc_t("The node is not an XML element.");
    // TinyXML formats the integer itself, bypassing ToXmlCharacters; a decimal integer holds only
    // characters XML accepts.
    element->SetAttribute(name, value);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to set attribute value. Attribute: [%1]. Value: [%2].", name,
                                   util::int_to_string(value), e);
  }
}

void CXmlNode::SetInt32Attribute(const std::string& name, std::int32_t value) {
  SetAttribute(name, util::int_to_string(value));
}

void CXmlNode::SetInt64Attribute(const std::string& name, std::int64_t value) {
  SetAttribute(name, util::to_string(static_cast<long>(value)));
}

void CXmlNode::SetUInt64Attribute(const std::string& name, std::uint64_t value) {
  // Uses size_to_string, whereas the overloaded uint64 setter uses ulong_to_string.
  SetAttribute(name, util::size_to_string(value));
}

void CXmlNode::SetGuidAttribute(const std::string& name, const GUID& value) {
  try {
    SetAttribute(name, util::guid_to_braced_string(value));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to set value of the GUID attribute '%1'.", name, e);
  }
}

GUID CXmlNode::GetGuidAttribute(const std::string& name) const {
  try {
    GUID value;
    util::guid_from_string(value, GetAttribute(name));
    return value;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to retrieve value of the GUID attribute '%1'.", name, e);
  }
}

std::uint64_t CXmlNode::GetUInt64Attribute(const std::string& name) const {
  try {
    // Parsed as a signed 64-bit value, then cast to unsigned.
    return static_cast<std::uint64_t>(util::string_to_int64(GetAttribute(name)));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to retrieve value of the UInt64 attribute '%1'.", name, e);
  }
}

bool CXmlNode::TryGetUInt64Attribute(const std::string& name, std::uint64_t& out) const {
  std::string text;
  if (!TryGetAttribute(name, text)) return false;
  // No try here: a parse error propagates unwrapped, and false means only that the attribute is
  // absent.
  out = static_cast<std::uint64_t>(util::string_to_int64(text));
  return true;
}

std::int64_t CXmlNode::GetInt64Attribute(const std::string& name) const {
  try {
    return util::stream_to_long(GetAttribute(name));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to retrieve value of the Int64 attribute '%1'.", name, e);
  }
}

std::int32_t CXmlNode::GetInt32Attribute(const std::string& name) const {
  // Not wrapped, so a parse failure reaches the caller without the attribute's name.
  return static_cast<std::int32_t>(util::stream_to_int32(GetAttribute(name)));
}

int CXmlNode::GetIntAttribute(const std::string& name) const {
  const TiXmlElement* element = AsElement(m_node);
  int value = 0;
  // An empty handle or non-element node is treated as a missing attribute and reported as "not
  // specified".
  const int result = element != nullptr ? element->QueryIntAttribute(name, &value) : TIXML_NO_ATTRIBUTE;
  if (result == TIXML_NO_ATTRIBUTE) ThrowAttributeNotSpecified(name);
  // Any other non-success result, such as TinyXML's wrong-type code for text that is not an
  // integer, lands here.
  if (result != TIXML_SUCCESS)
    throw exc::runtime_exc_t("Unexpected type of the attribute. Attribute: [%1].", name);
  return value;
}

bool CXmlNode::TryGetIntAttribute(const std::string& name, int& out) const {
  const TiXmlElement* element = AsElement(m_node);
  int value = 0;
  // Absent and malformed values both give false, and `out` is left unchanged in either case.
  if (element == nullptr || element->QueryIntAttribute(name, &value) != TIXML_SUCCESS) return false;
  out = value;
  return true;
}

bool CXmlNode::TryGetIntAttribute(const std::string& name, int& out, int defaultValue) const {
  if (TryGetIntAttribute(name, out)) return true;
  out = defaultValue;
  return false;
}

bool CXmlNode::GetBoolAttribute(const std::string& name) const {
  bool value = false;
  // Throws its own message rather than GetAttribute's "not specified" one.
  if (!TryGetBoolAttribute(name, value)) {
    throw exc::runtime_exc_t("Value of the XML attribute '%1' is not defined.", name);
  }
  return value;
}

bool CXmlNode::TryGetBoolAttribute(const std::string& name, bool& out) const {
  std::string text;
  if (!TryGetAttribute(name, text)) return false;
  out = util::string_to_bool(text);
  return true;
}

// ---- Lists -----------------------------------------------------------------------------------------

void CXmlNode::AddValueList(const std::string& listName, const std::string& itemName,
                            const std::string& valueName, const std::vector<std::string>& values) {
  // The list element is appended even when `values` is empty, so reading it back yields an empty
  // list rather than a throw.
  CXmlNode list = AddChild(listName);
  for (const std::string& value : values) {
    // Each item is a new element whose value passes through the string SetAttribute, and so
    // through the same conversion.
    list.AddChild(itemName).SetAttribute(valueName, value);
  }
}

void CXmlNode::AddValueList(const std::string& listName, const std::vector<std::string>& values) {
  AddValueList(listName, kDefaultItemName, kDefaultValueName, values);
}

void CXmlNode::AddTextList(const std::string& listName, const std::string& itemName,
                           const std::vector<std::string>& values) {
  CXmlNode list = AddChild(listName);
  for (const std::string& value : values) {
    list.AddChild(itemName).AddText(value);
  }
}

std::vector<std::string> CXmlNode::GetValueList(const std::string& listName, const std::string& itemName,
                                                const std::string& valueName) const {
  std::vector<std::string> values;
  // GetChild throws when the list is missing. Only the first child with that name is read, and its
  // children with other names are skipped.
  for (const CXmlNode& item : GetChild(listName).GetChildren(itemName)) {
    // One item that lacks the value attribute makes the whole read throw.
    values.push_back(item.GetAttribute(valueName));
  }
  return values;
}

std::vector<std::string> CXmlNode::GetValueList(const std::string& listName) const {
  return GetValueList(listName, kDefaultItemName, kDefaultValueName);
}

std::vector<std::string> CXmlNode::GetOptionalValueList(const std::string& listName,
                                                        const std::string& itemName,
                                                        const std::string& valueName) const {
  // HasChild and GetChild both pick the first child with this name, so the presence check and the
  // read see the same list.
  if (!HasChild(listName)) return std::vector<std::string>();
  return GetValueList(listName, itemName, valueName);
}

std::vector<std::string> CXmlNode::GetOptionalValueList(const std::string& listName) const {
  return GetOptionalValueList(listName, kDefaultItemName, kDefaultValueName);
}

std::vector<std::string> CXmlNode::GetTextList(const std::string& listName,
                                               const std::string& itemName) const {
  std::vector<std::string> values;
  for (const CXmlNode& item : GetChild(listName).GetChildren(itemName)) {
    // An item with no text child contributes "".
    values.push_back(item.GetText());
  }
  return values;
}

std::vector<std::string> CXmlNode::GetOptionalTextList(const std::string& listName,
                                                       const std::string& itemName) const {
  if (!HasChild(listName)) return std::vector<std::string>();
  return GetTextList(listName, itemName);
}

}  // namespace xmlpp
