#include "fs/posix_acl_value.h"

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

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

CPosixAclValue::CPosixAclValue() = default;

CPosixAclValue::CPosixAclValue(const optional_text_t& accessAcl, const optional_text_t& defaultAcl)
    : m_accessAcl(accessAcl), m_defaultAcl(defaultAcl) {}

CPosixAclValue::CPosixAclValue(const xmlpp::CXmlNode& parent) { FromXml(parent); }

const optional_text_t& CPosixAclValue::GetAccessAcl() const { return m_accessAcl; }
const optional_text_t& CPosixAclValue::GetDefaultAcl() const { return m_defaultAcl; }
void CPosixAclValue::SetAccessAcl(const optional_text_t& text) { m_accessAcl = text; }
void CPosixAclValue::SetDefaultAcl(const optional_text_t& text) { m_defaultAcl = text; }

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

void CPosixAclValue::Serialize(io::binary_stream_base_t& stream) const {
  try {
    stream << kMagic;
    WriteOptionalText(stream, m_accessAcl);
    WriteOptionalText(stream, m_defaultAcl);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize ACL data into stream.", e);
  }
}

void CPosixAclValue::DeSerialize(io::binary_stream_base_t& stream) {
  try {
    uint32_t magic = 0;
    stream >> magic;
    if (magic != kMagic) throw exc::runtime_exc_t("Invalid ACL data.");
    m_accessAcl = ReadOptionalText(stream);
    m_defaultAcl = ReadOptionalText(stream);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to unserialize ACL data into stream.", e);
  }
}

bool CPosixAclValue::operator==(const CPosixAclValue& other) const {
  return m_accessAcl == other.m_accessAcl && m_defaultAcl == other.m_defaultAcl;
}

void WriteOptionalText(io::binary_stream_base_t& stream, const optional_text_t& text) {
  stream << static_cast<uint32_t>(text ? 1 : 0);
  if (text) stream << *text;
}

optional_text_t ReadOptionalText(io::binary_stream_base_t& stream) {
  uint32_t present = 0;
  stream >> present;
  if (present == 0) return optional_text_t();
  std::string text;
  stream >> text;
  return text;
}
