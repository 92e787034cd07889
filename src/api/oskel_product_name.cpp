/*
 * Writes SOskelProductName as an XML document with a single attribute and reads it back; a read
 * failure is rethrown with the input text quoted in the trace.
 */
#include "api/oskel_product_name.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "OskelProductName";
const char kProductName[] = "productName";

}  // namespace

SOskelProductName::SOskelProductName(const std::string& name) : productName(name) {}

bool SOskelProductName::operator==(const SOskelProductName& other) const {
  return productName == other.productName;
}

std::string SOskelProductName::Serialize(const SOskelProductName& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  // The name is stored as an attribute, not as text, so its blanks survive the round trip
  // unchanged.
  document.AddChild(kRootName).SetAttribute(kProductName, record.productName);
  return document.Serialize(false);
}

SOskelProductName SOskelProductName::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    // Only the root's productName attribute is read; the rest of the document is ignored.
    return SOskelProductName(document.GetRootNode(kRootName).GetAttribute(kProductName));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to deserialize SOskelProductName from string \"%1\"", text, e);
  }
}
