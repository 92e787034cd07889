/*
 * Serializes a driver version in two forms, as "VersionStr" text and as a "Version" child written
 * by SVersionSerialization, plus the "PatchPackage" number. Deserialize reads back only the text
 * form and the number, so the child element is written here but never consulted on reading.
 */
#include "api/linux_qd_driver_version.h"

#include <exception>

#include "api/version_serialization.h"
#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "DriverVersion";
const char kVersionStr[] = "VersionStr";
const char kPatchPackage[] = "PatchPackage";
const char kNumber[] = "Number";

}  // namespace

bool SLinuxQdDriverVersion::operator==(const SLinuxQdDriverVersion& other) const {
  return Version == other.Version && PatchPackageNumber == other.PatchPackageNumber;
}

std::string SLinuxQdDriverVersion::Serialize(const SLinuxQdDriverVersion& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(kRootName);
  // The text form written here is the one Deserialize reads back.
  root.SetAttribute(kVersionStr, record.Version.ToString());
  SVersionSerialization::AddVersionElement(root, record.Version);
  root.AddChild(kPatchPackage).SetAttribute(kNumber, record.PatchPackageNumber);
  return document.Serialize(false);
}

SLinuxQdDriverVersion SLinuxQdDriverVersion::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    const xmlpp::CXmlNode root = document.GetRootNode(kRootName);
    SLinuxQdDriverVersion record;
    record.Version.FromString(root.GetAttribute(kVersionStr));
    // Read as a typed std::uint64_t attribute, matching the field's type.
    record.PatchPackageNumber = root.GetChild(kPatchPackage).GetAttribute<std::uint64_t>(kNumber);
    return record;
  } catch (const std::exception& e) {
    // The whole input document is placed in the error message.
    exc::rethrow_with_trace_fmt1("Failed to parse SLinuxQdDriverVersion from xml %1", text, e);
  }
}
