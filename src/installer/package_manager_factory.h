#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "installer/linux_qd_package_deployer.h"

namespace oskelinstaller {

// Decides which package deployer the system gets and makes it. On this system the answer is fixed:
// every operating-system type gets the SVR4 deployer; the other types of deployer lead to the
// unsupported-system deployer.
class CPackageManagerFactory {
 public:
  // Impersonal for every type; logs "Package manager is [Impersonal].".
  static ELinuxQdPackageDeployerType DetectPackageManager(int32_t osType);
  static boost::shared_ptr<ILinuxQdPackageDeployer> CreateDeployer(int32_t osType);
  // The choice for a given type, without detection or log line.
  static boost::shared_ptr<ILinuxQdPackageDeployer> CreateDeployerByType(ELinuxQdPackageDeployerType type);

  // Whether both utilities of the package manager are on the search path; the second is looked up
  // only when the first was found. Nothing of this system asks them.
  static bool IsAptAvailable();
  static bool IsYumAvailable();
  static bool IsZypperAvailable();
  static bool IsDnfAvailable();
};

}  // namespace oskelinstaller
