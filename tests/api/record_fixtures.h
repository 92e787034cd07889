/*
 * Shared builders for the golden and reader tests. ReadData loads a file from the directory named
 * by OSKEL_TEST_DATA_DIR. The two functions build the records held by data/system_info.xml and
 * data/deploying_info.xml, so tests can edit a copy of either and compare it against an edited
 * record.
 */
#pragma once

#include <string>

#include "api/linux_qd_package_deploying_info.h"
#include "api/linux_qd_system_info.h"
#include "support/read_file.h"

namespace api_test {

// A document of tests/api/data, byte for byte.
inline std::string ReadData(const std::string& name) {
  return read_file(std::string(OSKEL_TEST_DATA_DIR) + "/" + name);
}

// The record of data/system_info.xml: a supported Solaris 11.4 host with default deploying
// information.
inline SLinuxQdSystemInfo SolarisSystemInfo() {
  SLinuxQdSystemInfo info;
  info.ComputerName = "sol1";
  info.KernelVersion = SVersion(11, 4, 0, 15);
  info.BiosUuid = GUID("{4c4c4544-0042-3510-8052-b4c04f4d4a31}");
  info.DistrInfo.name = "Oracle Solaris";
  info.DistrInfo.version = SVersion(11, 4, 0, 15);
  info.DistrInfo.prettyName = "Oracle Solaris 11.4.0.15 i386";
  info.DistrInfo.osType = posixsysteminfolib::system::EOsType::Sun;
  info.IsSupported = true;
  // Assigned a default-constructed value so the record holds deploying information, as a supported
  // system needs. The unsupported variants in other tests call reset() instead.
  info.DeployingInfo = SLinuxQdPackageDeployingInfo();
  return info;
}

// The record of data/deploying_info.xml.
inline SLinuxQdPackageDeployingInfo AgentDeployingInfo() {
  SLinuxQdPackageDeployingInfo info;
  info.AgentPackageName = "OSKELagent";
  info.LibsPackagesNames = {"OSKELlibs", "OSKELssl"};
  info.DriverPackageName = "OSKELsnap";
  info.DriverPatchesPackageMask = "OSKELsnap-patch*";
  info.PackagesVersion = SVersion(13, 0, 2, 29);
  info.IsKmodDriver = true;
  info.IsInstallSupported = true;
  return info;
}

}  // namespace api_test
