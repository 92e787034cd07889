#pragma once

#include <boost/optional.hpp>

#include <string>

#include "io/binary_stream.h"

namespace xmlpp {
class CXmlNode;
}  // namespace xmlpp

// An optional text: an absent text and a present empty one differ in every form.
typedef boost::optional<std::string> optional_text_t;

// The two POSIX ACL texts of a file (access and default), kept exactly as given: no ACL syntax is
// checked, and nothing reads them from files or applies them; they travel inside file metadata.
class CPosixAclValue {
 public:
  // First word of the binary form: the bytes "acld" on a little-endian host.
  static constexpr uint32_t kMagic = 0x646C6361;

  CPosixAclValue();
  CPosixAclValue(const optional_text_t& accessAcl, const optional_text_t& defaultAcl);

  const optional_text_t& GetAccessAcl() const;
  const optional_text_t& GetDefaultAcl() const;
  void SetAccessAcl(const optional_text_t& text);
  void SetDefaultAcl(const optional_text_t& text);

  // The XML forms are built with the XML layer (xmlpp/posix_acl_value_xml.cpp), a layer above this one;
  // only code that links it can call them.
  // Reads the child element "PosixAclValue" of the node.
  explicit CPosixAclValue(const xmlpp::CXmlNode& parent);
  // A child element "PosixAclValue" with an attribute for each present text.
  void ToXml(xmlpp::CXmlNode parent) const;
  void FromXml(const xmlpp::CXmlNode& parent);

  // The magic, then each text as an optional text (WriteOptionalText).
  void Serialize(io::binary_stream_base_t& stream) const;
  void DeSerialize(io::binary_stream_base_t& stream);

  bool operator==(const CPosixAclValue& other) const;
  bool operator!=(const CPosixAclValue& other) const { return !(*this == other); }

 private:
  optional_text_t m_accessAcl;
  optional_text_t m_defaultAcl;
};

// A uint32 presence flag (written 0 or 1), then, when present, the uint32 length and the bytes. Any
// non-zero flag reads as present.
void WriteOptionalText(io::binary_stream_base_t& stream, const optional_text_t& text);
optional_text_t ReadOptionalText(io::binary_stream_base_t& stream);
