/*
 * Chooses and builds the package deployer. DetectPackageManager logs and returns the Impersonal
 * type whatever OS type it is given. CreateDeployer passes that type on to CreateDeployerByType,
 * which is the only place that maps a type to a class. Each availability check pairs a manager's
 * front-end tool with its package-database tool, through a helper local to this file.
 */
#include "installer/package_manager_factory.h"

#include <boost/make_shared.hpp>

#include <exception>

#include "exc/rethrow.h"
#include "installer/installer_lib_section.h"
#include "installer/linux_qd_unsupported_package_deployer.h"
#include "installer/oskel_product.h"
#include "installer/sun_svr4_package_deployer.h"
#include "text/format_text.h"

namespace oskelinstaller {

ELinuxQdPackageDeployerType CPackageManagerFactory::DetectPackageManager(int32_t) {
  try {
    const ELinuxQdPackageDeployerType type = ELinuxQdPackageDeployerType::Impersonal;
    installer_lib_section().info(
        util::format_text("Package manager is [%1].", ELinuxQdPackageDeployerTypeToString(type)));
    return type;
  } catch (const std::exception& e) {
    // Any failure, such as one from formatting the log line, leaves wrapped with the class name
    // and the original trace.
    exc::rethrow_with_trace_fmt1("%1: Failed to detect package manager.", "CPackageManagerFactory", e);
  }
}

boost::shared_ptr<ILinuxQdPackageDeployer> CPackageManagerFactory::CreateDeployer(int32_t osType) {
  return CreateDeployerByType(DetectPackageManager(osType));
}

boost::shared_ptr<ILinuxQdPackageDeployer> CPackageManagerFactory::CreateDeployerByType(
    ELinuxQdPackageDeployerType type) {
  // A new object is made on every call. With the default constructor, each one looks up its tools
  // and writes its own admin file.
  if (type == ELinuxQdPackageDeployerType::Impersonal) return boost::make_shared<CSunSvr4PackageDeployer>();
  return boost::make_shared<CLinuxQdUnsupportedPackageDeployer>();
}

namespace {

bool AreUtilitiesAvailable(const std::string& first, const std::string& second) {
  // `&&` short-circuits, so an absent first utility decides the answer on its own.
  return IsUtilityAvailable(first) && IsUtilityAvailable(second);
}

}  // namespace

bool CPackageManagerFactory::IsAptAvailable() { return AreUtilitiesAvailable("apt-get", "dpkg"); }

bool CPackageManagerFactory::IsYumAvailable() { return AreUtilitiesAvailable("yum", "rpm"); }

bool CPackageManagerFactory::IsZypperAvailable() { return AreUtilitiesAvailable("zypper", "rpm"); }

bool CPackageManagerFactory::IsDnfAvailable() { return AreUtilitiesAvailable("dnf", "rpm"); }

}  // namespace oskelinstaller
