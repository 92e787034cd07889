/*
 * Writes and reads the "LinuxPackageName" document, whose single root element carries the name as
 * its "PackageName" attribute. Deserialize rethrows any parse or lookup failure with the class
 * name added.
 */
#include "api/linux_package_name.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "LinuxPackageName";
const char kPackageName[] = "PackageName";

}  // namespace

SLinuxPackageName::SLinuxPackageName(const std::string& packageName) : PackageName(packageName) {}

// Records compare equal exactly when their names are equal.
bool SLinuxPackageName::operator==(const SLinuxPackageName& other) const {
  return PackageName == other.PackageName;
}

std::string SLinuxPackageName::Serialize(const SLinuxPackageName& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  document.AddChild(kRootName).SetAttribute(kPackageName, record.PackageName);
  return document.Serialize(false);
}

SLinuxPackageName SLinuxPackageName::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    return SLinuxPackageName(document.GetRootNode(kRootName).GetAttribute(kPackageName));
  } catch (const std::exception& e) {
    // The message names the class but not the input text, unlike the other records' readers.
    exc::rethrow_with_trace("Failed to deserialize SLinuxPackageName", e);
  }
}
