/*
 * Writes SLinuxSystemSupport as an XML document with a single attribute and reads it back; a read
 * failure is rethrown with the input text quoted in the trace.
 */
#include "api/linux_system_support.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "LinuxSystemSupport";
const char kIsSystemSupported[] = "isSystemSupported";

}  // namespace

SLinuxSystemSupport::SLinuxSystemSupport(bool systemSupported) : isSystemSupported(systemSupported) {}

bool SLinuxSystemSupport::operator==(const SLinuxSystemSupport& other) const {
  return isSystemSupported == other.isSystemSupported;
}

std::string SLinuxSystemSupport::Serialize(const SLinuxSystemSupport& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  document.AddChild(kRootName).SetAttribute(kIsSystemSupported, record.isSystemSupported);
  return document.Serialize(false);
}

SLinuxSystemSupport SLinuxSystemSupport::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    // Only the root's flag is read, and it goes through the explicit constructor; nothing else in
    // the document is looked at.
    return SLinuxSystemSupport(document.GetRootNode(kRootName).GetAttribute<bool>(kIsSystemSupported));
  } catch (const std::exception& e) {
    // The whole input text is quoted, so the trace shows exactly what failed to parse.
    exc::rethrow_with_trace_fmt1("Failed to deserialize SLinuxSystemSupport from string \"%1\"", text, e);
  }
}
