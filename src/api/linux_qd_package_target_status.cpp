/*
 * Reads and writes package target statuses. A single status is a document rooted at
 * "LinuxQdPackageTargetStatus", and a list is rooted at "LinuxQdPackageTargetStatusVec" with one
 * such child per status, in vector order. WriteStatus and ReadStatus define the one element layout
 * both forms share: four attributes plus a "Conflicts" list of "PackageName" text elements. Unlike
 * the other records in this folder, neither Deserialize catches anything, so parse and lookup
 * errors reach the caller unwrapped. ToString renders a status as one line of text.
 */
#include "api/linux_qd_package_target_status.h"

#include "exc/format_keeping_errno.h"
#include "text/value_conversions.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kStatusName[] = "LinuxQdPackageTargetStatus";
const char kVecName[] = "LinuxQdPackageTargetStatusVec";
const char kName[] = "Name";
const char kDescription[] = "Description";
const char kVersionStr[] = "VersionStr";
const char kRelease[] = "Release";
const char kConflicts[] = "Conflicts";
const char kPackageName[] = "PackageName";

// Takes the node by value so it can accept the node returned directly by AddChild.
void WriteStatus(const SLinuxQdPackageTargetStatus& status, xmlpp::CXmlNode node) {
  node.SetAttribute(kName, status.Name);
  node.SetAttribute(kDescription, status.Description);
  node.SetAttribute(kVersionStr, status.VersionStr);
  node.SetAttribute(kRelease, status.Release);
  // Called for every status, including one with no conflicts.
  node.AddTextList(kConflicts, kPackageName, status.Conflicts);
}

SLinuxQdPackageTargetStatus ReadStatus(const xmlpp::CXmlNode& node) {
  // A missing "Conflicts" list reads as empty. The string attributes are required.
  const std::vector<std::string> conflicts = node.GetOptionalTextList(kConflicts, kPackageName);
  const std::string release = node.GetAttribute(kRelease);
  const std::string versionStr = node.GetAttribute(kVersionStr);
  const std::string description = node.GetAttribute(kDescription);
  const std::string name = node.GetAttribute(kName);
  // The locals are passed in the constructor's parameter order: name, description, version,
  // release, conflicts.
  return SLinuxQdPackageTargetStatus(name, description, versionStr, release, conflicts);
}

}  // namespace

SLinuxQdPackageTargetStatus::SLinuxQdPackageTargetStatus(const std::string& name,
                                                         const std::string& description,
                                                         const std::string& versionStr,
                                                         const std::string& release,
                                                         const std::vector<std::string>& conflicts)
    : Name(name), Description(description), VersionStr(versionStr), Release(release), Conflicts(conflicts) {}

// Conflicts take part in equality, in order.
bool SLinuxQdPackageTargetStatus::operator==(const SLinuxQdPackageTargetStatus& other) const {
  return Name == other.Name && Description == other.Description && VersionStr == other.VersionStr &&
         Release == other.Release && Conflicts == other.Conflicts;
}

std::string SLinuxQdPackageTargetStatus::ToString(const SLinuxQdPackageTargetStatus& record) {
  // %5 is the conflicts list rendered by util::format_list. The other four placeholders are the
  // string fields as stored.
  return exc::format_keeping_errno("Name '%1', Description '%2', Version '%3', Release '%4', Conflicts '%5'",
                                   record.Name, record.Description, record.VersionStr, record.Release,
                                   util::format_list(record.Conflicts, false));
}

std::string SLinuxQdPackageTargetStatus::Serialize(const SLinuxQdPackageTargetStatus& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  WriteStatus(record, document.AddChild(kStatusName));
  return document.Serialize(false);
}

SLinuxQdPackageTargetStatus SLinuxQdPackageTargetStatus::Deserialize(const std::string& text) {
  const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
  // Parse and lookup errors from this call propagate without added context.
  return ReadStatus(document.GetRootNode(kStatusName));
}

std::string SLinuxQdPackageTargetStatusVec::Serialize(
    const std::vector<SLinuxQdPackageTargetStatus>& statuses) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(kVecName);
  for (const SLinuxQdPackageTargetStatus& status : statuses) {
    // Each status is added under the shared root in vector order, so the reader returns them in
    // the same order.
    WriteStatus(status, root.AddChild(kStatusName));
  }
  return document.Serialize(false);
}

std::vector<SLinuxQdPackageTargetStatus> SLinuxQdPackageTargetStatusVec::Deserialize(
    const std::string& text) {
  const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
  std::vector<SLinuxQdPackageTargetStatus> statuses;
  // Only children named "LinuxQdPackageTargetStatus" are read. A root with none gives an empty
  // vector, which ReadPackageInfos reports as "Package <name> is not installed".
  for (const xmlpp::CXmlNode& node : document.GetRootNode(kVecName).GetChildren(kStatusName)) {
    statuses.push_back(ReadStatus(node));
  }
  return statuses;
}
