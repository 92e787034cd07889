/*
 * Holds the two optional ACL texts of a file and moves them through a binary stream: Serialize
 * writes kMagic, then the access text and then the default text through WriteOptionalText, and
 * DeSerialize checks the magic before reading both back in that same order.
 */
#include "fs/posix_acl_value.h"

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

CPosixAclValue::CPosixAclValue() = default;

CPosixAclValue::CPosixAclValue(const optional_text_t& accessAcl, const optional_text_t& defaultAcl)
    : m_accessAcl(accessAcl), m_defaultAcl(defaultAcl) {}

const optional_text_t& CPosixAclValue::GetAccessAcl() const { return m_accessAcl; }
const optional_text_t& CPosixAclValue::GetDefaultAcl() const { return m_defaultAcl; }
void CPosixAclValue::SetAccessAcl(const optional_text_t& text) { m_accessAcl = text; }
void CPosixAclValue::SetDefaultAcl(const optional_text_t& text) { m_defaultAcl = text; }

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
    // A wrong first word throws before either member changes, but a failure while reading the
    // default text leaves the access text already replaced.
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
  // The flag is written for an absent text too, so the reader always finds it before any length.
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
