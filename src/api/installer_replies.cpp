/*
 * Turns installer reply text into the API's records. Each reader parses one document form, either
 * through that record's own Deserialize or through the generic apigen deserializer, then copies or
 * reshapes the fields into the API structure. Parse failures reach the caller as the
 * deserializers' exceptions.
 */
#include "api/installer_replies.h"

#include <memory>

#include "api/linux_package_name.h"
#include "api/linux_qd_package_deploying_info.h"
#include "api/linux_qd_package_target_status.h"
#include "api/linux_system_support.h"
#include "api/version_serialization.h"
#include "apigen/serializers.h"
#include "apigen/xml_data.h"
#include "exc/runtime_exc.h"

namespace oskel_agent_api_lib {
namespace replies {

SSystemInfo ReadSystemInfo(const std::string& reply) {
  const std::shared_ptr<apigen::CXmlData> data = apigen::CXmlData::Parse(reply);
  SSystemInfo info;
  apigen::Deserialize(*data, "OskelInstaller", info);
  return info;
}

bool ReadSystemSupport(const std::string& reply) {
  return SLinuxSystemSupport::Deserialize(reply).isSystemSupported;
}

SVersion ReadVersion(const std::string& reply) { return SVersionSerialization::Deserialize(reply, ""); }

void ReadPackageInfos(const std::string& name, const std::string& reply, std::vector<SPackageInfo>& out) {
  const std::vector<SLinuxQdPackageTargetStatus> statuses =
      SLinuxQdPackageTargetStatusVec::Deserialize(reply);
  // Checked before anything is appended, so on failure out is left as it was. The caller's package
  // name fills %1.
  if (statuses.empty()) throw exc::runtime_exc_t("Package %1 is not installed", name);
  // out is appended to, never cleared, so calls for several names accumulate into one vector in
  // call order.
  for (const SLinuxQdPackageTargetStatus& status : statuses) {
    SPackageInfo info;
    info.Name = status.Name;
    info.Description = status.Description;
    info.VersionRaw = status.VersionStr;
    info.Release = status.Release;
    out.push_back(info);
  }
}

std::string ReadPackageName(const std::string& reply) {
  return SLinuxPackageName::Deserialize(reply).PackageName;
}

SInstallInfo ReadInstallInfo(const std::string& reply) {
  const SLinuxQdPackageDeployingInfo deploying = SLinuxQdPackageDeployingInfo::Deserialize(reply);
  SInstallInfo info;
  info.PackagesVersion = deploying.PackagesVersion;
  // info starts with an empty list. For example, agent "a", libraries {"l1", "l2"} and no driver
  // give {"a", "l1", "l2"}.
  if (!deploying.AgentPackageName.empty()) info.PackageForInstall.push_back(deploying.AgentPackageName);
  info.PackageForInstall.insert(info.PackageForInstall.end(), deploying.LibsPackagesNames.begin(),
                                deploying.LibsPackagesNames.end());
  if (!deploying.DriverPackageName.empty()) info.PackageForInstall.push_back(deploying.DriverPackageName);
  info.IsKmodDriver = deploying.IsKmodDriver;
  info.IsInstallationSupported = deploying.IsInstallSupported;
  info.PatchesPackageMask = deploying.DriverPatchesPackageMask;
  return info;
}

}  // namespace replies
}  // namespace oskel_agent_api_lib
