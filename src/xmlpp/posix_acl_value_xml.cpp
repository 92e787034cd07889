// The XML forms of CPosixAclValue (fs/posix_acl_value.h). They are built with the XML layer, which sits
// above the file layers: the file metadata itself never needs XML.
#include "fs/posix_acl_value.h"

#include <exception>
#include <string>

#include "exc/rethrow.h"
#include "xmlpp/xml_node.h"

namespace {

// Built before main, before any use.
const std::string kElementName = "PosixAclValue";
const std::string kAccessAclAttribute = "AccessAcl";
const std::string kDefaultAclAttribute = "DefaultAcl";
const char kClassName[] = "CPosixAclValue";

optional_text_t ReadAttribute(const xmlpp::CXmlNode& node, const std::string& name) {
  if (!node.HasAttribute(name)) return optional_text_t();
  return node.GetAttribute(name);
}

}  // namespace

CPosixAclValue::CPosixAclValue(const xmlpp::CXmlNode& parent) { FromXml(parent); }

void CPosixAclValue::ToXml(xmlpp::CXmlNode parent) const {
  try {
    xmlpp::CXmlNode node = parent.AddChild(kElementName);
    if (m_accessAcl) node.SetAttribute(kAccessAclAttribute, *m_accessAcl);
    if (m_defaultAcl) node.SetAttribute(kDefaultAclAttribute, *m_defaultAcl);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to serialize to XML.", kClassName, e);
  }
}

void CPosixAclValue::FromXml(const xmlpp::CXmlNode& parent) {
  try {
    const xmlpp::CXmlNode node = parent.GetChild(kElementName);
    m_accessAcl = ReadAttribute(node, kAccessAclAttribute);
    m_defaultAcl = ReadAttribute(node, kDefaultAclAttribute);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to deserialize from XML.", kClassName, e);
  }
}
