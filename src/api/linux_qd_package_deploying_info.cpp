/*
 * Reads and writes the deploying info record. SerializeToXmlNode and DeserializeFromXmlNode work
 * on an element they are given, so the record can be embedded inside another document. Serialize
 * and Deserialize wrap them with a root element of the record's own. "FormatVersion" is written
 * first and checked first on reading. A failure reached through Deserialize is wrapped twice:
 * first with the class name, then with the full input text.
 */
#include "api/linux_qd_package_deploying_info.h"

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "LinuxQdPackageDeployingInfo";
const char kClassName[] = "SLinuxQdPackageDeployingInfo";
// Compared for exact equality on reading, so a record carrying FormatVersion 2 or 4 is rejected
// whole.
const std::uint64_t kFormatVersion = 3;

const char kFormatVersionName[] = "FormatVersion";
const char kPackagesVersion[] = "PackagesVersion";
const char kAgentPackageName[] = "AgentPackageName";
const char kLibsPackagesNames[] = "LibsPackagesNames";
const char kDriverPackageName[] = "DriverPackageName";
const char kDriverPatchesPackageMask[] = "DriverPatchesPackageMask";
const char kIsKmodDriver[] = "IsKmodDriver";
const char kIsInstallSupported[] = "IsInstallSupported";

}  // namespace

// Compares every field. FormatVersion is not a field and takes no part.
bool SLinuxQdPackageDeployingInfo::operator==(const SLinuxQdPackageDeployingInfo& other) const {
  return AgentPackageName == other.AgentPackageName && LibsPackagesNames == other.LibsPackagesNames &&
         DriverPackageName == other.DriverPackageName &&
         DriverPatchesPackageMask == other.DriverPatchesPackageMask &&
         PackagesVersion == other.PackagesVersion && IsKmodDriver == other.IsKmodDriver &&
         IsInstallSupported == other.IsInstallSupported;
}

void SLinuxQdPackageDeployingInfo::SerializeToXmlNode(const SLinuxQdPackageDeployingInfo& record,
                                                      xmlpp::CXmlNode& node) {
  node.SetAttribute(kFormatVersionName, kFormatVersion);
  // Stored as text from ToString and turned back into a version by SVersion::Parse on reading.
  node.SetAttribute(kPackagesVersion, record.PackagesVersion.ToString());
  node.SetAttribute(kAgentPackageName, record.AgentPackageName);
  // An empty list is omitted entirely. The reader's optional list turns that absence back into an
  // empty vector, so a round trip keeps equality.
  if (!record.LibsPackagesNames.empty()) node.AddValueList(kLibsPackagesNames, record.LibsPackagesNames);
  node.SetAttribute(kDriverPackageName, record.DriverPackageName);
  // The mask is written and read as a plain string, with no conversion either way.
  node.SetAttribute(kDriverPatchesPackageMask, record.DriverPatchesPackageMask);
  node.SetAttribute(kIsKmodDriver, record.IsKmodDriver);
  node.SetAttribute(kIsInstallSupported, record.IsInstallSupported);
}

std::string SLinuxQdPackageDeployingInfo::Serialize(const SLinuxQdPackageDeployingInfo& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(kRootName);
  SerializeToXmlNode(record, root);
  return document.Serialize(false);
}

SLinuxQdPackageDeployingInfo SLinuxQdPackageDeployingInfo::DeserializeFromXmlNode(
    const xmlpp::CXmlNode& node) {
  try {
    // Checked before any field: a record of another format must not be half understood.
    const std::uint64_t formatVersion = node.GetAttribute<std::uint64_t>(kFormatVersionName);
    if (formatVersion != kFormatVersion) {
      throw exc::runtime_exc_t("Unsupported format version: %1", formatVersion);
    }
    SLinuxQdPackageDeployingInfo record;
    record.PackagesVersion = SVersion::Parse(node.GetAttribute(kPackagesVersion));
    record.AgentPackageName = node.GetAttribute(kAgentPackageName);
    // Unlike the string attributes, a missing list is not an error here.
    record.LibsPackagesNames = node.GetOptionalValueList(kLibsPackagesNames);
    record.DriverPackageName = node.GetAttribute(kDriverPackageName);
    record.DriverPatchesPackageMask = node.GetAttribute(kDriverPatchesPackageMask);
    // The two flags are read as typed bool attributes, the counterpart of the bool values written
    // by SerializeToXmlNode.
    record.IsKmodDriver = node.GetAttribute<bool>(kIsKmodDriver);
    record.IsInstallSupported = node.GetAttribute<bool>(kIsInstallSupported);
    return record;
  } catch (const std::exception& e) {
    // Names the class only. The outer Deserialize adds the text.
    exc::rethrow_with_trace_fmt1("%1: Failed to deserialize.", kClassName, e);
  }
}

SLinuxQdPackageDeployingInfo SLinuxQdPackageDeployingInfo::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    // The record is read from the root element, which must carry the "LinuxQdPackageDeployingInfo"
    // name.
    return DeserializeFromXmlNode(document.GetRootNode(kRootName));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse SLinuxQdPackageDeployingInfo from string %1", text, e);
  }
}
