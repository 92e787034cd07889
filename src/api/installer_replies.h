#pragma once

#include <string>
#include <vector>

#include "apigen/api_records.h"
#include "text/version.h"

// How the API client reads the installer's replies, one function per reply form; the operations call
// them on the standard output of a successful run.
namespace oskel_agent_api_lib {
namespace replies {

// A data-object document whose root element holds the record under "OskelInstaller".
SSystemInfo ReadSystemInfo(const std::string& reply);
// The "LinuxSystemSupport" document's flag.
bool ReadSystemSupport(const std::string& reply);
// A version document under any root.
SVersion ReadVersion(const std::string& reply);
// Appends one package information per status of the "LinuxQdPackageTargetStatusVec" document (its
// conflicts are not carried over); an empty list fails with "Package <name> is not installed".
void ReadPackageInfos(const std::string& name, const std::string& reply, std::vector<SPackageInfo>& out);
// The "LinuxPackageName" document's name.
std::string ReadPackageName(const std::string& reply);
// From the "LinuxQdPackageDeployingInfo" document: the packages to install are the agent package (when
// named), the libraries in order, then the driver package (when named).
SInstallInfo ReadInstallInfo(const std::string& reply);

}  // namespace replies
}  // namespace oskel_agent_api_lib
