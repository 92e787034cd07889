#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

#include "api/linux_qd_package_deploying_info.h"
#include "posixsysteminfolib/distribution_info.h"
#include "text/guid.h"
#include "text/version.h"

// Facts about the host that the system-information command prints. The enumeration values are the
// collector's; here they are stored and printed as numbers. Its document: root "LinuxQdSystemInfo"
// with the scalar fields as attributes ("OsVersionStr" repeats the distribution's pretty name and is
// not read back), the child "DistrInfo" with the distribution information and, when present, the
// child "DeployingInfo", which is read only on a supported system.
struct SLinuxQdSystemInfo {
  boost::optional<SLinuxQdPackageDeployingInfo> DeployingInfo;
  std::int32_t SystemType = 0;
  std::string ComputerName;
  std::int32_t OsPlatform = 100;
  SVersion KernelVersion;
  GUID BiosUuid;
  posixsysteminfolib::system::SDistributionInfo DistrInfo;
  std::string KernelFlavour;
  bool SystemIsVirtual = false;
  bool IsSupported = false;
  boost::optional<std::string> PublicCloudInstanceId;
  std::int32_t PublicCloudType = 0;

  bool operator==(const SLinuxQdSystemInfo& other) const;

  static std::string Serialize(const SLinuxQdSystemInfo& record);
  // With "IsSupported" true the child "DeployingInfo" is required; otherwise it is ignored.
  static SLinuxQdSystemInfo Deserialize(const std::string& text);
};
