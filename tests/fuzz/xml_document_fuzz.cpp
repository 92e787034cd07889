// xmlpp parsing: any text either parses or is refused with an error; a parsed document writes a text
// that parses again and then writes the same text. Names and attributes are looked up with names
// from the input, and the ACL element is read as file metadata reads it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fs/posix_acl_value.h"
#include "fuzz_support.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const std::string name = input.TakeString(32);
  const std::string attribute = input.TakeString(32);
  const std::string text = input.TakeRest();
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  try {
    document = xmlpp::CXmlDocument::Parse(text);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = document.Serialize(false);
  document.Serialize(true);
  // TinyXML writes the declaration's attribute values as they were decoded, without escaping them
  // again, so the first written text can differ from the second; from then on it is stable.
  std::string rewritten;
  std::string again;
  try {
    rewritten = xmlpp::CXmlDocument::Parse(written).Serialize(false);
    again = xmlpp::CXmlDocument::Parse(rewritten).Serialize(false);
  } catch (const std::exception& e) {
    fuzz::Fail("a written document is refused", written + "\n" + e.what());
  }
  fuzz::Check(again == rewritten, "XML round trip", written + "\n" + rewritten + "\n" + again);

  try {
    const xmlpp::CXmlNode root = document.GetRootNode(name);
    root.GetNameSafe();
    const xmlpp::CXmlNode child = root.GetChild(attribute);
    if (root.HasAttribute(attribute)) root.GetAttribute(attribute);
    if (!child.IsNull()) child.GetName();
    CPosixAclValue acl;
    acl.FromXml(root);
  } catch (const std::exception&) {
  }
  return 0;
}
