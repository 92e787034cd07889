/*
 * Converts a package-name pattern record to and from a small XML document that stores the pattern
 * as one attribute of the root element. Equality compares only that pattern.
 */
#include "installer/linux_qd_package_name_pattern.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "LinuxQdPackageNamePattern";
const char kPackagePattern[] = "PackagePattern";

}  // namespace

bool SLinuxQdPackageNamePattern::operator==(const SLinuxQdPackageNamePattern& other) const {
  return PackagePattern == other.PackagePattern;
}

std::string SLinuxQdPackageNamePattern::Serialize(const SLinuxQdPackageNamePattern& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  // The pattern is stored as an attribute of a newly added root element named kRootName.
  document.AddChild(kRootName).SetAttribute(kPackagePattern, record.PackagePattern);
  return document.Serialize(false);
}

// Every failure, whether while parsing or while looking up the root or the attribute, reaches the
// catch below.
SLinuxQdPackageNamePattern SLinuxQdPackageNamePattern::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    SLinuxQdPackageNamePattern record;
    record.PackagePattern = document.GetRootNode(kRootName).GetAttribute(kPackagePattern);
    return record;
  } catch (const std::exception& e) {
    // The rethrown message includes the whole input text, so a malformed document can be seen in
    // the trace.
    exc::rethrow_with_trace_fmt1("Failed to parse SLinuxQdPackageNamePattern from string %1", text, e);
  }
}
