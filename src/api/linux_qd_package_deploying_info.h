#pragma once

#include <string>
#include <vector>

#include "text/version.h"

namespace xmlpp {
class CXmlNode;
}  // namespace xmlpp

// What a product installs on this system: its packages and whether installing is supported. Its XML
// form carries "FormatVersion" 3, which a reader requires before anything else; as a document of its
// own the root is "LinuxQdPackageDeployingInfo", inside the system information the child
// "DeployingInfo".
struct SLinuxQdPackageDeployingInfo {
  std::string AgentPackageName;
  std::vector<std::string> LibsPackagesNames;
  std::string DriverPackageName;
  std::string DriverPatchesPackageMask;
  SVersion PackagesVersion;
  bool IsKmodDriver = false;
  bool IsInstallSupported = false;

  bool operator==(const SLinuxQdPackageDeployingInfo& other) const;

  // Fills the given element: the attributes, then the list "LibsPackagesNames" when it is not empty.
  static void SerializeToXmlNode(const SLinuxQdPackageDeployingInfo& record, xmlpp::CXmlNode& node);
  static std::string Serialize(const SLinuxQdPackageDeployingInfo& record);
  // A missing "LibsPackagesNames" reads as an empty list.
  static SLinuxQdPackageDeployingInfo DeserializeFromXmlNode(const xmlpp::CXmlNode& node);
  static SLinuxQdPackageDeployingInfo Deserialize(const std::string& text);
};
